/*
 * Checks how SettingsController turns stored settings into printer and display drivers, keeps the
 * login data and hands a login reply to the records, and how NetworkController reports a missing
 * connection. Fake drivers are registered by kind in PrinterRegistry, and the text a fake carries
 * tells a test which factory ran. The settings, the registry and the credential store are shared
 * by the whole process, so init resets settings and fakes before each test and cleanupTestCase
 * withdraws the fakes at the end. Printer answers arrive through the event loop, which a test must
 * run before it checks them.
 */
#include "AlertRecorder.h"
#include "DeviceLocale.h"
#include "TestRegistry.h"

#include "backoffice/NetworkController.h"
#include "backoffice/PrinterRegistry.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/CredentialStore.h"
#include "platform/MainThread.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/NullCredentialStore.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "records/Formatting.h"
#include "records/RecordContext.h"
#include "records/StoreSetupRecords.h"

#include <QTest>

using Keys = SettingsController::Keys;

namespace {
// A driver that answers the identity requests as told, later, on the main thread.
class FakePrinter : public IPrinter
{
public:
    explicit FakePrinter(QString kind)
        : kind(std::move(kind))
    {
    }
    QString kind;
    // Static because setupPrinter builds the driver itself and a test has no instance to prepare.
    // Set the answers before the driver is asked; an empty one is passed on as no answer.
    static inline std::optional<QString> serialNumber;
    static inline std::optional<QString> firmware;

    void readPrinterSerialNumber(TextCompletion completion) override
    {
        // The answer is copied when the request is made, so a later change of the static does not
        // alter it. Posting lets the caller return before its completion runs.
        postToMainThread([completion, answer = serialNumber] { completion(answer); });
    }
    void queryPrinterStatus(TextCompletion completion) override
    {
        postToMainThread([completion, answer = firmware] { completion(answer); });
    }

    // The printing and counter calls from here on do nothing and do not call their completion, so
    // a test that waited for one would run into its timeout.
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder>, std::optional<QString>, PrintCompletion) override {}
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion) override {}
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>>,
                          QList<std::shared_ptr<ReceiptPayment>>, PrintCompletion) override
    {
    }
    void printSignatureCopies(std::shared_ptr<PTTransactionResult>, PrintCompletion) override {}
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult>, double, PrintCompletion) override {}
    void printZReport(PrintCompletion) override {}
    void readPrinterCounter(int, CounterCompletion) override {}
    void printNonFiscalText(const QString&, PrintCompletion) override {}
    void reprintReceipt(const QString&, const QString&, PrintCompletion) override {}
};

// Carries its kind as FakePrinter does, so that a test can tell which display factory was used.
class FakeDisplay : public ICustomerDiplay
{
public:
    explicit FakeDisplay(QString kind)
        : kind(std::move(kind))
    {
    }
    QString kind;
    void clear() override {}
    void showLines(const QString&, const QString&) override {}
};

// Four printer kinds but two display kinds: the RT driver is expected with the EpsonFiscal
// display, and Ditron with none.
void registerFakes()
{
    const QList<QPair<PrinterKind, QString>> printers{{PrinterKind::EpsonFiscal, "EpsonFiscal"},
                                                      {PrinterKind::EpsonFiscalRT, "EpsonFiscalRT"},
                                                      {PrinterKind::DitronFiscal, "Ditron"},
                                                      {PrinterKind::EpsonNonFiscal, "EpsonNonFiscal"}};
    // Each factory needs its own copy of the name, since it is called long after this loop and its
    // list are gone.
    for (const auto& [kind, name] : printers)
        PrinterRegistry::registerPrinter(kind, [name = name] { return std::make_shared<FakePrinter>(name); });
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonFiscal,
                                             [] { return std::make_shared<FakeDisplay>("EpsonFiscal"); });
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal,
                                             [] { return std::make_shared<FakeDisplay>("EpsonNonFiscal"); });
}

// The cast is unchecked, so this holds only for printers built by the factories of registerFakes.
// No driver reads as "none".
QString kindOf(const std::shared_ptr<IPrinter>& printer)
{
    return printer ? static_cast<FakePrinter&>(*printer).kind : QStringLiteral("none");
}

// The same unchecked cast for displays: the pointer must be null or come from a fake factory.
QString kindOf(const std::shared_ptr<ICustomerDiplay>& display)
{
    return display ? static_cast<FakeDisplay&>(*display).kind : QStringLiteral("none");
}
}

class SettingsControllerTests : public QObject
{
    Q_OBJECT

    SettingsController& settings() { return SettingsController::shared(); }

private Q_SLOTS:
    void init()
    {
        UserDefaults::standard().removeAll();
        // Registered again before each test because aKindWithoutFactoryHasNoDriver takes one
        // factory away.
        registerFakes();
        // The answers are static and would otherwise carry over from one row to the next.
        FakePrinter::serialNumber.reset();
        FakePrinter::firmware.reset();
        // The printer model comes from the store setup and not from UserDefaults, so removeAll
        // does not clear it.
        settings().setStoreSetupSettings(nullptr);
    }

    // Registering nullptr withdraws a factory. Tests that run later in the same process then find
    // neither the fakes nor the password store used here.
    void cleanupTestCase()
    {
        for (PrinterKind kind : {PrinterKind::EpsonFiscal, PrinterKind::EpsonFiscalRT, PrinterKind::DitronFiscal,
                                 PrinterKind::EpsonNonFiscal})
            PrinterRegistry::registerPrinter(kind, nullptr);
        PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonFiscal, nullptr);
        PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal, nullptr);
        CredentialStore::setCurrent(std::make_unique<NullCredentialStore>());
    }

    // Type 0 is a fiscal printer and type 1 a receipt printer. Maker and model matter for type 0
    // only.
    void setupPrinterBuildsTheDriverOfTheSettings_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("manufacturer"); // null: not saved
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("printer"); // "kept": the driver before stays
        QTest::addColumn<QString>("display");

        // Switching printing off must drop the printer and the display that were in place, not
        // just skip building new ones.
        QTest::newRow("printing disabled") << false << 0 << QString() << "" << "none" << "none";
        QTest::newRow("receipt printer, whatever the maker") << true << 1 << "DITRON" << "" << "EpsonNonFiscal"
                                                             << "EpsonNonFiscal";
        // A maker that was never saved counts as Epson.
        QTest::newRow("fiscal, no maker saved") << true << 0 << QString() << "" << "EpsonFiscal" << "EpsonFiscal";
        // The model changes the printer driver but not the display.
        QTest::newRow("fiscal Epson, RT model") << true << 0 << "EPSON INTELLIGENT" << "RT" << "EpsonFiscalRT"
                                                << "EpsonFiscal";
        // The model is compared with case: "rt" is not "RT", so the plain fiscal driver is built.
        QTest::newRow("fiscal Epson, model rt in lower case") << true << 0 << "EPSON INTELLIGENT" << "rt"
                                                              << "EpsonFiscal" << "EpsonFiscal";
        // Here the display of the driver before is removed, as Ditron brings none of its own.
        QTest::newRow("fiscal Ditron") << true << 0 << "DITRON" << "" << "Ditron" << "none";
        // A fiscal type with this maker matches no driver, and setup then leaves both devices
        // untouched, as it does for the unknown type below.
        QTest::newRow("fiscal with the non-fiscal maker") << true << 0 << "EPSON INTELLIGENT (NON FISCAL)" << ""
                                                          << "kept" << "kept";
        QTest::newRow("unknown printer type") << true << 2 << "EPSON INTELLIGENT" << "" << "kept" << "kept";
    }
    void setupPrinterBuildsTheDriverOfTheSettings()
    {
        QFETCH(bool, enabled);
        QFETCH(int, type);
        QFETCH(QString, manufacturer);
        QFETCH(QString, model);
        QFETCH(QString, printer);
        QFETCH(QString, display);

        // A driver in place before: the receipt printer.
        UserDefaults& defaults = UserDefaults::standard();
        // Every row starts from a known receipt printer, so "kept" and "none" can be told apart.
        defaults.setFlag(Keys::enablePrinter, true);
        defaults.setInteger(Keys::printerType, 1);
        settings().setupPrinter();
        // Holding the pointers keeps the old drivers alive, so a new one cannot turn up at the
        // same address and pass for the old.
        const auto before = settings().printer();
        const auto displayBefore = settings().customerDisplay();
        QVERIFY(before && displayBefore);

        defaults.setFlag(Keys::enablePrinter, enabled);
        defaults.setInteger(Keys::printerType, type);
        // Left unsaved for null, since a missing maker is a case of its own.
        if (!manufacturer.isNull())
            defaults.setString(Keys::printerManufacturer, manufacturer);
        auto storeSetup = std::make_shared<StoreSetup_Result>();
        storeSetup->printerModel = model;
        // Has to come before setupPrinter, which reads the model while it chooses the driver.
        settings().setStoreSetupSettings(storeSetup);
        settings().setupPrinter();

        // Compares the objects and not their kinds: a rebuilt receipt printer would also read
        // "EpsonNonFiscal" and hide that the driver was replaced.
        if (printer == "kept")
            QCOMPARE(settings().printer(), before);
        else
            QCOMPARE(kindOf(settings().printer()), printer);
        if (display == "kept")
            QCOMPARE(settings().customerDisplay(), displayBefore);
        else
            QCOMPARE(kindOf(settings().customerDisplay()), display);
    }

    // Printer and display are looked up separately, so a missing printer factory leaves the
    // printer null while the display is still built.
    void aKindWithoutFactoryHasNoDriver()
    {
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, nullptr);
        UserDefaults::standard().setFlag(Keys::enablePrinter, true);
        UserDefaults::standard().setInteger(Keys::printerType, 0);
        settings().setupPrinter();
        QVERIFY(!settings().printer());
        QCOMPARE(kindOf(settings().customerDisplay()), QStringLiteral("EpsonFiscal"));
    }

    // The serial number is taken over only at exactly eleven characters; otherwise the value
    // before stays. The firmware is judged on its own, so a rejected serial number does not hold
    // it back.
    void printerTypeKeepsOnlyAnElevenCharacterSerialNumber_data()
    {
        QTest::addColumn<QString>("serial"); // null: no answer
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("keptSerial");
        QTest::addColumn<QString>("keptFirmware");
        QTest::newRow("eleven characters and a firmware") << "99MEY012345" << "7.02" << "99MEY012345" << "7.02";
        // "99MEY01234" is one character short and "previous" stays, while "7.02" from the same
        // printer is stored.
        QTest::newRow("ten characters") << "99MEY01234" << "7.02" << "previous" << "7.02";
        QTest::newRow("twelve characters") << "99MEY0123456" << QString() << "previous" << "previous";
        QTest::newRow("no answers") << QString() << QString() << "previous" << "previous";
    }
    void printerTypeKeepsOnlyAnElevenCharacterSerialNumber()
    {
        QFETCH(QString, serial);
        QFETCH(QString, firmware);
        QFETCH(QString, keptSerial);
        QFETCH(QString, keptFirmware);
        if (!serial.isNull())
            FakePrinter::serialNumber = serial;
        if (!firmware.isNull())
            FakePrinter::firmware = firmware;
        // Replaced before the type is set, because the printer's answers end up in the shared
        // controller that is checked below.
        StateController& state = StateController::replaceShared();
        state.fiscalPrinterSN = QStringLiteral("previous");
        state.firmwareVersion = QStringLiteral("previous");
        UserDefaults::standard().setFlag(Keys::enablePrinter, true);

        // This one call stores the type, builds the driver and asks it for serial number and
        // firmware.
        settings().setPrinterType(0);
        QCOMPARE(UserDefaults::standard().integer(Keys::printerType), qint64(0));
        QCOMPARE(kindOf(settings().printer()), QStringLiteral("EpsonFiscal"));
        // A fixed wait, because some rows expect no change: a retrying compare would find
        // "previous" at once and pass before the answers had arrived.
        QTest::qWait(50);
        QCOMPARE(state.fiscalPrinterSN, std::optional<QString>(keptSerial));
        QCOMPARE(state.firmwareVersion, std::optional<QString>(keptFirmware));
    }

    // Label 0 gives discovery type 2, the other labels tried here give 1.
    void printerLabelGivesTheDiscoveryType_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("discoveryType");
        QTest::newRow("0") << 0 << 2;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("5") << 5 << 1;
    }
    void printerLabelGivesTheDiscoveryType()
    {
        QFETCH(int, label);
        QFETCH(int, discoveryType);
        settings().setPrinterLabel(label);
        QCOMPARE(UserDefaults::standard().integer(Keys::printerLabel), qint64(label));
        // The discovery type is optional, so this also checks that one is set at all.
        QCOMPARE(settings().printerDiscoverType(), std::optional<int>(discoveryType));
    }

    // A missing setting and a stored 0 both give 42 columns, so a caller does not get a width of
    // zero. A stored 48 is used as it is.
    void printerColumnsFallBackTo42()
    {
        QCOMPARE(settings().printerColumns(), 42);
        UserDefaults::standard().setInteger(Keys::printerColumns, 0);
        QCOMPARE(settings().printerColumns(), 42);
        UserDefaults::standard().setInteger(Keys::printerColumns, 48);
        QCOMPARE(settings().printerColumns(), 48);
    }

    void textListsSurviveAsSettings()
    {
        // Chosen to break a plain comma-joined text: "Admin,Sales, north," would come back as four
        // items, not three. The empty last item must survive too.
        const QStringList roles{"Admin", "Sales, north", ""};
        settings().setTextList(Keys::loggedInUserRoles, roles);
        QCOMPARE(settings().textList(Keys::loggedInUserRoles), roles);
        // A list that was never stored reads as empty.
        QVERIFY(settings().textList(Keys::loggedInUserPermissions).isEmpty());
    }

    void loginPasswordLivesInTheCredentialStoreOnly()
    {
        auto memory = std::make_unique<MemoryCredentialStore>();
        // The store now belongs to CredentialStore. This pointer is good only until another store
        // is set as current.
        MemoryCredentialStore* store = memory.get();
        CredentialStore::setCurrent(std::move(memory));
        UserDefaults::standard().setString(Keys::loggedInUserName, QStringLiteral("anna"));
        UserDefaults::standard().setString(Keys::loggedInUserId, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));

        bool saved = false;
        settings().saveLoginPassword(QStringLiteral("s3cret&'"), [&saved](bool ok) { saved = ok; });
        QTRY_VERIFY(saved);
        // The secret lies under the same key that must be absent from UserDefaults, and its
        // special characters come back unchanged.
        QCOMPARE(store->secrets().value(Keys::loggedInUserPassword), QStringLiteral("s3cret&'"));
        QVERIFY(!UserDefaults::standard().contains(Keys::loggedInUserPassword));

        std::optional<QString> loaded;
        settings().loadLoginPassword([&loaded](std::optional<QString> password) { loaded = password; });
        QTRY_COMPARE(loaded, std::optional<QString>(QStringLiteral("s3cret&'")));

        bool forgotten = false;
        // Forgetting covers both places: the password in the credential store, and the name and id
        // in UserDefaults.
        settings().forgetLoggedInUser([&forgotten] { forgotten = true; });
        QTRY_VERIFY(forgotten);
        QVERIFY(store->secrets().isEmpty());
        QVERIFY(!UserDefaults::standard().contains(Keys::loggedInUserName));
        QVERIFY(!UserDefaults::standard().contains(Keys::loggedInUserId));
    }

    // Without a store, saving reports failure and loading reports no password, but both must still
    // call back. Nothing may fall back to UserDefaults.
    void withoutASecretStoreNoPasswordIsSaved()
    {
        CredentialStore::setCurrent(std::make_unique<NullCredentialStore>());
        // Empty until the callback runs, which keeps "not answered yet" apart from the expected
        // false.
        std::optional<bool> saved;
        settings().saveLoginPassword(QStringLiteral("s3cret"), [&saved](bool ok) { saved = ok; });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(!*saved);
        bool answered = false;
        // Starts with a text so that the empty value checked below can only come from the
        // callback.
        std::optional<QString> loaded = QStringLiteral("unset");
        settings().loadLoginPassword([&](std::optional<QString> password) {
            answered = true;
            loaded = password;
        });
        QTRY_VERIFY(answered);
        QVERIFY(!loaded);
        QVERIFY(!UserDefaults::standard().contains(Keys::loggedInUserPassword));
    }

    // Setting the login reply also fills the login values of RecordContext and decides how amounts
    // are written; clearing it undoes both.
    void loginReplyReachesTheRecords()
    {
        auto reply = std::make_shared<UserValidationResponse>();
        reply->countryCode = QStringLiteral("ITA");
        reply->companyId = 4;
        reply->userId = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
        reply->twoLettersISOCultureCode = QStringLiteral("it");
        // Holds the device locale at en_US, so the Italian format below can only come from the
        // login reply.
        testing_support::DeviceLocale english(QStringLiteral("en_US"));
        settings().setUserSettings(reply);
        QCOMPARE(settings().userSettings(), reply);
        QCOMPARE(RecordContext::loginCountryCode(), QStringLiteral("ITA"));
        QCOMPARE(RecordContext::loginCompanyId(), qint64(4));
        QCOMPARE(RecordContext::loginUserId(), reply->userId);
        // An Italian store on an English device.
        QCOMPARE(formatAmount(1234.5), QStringLiteral("1.234,50"));

        // Without a reply the company id is -1, the user id is empty and the device's locale
        // applies again: 1234.5 changes from "1.234,50" to "1,234.50".
        settings().setUserSettings(nullptr);
        QCOMPARE(RecordContext::loginCompanyId(), qint64(-1));
        QVERIFY(!RecordContext::loginUserId());
        QCOMPARE(formatAmount(1234.5), QStringLiteral("1,234.50"));
    }

    void noConnectionAlertHasOneOkButton()
    {
        // The recorder has to be in place before the alert is shown, as it is what the checks
        // below read.
        auto& recorder = testing_support::AlertRecorder::install();
        ViewController screen;
        NetworkController::showNoConnectionAlert(&screen);
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().title, QStringLiteral("No network connection!"));
        QCOMPARE(recorder.last().message, QStringLiteral("Check your internet settings and try again"));
        QCOMPARE(recorder.last().actionTitles, QStringList{QStringLiteral("Ok")});
        // The tap must find the button by its title, and it closes the alert, so none is left open
        // for the next test.
        QVERIFY(recorder.tap(QStringLiteral("Ok")));
        QVERIFY(!recorder.openAlert());
    }
};

BREVAN_TEST(SettingsControllerTests)
#include "SettingsControllerTests.moc"
