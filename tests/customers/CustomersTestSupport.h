#pragma once
// What the customer tests share: a fake back office with the store's countries, a signed-in
// store whose setup a test can change, the customer screens in a shown window, a recorder of
// saved customers and the requests the screens sent.

#include "../backoffice/BackOfficeTestSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "customers/CustomersScreens.h"
#include "customers/EditLegalPersonViewController.h"
#include "customers/EditViewController.h"
#include "customers/MasterViewController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "records/Contact.h"
#include "records/StoreSetupRecords.h"
#include "ui/EditViewControllerDelegate.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScannerViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace customers_testing {

using namespace backoffice_testing;
using namespace testing_support;

inline const QByteArray contactsPath = odataPath + "Contacts";
inline const QByteArray duplicatesPath = odataPath + "SearchContactDuplicates";
inline const QByteArray fiscalCodePath = odataPath + "GetFiscalCode";
inline const QByteArray progressivePath = odataPath + "GetContactsNextProgressiveAndIncrement";
inline const QByteArray countriesPath = odataPath + "Countries";
inline const QByteArray decodePath = enginePath + "DecodeBarcode/DecodeBarcode";
inline const QByteArray voucherPath = enginePath + "Contacts/TryGenerateWelcomeVoucherForContact";
inline const QByteArray registrationPath = enginePath + "EmailRegistration/sendEmail";
inline const QByteArray clusterLinksPath = enginePath + "ContactCluster/SaveContactClusterDetails";
inline const QByteArray clustersPath = odataPath + "ContactClusters";

// The fixed "now" of the tests: a Tuesday morning in Rome.
inline const QDateTime testNow(QDate(2026, 3, 10), QTime(10, 15, 30));

inline QByteArray jsonBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray listReply(const QJsonArray& values)
{
    return jsonBytes({{"odata.metadata", "m"}, {"value", values}});
}

// The store's countries: Italy (the login's), France and Switzerland.
inline QByteArray countriesReply()
{
    return listReply({QJsonObject{{"CountryId", 1}, {"Code", "ITA"}, {"CodeISO2", "IT"}, {"Name", "Italia"}, {"IsUE", true}},
                      QJsonObject{{"CountryId", 2}, {"Code", "FRA"}, {"CodeISO2", "FR"}, {"Name", "Francia"}, {"IsUE", true}},
                      QJsonObject{{"CountryId", 3}, {"Code", "CHE"}, {"CodeISO2", "CH"}, {"Name", "Svizzera"}, {"IsUE", false}}});
}

// A customer as the back office lists it.
inline QJsonObject contactJson(int n, const QString& first, const QString& last, bool company = false)
{
    return {{"ContactId", QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))},
            {"FirstName", first},
            {"LastName", last},
            {"IsLegalPerson", company},
            {"BirthCity", company ? QJsonValue() : QJsonValue(QStringLiteral("Milano"))},
            {"CreateTime", "2024-01-02T10:00:00"}};
}

inline QJsonArray contactsNumbered(int from, int count)
{
    QJsonArray list;
    for (int n = from; n < from + count; ++n)
        list.append(contactJson(n, QStringLiteral("Nome%1").arg(n), QStringLiteral("Cognome%1").arg(n)));
    return list;
}

// A store signed in as an Italian login, with a setup that `change` may adjust first.
inline std::shared_ptr<StoreSetup_Result> signInStore(const std::function<void(StoreSetup_Result&)>& change = {})
{
    auto login = std::make_shared<UserValidationResponse>();
    login->countryCode = QStringLiteral("ITA");
    login->currencyId = QStringLiteral("EUR");
    SettingsController::shared().setUserSettings(login);
    auto setup = std::make_shared<StoreSetup_Result>();
    for (QString* type : {&setup->authSensitiveDataReportType, &setup->authMarketingNotificationsReportType,
                          &setup->authMarketingAnalysisReportType, &setup->authThirdPartiesAnalysisReportType})
        *type = QStringLiteral("None");
    if (change)
        change(*setup);
    SettingsController::shared().setStoreSetupSettings(setup);
    UserDefaults::standard().setString(SettingsController::Keys::loggedInUserId,
                                       QStringLiteral("3F1B6C2E-7A41-4D0E-9C55-1A2B3C4D5E01"));
    return setup;
}

// The store's clusters (none unless a test says otherwise) and the save of a customer's links,
// which every save of an editor sends.
inline void serveClusters(FakeHttpServer& server, const QJsonArray& clusters = {})
{
    server.on("GET", clustersPath, Reply::json(200, listReply(clusters)));
    server.on("POST", clusterLinksPath, Reply::json(200, R"({"ResultCode":0,"ResultMessage":"OK"})"));
}

// A stored customer with every field the editors show: a person, or a company.
inline std::shared_ptr<Contact> storedCustomer(bool company = false)
{
    auto contact = std::make_shared<Contact>();
    contact->ContactId = QStringLiteral("5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D");
    contact->NumericId = 5007;
    contact->FirstName = company ? QStringLiteral("Ottica D'Amico srl") : QStringLiteral("Anna");
    contact->LastName = company ? QStringLiteral("Marco Neri") : QStringLiteral("D'Amico");
    contact->City = QStringLiteral("Roma");
    contact->Mobile = QStringLiteral("+39 333 1234567");
    contact->Email = QStringLiteral("anna@mail.example");
    contact->StreetName = QStringLiteral("Via Manin");
    contact->StreetNumber = QStringLiteral("12");
    contact->PostalCode = QStringLiteral("00184");
    contact->RegionCode = QStringLiteral("RM");
    contact->CountryId = 1;
    contact->IsUe = true;
    contact->FiscalCode = company ? QStringLiteral("01234567890") : QStringLiteral("DMCNNA80C45H501O");
    contact->Notes = QStringLiteral("Prefers e-mail");
    contact->AuthMarketingNotifications = true;
    contact->AuthMarketingAnalysis = false;
    contact->AuthSensitiveData = true;
    contact->AuthThirdPartiesAnalysis = true;
    contact->PrivacySignTime = QDateTime(QDate(2024, 1, 2), QTime(10, 0));
    contact->CreateTime = QDateTime(QDate(2024, 1, 2), QTime(10, 0));
    if (company) {
        contact->IsLegalPerson = true;
        contact->VatCode = QStringLiteral("01234567890");
        contact->Tel = QStringLiteral("02 5551234");
        contact->EIDestinationCode = QStringLiteral("M5UXCR1");
    } else {
        contact->IsLegalPerson = false;
        contact->BirthDate = QDateTime(QDate(1980, 3, 5), QTime(0, 0));
        contact->BirthCity = QStringLiteral("Roma");
        contact->Gender = QStringLiteral("F");
    }
    return contact;
}

// Receives the saved customers of an editor opened with a delegate.
class RecordingSaveDelegate : public QObject, public EditViewControllerDelegate
{
    Q_OBJECT
public:
    QList<std::shared_ptr<Contact>> saved;
    void contactSaved(std::shared_ptr<Contact> contact) override { saved.append(contact); }
};

// The screens in a shown, tablet-sized window: a root screen with the customer screens pushed
// over it as the callers push them.
class CustomersWorld
{
public:
    CustomersWorld()
    {
        root_ = new ViewController;
        root_->setObjectName(QStringLiteral("rootScreen"));
        navigation_ = new NavigationController(root_);
        window_ = showInWindow(navigation_);
        window_->resize(Window::kSize);
        window_->activateWindow();
        flushEvents();
    }
    ~CustomersWorld()
    {
        window_.reset();
        flushEvents();
    }

    NavigationController* navigation() const { return navigation_; }
    ViewController* top() const { return navigation_->topViewController(); }
    Window* window() const { return window_.get(); }

    // An editor of `identifier` for `contact`, pushed as its callers push it.
    template <class Editor>
    Editor* openEditor(const QString& identifier, std::shared_ptr<Contact> contact, bool isNew, QObject* delegate = nullptr)
    {
        auto* editor = Storyboard::instantiate<Editor>(QStringLiteral("Main"), identifier);
        if (!editor)
            return nullptr;
        editor->setProperty("contact", QVariant::fromValue(contact));
        editor->setProperty("isNew", isNew);
        if (delegate)
            editor->setProperty("delegate", QVariant::fromValue(delegate));
        push(navigation_, editor);
        return editor;
    }
    EditViewController* openPerson(std::shared_ptr<Contact> contact, bool isNew, QObject* delegate = nullptr)
    {
        return openEditor<EditViewController>(QStringLiteral("editViewController"), std::move(contact), isNew, delegate);
    }
    EditLegalPersonViewController* openCompany(std::shared_ptr<Contact> contact, bool isNew, QObject* delegate = nullptr)
    {
        return openEditor<EditLegalPersonViewController>(QStringLiteral("EditLegalPersonViewController"),
                                                         std::move(contact), isNew, delegate);
    }

private:
    std::unique_ptr<Window> window_;
    NavigationController* navigation_ = nullptr;
    ViewController* root_ = nullptr;
};

// The paths the screens asked, in order (the last part of each).
inline QStringList askedPaths(const FakeHttpServer& server)
{
    QStringList paths;
    for (const auto& request : server.requests()) {
        const QByteArray path = request.path;
        const qsizetype base = path.startsWith(enginePath) ? enginePath.size()
                             : path.startsWith(odataPath)  ? odataPath.size()
                                                           : path.lastIndexOf('/') + 1;
        paths << QString::fromUtf8(request.method + ' ' + path.mid(base));
    }
    return paths;
}

// The last request to `path`, or an empty one.
inline FakeHttpServer::Request lastRequestTo(const FakeHttpServer& server, const QByteArray& path)
{
    const auto requests = server.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (it->path == path)
            return *it;
    }
    return {};
}

// The query of the last request to `path`, decoded.
inline QString lastQueryTo(const FakeHttpServer& server, const QByteArray& path)
{
    const QByteArray target = lastRequestTo(server, path).target;
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(target.mid(mark + 1)));
}

// Presses the keys of `text` on `widget`, those of letters outside Latin-1 (the keyboard's
// smart apostrophe) too.
inline void pressKeys(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x80)
            QTest::keyClick(widget, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

// Types `text` into `field` as a user would: the field focused, each key pressed.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    pressKeys(field, text);
}

// Ends the editing of whatever field has the focus, as a tap elsewhere does.
inline void endEditing(QWidget* screen)
{
    if (QWidget* focused = screen->focusWidget())
        focused->clearFocus();
    flushEvents();
}

}
