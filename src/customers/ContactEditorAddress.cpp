// The customer editors' address search: the place search, the geocoding of the chosen place and
// the address fields filled from its components.
#include "customers/ContactEditorViewController.h"

#include "backoffice/ProgressOverlay.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "records/PlaceRecords.h"
#include "ui/ScreenHelpers.h"

#include <QLineEdit>
#include <QLoggingCategory>

// Messages of this category are on from info level up, so the failed searches logged below appear
// without further setup.
Q_LOGGING_CATEGORY(lcContactAddress, "brevan.customers.address", QtInfoMsg)

void ContactEditorViewController::showPlaceAutocomplete()
{
    auto* search = new AutocompleteViewController;
    search->delegate = this;
    search->autocompleteFilter.type = AutocompleteFilter::addressType;
    // A sheet over the form: the editor stays as it is underneath.
    search->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    search->setPreferredContentSize(QSize(620, 640));
    // Remembered so that dismissPlaceAutocomplete can tell this sheet from another screen the
    // editor may be presenting.
    placeSearch_ = search;
    present(search, true);
}

// Keeps begin and end in pairs by ignoring a call that changes nothing. Three prediction requests
// followed by one update make one begin and one end; without the check two begins would be left
// over.
void ContactEditorViewController::setPlaceIndicator(bool on)
{
    if (on == placeIndicatorOn_)
        return;
    placeIndicatorOn_ = on;
    if (on)
        NetworkActivityIndicator::begin();
    else
        NetworkActivityIndicator::end();
}

void ContactEditorViewController::didRequestAutocompletePredictions(AutocompleteViewController*)
{
    setPlaceIndicator(true);
}

void ContactEditorViewController::didUpdateAutocompletePredictions(AutocompleteViewController*)
{
    setPlaceIndicator(false);
}

void ContactEditorViewController::wasCancelled(AutocompleteViewController*)
{
    dismissPlaceAutocomplete();
}

void ContactEditorViewController::didFailAutocompleteWithError(AutocompleteViewController*, const QString& error)
{
    // The user may try again or cancel.
    qCInfo(lcContactAddress).noquote() << "Error:" << error;
}

// A place without an id cannot be geocoded, so it is ignored and the sheet stays open. Otherwise
// the sheet remains up during the lookup, and fillAddressFromPlace closes it when the reply is in.
void ContactEditorViewController::didAutocompleteWithPlace(AutocompleteViewController*, const AutocompletePlace& place)
{
    if (!place.placeID || place.placeID->isEmpty())
        return;
    QPointer<ContactEditorViewController> self(this);
    StateController::shared().geocodePlace(*place.placeID, [self](std::shared_ptr<GoogleAddress> reply) {
        if (self)
            self->fillAddressFromPlace(reply);
    });
}

// Turns the indicator off first, as a closed search may not report its last predictions. `then`
// runs once the sheet has gone, or at once when the sheet is not what the editor presents, so
// callers can rely on it in both cases.
void ContactEditorViewController::dismissPlaceAutocomplete(std::function<void()> then)
{
    setPlaceIndicator(false);
    if (placeSearch_ && presentedViewController() == placeSearch_) {
        dismiss(true, std::move(then));
        return;
    }
    if (then)
        then();
}

void ContactEditorViewController::fillAddressFromPlace(std::shared_ptr<GoogleAddress> reply)
{
    // A reply without its list of results found nothing either.
    if (!reply || !reply->results || reply->results->isEmpty()) {
        // The error waits for the sheet to close, because the editor itself presents the alert and
        // is still presenting the sheet until then.
        QPointer<ContactEditorViewController> self(this);
        dismissPlaceAutocomplete([self] {
            if (self)
                self->showAddressLookupError();
        });
        return;
    }
    // A place without components (the list missing or empty) leaves the form as it is.
    const std::shared_ptr<GoogleAddressContent> first = reply->results->first();
    if (!first || !first->address_components || first->address_components->isEmpty()) {
        dismissPlaceAutocomplete();
        return;
    }
    // Filling the fields from code counts as an edit by the user, so saving is enabled here
    // explicitly.
    enableSave();
    // Cleared before filling, so a place that lacks a part, such as a postal code, does not keep
    // the one of the former address.
    clearAddressFields();
    for (const auto& component : std::as_const(*first->address_components)) {
        if (component)
            applyAddressComponent(*component);
    }
    dismissPlaceAutocomplete();
}

// Each recognised type fills one field with the short name; other types are ignored. For the
// region both administrative levels are accepted if their short name has two characters: "MI" is
// written, "Lombardia" with nine is passed over. When both levels qualify, the one later in the
// reply wins.
void ContactEditorViewController::applyAddressComponent(const Address_Component& component)
{
    // A component is read by the first of its types only; one without types is skipped.
    if (!component.types || component.types->isEmpty())
        return;
    const QString type = component.types->first();
    const QString shortName = component.short_name.value_or(QString());
    if (type == QLatin1String("street_number")) {
        streetNo->setText(shortName);
    } else if (type == QLatin1String("route")) {
        streetName->setText(shortName);
    } else if (type == QLatin1String("locality")) {
        city->setText(shortName);
    } else if (type == QLatin1String("administrative_area_level_2") || type == QLatin1String("administrative_area_level_1")) {
        // A province's or a region's code: only two characters fit the field.
        if (component.short_name && component.short_name->size() == 2)
            region->setText(shortName);
    } else if (type == QLatin1String("country")) {
        // The code is what the country is matched by, so without it the field stays cleared.
        if (!component.short_name)
            return;
        // Kept apart from the field's text, which shows the country's name and not its code.
        countryShortName = shortName;
        const auto& countries = StateController::shared().countries();
        // Without the list of countries the place's own long name is shown, and the contact's
        // country id is left alone because there is no entry to take it from.
        if (!countries) {
            country->setText(component.long_name.value_or(QString()));
            return;
        }
        // With the list, the name comes from the matching entry and not from the place, so that
        // the text and the stored id belong to the same country.
        for (const auto& entry : *countries) {
            if (entry && entry->CodeISO2 == shortName) {
                country->setText(entry->Name.value_or(QString()));
                contact->CountryId = entry->CountryId;
                return;
            }
        }
    } else if (type == QLatin1String("postal_code")) {
        postalCode->setText(shortName);
    }
}

void ContactEditorViewController::clearAddressFields()
{
    for (QLineEdit* field : {streetNo.data(), streetName.data(), city.data(), region.data(), country.data(), postalCode.data()})
        field->clear();
}

void ContactEditorViewController::showAddressLookupError()
{
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("An error has occured.\nPlease try again!")));
    alert->addAction(QStringLiteral("Ok"), AlertAction::Style::Default);
    present(alert, true);
}
