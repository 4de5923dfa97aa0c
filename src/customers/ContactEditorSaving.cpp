// The customer editors' save: the chain of checks, the duplicate search, the write and the
// after-save steps.
#include "customers/ContactEditorViewController.h"

#include "customers/ContactWrites.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"
#include "records/LoyaltyRecords.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QLineEdit>
#include <QPointer>

namespace {
// The field's text, none when it is empty (not sent).
std::optional<QString> criterionOf(const QLineEdit* field)
{
    if (!field || field->text().isEmpty())
        return std::nullopt;
    return field->text();
}

bool storedTextDiffers(const QLineEdit* field, const std::optional<QString>& stored)
{
    return !stored || *stored != field->text();
}
}

void ContactEditorViewController::validateData()
{
    // A tap while a save is under way (its checks included) adds nothing.
    if (saving)
        return;
    // The fields' end-of-editing work runs first.
    dismissKeyboard();
    if (!validateForm())
        return;
    saving = true;
    QPointer<ContactEditorViewController> self(this);
    // The duplicate search and the record name the country from the shared list.
    withCountries(
        [self] {
            if (self)
                self->checkAfterValidation();
        },
        giveSaveBack());
}

void ContactEditorViewController::checkFidelityCardBarcode()
{
    QPointer<ContactEditorViewController> self(this);
    // The card the enrolment handed back, not stored yet (its step failed), was checked when it
    // was registered and is not in the store's cards until its step stores it: Save goes on.
    if (fidelityCard && !contact->FidelityCard && fidelityCard->cardBarcode == tfFidelityBarcode->text()) {
        afterValidation();
        return;
    }
    checkFidelityCardBarcode(
        [self] {
            if (self)
                self->afterValidation();
        },
        giveSaveBack());
}

void ContactEditorViewController::checkFidelityCardBarcode(std::function<void()> next, std::function<void()> stopped)
{
    const QString code = tfFidelityBarcode->text();
    if (code.isEmpty()) {
        next();
        return;
    }
    QPointer<ContactEditorViewController> self(this);
    const auto checked = [self, next, stopped](std::shared_ptr<DecodeBarcodeResult> result) {
        if (!self)
            return;
        if (!result) {
            // Not looked up, which says nothing of the card: the connection, to save again.
            NetworkController::showNoConnectionAlert(self);
            stopped();
            return;
        }
        if (!result->fidelityCard) {
            const QString message = result->resultMessage.value_or(QString());
            self->showBrevanAlert(!message.isEmpty() && message != QLatin1String("OK")
                                      ? message
                                      : localized(QStringLiteral("Could not find fidelity card in database.")));
            stopped();
            return;
        }
        next();
    };
    const auto request = DecodeBarcodeRequest::init(code, std::make_shared<DecodeFilter>(true, true, true));
    if (!request) {
        checked(DecodeBarcodeResult::init());
        return;
    }
    StateController::shared().decodeBarcode(request, checked);
}

// The duplicate search, then the consent screen when the person's data changed and the
// consents are signed there, then the write.
void ContactEditorViewController::afterValidation()
{
    searchContactDuplicates([self = QPointer<ContactEditorViewController>(this)](bool mayGoOn) {
        if (!self)
            return;
        if (!mayGoOn) {
            self->saving = false;
            return;
        }
        if (self->hasPersonalDataChanged() && !self->isPrivacySignedInEditor()) {
            // The consent screen covers the editor; its signature starts the write again.
            self->saving = false;
            self->openConsentScreen();
        } else {
            self->saveContact();
        }
    });
}

bool ContactEditorViewController::hasPersonalDataChanged() const
{
    const Contact& record = *contact;
    return firstName->text() != record.FirstName || lastName->text() != record.LastName
        || storedTextDiffers(email, record.Email) || storedTextDiffers(mobile, record.Mobile)
        || storedTextDiffers(streetName, record.StreetName) || storedTextDiffers(streetNo, record.StreetNumber);
}

// ---- Duplicates ------------------------------------------------------------------------------------

void ContactEditorViewController::searchContactDuplicates(std::function<void(bool)> completion)
{
    QPointer<ContactEditorViewController> self(this);
    searchDuplicatesIn(false, [self, completion](bool storeClear) {
        if (!self || !storeClear) {
            completion(false);
            return;
        }
        if (!self->storeSetup()->isSearchContactOnHQEnabled) {
            completion(true);
            return;
        }
        self->searchDuplicatesIn(true, completion);
    });
}

// One stage of the search, with the criteria as the form holds them now; `completion` gets
// whether the save may go on.
void ContactEditorViewController::searchDuplicatesIn(bool headOffice, std::function<void(bool)> completion)
{
    const std::shared_ptr<Country> place = formCountry();
    const std::optional<qint64> countryId = place ? place->CountryId : std::nullopt;
    QPointer<ContactEditorViewController> self(this);
    StateController::shared().searchContactDuplicates(
        ownIdInDuplicateSearch(), criterionOf(fiscalCode), duplicateVatCode(),
        criterionOf(tfFidelityBarcode), criterionOf(email), criterionOf(mobile), countryId, isLegalPersonEditor(),
        headOffice,
        [self, headOffice, completion](std::optional<QList<std::shared_ptr<ContactDuplicate>>> duplicates) {
            if (!self)
                return;
            if (!duplicates) {
                if (!headOffice) {
                    self->showBrevanAlert(localized(QStringLiteral("CouldNotValidateTheContact")));
                    completion(false);
                } else if (!self->tfFidelityBarcode->text().isEmpty()) {
                    self->showBrevanAlert(localized(QStringLiteral("CouldNotValidateFidelityCardOnHQ")));
                    completion(false);
                } else {
                    // The store's search is enough.
                    completion(true);
                }
                return;
            }
            if (!duplicates->isEmpty()) {
                const std::shared_ptr<ContactDuplicate>& first = duplicates->first();
                if (first)
                    self->showDuplicateAlert(*first);
                else
                    self->showDuplicateAlert(ContactDuplicate());
                completion(false);
                return;
            }
            completion(true);
        });
}

std::optional<QString> ContactEditorViewController::ownIdInDuplicateSearch() const
{
    // A customer that may be filed (a create went out) must not be found as its own duplicate.
    if (isNew && !contactwrites::mayBeFiled(*contact))
        return std::nullopt;
    return contact->ContactId;
}

void ContactEditorViewController::showDuplicateAlert(const ContactDuplicate& duplicate)
{
    QString message = localized(QStringLiteral("ContactAlreadyExists"));
    message = message.arg(duplicate.fullName(), duplicate.DuplicateKey.value_or(QString()));
    showBrevanAlert(message);
}

// ---- The write ---------------------------------------------------------------------------------------

std::function<void()> ContactEditorViewController::giveSaveBack()
{
    return [self = QPointer<ContactEditorViewController>(this)] {
        if (self)
            self->saving = false;
    };
}

void ContactEditorViewController::saveContact()
{
    saving = true;
    QPointer<ContactEditorViewController> self(this);
    withCountries(
        [self] {
            if (!self)
                return;
            self->applyFormToContact();
            self->writeContact();
        },
        giveSaveBack());
}

void ContactEditorViewController::writeContact()
{
    if (isNew)
        contact->CreateStoreId = DeviceSettings::storeId();
    QPointer<ContactEditorViewController> self(this);
    const QString refusedKey = isNew ? QStringLiteral("The contact cannot be added for the moment, try again later.")
                                     : QStringLiteral("The contact cannot be modified for the moment, try again later.");
    // While a write of the customer is out, another adds nothing.
    const bool taken = WriteRoad::shared().submit(contactwrites::save(contact, isNew, this),
                                                  [self, refusedKey](const WriteOutcome& outcome) {
                                                      if (self)
                                                          self->written(outcome, refusedKey);
                                                  });
    if (!taken)
        saving = false;
}

void ContactEditorViewController::written(const WriteOutcome& outcome, const QString& refusedKey)
{
    // Written or not, Save may be tapped again (a done save leaves it off until the next edit).
    saving = false;
    switch (outcome.kind) {
    case WriteOutcome::Kind::Done:
        break;
    case WriteOutcome::Kind::Lost:
        NetworkController::showNoConnectionAlert(this);
        return;
    case WriteOutcome::Kind::Refused:
        Util::showErrorAlert(this, outcome.message(localized(refusedKey)));
        return;
    case WriteOutcome::Kind::Unsent:
        // The store gave no number, and said why.
        if (!outcome.messages.isEmpty())
            Util::showNotAllowedAlert(this, outcome.message());
        else
            Util::showErrorAlert(this, localized(refusedKey));
        return;
    }
    isNew = false;
    // Saved: nothing is left unsaved until the next edit.
    if (save)
        save->setEnabled(false);
    jobs = stepList();
    runNextJob();
}

// ---- After-save steps ----------------------------------------------------------------------------

void ContactEditorViewController::runNextJob()
{
    if (jobs.isEmpty()) {
        endOfSave();
        return;
    }
    runStep(jobs.takeFirst());
}

void ContactEditorViewController::runStep(const QString& name)
{
    if (name == saveFidelityStep) {
        saveFidelityCardStep();
    } else if (name == saveClusterDetailStep) {
        saveClusterDetailsStep();
    } else if (name == updateClientFidelityStep) {
        updateFidelityCustomerStep();
    } else if (name == reportsStep) {
        runReportsStep();
    } else {
        runNextJob();
    }
}
