// The prescription editor's performer: the four types, the people picker (back-office users
// for opticians and optometrists, prescribers for oculists), adding a new user or prescriber
// from it, and writing the choice into the record.
#include "optical/clinical/ClinicalStatusDetailViewController.h"

#include "optical/clinical/CustomUITextField.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/ClinicalStatus.h"
#include "records/DeviceSettings.h"
#include "records/StoreSetupRecords.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

using namespace clinical;

// Maps the text shown in the type field back to its code by searching the text for each known type
// name, so the name may sit inside a longer text. The first entry whose name occurs wins, which
// makes the order of performedByTypeDataSource matter if one name is part of another. Text that
// matches nothing gives a null string, and the callers then take none of their code branches.
QString ClinicalStatusDetailViewController::performerTypeCode(const QString& text) const
{
    for (const auto& type : performedByTypeDataSource) {
        if (text.contains(type.second))
            return type.first;
    }
    return {};
}

// The reverse of performerTypeCode, but with an exact comparison of the code. An unknown code
// gives a null string.
QString ClinicalStatusDetailViewController::performerTypeName(const QString& code) const
{
    for (const auto& type : performedByTypeDataSource) {
        if (type.first == code)
            return type.second;
    }
    return {};
}

// Builds the picker's list from the lists already loaded, for the type now shown in the field. It
// loads nothing itself, so the pickers fill the matching data source before calling it. A type
// other than OP, OM or OC gives an empty list.
QList<std::shared_ptr<INameable>> ClinicalStatusDetailViewController::performerChoices() const
{
    const QString code = performerTypeCode(tfPerformedByType->text());
    QList<std::shared_ptr<INameable>> people;
    if (code == QLatin1String("OP") || code == QLatin1String("OM")) {
        for (const auto& user : usersDataSource) {
            // usersDataSource holds users of different roles together, so each is matched against
            // the code here. Null entries are dropped by the same test.
            if (user && user->roleCode == code)
                people << user;
        }
    } else if (code == QLatin1String("OC")) {
        for (const auto& prescriber : prescribersDataSource)
            people << prescriber;
    }
    return people;
}

// Brings the name field and the record in line with the selected type. A name or id belongs to one
// type only, so a real change clears them, while a call with the same type keeps the performer
// already chosen.
void ClinicalStatusDetailViewController::performerTypeChanged()
{
    if (!copyClinicalStatus)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    const QString code = performerTypeCode(tfPerformedByType->text());
    // The comparison is with the code remembered from the previous call, which is replaced
    // straight away so that the next call compares with this one. Going from OP to OM counts as a
    // change, although both pick from the same user list.
    const bool typeChanged = code != performerTypeAtEntry_;
    performerTypeAtEntry_ = code;
    if (typeChanged) {
        tfPerformedByName->setText(QString());
        status.PERFORMED_BY_NAME.reset();
        status.OpticianId.reset();
        status.PrescriberId.reset();
        // Copies the header from the fields into the record, so the name field has to be emptied
        // before this call or the old name would be written back.
        applyHeaderFields();
    }
    // This CL is a performer type, not the prescription type with the same letters. The name is
    // taken from the record's contact and cannot be edited; without a contact it is empty.
    if (code == QLatin1String("CL")) {
        tfPerformedByName->setEnabled(false);
        tfPerformedByName->setText(status.Contact ? status.Contact->fullName() : QString());
    } else if (code == QLatin1String("OC") || code == QLatin1String("OM") || code == QLatin1String("OP")) {
        tfPerformedByName->setEnabled(true);
    }
}

// Opens the picker that fits the type. CL and an unrecognised type open nothing, since there is no
// list of people to choose from.
void ClinicalStatusDetailViewController::choosePerformer()
{
    const QString code = performerTypeCode(tfPerformedByType->text());
    if (code == QLatin1String("OP") || code == QLatin1String("OM"))
        showUserPicker(code);
    else if (code == QLatin1String("OC"))
        showPrescriberPicker();
}

// Shows the users of one role, loading them on first use. The loaded list covers both OP and OM,
// so a later switch between the two needs no second load.
void ClinicalStatusDetailViewController::showUserPicker(const QString& code)
{
    const auto setup = SettingsController::shared().storeSetupSettings();
    // For this client name the picker offers no add button, so only existing users can be chosen.
    // The comparison ignores case, and without a store setup the button stays visible.
    const bool addHidden = setup && setup->clientName.toUpper() == QLatin1String("VINTOR!");
    const QString kind = QStringLiteral("SecuritySystemUser_") + code;
    if (!usersDataSource.isEmpty()) {
        openPeoplePicker(performerChoices(), kind, addHidden);
        return;
    }
    // The answer may arrive after the screen has closed, hence the QPointer. An answer without a
    // list opens no picker and leaves usersDataSource empty, so the next attempt loads again.
    StateController::shared().loadUsersAndRoles(
        std::nullopt, [screen = QPointer(this), kind, addHidden](std::optional<QList<std::shared_ptr<UserRole>>> users) {
            if (!screen || !users)
                return;
            screen->usersDataSource.append(*users);
            screen->openPeoplePicker(screen->performerChoices(), kind, addHidden);
        });
}

// Works as showUserPicker does, with the prescribers' own list and with the add button always
// available.
void ClinicalStatusDetailViewController::showPrescriberPicker()
{
    const QString kind = QStringLiteral("Prescriber");
    if (!prescribersDataSource.isEmpty()) {
        openPeoplePicker(performerChoices(), kind, false);
        return;
    }
    StateController::shared().loadPrescribers(
        std::nullopt, [screen = QPointer(this), kind](std::optional<QList<std::shared_ptr<Prescriber>>> prescribers) {
            if (!screen || !prescribers)
                return;
            screen->prescribersDataSource.append(*prescribers);
            screen->openPeoplePicker(screen->performerChoices(), kind, false);
        });
}

// Presents the searchable list full screen inside a navigation controller. The picker reports back
// through one callback, which may carry either a record from the list or a text typed as a new
// name.
void ClinicalStatusDetailViewController::openPeoplePicker(const QList<std::shared_ptr<INameable>>& people,
                                                          const QString& kind, bool addHidden)
{
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    auto* picker = Storyboard::instantiate<PopupSelectorViewController>(storyboard, QStringLiteral("popupSelectorViewController"));
    if (!picker)
        return;
    picker->shouldBeSearchBarHidden = false;
    picker->shouldBeAddButtonHidden = addHidden;
    picker->dataSource = people;
    picker->dataSourceType = kind;
    picker->setTitle(tfPerformedByType->text());
    picker->itemSelectedCallback = [screen = QPointer(this)](const PickerObject& chosen, const std::optional<PickerObject>&) {
        if (!screen)
            return;
        if (const auto* record = std::get_if<std::shared_ptr<INameable>>(&chosen)) {
            // Both casts are tried on the same record, and the one for the wrong type gives null.
            // performerChosen relies on this to tell a prescriber from a user.
            screen->performerChosen(std::dynamic_pointer_cast<Prescriber>(*record),
                                    std::dynamic_pointer_cast<UserRole>(*record), std::nullopt);
        } else if (const auto* typed = std::get_if<QString>(&chosen)) {
            screen->performerChosen(nullptr, nullptr, *typed);
        }
    };
    auto* navigation = new NavigationController(picker);
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    navigation->setPreferredContentSize(QSize(tfPerformedByName->width(), 300));
    present(navigation, true);
}

// Makes a prescriber the performer. The record holds either a prescriber or an optician, so
// setting one side clears the id and the object of the other.
void ClinicalStatusDetailViewController::choosePrescriber(const std::shared_ptr<Prescriber>& prescriber)
{
    if (!copyClinicalStatus || !prescriber)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    status.PrescriberId = prescriber->prescriberId;
    status.Prescriber = prescriber;
    // The field must be filled before applyHeaderFields, which takes PERFORMED_BY_NAME from the
    // field and not from the prescriber.
    tfPerformedByName->setText(prescriber->name.value_or(QString()));
    status.OpticianId.reset();
    status.Optician.reset();
    applyHeaderFields();
}

// The counterpart of choosePrescriber for back-office users, with the same exclusive pair and the
// same order of field first, header second.
void ClinicalStatusDetailViewController::chooseUser(const std::shared_ptr<UserRole>& user)
{
    if (!copyClinicalStatus || !user)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    status.OpticianId = user->userId;
    // The list holds UserRole records while the prescription keeps a SecuritySystemUser, so a new
    // one is built with just the id and the name.
    auto optician = std::make_shared<SecuritySystemUser>();
    optician->userId = user->userId;
    optician->userName = user->userName;
    status.Optician = optician;
    tfPerformedByName->setText(user->userName.value_or(QString()));
    status.PrescriberId.reset();
    status.Prescriber.reset();
    applyHeaderFields();
}

// Receives the picker's result, where one of the three arguments is expected to be set. A listed
// person is written into the record at once; a typed name is first sent to be added, and is chosen
// only when that write succeeds.
void ClinicalStatusDetailViewController::performerChosen(const std::shared_ptr<Prescriber>& prescriber,
                                                         const std::shared_ptr<UserRole>& user,
                                                         const std::optional<QString>& typedName)
{
    if (prescriber) {
        choosePrescriber(prescriber);
    } else if (user) {
        chooseUser(user);
    } else if (typedName) {
        const QString code = performerTypeCode(tfPerformedByType->text());
        if (code == QLatin1String("OC"))
            addPrescriber(*typedName, code);
        else if (code == QLatin1String("OM") || code == QLatin1String("OP"))
            addUser(*typedName, code);
    }
    enableSave();
}

// Creates a prescriber from a typed name and selects it once the write is done. Until then the
// record on screen keeps its previous performer.
void ClinicalStatusDetailViewController::addPrescriber(const QString& name, const QString& code)
{
    // The prescriber keeps its id until it is added: the same name typed again after a failure
    // is the same record.
    if (!pendingPrescriber_ || pendingPrescriber_->name != name || pendingPrescriber_->type != code) {
        // A different name or code starts a fresh record, so an earlier failed attempt is not sent
        // under the new name.
        pendingPrescriber_ = std::make_shared<Prescriber>();
        pendingPrescriber_->type = code;
        pendingPrescriber_->name = name;
        pendingPrescriber_->storeId = DeviceSettings::storeId();
        if (const auto login = SettingsController::shared().userSettings())
            pendingPrescriber_->countryId = login->countryId;
    }
    // The callbacks hold this record by their own pointer, because pendingPrescriber_ may be
    // replaced by another typed name while the write is still out.
    const std::shared_ptr<Prescriber> prescriber = pendingPrescriber_;
    WriteRoad::Write write;
    write.key = WriteRoad::key(QStringLiteral("Prescriber"), prescriber->prescriberId);
    write.mode = WriteRoad::Mode::Create;
    write.screen = this;
    write.failureNotice = localized(QStringLiteral("PrescriberNotAddedNotice")).arg(name);
    write.send = [prescriber](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().createPrescriber(prescriber, std::move(sent));
    };
    // Found among the store's prescribers by its id: added, as it was sent.
    write.lookUp = [id = prescriber->prescriberId](const QList<QDate>&, std::function<void(WriteRoad::Found)> found) {
        StateController::shared().loadPrescribers(std::nullopt, [id, found](std::optional<QList<std::shared_ptr<Prescriber>>> all) {
            // If the list could not be loaded, the state is left as constructed. Reporting Absent
            // then would claim that the prescriber was not added when nobody knows.
            WriteRoad::Found answer;
            if (all) {
                const bool kept = std::any_of(all->cbegin(), all->cend(), [&id](const auto& each) { return each && each->prescriberId == id; });
                answer.state = kept ? WriteRoad::Found::State::Done : WriteRoad::Found::State::Absent;
            }
            found(answer);
        });
    };
    WriteRoad::shared().submit(write, [screen = QPointer(this), prescriber](const WriteOutcome& outcome) {
        if (!screen)
            return;
        switch (outcome.kind) {
        case WriteOutcome::Kind::Done:
            // Cleared only if it is still the record of this write; another name typed meanwhile
            // keeps its own pending record.
            if (screen->pendingPrescriber_ == prescriber)
                screen->pendingPrescriber_.reset();
            screen->choosePrescriber(prescriber);
            return;
        // The pending record stays in place here and in the failures below, so retyping the same
        // name sends the same id and the look-up can recognise it.
        case WriteOutcome::Kind::Lost:
            Util::showAlert(screen, localized(QStringLiteral("PrescriberAnswerLost")), Util::kAppTitle);
            return;
        case WriteOutcome::Kind::Refused:
        case WriteOutcome::Kind::Unsent:
            Util::showErrorAlert(screen, localized(QStringLiteral("The prescriber cannot be added for the moment, try again later."))
                                             + QLatin1Char('\n') + sendonce::reasonOf(outcome));
            return;
        }
    });
}

// Creates a back-office user with the given role and picks it when done. Unlike addPrescriber it
// keeps no pending record, since the name itself identifies the user.
void ClinicalStatusDetailViewController::addUser(const QString& name, const QString& code)
{
    auto request = std::make_shared<UserRequest>();
    request->username = name;
    request->roleCode = code;
    // A user is the record of its name: after a lost answer it is looked up by it and picked.
    WriteRoad::Write write;
    // The key ignores case and outer spaces: " Desk1 " and "desk1" are the same write.
    write.key = WriteRoad::key(QStringLiteral("User"), name.trimmed().toLower());
    write.mode = WriteRoad::Mode::Create;
    write.screen = this;
    write.failureNotice = localized(QStringLiteral("UserNotAddedNotice")).arg(name);
    write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().addUserAndUserRole(request, std::move(sent));
    };
    write.lookUp = [name, code](const QList<QDate>&, std::function<void(WriteRoad::Found)> found) {
        StateController::shared().loadUsersAndRoles(name, [name, code, found](std::optional<QList<std::shared_ptr<UserRole>>> users) {
            WriteRoad::Found answer;
            if (users) {
                answer.state = WriteRoad::Found::State::Absent;
                for (const auto& user : *users) {
                    // The name is compared in full here, ignoring case, so a user who merely
                    // resembles the typed name is passed over.
                    if (!user || user->userName.value_or(QString()).compare(name, Qt::CaseInsensitive) != 0)
                        continue;
                    if (user->roleCode != code) {
                        // That name belongs to a user of another role: not this one's to pick.
                        answer.state = WriteRoad::Found::State::Conflict;
                        answer.message = localized(QStringLiteral("UserOfAnotherRole")).arg(name);
                        break;
                    }
                    answer.state = WriteRoad::Found::State::Done;
                    // The id travels as text in the look-up's answer and is parsed back into a
                    // QUuid when the outcome is handled.
                    answer.id = user->userId.toString(QUuid::WithoutBraces);
                    break;
                }
            }
            found(answer);
        });
    };
    WriteRoad::shared().submit(write, [screen = QPointer(this), name, code](const WriteOutcome& outcome) {
        if (!screen)
            return;
        switch (outcome.kind) {
        case WriteOutcome::Kind::Done: {
            // The id has two possible sources: the look-up if that settled the write, otherwise
            // the UserId in the reply to the creation itself.
            const QUuid id = QUuid::fromString(outcome.lookedUp ? outcome.filedId
                                                                : outcome.body.value(QLatin1String("UserId")).toString());
            // Only the id, name and role are known at this point, and chooseUser needs no more
            // than the first two.
            auto user = std::make_shared<UserRole>();
            user->userId = id;
            user->userName = name;
            user->roleCode = code;
            screen->chooseUser(user);
            return;
        }
        case WriteOutcome::Kind::Lost:
            Util::showAlert(screen, localized(QStringLiteral("UserAnswerLost")), Util::kAppTitle);
            return;
        case WriteOutcome::Kind::Refused:
        case WriteOutcome::Kind::Unsent:
            Util::showErrorAlert(screen, sendonce::reasonOf(outcome));
            return;
        }
    });
}
