// The prescription editor's performer: the four types, the people picker (back-office users
// for opticians and optometrists, prescribers for oculists), adding a new user or prescriber
// from it, and writing the choice into the record.
#include "optical/clinical/ClinicalStatusDetailViewController.h"

#include "optical/clinical/CustomUITextField.h"

#include "backoffice/NetworkController.h"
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

using namespace clinical;

QString ClinicalStatusDetailViewController::performerTypeCode(const QString& text) const
{
    for (const auto& type : performedByTypeDataSource) {
        if (text.contains(type.second))
            return type.first;
    }
    return {};
}

QString ClinicalStatusDetailViewController::performerTypeName(const QString& code) const
{
    for (const auto& type : performedByTypeDataSource) {
        if (type.first == code)
            return type.second;
    }
    return {};
}

QList<std::shared_ptr<INameable>> ClinicalStatusDetailViewController::performerChoices() const
{
    const QString code = performerTypeCode(tfPerformedByType->text());
    QList<std::shared_ptr<INameable>> people;
    if (code == QLatin1String("OP") || code == QLatin1String("OM")) {
        for (const auto& user : usersDataSource) {
            if (user && user->roleCode == code)
                people << user;
        }
    } else if (code == QLatin1String("OC")) {
        for (const auto& prescriber : prescribersDataSource)
            people << prescriber;
    }
    return people;
}

void ClinicalStatusDetailViewController::performerTypeChanged()
{
    if (!copyClinicalStatus)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    const QString code = performerTypeCode(tfPerformedByType->text());
    if (!status.PERFORMED_BY_TYPE || *status.PERFORMED_BY_TYPE != code) {
        tfPerformedByName->setText(QString());
        status.PERFORMED_BY_NAME.reset();
        status.OpticianId.reset();
        status.PrescriberId.reset();
        applyHeaderFields();
    }
    if (code == QLatin1String("CL")) {
        tfPerformedByName->setEnabled(false);
        tfPerformedByName->setText(status.Contact ? status.Contact->fullName() : QString());
    } else if (code == QLatin1String("OC") || code == QLatin1String("OM") || code == QLatin1String("OP")) {
        tfPerformedByName->setEnabled(true);
    }
}

void ClinicalStatusDetailViewController::choosePerformer()
{
    const QString code = performerTypeCode(tfPerformedByType->text());
    if (code == QLatin1String("OP") || code == QLatin1String("OM"))
        showUserPicker(code);
    else if (code == QLatin1String("OC"))
        showPrescriberPicker();
}

void ClinicalStatusDetailViewController::showUserPicker(const QString& code)
{
    const auto setup = SettingsController::shared().storeSetupSettings();
    const bool addHidden = setup && setup->clientName.toUpper() == QLatin1String("VINTOR!");
    const QString kind = QStringLiteral("SecuritySystemUser_") + code;
    if (!usersDataSource.isEmpty()) {
        openPeoplePicker(performerChoices(), kind, addHidden);
        return;
    }
    StateController::shared().loadUsersAndRoles(
        std::nullopt, [screen = QPointer(this), kind, addHidden](std::optional<QList<std::shared_ptr<UserRole>>> users) {
            if (!screen || !users)
                return;
            screen->usersDataSource.append(*users);
            screen->openPeoplePicker(screen->performerChoices(), kind, addHidden);
        });
}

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

void ClinicalStatusDetailViewController::choosePrescriber(const std::shared_ptr<Prescriber>& prescriber)
{
    if (!copyClinicalStatus || !prescriber)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    status.PrescriberId = prescriber->prescriberId;
    status.Prescriber = prescriber;
    tfPerformedByName->setText(prescriber->name.value_or(QString()));
    status.OpticianId.reset();
    status.Optician.reset();
    applyHeaderFields();
}

void ClinicalStatusDetailViewController::chooseUser(const std::shared_ptr<UserRole>& user)
{
    if (!copyClinicalStatus || !user)
        return;
    ClinicalStatus& status = *copyClinicalStatus;
    status.OpticianId = user->userId;
    auto optician = std::make_shared<SecuritySystemUser>();
    optician->userId = user->userId;
    optician->userName = user->userName;
    status.Optician = optician;
    tfPerformedByName->setText(user->userName.value_or(QString()));
    status.PrescriberId.reset();
    status.Prescriber.reset();
    applyHeaderFields();
}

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

void ClinicalStatusDetailViewController::addPrescriber(const QString& name, const QString& code)
{
    auto prescriber = std::make_shared<Prescriber>();
    prescriber->type = code;
    prescriber->name = name;
    prescriber->storeId = DeviceSettings::storeId();
    if (const auto login = SettingsController::shared().userSettings())
        prescriber->countryId = login->countryId;
    StateController::shared().createPrescriber(prescriber, [screen = QPointer(this), prescriber](std::optional<bool> created) {
        if (!screen)
            return;
        if (!created)
            NetworkController::showNoConnectionAlert(screen);
        else if (!*created)
            Util::showErrorAlert(screen, localized(QStringLiteral("The prescriber cannot be added for the moment, try again later.")));
        else
            screen->choosePrescriber(prescriber);
    });
}

void ClinicalStatusDetailViewController::addUser(const QString& name, const QString& code)
{
    auto request = std::make_shared<UserRequest>();
    request->username = name;
    request->roleCode = code;
    StateController::shared().addUserAndUserRole(request, [screen = QPointer(this), name, code](std::shared_ptr<UserResponse> reply) {
        if (!screen)
            return;
        if (!reply || !reply->resultCode || *reply->resultCode != 0) {
            if (reply && reply->resultMessage && !reply->resultMessage->isEmpty())
                Util::showErrorAlert(screen, *reply->resultMessage);
            else
                NetworkController::showNoConnectionAlert(screen);
            return;
        }
        const QUuid id = QUuid::fromString(reply->userId.value_or(QString()));
        if (id.isNull()) {
            // Accepted without an id: there is no optician to name in the prescription.
            Util::showErrorAlert(screen, localized(QStringLiteral("An error has occured.\nPlease try again!")));
            return;
        }
        auto user = std::make_shared<UserRole>();
        user->userId = id;
        user->userName = name;
        user->roleCode = code;
        screen->chooseUser(user);
    });
}
