// The prescription editor and its record: the values of a distance into the fields and back,
// the derived additions and spheres, the checks and the save; the more menu with the axis
// notation and the transposition; the printed prescription.
#include "optical/clinical/ClinicalStatusDetailViewController.h"

#include "optical/clinical/ClinicalStatusWrites.h"
#include "optical/clinical/CustomUITextField.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/ClinicalStatus.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QAbstractAnimation>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

using namespace clinical;

namespace {
// Needed for the transposition entry of the more menu; the other entries do not ask for it.
const QString kRecordModifyPermission = QStringLiteral("CANMODIFYPRESCRIPTION");

// A missing type reads as an empty string, so it matches neither GL nor CL and the values specific
// to those types are left alone.
QString prescriptionTypeOf(const ClinicalStatus& status)
{
    return status.PrescriptionType.value_or(QString());
}

// A missing field gives no value, while a field that exists but is blank gives an empty string.
// The record therefore distinguishes "not there" from "left empty".
std::optional<QString> fieldText(const QLineEdit* field)
{
    return field ? std::optional<QString>(field->text()) : std::nullopt;
}

// Prism, one space, base, as stored; empty unless both are there.
QString prismText(const std::optional<QString>& prism, const std::optional<QString>& base)
{
    return prism && base ? *prism + QLatin1Char(' ') + *base : QString();
}
}

// ---- Record to fields --------------------------------------------------------------------------

void ClinicalStatusDetailViewController::showFarValues()
{
    showValues(Distance::Far);
}

void ClinicalStatusDetailViewController::showIntermediateValues()
{
    showValues(Distance::Inter);
}

void ClinicalStatusDetailViewController::showNearValues()
{
    showValues(Distance::Near);
}

// Fills the fields of one distance from the record and refreshes the held values that go with
// them. applyFields later writes those held values back, so whatever changes the record directly
// has to call this afterwards, or the next save restores the old cylinder, axis and prisms.
void ClinicalStatusDetailViewController::showValues(Distance distance)
{
    // Without a record or before the fields exist there is nothing to show, and lastDistanceType
    // stays as it was.
    if (!copyClinicalStatus || fields_.isEmpty())
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    auto value = [&](Eye eye, const QString& suffix) { return recordValue(status, eye, distance, suffix); };
    // An addition is relative to the far sphere, so the far distance has none.
    if (distance != Distance::Far) {
        for (Eye eye : kEyes)
            valueField(eye, distance, Kind::Add)->setText(value(eye, QStringLiteral("ADD")).value_or(QString()));
    }
    for (Eye eye : kEyes)
        valueField(eye, distance, Kind::Sph)->setText(value(eye, QStringLiteral("SPHERE")).value_or(QString()));
    for (Eye eye : kEyes) {
        // Cylinder and axis share one text field, so the separate values are kept beside it. The
        // field is only their display; the save does not parse it.
        HeldValues& values = held(eye, distance);
        values.cyl = value(eye, QStringLiteral("CYLINDER"));
        values.axis = value(eye, QStringLiteral("AXIS"));
        valueField(eye, distance, Kind::CylAx)->setText(cylinderAxisText(values.cyl, values.axis));
    }
    const QString type = prescriptionTypeOf(status);
    if (type == QLatin1String("GL")) {
        for (Eye eye : kEyes) {
            // Prism and base also share a field. If just one of the pair is present, the field is
            // blank, yet the held value keeps it and it is not lost on saving.
            HeldValues& values = held(eye, distance);
            values.prism1 = value(eye, QStringLiteral("PRISM1"));
            values.base1 = value(eye, QStringLiteral("BASE1"));
            values.prism2 = value(eye, QStringLiteral("PRISM2"));
            values.base2 = value(eye, QStringLiteral("BASE2"));
            valueField(eye, distance, Kind::Prism1)->setText(prismText(values.prism1, values.base1));
            valueField(eye, distance, Kind::Prism2)->setText(prismText(values.prism2, values.base2));
        }
    } else if (type == QLatin1String("CL")) {
        for (Eye eye : kEyes)
            valueField(eye, distance, Kind::BC)->setText(value(eye, QStringLiteral("RB")).value_or(QString()));
        for (Eye eye : kEyes)
            valueField(eye, distance, Kind::Diameter)->setText(value(eye, QStringLiteral("DIAMETER")).value_or(QString()));
    }
    for (Eye eye : kEyes)
        valueField(eye, distance, Kind::Sdp)->setText(value(eye, QStringLiteral("PD")).value_or(QString()));
    // The total is derived from the right and left values of the record and is not stored by
    // applyFields.
    totalField(distance)->setText(pdTotalText(value(Eye::Right, QStringLiteral("PD")), value(Eye::Left, QStringLiteral("PD"))));
    for (Eye eye : kEyes)
        valueField(eye, distance, Kind::ACN)->setText(value(eye, QStringLiteral("ACUITY")).value_or(QString()));
    for (Eye eye : kEyes)
        valueField(eye, distance, Kind::ACC)->setText(value(eye, QStringLiteral("ACUITYAIDED")).value_or(QString()));
    lastDistanceType = distance == Distance::Far ? QStringLiteral("D") : distance == Distance::Near ? QStringLiteral("N")
                                                                                                    : QStringLiteral("I");
}

// ---- Fields to record --------------------------------------------------------------------------

void ClinicalStatusDetailViewController::applyFields(Eye eye, Distance distance)
{
    if (!copyClinicalStatus || fields_.isEmpty())
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    // Returns a reference into the record, so the assignments below change the record itself. The
    // return type is spelled out because a lambda would otherwise return a copy.
    auto value = [&](const QString& suffix) -> std::optional<QString>& { return recordValue(status, eye, distance, suffix); };
    const HeldValues& values = held(eye, distance);
    if (distance != Distance::Far)
        value(QStringLiteral("ADD")) = fieldText(valueField(eye, distance, Kind::Add));
    value(QStringLiteral("SPHERE")) = fieldText(valueField(eye, distance, Kind::Sph));
    value(QStringLiteral("CYLINDER")) = values.cyl;
    value(QStringLiteral("AXIS")) = values.axis;
    value(QStringLiteral("ACUITY")) = fieldText(valueField(eye, distance, Kind::ACN));
    value(QStringLiteral("ACUITYAIDED")) = fieldText(valueField(eye, distance, Kind::ACC));
    const QString type = prescriptionTypeOf(status);
    // Only the values of the prescription's own type are written. Those of the other type keep
    // what the record already had.
    if (type == QLatin1String("CL")) {
        value(QStringLiteral("DIAMETER")) = fieldText(valueField(eye, distance, Kind::Diameter));
        value(QStringLiteral("RB")) = fieldText(valueField(eye, distance, Kind::BC));
    } else if (type == QLatin1String("GL")) {
        value(QStringLiteral("PRISM1")) = values.prism1;
        value(QStringLiteral("BASE1")) = values.base1;
        value(QStringLiteral("PRISM2")) = values.prism2;
        value(QStringLiteral("BASE2")) = values.base2;
    }
    value(QStringLiteral("PD")) = fieldText(valueField(eye, distance, Kind::Sdp));
}

// Writes all three distances for both eyes, without the header values, which applyHeaderFields
// handles.
void ClinicalStatusDetailViewController::applyAllFields()
{
    for (Distance distance : {Distance::Far, Distance::Inter, Distance::Near}) {
        applyFields(Eye::Right, distance);
        applyFields(Eye::Left, distance);
    }
}

// Copies notes, expiry and performer from their fields into the record. The performer methods call
// it too, so it must not depend on the save having validated anything.
void ClinicalStatusDetailViewController::applyHeaderFields()
{
    if (!copyClinicalStatus)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    const QString notes = tvNotes->toPlainText();
    // Empty notes are stored as no value, unlike the measurement fields, where a blank is stored
    // as an empty string.
    status.NOTES = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
    // The picker supplies only the day, so the time already in the record is kept: an expiry at
    // 14:30 stays at 14:30 when its day changes. Without a valid expiry the time is midnight.
    status.ExpiryDate = QDateTime(datePicker->date(), status.ExpiryDate.isValid() ? status.ExpiryDate.time() : QTime(0, 0));
    status.PERFORMED_BY_NAME = tfPerformedByName->text();
    // The record stores the code, not the displayed name; a text that matches no type stores a
    // null string.
    status.PERFORMED_BY_TYPE = performerTypeCode(tfPerformedByType->text());
}

// ---- Derived values ----------------------------------------------------------------------------

void ClinicalStatusDetailViewController::recomputeAdditions()
{
    if (!copyClinicalStatus)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    for (Eye eye : {Eye::Left, Eye::Right}) {
        for (Distance distance : {Distance::Near, Distance::Inter}) {
            // This refers to the record's own value, so the result is stored without a further
            // step and only the field needs refreshing.
            std::optional<QString>& addition = recordValue(status, eye, distance, QStringLiteral("ADD"));
            additionFromSpheres(recordValue(status, eye, Distance::Far, QStringLiteral("SPHERE")),
                                recordValue(status, eye, distance, QStringLiteral("SPHERE")), addition);
            valueField(eye, distance, Kind::Add)->setText(addition.value_or(QString()));
        }
    }
}

// The opposite direction of recomputeAdditions: additions and the far sphere are taken as given
// and the near and intermediate spheres are replaced. Running the wrong one of the two would
// overwrite the value just entered.
void ClinicalStatusDetailViewController::recomputeSpheres()
{
    if (!copyClinicalStatus)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    for (Eye eye : {Eye::Left, Eye::Right}) {
        for (Distance distance : {Distance::Near, Distance::Inter}) {
            std::optional<QString>& sphere = recordValue(status, eye, distance, QStringLiteral("SPHERE"));
            sphereFromAddition(recordValue(status, eye, distance, QStringLiteral("ADD")),
                               recordValue(status, eye, Distance::Far, QStringLiteral("SPHERE")), sphere);
            valueField(eye, distance, Kind::Sph)->setText(sphere.value_or(QString()));
        }
    }
}

// ---- Validation and saving ---------------------------------------------------------------------

bool ClinicalStatusDetailViewController::validateFields()
{
    if (tfPerformedByType->text().isEmpty() || tfPerformedByName->text().isEmpty()) {
        Util::showAlert(this, localized(QStringLiteral("Optician not selected")), Util::kAppTitle);
        return false;
    }
    const auto setup = SettingsController::shared().storeSetupSettings();
    if (!setup || !setup->enableClinicalStatusValidation)
        return true;
    for (Eye eye : kEyes) {
        for (Distance distance : kDistances) {
            for (Kind kind : {Kind::Add, Kind::Sph, Kind::CylAx}) {
                // One filled field is enough, for either eye and at whichever distance. A right
                // near sphere alone passes, while a form with only distances between pupils or
                // acuities does not.
                if (!valueField(eye, distance, kind)->text().isEmpty())
                    return true;
            }
        }
    }
    Util::showAlert(this, localized(QStringLiteral("ClinicalStatusDetailValidateFields")), Util::kAppTitle);
    return false;
}

void ClinicalStatusDetailViewController::saveClinicalStatus()
{
    // A saved prescription is never changed without the permission, whatever enabled the button.
    if (readOnly_)
        return;
    // Validation comes before the fields are applied, so a rejected form leaves the record
    // untouched.
    if (!validateFields())
        return;
    applyHeaderFields();
    applyFields(Eye::Right, Distance::Far);
    applyFields(Eye::Left, Distance::Far);
    applyFields(Eye::Right, Distance::Inter);
    applyFields(Eye::Left, Distance::Inter);
    applyFields(Eye::Right, Distance::Near);
    applyFields(Eye::Left, Distance::Near);
    sendClinicalStatus();
}

// Sends a copy of the record, so the one on screen is not altered by the preparation for sending.
void ClinicalStatusDetailViewController::sendClinicalStatus()
{
    if (!copyClinicalStatus)
        return;
    std::shared_ptr<ClinicalStatus> sent = copyClinicalStatus->copy();
    // The linked objects are removed from the copy only; PrescriberId and OpticianId still say who
    // performed it. The screen's own record keeps the objects, and the printed document later
    // takes its contact from there.
    sent->Contact.reset();
    sent->Prescriber.reset();
    sent->Optician.reset();
    sent->TransferTime.reset();
    const QString customerName = contact ? contact->fullName().trimmed() : QString();
    QPointer<ClinicalStatusDetailViewController> screen(this);
    // While a save of the prescription is out, another adds nothing.
    WriteRoad::shared().submit(clinicalwrites::save(copyClinicalStatus, sent, isNew, customerName, this),
                               [screen](const WriteOutcome& outcome) {
                                   if (screen)
                                       screen->saveAnswered(outcome);
                               });
}

// Turns the outcome of the save into what the user sees. Only Done leaves the screen; in the other
// cases the editor stays open with its values, so the save can be tried again.
void ClinicalStatusDetailViewController::saveAnswered(const WriteOutcome& outcome)
{
    const QString notDone = localized(QStringLiteral("The operation cannot be completed for the moment. Please try again later."));
    switch (outcome.kind) {
    case WriteOutcome::Kind::Done:
        // Popped only while this screen is on top, since popping at another moment would remove
        // whichever screen the user has opened above it.
        if (NavigationController* navigation = navigationController(); navigation && navigation->topViewController() == this)
            navigation->popViewController(true);
        return;
    case WriteOutcome::Kind::Refused:
        // The general text serves as the fallback when the refusal brings no message of its own.
        Util::showErrorAlert(this, outcome.message(notDone));
        return;
    case WriteOutcome::Kind::Lost:
        NetworkController::showNoConnectionAlert(this);
        return;
    case WriteOutcome::Kind::Unsent:
        // The number could not be read, or the record could not be sent as it is.
        if (outcome.messages.isEmpty())
            NetworkController::showNoConnectionAlert(this);
        else
            Util::showErrorAlert(this, outcome.message());
        return;
    }
}

// ---- More menu, notation and transposition ------------------------------------------------------

void ClinicalStatusDetailViewController::moreButtonAlert()
{
    showMoreMenu();
}

// Builds the menu from the current state: the editing entries disappear for a read-only
// prescription, and transposing also needs the modify permission.
void ClinicalStatusDetailViewController::showMoreMenu()
{
    auto* menu = new AlertController(QString(), QString());
    menu->setObjectName(QStringLiteral("moreMenu"));
    if (!readOnly_) {
        const QStringList permissions =
            SettingsController::shared().textList(SettingsController::Keys::loggedInUserPermissions);
        if (permissions.contains(kRecordModifyPermission))
            menu->addAction(QStringLiteral("Transpose"), AlertAction::Style::Default, [this] { transposeCylinders(); });
        const QString target = lastMeasurementMethod == QStringLiteral("T")   ? QStringLiteral("Internazionale")
                               : lastMeasurementMethod == QStringLiteral("I") ? QStringLiteral("Tabo")
                                                                              : QString();
        menu->addAction(QStringLiteral("Switch to ") + target, AlertAction::Style::Default,
                        [this, target] { switchAxisNotation(target); });
    }
    // Printing asks for the stored record by its id, so a prescription that has not been saved yet
    // does not offer it.
    if (!isNew)
        menu->addAction(localized(QStringLiteral("Print")), AlertAction::Style::Default, [this] { printPrescription(); });
    menu->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(menu, true);
}

// Refreshes all fields and held values after the record was changed directly.
void ClinicalStatusDetailViewController::reshowAllDistances()
{
    // Each of the three calls sets lastDistanceType, so without restoring it the near distance
    // would always count as the last one shown.
    const auto shown = lastDistanceType;
    showFarValues();
    showIntermediateValues();
    showNearValues();
    lastDistanceType = shown;
}

// Draws attention to fields whose values were just recalculated by blinking them in red after half
// a second.
void ClinicalStatusDetailViewController::blinkFields(const QList<QLineEdit*>& blinking)
{
    for (QLineEdit* field : blinking) {
        // The field is the timer's context object, so if it is destroyed within the delay the
        // callback does not run on a dangling pointer.
        QTimer::singleShot(500, field, [field] {
            QAbstractAnimation* animation = Util::blinkLabel(field, Qt::red, 1000);
            // With no animation there is no finished signal to wait for, so the colour is restored
            // at once.
            if (!animation) {
                Util::resetLabelColour(field);
                return;
            }
            // Puts the text back to black when the blinking ends, so no field is left in the alert
            // colour.
            QObject::connect(animation, &QAbstractAnimation::finished, field, [field] {
                QPalette palette = field->palette();
                palette.setColor(QPalette::Text, Qt::black);
                field->setPalette(palette);
            });
        });
    }
}

// Transposes the record, shows it again and marks the affected fields. It checks readOnly_ itself
// and does not rely on the menu having hidden the entry.
void ClinicalStatusDetailViewController::transposeCylinders()
{
    if (!copyClinicalStatus || readOnly_)
        return;
    // The qualifier is required: inside the class the plain name would mean this method and not
    // the function that works on the record.
    clinical::transposeCylinders(*copyClinicalStatus);
    reshowAllDistances();
    QList<QLineEdit*> blinking;
    // Transposition concerns sphere, cylinder and axis, so both field kinds blink for each eye and
    // distance, whether or not their value changed.
    for (Kind kind : {Kind::Sph, Kind::CylAx}) {
        for (Distance distance : kDistances) {
            for (Eye eye : kEyes)
                blinking << valueField(eye, distance, kind);
        }
    }
    blinkFields(blinking);
    enableSave();
}

// Changes the notation of the record between T and I, then offers to convert the axes. The target
// is used only for the question's text; the new notation follows from lastMeasurementMethod.
void ClinicalStatusDetailViewController::switchAxisNotation(const QString& target)
{
    if (!copyClinicalStatus || readOnly_)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    if (lastMeasurementMethod == QStringLiteral("T"))
        status.MeasurementMethod = QStringLiteral("I");
    else if (lastMeasurementMethod == QStringLiteral("I"))
        status.MeasurementMethod = QStringLiteral("T");
    const QString method = status.MeasurementMethod.value_or(QString());
    // Kept in step with the record as a single first letter, because the menu and the next switch
    // compare it with T and I. An empty method is remembered as no value.
    lastMeasurementMethod = method.isEmpty() ? std::nullopt : std::optional<QString>(method.left(1));
    // The notation has already changed when the question appears. Answering No keeps the axis
    // numbers as they are under the new notation, and with no left axes there is nothing to ask.
    if (hasLeftAxes(status))
        askAxisConversion(target);
    enableSave();
}

void ClinicalStatusDetailViewController::askAxisConversion(const QString& target)
{
    auto* question = new AlertController(QStringLiteral("Brevan"), localizedFormat(QStringLiteral("ConverAxisToT/I"), target));
    question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [this] { convertLeftAxes(); });
    question->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(question, true);
}

// Runs after the user agrees to the conversion. The fields are shown again from the record so that
// the held axes are the converted ones; otherwise a save would write the old axes back.
void ClinicalStatusDetailViewController::convertLeftAxes()
{
    if (!copyClinicalStatus)
        return;
    clinical::convertLeftAxes(*copyClinicalStatus);
    reshowAllDistances();
    blinkFields({valueField(Eye::Left, Distance::Far, Kind::CylAx), valueField(Eye::Left, Distance::Inter, Kind::CylAx),
                 valueField(Eye::Left, Distance::Near, Kind::CylAx)});
}

// ---- Printing ----------------------------------------------------------------------------------

void ClinicalStatusDetailViewController::printPrescription()
{
    // A request already under way blocks a second one, so repeated taps do not open several
    // documents.
    if (!copyClinicalStatus || printing_)
        return;
    auto request = std::make_shared<ClinicalStatusReportRequest>();
    request->jobName = QStringLiteral("Clinical Status");
    request->storeId = DeviceSettings::storeId().value_or(0);
    // A text that is not a valid id parses to a null QUuid, which the next check catches.
    const QUuid id = QUuid::fromString(copyClinicalStatus->ClinicalStatusId);
    if (!DeviceSettings::storeId() || id.isNull()) {
        // Neither a store nor a record that reads: nothing can be asked for.
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("An error has occured.\nPlease try again!")), this);
        return;
    }
    request->clinicalStatusId = id;
    // Set only after the early returns above, since nothing but the answer clears it again.
    printing_ = true;
    StateController::shared().getClinicalStatusReport(request, [screen = QPointer(this)](
                                                                   std::shared_ptr<ClinicalStatusReportResult> result) {
        if (!screen)
            return;
        // Cleared before the result is examined, so a failed report can be requested again.
        screen->printing_ = false;
        // A report counts as usable only with result code 0 and a document that is not empty. For
        // a failure the result's own message is preferred, with the general one as fallback.
        if (!result || result->resultCode != 0 || result->document.isEmpty()) {
            const QString message = result && !result->errorMessage.isEmpty()
                ? result->errorMessage
                : localized(QStringLiteral("An error has occured.\nPlease try again!"));
            Util::showAlert(Util::kAppTitle, message, screen);
            return;
        }
        screen->showPrescriptionDocument(result->document);
    });
}

// Opens the document in a viewer on the navigation stack. Without a navigation controller or a
// viewer it ends silently.
void ClinicalStatusDetailViewController::showPrescriptionDocument(const QString& document)
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    ViewController* viewer = Storyboard::instantiate(storyboard, QStringLiteral("documentDetailViewController"));
    if (!viewer)
        return;
    // The viewer is known here only as a ViewController, so its data is passed through properties
    // by name. A misspelt name would not fail to compile, and the values are set before the push
    // so that they are in place when the viewer appears.
    viewer->setProperty("contact", QVariant::fromValue(copyClinicalStatus ? copyClinicalStatus->Contact : nullptr));
    viewer->setProperty("binaryData", document);
    viewer->setProperty("viewTitle", QStringLiteral("Prescription.pdf"));
    viewer->setTitle(QStringLiteral("Prescription Report"));
    navigation->pushViewController(viewer, true);
}
