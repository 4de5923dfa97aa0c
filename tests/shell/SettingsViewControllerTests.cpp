/*
 * Works the Settings screen as a user would, in a real window, and checks what it shows, stores,
 * asks and sends. init() points the back office at a fake HTTP server and puts fresh credentials,
 * printer series and an empty alert list in place. A test then writes its starting settings, calls
 * show(), since the form is filled from them, operates the controls by name and reads the result
 * from UserDefaults, the recorded alerts, the server's requests or the container's main screen.
 * The printer hooks are process-wide, so they are cleared before and after a test.
 */
#include "AlertRecorder.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"
#include "LoginTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/PrinterRegistry.h"
#include "backoffice/PrinterSettingsServices.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/CredentialStore.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/BarButtonItem.h"
#include "platform/PickerView.h"
#include "platform/PickerWheel.h"
#include "platform/SegmentedControl.h"
#include "platform/Switch.h"
#include "platform/UserDefaults.h"
#include "records/StoreSetupRecords.h"
#include "shell/SettingsScreens.h"
#include "shell/SettingsViewController.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/SlideMenuController.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace testing_support;
using namespace login_testing;
using Keys = SettingsController::Keys;
using Reply = FakeHttpServer::Reply;
using Services = PrinterSettingsServices;
using Screen = SettingsViewController;

namespace {
// The maker under which the series below are registered. The screen must offer the same name: the
// receipt-printer picker is expected to list it as its one maker.
const QString kNonFiscal = QStringLiteral("EPSON INTELLIGENT (NON FISCAL)");
const QByteArray kTerminalPath = "/Ostrela/v4/paymentterminalodata/dataservice.svc/";

// Enough receipt-printer series for the lookup and font rules: names that contain others,
// and font counts from two to five.
const QStringList kSeries{"TM-M10", "TM-P20", "TM-P60", "TM-P60II", "TM-T20", "TM-T88", "TM-T90", "TM-T90KP"};
// Runs parallel to kSeries: entry i holds the characters per line of the fonts of series i, so its
// length is the number of font segments. TM-P20 is index 1 and has five fonts, the last with 48
// characters. A new series needs an entry at the same place in both lists, and inserting one
// shifts the indexes that the tests expect.
const QList<QList<int>> kColumns{{35, 42, 46}, {32, 42, 42, 38, 48}, {35, 42, 52}, {36, 43, 54},
                                 {48, 64},     {42, 56},             {56, 42},     {56, 42}};

// Both hooks answer for the receipt-printer maker with type 1 and give no series for another maker
// or type, so a screen that asks with the wrong pair shows an empty picker.
void registerSeries()
{
    Services::setSeriesNames([](const QString& maker, qint64 type) {
        return maker == kNonFiscal && type == 1 ? kSeries : QStringList();
    });
    Services::setSeriesColumns([](const QString& maker, qint64 type) {
        return maker == kNonFiscal && type == 1 ? kColumns : QList<QList<int>>{{}};
    });
}

// The receipt-printer discovery screen, opened by identifier; its delegate comes by property.
class DiscoveryStandIn : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate MEMBER delegate)
public:
    QObject* delegate = nullptr;
};

// The settings a test starts from, as key → value (text, number or flag; no value removes).
void writeSettings(const QVariantMap& settings)
{
    UserDefaults& defaults = UserDefaults::standard();
    // The variant's type picks the setter: a number such as 1 is stored as an integer, true as a
    // flag, and "12" as text. The invalid value has to be tested first, as it would otherwise fall
    // through to the text branch and be stored instead of removed. Settings that the map doesn't
    // name keep what init() or an earlier call gave them.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        if (!it->isValid())
            defaults.remove(it.key());
        else if (it->typeId() == QMetaType::Bool)
            defaults.setFlag(it.key(), it->toBool());
        else if (it->typeId() == QMetaType::Int || it->typeId() == QMetaType::LongLong)
            defaults.setInteger(it.key(), it->toLongLong());
        else
            defaults.setString(it.key(), it->toString());
    }
}

// The settings as "KEY=value" lines, absent ones as "KEY absent".
QStringList settingsText(const QStringList& keys)
{
    // Numbers and flags are read back as text too, such as "42" or "true", so one list can hold
    // mixed settings. An empty value gives "KEY=" and a missing one "KEY absent": the two differ
    // for the screen, so the tests must be able to tell them apart.
    QStringList lines;
    for (const QString& key : keys) {
        const auto value = UserDefaults::standard().string(key);
        lines << (value ? key + QLatin1Char('=') + *value : key + QStringLiteral(" absent"));
    }
    return lines;
}
}

class SettingsViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    LoginWorld world_;
    // A guarded pointer that doesn't own the screen: it turns null if the screen is deleted, for
    // example after a save or a logout has led elsewhere.
    QPointer<Screen> screen_;
    // Looks into the store that CredentialStore owns. init() replaces that store and sets this
    // pointer anew, so it must not be kept from one test to the next.
    MemoryCredentialStore* credentials_ = nullptr;

    // Settings have to be written before this call. The state flag is set between creating and
    // showing the screen, because the rows and bar buttons that depend on it are checked as soon
    // as the screen is up. The wait for an active window is for the tests that move the keyboard
    // focus: a widget in an inactive window doesn't get it.
    void show(bool preConfiguration = false)
    {
        screen_ = Storyboard::instantiate<Screen>(QStringLiteral("Main"), QStringLiteral("settingsViewController"));
        QVERIFY(screen_);
        if (preConfiguration)
            screen_->setProperty("isInPreConfigState", true);
        world_.show(screen_);
        world_.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(world_.window()));
    }

    // The location is a defaulted parameter so that findWidget() receives the caller's place, not
    // this line, for its report.
    template <class T = QWidget>
    T* control(const QString& name, SourceLocation where = SourceLocation::current())
    {
        return findWidget<T>(screen_, name, where);
    }

    // Replaces the text in one go, without key presses or focus, so it works on fields that the
    // lock has disabled as well. Tests that are about stored values can therefore skip unlock().
    // It doesn't stand for a finished edit; a test about that has to focus the field and press
    // keys.
    void type(const QString& field, const QString& text)
    {
        if (auto* edit = control<QLineEdit>(field))
            edit->setText(text);
    }

    // Clicks the middle of the segment, counted from 0, so the control's own mouse handling runs
    // as for a user. The row must be showing: with printing off the type and font rows have no
    // height, which is why tests that tap them store the printing flag first.
    void tapSegment(const QString& name, int index)
    {
        auto* segments = control<SegmentedControl>(name);
        QVERIFY(segments);
        QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(index).center());
    }

    // Triggers the bar button as a tap would and lets the events run, because a successful save
    // also changes the main screen. Tests that need the yes or no of a save call saveSettings()
    // directly.
    void tapSave()
    {
        QVERIFY(screen_->navigationItem()->rightBarButtonItem());
        screen_->navigationItem()->rightBarButtonItem()->trigger();
        flushEvents();
    }

    // Goes through the real PIN prompt and expects that no PIN of its own has been saved, since it
    // types the built-in one. The prompt stays in the alert recorder, so a test that counts alerts
    // after unlocking has to count from there and not from zero.
    void unlock()
    {
        QVERIFY(clickButton(screen_, QStringLiteral("btEditAdvancedSettings")));
        QVERIFY(AlertRecorder::instance().fillTextField(0, Screen::kBuiltInPin));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Ok")));
        QVERIFY(screen_->areAdvancedSettingsEnabled());
    }

    // Begins editing the series field: its picker shows in place of the keyboard.
    PickerView* openSeriesPicker()
    {
        auto* field = control<QLineEdit>(QStringLiteral("tfPrinterSeries"));
        if (!field)
            return nullptr;
        field->setFocus(Qt::MouseFocusReason);
        if (!InputViews::shownPanel()) {
            // QVERIFY can't be used in a function that returns a value, as it returns without one
            // on failure. The failure is recorded by hand and the caller gets a null pointer,
            // which it has to check.
            QTest::qFail("the series picker did not show", __FILE__, __LINE__);
            return nullptr;
        }
        return screen_->printerSeriesPicker();
    }

    QString seriesField() { return control<QLineEdit>(QStringLiteral("tfPrinterSeries"))->text(); }

    QStringList fontSegments()
    {
        auto* fonts = control<SegmentedControl>(QStringLiteral("scPrinterFont"));
        QStringList titles;
        for (int i = 0; i < fonts->numberOfSegments(); ++i)
            titles << fonts->titleForSegment(i);
        return titles;
    }

    // Runs until the test's request has been answered and the overlay has gone.
    void settle()
    {
        // Passes at once when no overlay is up. Where the outcome arrives later, a test first
        // waits for the alert it expects and then calls this.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        flushEvents();
    }

    // Puts empty functions in place of the hooks and printer drivers. They outlive the test that
    // set them, and some hold references to its local variables, so none may be left for the next
    // test to call.
    static void clearServices()
    {
        Services::setSeriesNames({});
        Services::setSeriesColumns({});
        Services::setDitronConnectionTest({});
        Services::setReceiptPrinterCheck({});
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, {});
        PrinterRegistry::registerPrinter(PrinterKind::DitronFiscal, {});
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerSettingsScreens();
        registerPopupSelectorScreens();
        for (const char* identifier : {"contactsViewController", "loginViewController"})
            Storyboard::registerScreen<StandInScreen>(QStringLiteral("Main"), QString::fromLatin1(identifier));
        Storyboard::registerScreen<DiscoveryStandIn>(QStringLiteral("Main"), QStringLiteral("searchPrinterViewController"));
        QVERIFY(server_.isListening());
    }

    void init()
    {
        Localization::setLanguage(QStringLiteral("en"));
        server_.clear();
        // A request that no rule expects gets a quick 404 instead of no answer, so a wrong address
        // shows up as a failed comparison and not as a long wait.
        server_.setFallback(Reply::withStatus(404, "no rule for this request", "text/plain"));
        // Stores the fake server as the back-office host. Rows that don't set a host themselves
        // therefore expect hostOf(server_) in the form and in the saved settings.
        useBackOffice(hostOf(server_));
        auto store = std::make_unique<MemoryCredentialStore>();
        // Taken before the move, because the unique_ptr is empty afterwards.
        credentials_ = store.get();
        CredentialStore::setCurrent(std::move(store));
        // Clearing comes before registering: the other way round the series would be gone and the
        // receipt-printer picker would have nothing to list.
        clearServices();
        registerSeries();
        AlertRecorder::instance().clear();
    }

    void cleanup()
    {
        // The screens are closed first and the overlays are given time to end, and the hooks go
        // last, so that work still under way can finish with the hooks it started with.
        world_.close();
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        clearServices();
        Localization::setLanguage(QString());
    }

    // ---- Loading ---------------------------------------------------------------------------

    void loadingShowsTheSavedSettings_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("form"); // field=text, segments, switches
        const QString host = DefaultsController::shared().defaultDataService;
        const QString printer = DefaultsController::shared().defaultFiscalPrinter;
        // init() has stored the fake server as the host, so this row removes it again to see the
        // built-in default. The fiscal type is the default as well and shows a single font
        // segment.
        QTest::newRow("a fresh device shows the defaults")
            << QVariantMap{{Keys::dataService, QVariant()}}
            << QStringList{"host=" + host, "printer=" + printer, "store=1", "register=1", "series=EPSON INTELLIGENT",
                           "type=0", "font=0 of 1", "printing=off", "ssl=off", "user="};
        // The font is counted from 0: 3 is the fourth of the five fonts that kColumns gives for
        // TM-P20.
        QTest::newRow("a saved receipt printer shows its series and font")
            << QVariantMap{{Keys::dataService, "bo.example:8080"}, {Keys::fiscalPrinter, "10.0.0.7"},
                           {Keys::storeId, "12"}, {Keys::cashRegister, "3"}, {Keys::printerType, 1},
                           {Keys::printerManufacturer, kNonFiscal}, {Keys::printerModel, "TM-P20"},
                           {Keys::printerFont, 3}, {Keys::enablePrinter, true}, {Keys::enableSSL, true},
                           {Keys::loggedInUserName, "anna@ottica.it"}}
            << QStringList{"host=bo.example:8080", "printer=10.0.0.7", "store=12", "register=3",
                           "series=" + kNonFiscal + "[TM-P20]", "type=1", "font=3 of 5", "printing=on", "ssl=on",
                           "user=anna@ottica.it"};
        // TM-T88V isn't in kSeries but holds TM-T88, which has two fonts. The saved index 4
        // doesn't exist there, so the first one is selected. The field keeps the saved name in
        // full instead of the series that was found in it.
        QTest::newRow("a saved font beyond the series selects the first")
            << QVariantMap{{Keys::printerType, 1}, {Keys::printerManufacturer, kNonFiscal},
                           {Keys::printerModel, "TM-T88V"}, {Keys::printerFont, 4}}
            << QStringList{"host=" + hostOf(server_), "printer=" + printer, "store=1", "register=1",
                           "series=" + kNonFiscal + "[TM-T88V]", "type=1", "font=0 of 2", "printing=off", "ssl=off",
                           "user="};
    }
    void loadingShowsTheSavedSettings()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, form);
        writeSettings(settings);
        show();
        auto* fonts = control<SegmentedControl>(QStringLiteral("scPrinterFont"));
        // The form is gathered into one list in the order of the expected one, so a single
        // comparison covers it and a failure names the entry that differs.
        const QStringList shown{
            "host=" + control<QLineEdit>("tfWebServiceUrl")->text(),
            "printer=" + control<QLineEdit>("tfFiscalPrinterUrl")->text(),
            "store=" + control<QLineEdit>("tfStoreId")->text(),
            "register=" + control<QLineEdit>("tfCashRegister")->text(),
            "series=" + seriesField(),
            "type=" + QString::number(control<SegmentedControl>("scPrinterType")->selectedSegmentIndex()),
            QStringLiteral("font=%1 of %2").arg(fonts->selectedSegmentIndex()).arg(fonts->numberOfSegments()),
            QStringLiteral("printing=") + (control<Switch>("swEnablePrinter")->isOn() ? "on" : "off"),
            QStringLiteral("ssl=") + (control<Switch>("swEnableSSL")->isOn() ? "on" : "off"),
            "user=" + control<QLabel>("lfLoggedInUserName")->text(),
        };
        QCOMPARE(shown, form);
    }

    // ---- Saving ----------------------------------------------------------------------------

    void saveWritesEveryField()
    {
        // The stored row number and user name are not on the form. They are here to show that
        // saving with a fiscal printer leaves them alone: the 9 is still there afterwards.
        writeSettings({{Keys::printerRowNumber, 9}, {Keys::loggedInUserName, "anna@ottica.it"}});
        show();
        unlock();
        // Whole numbers are stored in their plain form: "+007" comes back as 7 and "02" as 2.
        type("tfStoreId", "+007");
        type("tfCashRegister", "02");
        type("tfFiscalPrinterUrl", "10.0.0.7");
        type("tfTerminalId", "T 1");
        type("tfTerminalIp", "10.0.0.9");
        type("tfTerminalPort", "8080");
        type("tfWSTerminal", "pt.example");
        // Neither flag is stored at this point, so both switches start off and one click turns
        // each of them on. Printing is switched on first, as the form hides printer rows without
        // it.
        QTest::mouseClick(control<Switch>("swEnablePrinter"), Qt::LeftButton);
        QTest::mouseClick(control<Switch>("swEnableSSL"), Qt::LeftButton);
        tapSegment("scFiscalDocumentType", 1);
        tapSegment("scLabelPrinter", 1);
        tapSave();

        QCOMPARE(settingsText({Keys::dataService, Keys::fiscalPrinter, Keys::storeId, Keys::storeCode,
                               Keys::cashRegister, Keys::terminalId, Keys::terminalIp, Keys::terminalPort,
                               Keys::printerFont, Keys::enablePrinter, Keys::printerType, Keys::printerLabel,
                               Keys::fiscalDocumentType, Keys::printerColumns, Keys::printerRowNumber,
                               Keys::wsTerminalIp, Keys::printerManufacturer, Keys::printerModel, Keys::enableSSL,
                               Keys::loggedInUserName}),
                 (QStringList{"ST_DATASERVICE=" + hostOf(server_), "ST_FISCALPRINTER=10.0.0.7", "ST_STOREID=7",
                              "ST_STORECODE=", "ST_CASHREGISTER=2", "ST_TERMINALID=T 1", "ST_TERMINALIP=10.0.0.9",
                              "ST_TERMINALPORT=8080", "ST_PRINTERFONT=0", "ST_ENABLEPRINTER=true",
                              "ST_PRINTERTYPE=0", "ST_PRINTERLABEL=1", "ST_FISCALDOCUMENTTYPE=1",
                              "ST_PRINTERCOLUMNS=42", "ST_PRINTERROWNUMBER=9", "ST_WSTERMINALIP=pt.example",
                              "ST_PRINTERMANUFACTURER=EPSON INTELLIGENT", "ST_PRINTERMODEL=", "ST_ENABLESSL=true",
                              "ST_LOGGEDINUSERNAME=anna@ottica.it"}));
        QCOMPARE(SettingsController::shared().printerDiscoverType(), std::optional<int>(1));
    }

    void saveWritesTheReceiptPrintersColumns_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<int>("font"); // the font chosen on the form, -1: as loaded
        QTest::addColumn<bool>("changeType"); // the type tapped to non-fiscal, forgetting the series
        QTest::addColumn<QStringList>("written");
        // Printing is on in the rows of this table, because the type and font controls can't be
        // tapped while their rows are hidden.
        const QVariantMap receiptPrinter{{Keys::printerType, 1}, {Keys::printerManufacturer, kNonFiscal},
                                         {Keys::printerModel, "TM-P20"}, {Keys::enablePrinter, true}};
        // Font 4 of TM-P20 is the last entry of {32, 42, 42, 38, 48}, so 48 characters are stored,
        // together with the series' index 1.
        QTest::newRow("the chosen font's characters per line and the series' index")
            << receiptPrinter << 4 << false
            << QStringList{"ST_PRINTERCOLUMNS=48", "ST_PRINTERROWNUMBER=1", "ST_PRINTERMODEL=TM-P20"};
        // TM-P60II also contains the name TM-P60. Taken as the shorter one, it would give index 2
        // and 52 characters for the third font; the right series gives index 3 and 54.
        QTest::newRow("a series that names a longer one is that one")
            << QVariantMap{{Keys::printerType, 1}, {Keys::printerManufacturer, kNonFiscal},
                           {Keys::printerModel, "TM-P60II"}, {Keys::enablePrinter, true}}
            << 2 << false << QStringList{"ST_PRINTERCOLUMNS=54", "ST_PRINTERROWNUMBER=3", "ST_PRINTERMODEL=TM-P60II"};
        // Tapping the other type forgets the series, so there is no column list to read: 42 and 0
        // are the fallback values. The stored 6 is overwritten here, unlike in a save with a
        // fiscal printer.
        QTest::newRow("no series after a type change: 42 columns, index 0")
            << QVariantMap{{Keys::printerRowNumber, 6}, {Keys::enablePrinter, true}} << -1 << true
            << QStringList{"ST_PRINTERCOLUMNS=42", "ST_PRINTERROWNUMBER=0", "ST_PRINTERMODEL="};
    }
    void saveWritesTheReceiptPrintersColumns()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(int, font);
        QFETCH(bool, changeType);
        QFETCH(QStringList, written);
        writeSettings(settings);
        show();
        if (changeType)
            tapSegment("scPrinterType", 1);
        // With -1 the font stays as the form loaded it.
        if (font >= 0)
            tapSegment("scPrinterFont", font);
        tapSave();
        QCOMPARE(settingsText({Keys::printerColumns, Keys::printerRowNumber, Keys::printerModel}), written);
    }

    void wholeNumbersAreCheckedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("cashRegister");
        QTest::addColumn<QString>("outcome"); // the saved pair, or the alert's message
        QTest::newRow("a plus sign and leading zeros go") << "+007" << "+01" << "7/1";
        // Just the form of the number is checked, not its range: -3 and 0 are both saved.
        QTest::newRow("a negative number is a number") << "-3" << "0" << "-3/0";
        QTest::newRow("a leading blank is refused") << " 7" << "1" << "Store ID must be a number!";
        QTest::newRow("a letter after the digits is refused") << "7a" << "1" << "Store ID must be a number!";
        QTest::newRow("an empty store id is refused") << "" << "1" << "Store ID must be a number!";
        // One more than 9223372036854775807, the largest signed 64-bit number.
        QTest::newRow("beyond 64 bits is refused") << "9223372036854775808" << "1" << "Store ID must be a number!";
        // U+0667 is a digit seven in Unicode terms, but a check for the characters 0 to 9 refuses
        // it.
        QTest::newRow("other digits than 0 to 9 are refused") << "\u0667" << "1" << "Store ID must be a number!";
        QTest::newRow("a cash register that is no number")
            << "7" << "1.5" << "Cash Register must be a number!";
    }
    void wholeNumbersAreCheckedBeforeAnythingIsWritten()
    {
        QFETCH(QString, storeId);
        QFETCH(QString, cashRegister);
        QFETCH(QString, outcome);
        writeSettings({{Keys::storeId, "4"}, {Keys::cashRegister, "5"}, {Keys::fiscalPrinter, "10.0.0.1"}});
        show();
        type("tfStoreId", storeId);
        type("tfCashRegister", cashRegister);
        type("tfFiscalPrinterUrl", "10.0.0.2");
        // For a row that ends in an alert the second operand is false, so saveSettings() has to
        // return false. For the other rows this line passes whatever it returns, and the stored
        // pair below is the check.
        QVERIFY(!screen_->saveSettings() || !outcome.endsWith(QLatin1Char('!')));
        if (outcome.endsWith(QLatin1Char('!'))) {
            QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Oops, something went wrong"));
            QCOMPARE(AlertRecorder::instance().last().message, outcome);
            // Nothing was written, not even the fields before the numbers.
            QCOMPARE(settingsText({Keys::storeId, Keys::cashRegister, Keys::fiscalPrinter}),
                     (QStringList{"ST_STOREID=4", "ST_CASHREGISTER=5", "ST_FISCALPRINTER=10.0.0.1"}));
        } else {
            QCOMPARE(UserDefaults::standard().string(Keys::storeId).value_or("") + "/"
                         + UserDefaults::standard().string(Keys::cashRegister).value_or(""),
                     outcome);
            QCOMPARE(AlertRecorder::instance().count(), 0);
        }
    }

    // A terminal port is a port or nothing: one that is not would keep every card charge from
    // being sent, so Save refuses it, says why, and writes nothing.
    void theTerminalPortIsCheckedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("outcome"); // the saved port, or the alert's message
        const QString refused = localized(QStringLiteral("TerminalPortNotANumber"));
        QTest::newRow("a port is saved") << "8080" << "8080";
        QTest::newRow("a plus sign and leading zeros go") << "+0443" << "443";
        QTest::newRow("the highest port") << "65535" << "65535";
        // An empty port is accepted and stored as an empty value, which is different from 0: that
        // one is refused.
        QTest::newRow("an empty port is none") << "" << "";
        QTest::newRow("a letter is refused") << "80a" << refused;
        QTest::newRow("a decimal point is refused") << "80.8" << refused;
        QTest::newRow("a blank is refused") << "80 " << refused;
        QTest::newRow("0 is no port") << "0" << refused;
        QTest::newRow("a negative number is no port") << "-80" << refused;
        // Ports are 16-bit numbers, so 65535 is the last one and 65536 the first that is refused.
        QTest::newRow("beyond 65535 is no port") << "65536" << refused;
    }
    void theTerminalPortIsCheckedBeforeAnythingIsWritten()
    {
        QFETCH(QString, port);
        QFETCH(QString, outcome);
        writeSettings({{Keys::storeId, "4"}, {Keys::cashRegister, "5"}, {Keys::terminalPort, "1024"},
                       {Keys::terminalIp, "10.0.0.1"}});
        show();
        type("tfTerminalIp", "10.0.0.2");
        type("tfTerminalPort", port);
        const bool saved = screen_->saveSettings();
        if (outcome == localized(QStringLiteral("TerminalPortNotANumber"))) {
            QVERIFY(!saved);
            QCOMPARE(AlertRecorder::instance().count(), 1);
            QCOMPARE(AlertRecorder::instance().last().title, localized(QStringLiteral("Oops, something went wrong")));
            QCOMPARE(AlertRecorder::instance().last().message, outcome);
            QCOMPARE(settingsText({Keys::terminalPort, Keys::terminalIp}),
                     (QStringList{"ST_TERMINALPORT=1024", "ST_TERMINALIP=10.0.0.1"}));
        } else {
            QVERIFY(saved);
            QCOMPARE(AlertRecorder::instance().count(), 0);
            QCOMPARE(settingsText({Keys::terminalPort, Keys::terminalIp}),
                     (QStringList{"ST_TERMINALPORT=" + outcome, "ST_TERMINALIP=10.0.0.2"}));
        }
    }

    // A configured till whose store or register is missing or does not read (the case that opens
    // Settings before the login) shows that field empty, never the built-in "1": a hurried Save
    // is refused rather than selling as register 1. A device never configured shows the "1"s.
    void anUnreadableRegisterFieldIsEmptyAndRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("saved"); // invalid: absent
        QTest::addColumn<QString>("shown"); // store/register in the fields
        QTest::addColumn<QString>("outcome"); // the save's alert, or the saved pair
        QTest::newRow("a register gone") << Keys::cashRegister << QVariant() << "1/" << "Cash Register must be a number!";
        // The text starts with a digit but doesn't read as a number as a whole, so the field is
        // empty instead of showing a 2.
        QTest::newRow("a register that does not read")
            << Keys::cashRegister << QVariant("2b") << "1/" << "Cash Register must be a number!";
        QTest::newRow("an empty register") << Keys::cashRegister << QVariant("") << "1/" << "Cash Register must be a number!";
        QTest::newRow("a store gone") << Keys::storeId << QVariant() << "/1" << "Store ID must be a number!";
        QTest::newRow("a store that does not read") << Keys::storeId << QVariant("12 ") << "/1" << "Store ID must be a number!";
        // The empty key marks the device that was never configured. It is the one row in which
        // both fields show "1" and the save goes through.
        QTest::newRow("a device never configured") << QString() << QVariant() << "1/1" << "saved 1/1";
    }
    void anUnreadableRegisterFieldIsEmptyAndRefused()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, saved);
        QFETCH(QString, shown);
        QFETCH(QString, outcome);
        // Removes six settings, the host stored by init() among them, to get back to a device
        // without a configuration. In the other rows a single setting is changed, and the stored
        // host still marks the till as configured.
        if (key.isEmpty()) {
            for (const QString& configured : {Keys::dataService, Keys::fiscalPrinter, Keys::printerType, Keys::storeId,
                                              Keys::printerLabel, Keys::cashRegister})
                UserDefaults::standard().remove(configured);
        } else {
            writeSettings({{key, saved}});
        }
        // Taken before the screen is shown, so that neither loading the form nor the refused save
        // may change the stored pair. An absent setting must still be absent, and not have become
        // a "1".
        const QStringList before = settingsText({Keys::storeId, Keys::cashRegister});
        show();
        QCOMPARE(control<QLineEdit>("tfStoreId")->text() + "/" + control<QLineEdit>("tfCashRegister")->text(), shown);
        tapSave();
        // The prefix "saved " is six characters long; mid(6) leaves the expected pair, 1/1.
        if (outcome.startsWith(QLatin1String("saved "))) {
            QCOMPARE(AlertRecorder::instance().count(), 0);
            QCOMPARE(UserDefaults::standard().string(Keys::storeId).value_or("") + "/"
                         + UserDefaults::standard().string(Keys::cashRegister).value_or(""),
                     outcome.mid(6));
            return;
        }
        QCOMPARE(AlertRecorder::instance().last().message, outcome);
        QCOMPARE(settingsText({Keys::storeId, Keys::cashRegister}), before);
        // A refused save must not lead on to the customer list, so the first screen of the
        // container's main navigation is still this one.
        auto* main = qobject_cast<NavigationController*>(world_.container()->mainViewController());
        QVERIFY(main);
        QCOMPARE(main->viewControllers().value(0)->storyboardIdentifier(), QStringLiteral("settingsViewController"));
    }

    // Settings that could not be written (a full disk) would be gone at the next start: the
    // save says so and stays on the form; once the file can be written, the same Save keeps them.
    void aSaveThatCannotBeWrittenIsTold()
    {
        UserDefaults& defaults = UserDefaults::standard();
        const QString kept = defaults.fileName();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(folder));
        UserDefaults::useFile(folder + QStringLiteral("/settings.ini"));
        // A failing check returns from the test early. The guard puts the shared settings file
        // back on that path too, before the temporary folder is removed.
        const auto restore = qScopeGuard([kept] { UserDefaults::useFile(kept); });
        // The new settings file starts out empty, so the host that init() stored has to be written
        // again.
        useBackOffice(hostOf(server_));
        QVERIFY(defaults.sync());
        show();
        unlock();
        type("tfCashRegister", "2");
        // unlock() has already recorded its PIN prompt, so the save's alert is counted from here.
        const int shown = AlertRecorder::instance().count();

        // The settings folder is replaced by an ordinary file of the same name. No settings file
        // can be created below it then, whatever rights the user running the tests has, which
        // removing write permission would not guarantee.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        tapSave();
        QCOMPARE(AlertRecorder::instance().count(), shown + 1);
        QCOMPARE(AlertRecorder::instance().last().message, localized("SettingsNotWritten"));
        auto* main = qobject_cast<NavigationController*>(world_.container()->mainViewController());
        QVERIFY(main);
        QCOMPARE(main->viewControllers().value(0)->storyboardIdentifier(), QStringLiteral("settingsViewController"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));

        // The folder is back and Save is tapped again without retyping: the form must still hold
        // the 2. No further alert may come, and the screen now leads on to the customer list.
        QVERIFY(blocker.remove());
        QVERIFY(QDir().mkpath(folder));
        tapSave();
        QCOMPARE(AlertRecorder::instance().count(), shown + 1);
        main = qobject_cast<NavigationController*>(world_.container()->mainViewController());
        QVERIFY(main);
        QCOMPARE(main->viewControllers().value(0)->storyboardIdentifier(), QStringLiteral("contactsViewController"));
        // Read through a separate QSettings object, so the value comes from the file on disk and
        // not from what UserDefaults holds in memory.
        const QSettings written(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        QCOMPARE(written.value(Keys::cashRegister).toString(), QStringLiteral("2"));
    }

    // The driver is rebuilt from the maker, series and address of this save, not the last one.
    void thePrinterIsRebuiltFromWhatWasJustWritten_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Save") << "save";
        QTest::newRow("the receipt-printer test, without Save") << "test";
    }
    void thePrinterIsRebuiltFromWhatWasJustWritten()
    {
        QFETCH(QString, how);
        QStringList built;
        // The driver's factory notes the settings as they are at the moment it is called. The new
        // values can appear in the list only if they were written before the driver was built. It
        // returns no driver, as the test doesn't print.
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, [&built] {
            built << settingsText({Keys::printerManufacturer, Keys::printerModel, Keys::fiscalPrinter,
                                   Keys::printerColumns, Keys::printerRowNumber})
                         .join(QLatin1Char(' '));
            return nullptr;
        });
        // Answers at once that the printer is connected, so the path through the test button can
        // finish and show its alert.
        Services::setReceiptPrinterCheck([](std::function<void(int)> done) { done(Services::kConnected); });
        writeSettings({{Keys::enablePrinter, true}, {Keys::printerManufacturer, "EPSON INTELLIGENT"}});
        show();
        tapSegment("scPrinterType", 1);
        PickerView* picker = openSeriesPicker();
        QVERIFY(picker);
        picker->wheel(1)->tapRow(5); // TM-T88
        QVERIFY(clickButton(InputViews::shownPanel(), QStringLiteral("donePickerButton")));
        // The font comes after the series, because choosing a series selects its first font again.
        // Index 1 of {42, 56} gives the 56 columns expected below.
        tapSegment("scPrinterFont", 1);
        type("tfFiscalPrinterUrl", "10.0.0.7");
        if (how == QLatin1String("save")) {
            tapSave();
        } else {
            QVERIFY(clickButton(screen_, QStringLiteral("btTestPrinter")));
            settle();
            QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Connection established!"));
        }
        // One entry means that the driver was built once. Both ways must have stored the same
        // values, so testing the printer writes these settings without a Save.
        QCOMPARE(built, QStringList{"ST_PRINTERMANUFACTURER=" + kNonFiscal + " ST_PRINTERMODEL=TM-T88 "
                                    "ST_FISCALPRINTER=10.0.0.7 ST_PRINTERCOLUMNS=56 ST_PRINTERROWNUMBER=5"});
        QCOMPARE(settingsText({Keys::printerType, Keys::printerFont}),
                 (QStringList{"ST_PRINTERTYPE=1", "ST_PRINTERFONT=1"}));
    }

    // ---- Lock, rows, Save's outcome and Logout ----------------------------------------------

    void thePinUnlocksTheAdvancedFields_data()
    {
        QTest::addColumn<bool>("preConfiguration");
        QTest::addColumn<QString>("pinSetting"); // empty: none saved; "(empty)": an empty text saved
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("unlocked"); // "store,register,ssl,host" enabled as 1 or 0
        // The PIN opens the store, register and SSL fields, but the host stays locked in the
        // normal state. It can be edited during the first configuration.
        QTest::newRow("normal state: all but the host") << false << "" << "8391" << "1,1,1,0";
        QTest::newRow("first configuration: the host too") << true << "" << "8391" << "1,1,1,1";
        QTest::newRow("a saved PIN replaces the built-in one") << false << "2468" << "2468" << "1,1,1,0";
        QTest::newRow("the built-in PIN no longer opens then") << false << "2468" << "8391" << "0,0,0,0";
        // The typed text begins with the right PIN and has one digit more, so a comparison of the
        // beginning alone would let it through.
        QTest::newRow("the PIN is compared whole") << false << "" << "83910" << "0,0,0,0";
        QTest::newRow("an empty saved PIN is none: the built-in one opens") << false << "(empty)" << "8391" << "1,1,1,0";
    }
    void thePinUnlocksTheAdvancedFields()
    {
        QFETCH(bool, preConfiguration);
        QFETCH(QString, pinSetting);
        QFETCH(QString, typed);
        QFETCH(QString, unlocked);
        if (!pinSetting.isEmpty())
            UserDefaults::standard().setString(Screen::pinKey, pinSetting == "(empty)" ? QString() : pinSetting);
        show(preConfiguration);
        // Samples four controls of the locked part in a fixed order. It is used before and after
        // the prompt, and the first call shows that the screen starts locked in both states.
        const auto state = [this] {
            QStringList enabled;
            for (const char* name : {"tfStoreId", "tfCashRegister", "swEnableSSL", "tfWebServiceUrl"})
                enabled << (control(QString::fromLatin1(name))->isEnabled() ? "1" : "0");
            return enabled.join(QLatin1Char(','));
        };
        QCOMPARE(state(), QStringLiteral("0,0,0,0"));

        AlertRecorder& alerts = AlertRecorder::instance();
        QVERIFY(clickButton(screen_, QStringLiteral("btEditAdvancedSettings")));
        QCOMPARE(alerts.last().title, QStringLiteral("Brevan"));
        QCOMPARE(alerts.last().message, QStringLiteral("Insert PIN"));
        QCOMPARE(alerts.last().actionTitles, (QStringList{"Ok", "Cancel"}));
        QVERIFY(alerts.last().fields.value(0).secure);
        QCOMPARE(alerts.last().fields.value(0).keyboard, AlertTextField::KeyboardKind::Number);
        // Ok stays disabled while the field is empty. The first character alone enables it, and
        // the full text is filled in afterwards, so the two steps are checked apart from the PIN
        // itself.
        AlertAction* ok = alerts.openAlert()->action(QStringLiteral("Ok"));
        QVERIFY(!ok->isEnabled());
        QVERIFY(alerts.fillTextField(0, typed.left(1)));
        QVERIFY(ok->isEnabled());
        QVERIFY(alerts.fillTextField(0, typed));
        QVERIFY(alerts.tap(QStringLiteral("Ok")));
        QCOMPARE(state(), unlocked);
        if (unlocked.startsWith(QLatin1Char('0'))) {
            // The prompt comes back, as often as it takes.
            QCOMPARE(alerts.last().message, QStringLiteral("Wrong input!\nPlease try again!"));
            QVERIFY(alerts.openAlert());
        }
    }

    void rowsHideByStateAndPrinter_data()
    {
        QTest::addColumn<bool>("preConfiguration");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("hidden"); // the rows of zero height
        // The names must come in the order in which the test collects them: the user section, the
        // printer rows from top to bottom, then the search button. First configuration has the
        // fiscal type here, which also hides the font row and the search button.
        QTest::newRow("first configuration hides the user")
            << true << QVariantMap{{Keys::enablePrinter, true}} << "user header, user, font, search button";
        QTest::newRow("printing off hides the five printer rows")
            << false << QVariantMap{{Keys::enablePrinter, false}}
            << "type, address, series, font, printer buttons";
        QTest::newRow("a receipt printer shows font and search")
            << false << QVariantMap{{Keys::enablePrinter, true}, {Keys::printerType, 1}} << "";
    }
    void rowsHideByStateAndPrinter()
    {
        QFETCH(bool, preConfiguration);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, hidden);
        writeSettings(settings);
        show(preConfiguration);
        // A row counts as hidden when the screen gives it a height of 0. The switch's row is
        // sampled as well and isn't expected in any of the lists, as it is the way to get the
        // others back.
        QStringList zero;
        if (screen_->heightForHeader(Screen::UserSection) == 0)
            zero << "user header";
        if (screen_->heightForRow(Screen::UserSection, 0) == 0)
            zero << "user";
        const QStringList printerRows{"switch", "type", "address", "series", "font", "printer buttons"};
        for (int row = 0; row < printerRows.size(); ++row) {
            if (screen_->heightForRow(Screen::PrinterSection, row) == 0)
                zero << printerRows.at(row);
        }
        // isHidden() asks about the button itself, not about the row around it. With printing off
        // the button's row has no height, yet the button isn't listed as hidden.
        if (control("btSearchPrinter")->isHidden())
            zero << "search button";
        QCOMPARE(zero.join(QStringLiteral(", ")), hidden);
        // What the heights say is what shows.
        QCOMPARE(control("tfFiscalPrinterUrl")->isVisible(), !hidden.contains(QLatin1String("address")));
        QCOMPARE(control("btLogout")->isVisible(), !hidden.contains(QLatin1String("user")));

        // The switch shows and hides them at once.
        QTest::mouseClick(control<Switch>("swEnablePrinter"), Qt::LeftButton);
        // The click has reversed the switch, so the address field must now be the opposite of
        // before: it shows and can be edited if its row was hidden, and is gone if it was not.
        QCOMPARE(control("tfFiscalPrinterUrl")->isVisible(), hidden.contains(QLatin1String("address")));
        QCOMPARE(control("tfFiscalPrinterUrl")->isEnabled(), hidden.contains(QLatin1String("address")));
    }

    void saveLeadsToTheScreenOfTheState_data()
    {
        QTest::addColumn<bool>("preConfiguration");
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("next"); // the container's main screen afterwards
        QTest::newRow("normal state: the customer list") << false << "3" << "contactsViewController";
        QTest::newRow("first configuration: the login screen") << true << "3" << "loginViewController";
        QTest::newRow("a refused save stays") << false << "x" << "settingsViewController";
    }
    void saveLeadsToTheScreenOfTheState()
    {
        QFETCH(bool, preConfiguration);
        QFETCH(QString, storeId);
        QFETCH(QString, next);
        show(preConfiguration);
        if (preConfiguration) {
            // No way back to the screen that opened it, nor to the menu.
            QVERIFY(screen_->navigationItem()->hidesBackButton());
            QVERIFY(!screen_->navigationItem()->leftBarButtonItem());
        }
        type("tfStoreId", storeId);
        // Kept to compare the address, not to be used. After a first configuration that was saved,
        // the session manager must be another object; after a normal save or a refused one it must
        // be the same.
        const HttpClient* before = &StateController::shared().sessionManager();
        tapSave();
        auto* main = qobject_cast<NavigationController*>(world_.container()->mainViewController());
        QVERIFY(main);
        QCOMPARE(main->viewControllers().value(0)->storyboardIdentifier(), next);
        // The first configuration's session goes to the saved server.
        QCOMPARE(&StateController::shared().sessionManager() != before, preConfiguration && storeId == "3");
    }

    void endingTheHostsEditUsesItAtOnce()
    {
        // The first configuration is needed here, because the host stays locked in the normal
        // state even after the PIN.
        show(true);
        unlock();
        auto* host = control<QLineEdit>("tfWebServiceUrl");
        host->setFocus(Qt::MouseFocusReason);
        const HttpClient* before = &StateController::shared().sessionManager();
        // Real key presses in a focused field, followed by the loss of the focus, make up a
        // finished edit. type() would just replace the text and the screen would have no end of
        // editing to react to.
        QTest::keyClicks(host, QStringLiteral("9"));
        host->clearFocus();
        QVERIFY(&StateController::shared().sessionManager() != before);
        // Used, not saved.
        QCOMPARE(UserDefaults::standard().string(Keys::dataService), std::optional(hostOf(server_)));
    }

    void logoutForgetsTheUserAndStartsAFreshRun()
    {
        writeSettings({{Keys::loggedInUserName, "anna@ottica.it"},
                       {Keys::loggedInUserId, "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                       {Keys::loggedInUserCode, "41"},
                       {Keys::loggedInUserRoles, R"(["Manager"])"},
                       {Keys::loggedInUserPermissions, R"(["Sales"])"}});
        bool saved = false;
        // The password is saved asynchronously. The test waits for the answer, since otherwise the
        // later check that it is gone could pass without it ever having been there.
        SettingsController::shared().saveLoginPassword(QStringLiteral("secret"), [&saved](bool ok) { saved = ok; });
        QTRY_VERIFY(saved);
        // The lens supplier's credentials came with the store setup; an area keeps a secret too.
        auto setup = std::make_shared<StoreSetup_Result>();
        setup->clientName = QStringLiteral("Ottica Rossi");
        setup->customerNumber = QStringLiteral("4711");
        setup->loginName = QStringLiteral("rossi");
        setup->loginPassword = QStringLiteral("s3cret");
        setup->securityKey = QStringLiteral("K-1");
        SettingsController::shared().setStoreSetupSettings(setup);
        bool areaForgot = false;
        // An action is registered under a name and is removed by registering an empty one under
        // the same name. It refers to a local variable, so the guard below has to remove it on an
        // early return too.
        SettingsController::forgetAtLogout(QStringLiteral("test area"), [&areaForgot] { areaForgot = true; });
        const auto unregister = qScopeGuard([] {
            SettingsController::forgetAtLogout(QStringLiteral("test area"), {});
            SettingsController::shared().setStoreSetupSettings(nullptr);
        });
        show();
        QCOMPARE(control<QLabel>("lfLoggedInUserName")->text(), QStringLiteral("anna@ottica.it"));
        // Logout is expected to replace the whole state object, so its address is compared
        // afterwards.
        StateController* before = &StateController::shared();
        QVERIFY(clickButton(screen_, QStringLiteral("btLogout")));
        // The login screen appears some time after the click, so the test waits for it before it
        // looks at anything that logout changes.
        QTRY_VERIFY(screen_->loginViewController);
        QVERIFY(world_.container()->mainViewController() == screen_->loginViewController.data());
        QVERIFY(&StateController::shared() != before);
        // The password lives in the credential store, not in the settings, so both places are
        // checked: this one here and the settings in the list below.
        QVERIFY(!credentials_->secrets().contains(Keys::loggedInUserPassword));
        // Name and id are removed, while the user's code, roles and permissions remain stored. The
        // list fixes both halves, so a change to what logout clears has to be made here as well.
        QCOMPARE(settingsText({Keys::loggedInUserName, Keys::loggedInUserId, Keys::loggedInUserPassword,
                               Keys::loggedInUserCode, Keys::loggedInUserRoles, Keys::loggedInUserPermissions}),
                 (QStringList{"ST_LOGGEDINUSERNAME absent", "ST_LOGGEDINUSERID absent",
                              "ST_LOGGEDINUSERPASSWORD absent", "ST_LOGGEDINUSERCODE=41",
                              R"(ST_LOGGEDINUSERROLES=["Manager"])", R"(ST_LOGGEDINUSERPERMISSONS=["Sales"])"}));
        // The store setup stays for the next login, its secrets do not.
        const auto kept = SettingsController::shared().storeSetupSettings();
        QCOMPARE((QStringList{kept->clientName, kept->customerNumber, kept->loginName, kept->loginPassword, kept->securityKey}),
                 (QStringList{"Ottica Rossi", "4711", "", "", ""}));
        QVERIFY(areaForgot);
    }

    // ---- Printer choice ----------------------------------------------------------------------

    void theFiscalPickerListsTheTwoMakers()
    {
        // DITRON is the second maker in the list, so the picker must open with row 1 selected and
        // not at the top.
        writeSettings({{Keys::enablePrinter, true}, {Keys::printerManufacturer, "DITRON"}});
        show();
        PickerView* picker = openSeriesPicker();
        QVERIFY(picker);
        QCOMPARE(picker->numberOfComponents(), 1);
        QCOMPARE(picker->wheel(0)->titles(), (QStringList{"EPSON INTELLIGENT", "DITRON"}));
        QCOMPARE(picker->selectedRow(0), 1);
        // The panel: as wide as the screen, Clear and Done above the picker.
        QCOMPARE(InputViews::inputView(control("tfPrinterSeries"))->width(), screen_->width());
        // Tapping a row changes the field and the screen's maker at once. Done merely closes the
        // panel, which is why the field is checked both before and after it.
        picker->wheel(0)->tapRow(0);
        QCOMPARE(seriesField(), QStringLiteral("EPSON INTELLIGENT"));
        QCOMPARE(screen_->printerManufacturerString, QStringLiteral("EPSON INTELLIGENT"));
        QVERIFY(clickButton(InputViews::shownPanel(), QStringLiteral("donePickerButton")));
        QVERIFY(!InputViews::shownPanel());
        QCOMPARE(seriesField(), QStringLiteral("EPSON INTELLIGENT"));
    }

    void theReceiptPrinterPickerSetsSeriesAndFonts()
    {
        // Starts with a fiscal maker and model, so that there is something for the type change to
        // forget.
        writeSettings({{Keys::enablePrinter, true}, {Keys::printerManufacturer, "EPSON INTELLIGENT"},
                       {Keys::printerModel, "RT"}});
        show();
        tapSegment("scPrinterType", 1);
        // A type change forgets maker and series.
        QCOMPARE(seriesField(), QString());
        QCOMPARE(screen_->printerManufacturerString, QString());
        QCOMPARE(screen_->printerModelString, QString());
        QVERIFY(control("scPrinterFont")->isVisible());

        // Merely opening the picker on an empty field makes a choice: the first series, TM-M10,
        // which has three fonts. A user who opens it and taps Done has therefore selected that
        // printer.
        PickerView* picker = openSeriesPicker();
        QVERIFY(picker);
        QCOMPARE(picker->numberOfComponents(), 2);
        QCOMPARE(picker->wheel(0)->titles(), QStringList{kNonFiscal});
        QCOMPARE(picker->wheel(1)->titles(), kSeries);
        // Opening chooses the first series for an empty one, with its fonts.
        QCOMPARE(screen_->printerManufacturerString, kNonFiscal);
        QCOMPARE(seriesField(), kNonFiscal + "[TM-M10]");
        QCOMPARE(fontSegments(), (QStringList{"1", "2", "3"}));

        picker->wheel(1)->tapRow(1); // TM-P20, five fonts
        QCOMPARE(fontSegments(), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(seriesField(), kNonFiscal + "[TM-P20]");
        QVERIFY(clickButton(InputViews::shownPanel(), QStringLiteral("donePickerButton")));
        QVERIFY(!InputViews::shownPanel());
        // The last font is chosen so that the reset is visible when the picker opens again: the
        // series is kept, but the font goes back to index 0.
        tapSegment("scPrinterFont", 4);

        // Reopening on the held series selects it again, and the first font.
        picker = openSeriesPicker();
        QVERIFY(picker);
        QCOMPARE(picker->selectedRow(1), 1);
        QCOMPARE(control<SegmentedControl>("scPrinterFont")->selectedSegmentIndex(), 0);
        // Going from five fonts to two must remove segments, not just relabel them.
        picker->wheel(1)->tapRow(4); // TM-T20, two fonts: the last three go
        QCOMPARE(fontSegments(), (QStringList{"1", "2"}));
        QCOMPARE(control<SegmentedControl>("scPrinterFont")->selectedSegmentIndex(), 0);
        QCOMPARE(seriesField(), kNonFiscal + "[TM-T20]");
        QCOMPARE(screen_->modelIndex, 4);

        // Clear empties the field and picks the first font; the choice is still saved.
        control<SegmentedControl>("scPrinterFont")->setSelectedSegmentIndex(1);
        // The font was moved off the first segment just before, so its return to 0 is the work of
        // Clear. Clear empties the text of the field but not the screen's maker and series.
        QVERIFY(clickButton(InputViews::shownPanel(), QStringLiteral("clearPickerButton")));
        QVERIFY(!InputViews::shownPanel());
        QCOMPARE(seriesField(), QString());
        QCOMPARE(control<SegmentedControl>("scPrinterFont")->selectedSegmentIndex(), 0);
        tapSave();
        // The field is empty, yet TM-T20 is written, because the save takes maker and series from
        // what the screen holds and not from the field's text.
        QCOMPARE(settingsText({Keys::printerManufacturer, Keys::printerModel}),
                 (QStringList{"ST_PRINTERMANUFACTURER=" + kNonFiscal, "ST_PRINTERMODEL=TM-T20"}));
    }

    void seriesAreFoundInTheirNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::newRow("the exact name") << "TM-T20" << 4;
        QTest::newRow("in any case") << "tm-p20" << 1;
        // Two series match: TM-P60 at index 2 and TM-P60II at index 3. The longer name has to win,
        // whatever the order in the list. The same goes for TM-T90 and TM-T90KP.
        QTest::newRow("a name holding another is itself") << "TM-P60II" << 3;
        QTest::newRow("likewise TM-T90KP") << "TM-T90KP" << 7;
        // The search runs from the series into the device's name: "TM-T88V" contains "TM-T88",
        // index 5, although it isn't a series name itself.
        QTest::newRow("a device name around a series") << "TM-T88V" << 5;
        // Index 0 is also the answer when nothing matches, so a caller can't tell an unknown
        // printer from the first series, TM-M10.
        QTest::newRow("no series in it") << "LW-600P" << 0;
        QTest::newRow("nothing") << "" << 0;
    }
    void seriesAreFoundInTheirNames()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        writeSettings({{Keys::printerType, 1}, {Keys::printerManufacturer, kNonFiscal}});
        show();
        QCOMPARE(screen_->seriesIndex(text), index);
    }

    void aDiscoveredPrinterIsTakenOver_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("unlockedBefore");
        QTest::addColumn<QString>("series");
        QTest::addColumn<int>("fonts");
        QTest::newRow("a series in the device name, locked")
            << "TM-T88V" << false << kNonFiscal + "[TM-T88]" << 2;
        // The name holds no known series, so index 0 applies: TM-M10 with its three fonts.
        QTest::newRow("no known series: the first, unlocked") << "Printer" << true << kNonFiscal + "[TM-M10]" << 3;
    }
    void aDiscoveredPrinterIsTakenOver()
    {
        QFETCH(QString, device);
        QFETCH(bool, unlockedBefore);
        QFETCH(QString, series);
        QFETCH(int, fonts);
        writeSettings({{Keys::enablePrinter, true}, {Keys::printerType, 1}, {Keys::fiscalPrinter, "10.0.0.1"}});
        show();
        if (unlockedBefore)
            unlock();
        // An edit in an unrelated field, to see whether coming back from the discovery screen
        // keeps what was typed.
        type("tfTerminalId", "typed, not saved");
        QVERIFY(clickButton(screen_, QStringLiteral("btSearchPrinter")));
        NavigationController* navigation = screen_->navigationController();
        auto* discovery = qobject_cast<DiscoveryStandIn*>(navigation->topViewController());
        QVERIFY(discovery);
        QVERIFY(discovery->delegate == screen_.data());
        // The property hands over a plain QObject, while the delegate interface is a separate base
        // of the screen. dynamic_cast crosses from one to the other without the interface being
        // declared to Qt.
        auto* delegate = dynamic_cast<SearchPrinterViewDelegate*>(discovery->delegate);
        QVERIFY(delegate);
        // Plays the part of the discovery screen, which reports the chosen device by name and
        // address. The Settings screen has to be on top again afterwards.
        delegate->printerSelected(device, QStringLiteral("10.0.0.7"));
        flushEvents();

        QVERIFY(navigation->topViewController() == screen_.data());
        QCOMPARE(seriesField(), series);
        QCOMPARE(fontSegments().size(), fonts);
        QCOMPARE(control<QLineEdit>("tfFiscalPrinterUrl")->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(control<SegmentedControl>("scPrinterType")->selectedSegmentIndex(), 1);
        // The other edits stay, and so does the lock.
        QCOMPARE(control<QLineEdit>("tfTerminalId")->text(), QStringLiteral("typed, not saved"));
        QCOMPARE(control("tfStoreId")->isEnabled(), unlockedBefore);
        // The choice fills the form and is not saved yet: the stored address is still the old one
        // until Save.
        QCOMPARE(UserDefaults::standard().string(Keys::fiscalPrinter), std::optional<QString>("10.0.0.1"));

        // Back without a choice, the saved settings show again, locked.
        QVERIFY(clickButton(screen_, QStringLiteral("btSearchPrinter")));
        pop(navigation);
        QCOMPARE(control<QLineEdit>("tfFiscalPrinterUrl")->text(), QStringLiteral("10.0.0.1"));
        QVERIFY(!control("tfStoreId")->isEnabled());
    }

    // ---- Store picker ------------------------------------------------------------------------

    void theStorePickerTakesOverTheStore()
    {
        // The second store has no id. It must be listed like the other one, and picking it must
        // change nothing.
        server_.onTarget("GET", login_testing::odataPath + "Stores?$orderby=Name",
                         Reply::json(200, R"({"value":[{"StoreId":5,"Code":"S05","Name":"Centro"},)"
                                          R"({"StoreId":null,"Code":"X9","Name":"Senza id"}]})"));
        show();
        unlock();
        // One full round with the picker: click the store field, wait for the list, check how the
        // picker was set up, choose a row and see it close. The store field has to be unlocked for
        // the click to open it.
        auto pick = [this](int row) {
            QTest::mouseClick(control<QLineEdit>("tfStoreId"), Qt::LeftButton);
            settle();
            auto* navigation = qobject_cast<NavigationController*>(screen_->presentedViewController());
            QVERIFY(navigation);
            auto* picker = qobject_cast<PopupSelectorViewController*>(navigation->topViewController());
            QVERIFY(picker);
            QCOMPARE(picker->title(), QStringLiteral("Stores"));
            QCOMPARE(picker->dataSourceType, QStringLiteral("Store"));
            QCOMPARE(picker->dataSourceURL, hostOf(server_));
            QVERIFY(!picker->shouldBeSearchBarHidden);
            QCOMPARE(picker->rowTitles(), (QStringList{"S05 - Centro", "X9 - Senza id"}));
            picker->didSelectRow(row);
            flushEvents();
            QVERIFY(!screen_->presentedViewController());
        };
        pick(0);
        // The first recorded request is the one for the list. It asks the server to sort by name,
        // so the order of the rows is the server's.
        QCOMPARE(server_.requests().value(0).requestLine,
                 "GET " + login_testing::odataPath + "Stores?$orderby=Name HTTP/1.1");
        QCOMPARE(control<QLineEdit>("tfStoreId")->text(), QStringLiteral("5"));
        // The store's code has no field on the form. The screen keeps it beside the id until Save
        // writes both, as the end of the test shows.
        QCOMPARE(screen_->storeCode, QStringLiteral("S05"));
        QVERIFY(screen_->areAdvancedSettingsEnabled());

        // A store without an id changes nothing.
        pick(1);
        QCOMPARE(control<QLineEdit>("tfStoreId")->text(), QStringLiteral("5"));
        QCOMPARE(screen_->storeCode, QStringLiteral("S05"));

        tapSave();
        QCOMPARE(settingsText({Keys::storeId, Keys::storeCode}), (QStringList{"ST_STOREID=5", "ST_STORECODE=S05"}));
    }

    void theStorePickerNeedsAHostAndAList_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no host, no request") << "" << Reply::withStatus(200) << "Please insert data source URL";
        // The word "server" is a mark, not an address: the test replaces it with the fake server's
        // host. An empty text stays empty and must lead to an alert without a request.
        QTest::newRow("a server error") << "server" << Reply::withStatus(500) << "Connection failed!";
        QTest::newRow("no answer") << "server" << Reply::closeWithoutAnswer() << "Connection failed!";
    }
    void theStorePickerNeedsAHostAndAList()
    {
        QFETCH(QString, host);
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        // The latest rule answers, before those of earlier tests.
        server_.onRequest([](const FakeHttpServer::Request&) { return true; },
                          [reply](const FakeHttpServer::Request&) { return reply; });
        show(true);
        unlock();
        type("tfWebServiceUrl", host.isEmpty() ? QString() : hostOf(server_));
        // Calls the click handler directly, as this test is about what follows the click and not
        // about the field.
        screen_->tfStoreId_Click();
        QTRY_COMPARE(AlertRecorder::instance().last().message, message);
        settle();
        // The client may try a request once more when the connection closed without an answer.
        QCOMPARE(server_.requests().isEmpty(), host.isEmpty());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QVERIFY(!screen_->presentedViewController());
    }

    // ---- Connection tests ----------------------------------------------------------------------

    void connectionTestsTellTheAnswer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QVariantMap>("form"); // field name → text; "host" and "printer" stand for the fake server
        QTest::addColumn<QByteArray>("target"); // where the fake server answers
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QByteArray>("requestLine"); // empty: nothing sent
        QTest::addColumn<QString>("message");
        const QByteArray stores = login_testing::odataPath + "Stores";
        const QByteArray oneStore = R"({"value":[{"StoreId":5,"Code":"S05","Name":"Centro"}]})";
        // A fresh form shows store 1, so the field has to be emptied for the request without a
        // filter.
        const QVariantMap noStoreId{{"tfStoreId", ""}};
        QTest::newRow("back office without a store id")
            << "btTestAdvanceSettings" << noStoreId << stores << Reply::json(200, oneStore)
            << "GET " + stores + " HTTP/1.1" << "Connection established!";
        // With a store id the request asks for that one store, and the id is answered for in the
        // message as well. The spaces of the filter are sent as %20.
        QTest::newRow("back office with a store id that exists")
            << "btTestAdvanceSettings" << QVariantMap{{"tfStoreId", "5"}} << stores + "?$filter=StoreId%20eq%205"
            << Reply::json(200, oneStore) << "GET " + stores + "?$filter=StoreId%20eq%205 HTTP/1.1"
            << "Connection established!\nStore ID found!";
        // The server answers correctly but has no stores. That counts as a connection, so the
        // message has both parts.
        QTest::newRow("back office without stores")
            << "btTestAdvanceSettings" << noStoreId << stores << Reply::json(200, R"({"value":[]})")
            << "GET " + stores + " HTTP/1.1" << "Connection established!\nStore ID not found!";
        QTest::newRow("back office that does not answer")
            << "btTestAdvanceSettings" << noStoreId << stores << Reply::closeWithoutAnswer()
            << "GET " + stores + " HTTP/1.1" << "Connection failed!";
        QTest::newRow("back office without a host")
            << "btTestAdvanceSettings" << QVariantMap{{"tfWebServiceUrl", ""}} << stores << Reply::withStatus(200)
            << QByteArray() << "Please insert data source URL";

        const QByteArray fpmate = "/cgi-bin/fpmate.cgi";
        const QVariantMap epson{{"tfFiscalPrinterUrl", "printer"}};
        // This row and the two after it go to a fixed path on the printer by POST. An error status
        // counts as a failure just as a missing answer does.
        QTest::newRow("fiscal printer that answers") << "btTestPrinter" << epson << fpmate << Reply::withStatus(200)
                                                     << "POST " + fpmate + " HTTP/1.1" << "Connection established!";
        QTest::newRow("fiscal printer in trouble") << "btTestPrinter" << epson << fpmate << Reply::withStatus(500)
                                                   << "POST " + fpmate + " HTTP/1.1" << "Connection failed!";
        QTest::newRow("fiscal printer that does not answer")
            << "btTestPrinter" << epson << fpmate << Reply::closeWithoutAnswer() << "POST " + fpmate + " HTTP/1.1"
            << "Connection failed!";
        QTest::newRow("printer without an address") << "btTestPrinter" << QVariantMap{{"tfFiscalPrinterUrl", ""}}
                                                    << fpmate << Reply::withStatus(200) << QByteArray()
                                                    << "Please insert printer address";

        const QByteArray exchange = kTerminalPath + "WSExchangeAmount";
        const QVariantMap terminal{{"tfWSTerminal", "host"}, {"tfTerminalIp", "10.0.0.9"}, {"tfTerminalId", "T1"},
                                   {"tfTerminalPort", "8080"}};
        // The terminal's values travel as OData literals: texts in single quotes, the port as a
        // bare number and the amount with an "m" for a decimal.
        const QByteArray exchangeLine =
            "GET " + exchange + "?IpAddress='10.0.0.9'&Port=8080&TerminalId='T1'&Amount=0.01m HTTP/1.1";
        QTest::newRow("terminal: the terminal's message")
            << "btTestTerminal" << terminal << exchange << Reply::json(200, R"({"TransactionMessage":"TERMINALE OK"})")
            << exchangeLine << "TERMINALE OK";
        // A valid answer without the message is a failure, since the message is what the alert
        // would show.
        QTest::newRow("terminal without a message") << "btTestTerminal" << terminal << exchange
                                                    << Reply::json(200, "{}") << exchangeLine << "Connection failed!";
        // A copy with just the port emptied: one missing field is enough to stop the test before
        // anything is sent.
        QVariantMap missing = terminal;
        missing["tfTerminalPort"] = "";
        QTest::newRow("terminal with a field empty") << "btTestTerminal" << missing << exchange << Reply::withStatus(200)
                                                     << QByteArray() << "Insert all fields";
    }
    void connectionTestsTellTheAnswer()
    {
        QFETCH(QString, button);
        QFETCH(QVariantMap, form);
        QFETCH(QByteArray, target);
        QFETCH(Reply, reply);
        QFETCH(QByteArray, requestLine);
        QFETCH(QString, message);
        server_.onRequest(
            [target](const FakeHttpServer::Request& request) {
                // The target matches exactly or with a query behind it. The terminal rows name
                // just the path and rely on the second form, while a longer path that merely
                // starts the same doesn't match.
                return request.target == target || request.target.startsWith(target + '?');
            },
                          [reply](const FakeHttpServer::Request&) { return reply; });
        // Printing is on so that the printer's buttons show, and the maker leads the printer rows
        // to the fiscal printer's HTTP test. The other rows don't depend on it.
        writeSettings({{Keys::enablePrinter, true}, {Keys::printerManufacturer, "EPSON INTELLIGENT"}});
        show();
        for (auto it = form.cbegin(); it != form.cend(); ++it) {
            const QString text = it->toString();
            // Puts the fake server's host in place of the two marks. Its port isn't known before
            // the server runs, and the table stays readable this way.
            type(it.key(), text == QLatin1String("host") || text == QLatin1String("printer") ? hostOf(server_) : text);
        }
        QVERIFY(clickButton(screen_, button));
        // The answer arrives later, so the message is waited for. It is compared again at the end,
        // when the overlay has gone, to see that no further alert has taken its place.
        QTRY_COMPARE(AlertRecorder::instance().last().message, message);
        settle();
        // The client may try a request once more when the connection closed without an answer.
        QCOMPARE(server_.requests().isEmpty(), requestLine.isEmpty());
        if (!requestLine.isEmpty()) {
            // Just the first request is compared, because a repeated one may follow it when the
            // connection closes without an answer.
            const FakeHttpServer::Request request = server_.requests().first();
            QCOMPARE(request.requestLine, requestLine);
            // Only the fiscal printer's test uses POST, so the checks for its XML envelope apply
            // to those rows alone.
            if (request.method == "POST") {
                QCOMPARE(request.header("Content-Type"), QByteArray("text/xml"));
                QVERIFY(request.body.contains("Envelope"));
            }
        }
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message, message);
    }

    void printerTestsThroughTheDrivers_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<int>("printerType");
        QTest::addColumn<QString>("series"); // the series field's text
        QTest::addColumn<int>("answer"); // the driver's answer; -1: no driver registered
        QTest::addColumn<QString>("alert"); // title: message; empty: none
        const QString brevan = QStringLiteral("Brevan: ");
        QTest::newRow("Ditron that opens and closes")
            << "DITRON" << 0 << "" << int(PrintResult::Printed) << brevan + "Connection succeeded!";
        QTest::newRow("Ditron that refuses")
            << "DITRON" << 0 << "" << int(PrintResult::NotPrinted)
            << "Oops, something went wrong: The operation cannot be completed for the moment. Please try again later.";
        QTest::newRow("Ditron that does not answer")
            << "DITRON" << 0 << "" << int(PrintResult::NoReply)
            << "No network connection!: Check your internet settings and try again";
        // With -1 the test installs no hook. A missing Ditron driver must give the same alert as a
        // printer that doesn't reply.
        QTest::newRow("Ditron without its driver")
            << "DITRON" << 0 << "" << -1 << "No network connection!: Check your internet settings and try again";
        QTest::newRow("an unknown fiscal maker") << "OTHER" << 0 << "" << -1 << brevan + "Please select printer manufacturer";
        // The series is just "x" here: for this test the field has to be filled, not to name a
        // known series. The row with an empty one expects to be asked for it.
        QTest::newRow("receipt printer that connects")
            << kNonFiscal << 1 << "x" << Services::kConnected << brevan + "Connection established!";
        QTest::newRow("receipt printer that does not")
            << kNonFiscal << 1 << "x" << Services::kNotConnected << brevan + "Connection failed!";
        QTest::newRow("receipt printer without its driver") << kNonFiscal << 1 << "x" << -1 << brevan + "Connection failed!";
        QTest::newRow("receipt printer without a series")
            << kNonFiscal << 1 << "" << Services::kConnected << brevan + "Please insert printer series";
        // The maker and the type don't fit together. Nothing is asked of a driver and no alert
        // appears, so the expected text is empty.
        QTest::newRow("a Ditron as receipt printer does nothing") << "DITRON" << 1 << "x" << -1 << "";
        QTest::newRow("no maker as receipt printer") << "" << 1 << "x" << -1 << brevan + "Please select printer manufacturer";
    }
    void printerTestsThroughTheDrivers()
    {
        QFETCH(QString, maker);
        QFETCH(int, printerType);
        QFETCH(QString, series);
        QFETCH(int, answer);
        QFETCH(QString, alert);
        // Receives the address that reached the driver and stays empty if none was called. That
        // tells a refusal on the form apart from a driver's failure with a similar alert.
        QString asked;
        if (answer >= 0) {
            Services::setDitronConnectionTest([&asked, answer](const QString& address, std::function<void(PrintResult)> done) {
                asked = address;
                done(PrintResult(answer));
            });
            Services::setReceiptPrinterCheck([&asked, answer](std::function<void(int)> done) {
                asked = UserDefaults::standard().string(Keys::fiscalPrinter).value_or(QString());
                done(answer);
            });
        }
        writeSettings({{Keys::enablePrinter, true}, {Keys::printerType, printerType}, {Keys::printerManufacturer, maker}});
        show();
        type("tfFiscalPrinterUrl", "10.0.0.8");
        type("tfPrinterSeries", series);
        QVERIFY(clickButton(screen_, QStringLiteral("btTestPrinter")));
        settle();
        const auto& alerts = AlertRecorder::instance();
        // The last alert is read only if there is one, as one row expects none.
        QCOMPARE(alerts.count() ? alerts.last().title + ": " + alerts.last().message : QString(), alert);
        // Derived from the row: a driver must have been asked if one is installed and the alert
        // isn't one of the "Please insert" or "Please select" refusals, which come before the
        // driver.
        const bool reachedDriver = answer >= 0 && !alert.contains(QLatin1String("Please insert"))
                                   && !alert.contains(QLatin1String("Please select"));
        QCOMPARE(asked, reachedDriver ? QStringLiteral("10.0.0.8") : QString());
        // These printers are reached through their drivers, so the fake HTTP server must not have
        // seen anything.
        QCOMPARE(server_.requests().size(), 0);
    }

    // Whatever is typed as an address ends up between "http://" and a path: it must be a host
    // and a port, or a printer's own form, before it is saved or used.
    void typedAddressesAreCheckedBeforeUse_data()
    {
        QTest::addColumn<QString>("action"); // "save", a test button, or "stores" (the store picker)
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("printerType");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a printer address with a path and a query")
            << "btTestPrinter" << "tfFiscalPrinterUrl" << "10.0.0.5/x?" << 0 << true;
        QTest::newRow("a printer address hiding another host")
            << "btTestPrinter" << "tfFiscalPrinterUrl" << "printer.local@other.host" << 0 << true;
        // The same text is judged by the printer type: "TCP:" belongs to receipt printers, so it
        // is refused with type 0 and saved with type 1 further down.
        QTest::newRow("a receipt printer's TCP form is no fiscal printer's")
            << "btTestPrinter" << "tfFiscalPrinterUrl" << "TCP:10.0.0.5" << 0 << true;
        QTest::newRow("a receipt printer with a path") << "btTestPrinter" << "tfFiscalPrinterUrl" << "TCP:10.0.0.5/x" << 1 << true;
        QTest::newRow("a receipt printer's Bluetooth address")
            << "btTestPrinter" << "tfFiscalPrinterUrl" << "BT:00:01:90:AB:CD:EF" << 1 << false;
        QTest::newRow("a back office with a path") << "btTestAdvanceSettings" << "tfWebServiceUrl" << "bo.example/x?" << 0 << true;
        QTest::newRow("a store list from another host") << "stores" << "tfWebServiceUrl" << "a@bo.example" << 0 << true;
        QTest::newRow("a terminal service with a query") << "btTestTerminal" << "tfWSTerminal" << "pt.example?x" << 0 << true;
        QTest::newRow("save: a fiscal printer with a path") << "save" << "tfFiscalPrinterUrl" << "10.0.0.5/x" << 0 << true;
        QTest::newRow("save: a fiscal printer with a port") << "save" << "tfFiscalPrinterUrl" << "10.0.0.5:8080" << 0 << false;
        QTest::newRow("save: a receipt printer's TCP form") << "save" << "tfFiscalPrinterUrl" << "TCP:10.0.0.5" << 1 << false;
        QTest::newRow("save: a back office with a user") << "save" << "tfWebServiceUrl" << "u@bo.example" << 0 << true;
        // The colons of an IPv6 address must not be taken for the one before the port; the
        // brackets keep the two apart.
        QTest::newRow("save: an IPv6 back office") << "save" << "tfWebServiceUrl" << "[::1]:8080" << 0 << false;
        QTest::newRow("save: a terminal service with a path") << "save" << "tfWSTerminal" << "pt.example/x" << 0 << true;
        // The terminal service is optional, so an empty field isn't an address to refuse.
        QTest::newRow("save: no terminal service") << "save" << "tfWSTerminal" << "" << 0 << false;
    }
    void typedAddressesAreCheckedBeforeUse()
    {
        QFETCH(QString, action);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, printerType);
        QFETCH(bool, refused);
        Services::setReceiptPrinterCheck([](std::function<void(int)> done) { done(Services::kConnected); });
        // Maker and series are chosen to suit the printer type, so that the test buttons get past
        // those checks and the address is what decides.
        writeSettings({{Keys::enablePrinter, true}, {Keys::printerType, printerType},
                       {Keys::printerManufacturer, printerType == 0 ? "EPSON INTELLIGENT" : kNonFiscal},
                       {Keys::printerModel, printerType == 0 ? "" : "TM-T88"}, {Keys::fiscalPrinter, "10.0.0.1"}});
        // In the first configuration the host can be edited, and a successful save leads to the
        // login screen. That makes the missing login screen at the end a sign that a refused save
        // didn't move on.
        show(true);
        unlock();
        // Fills the terminal's fields with good values, so that the text under test is the one
        // thing wrong with the form. The text must be typed after this loop, since it may belong
        // in one of the same fields.
        for (const auto& [name, value] : {std::pair{"tfTerminalIp", "10.0.0.9"}, std::pair{"tfTerminalId", "T1"},
                                          std::pair{"tfTerminalPort", "8080"}, std::pair{"tfWSTerminal", "pt.example"}})
            type(QString::fromLatin1(name), QString::fromLatin1(value));
        type(field, text);
        if (action == QLatin1String("save"))
            tapSave();
        else if (action == QLatin1String("stores"))
            screen_->tfStoreId_Click();
        else
            QVERIFY(clickButton(screen_, action));
        settle();
        const QString refusal = QStringLiteral("“%1” is not an address: type a host name or an IP address, with “:” and "
                                               "the port if needed.")
                                    .arg(text);
        const auto& alerts = AlertRecorder::instance();
        // For an accepted text this just says that the last alert isn't the refusal; other alerts,
        // such as a successful test, may be there. The checks below are for the refused rows.
        QCOMPARE(alerts.count() > 0 && alerts.last().message == refusal, refused);
        if (!refused)
            return;
        QCOMPARE(alerts.last().title, QStringLiteral("Oops, something went wrong"));
        // The refusal comes before any connection is tried, not as the result of a failed one.
        QCOMPARE(server_.requests().size(), 0);
        // A refused save writes nothing; a refused test writes no printer setting either.
        QCOMPARE(settingsText({Keys::fiscalPrinter, Keys::dataService}),
                 (QStringList{"ST_FISCALPRINTER=10.0.0.1", "ST_DATASERVICE=" + hostOf(server_)}));
        QVERIFY(!screen_->loginViewController);
    }

    // ---- A look at the screen ------------------------------------------------------------------

    void grabsForALook_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("preConfiguration");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QString>("name");
        // Two printer setups for the pictures: the fiscal one has the short form without a font
        // choice, the receipt printer shows the font row with the five fonts of TM-P20.
        const QVariantMap fiscal{{Keys::enablePrinter, true}, {Keys::printerManufacturer, "EPSON INTELLIGENT"},
                                 {Keys::loggedInUserName, "anna@ottica.it"}};
        const QVariantMap receipt{{Keys::enablePrinter, true}, {Keys::printerType, 1},
                                  {Keys::printerManufacturer, kNonFiscal}, {Keys::printerModel, "TM-P20"},
                                  {Keys::printerFont, 2}, {Keys::loggedInUserName, "anna@ottica.it"}};
        // The last column names the picture, so it has to differ from row to row. The names also
        // carry the language.
        QTest::newRow("normal, locked") << "en" << false << fiscal << false << false << "settings-normal-locked-en";
        QTest::newRow("normal, unlocked") << "en" << false << receipt << true << false << "settings-normal-unlocked-en";
        QTest::newRow("first configuration") << "it" << true << QVariantMap{} << false << false
                                             << "settings-preconfiguration-it";
        QTest::newRow("printing off") << "it" << false << QVariantMap{{Keys::loggedInUserName, "anna@ottica.it"}}
                                      << false << false << "settings-printing-off-it";
        QTest::newRow("fiscal printer, picker open") << "en" << false << fiscal << false << true
                                                     << "settings-fiscal-picker-en";
        QTest::newRow("receipt printer, picker open") << "it" << false << receipt << false << true
                                                      << "settings-receipt-picker-it";
    }
    void grabsForALook()
    {
        QFETCH(QString, language);
        QFETCH(bool, preConfiguration);
        QFETCH(QVariantMap, settings);
        QFETCH(bool, unlocked);
        QFETCH(bool, picker);
        QFETCH(QString, name);
        // Set before the screen is created, so that its title and labels come up in that language.
        // cleanup() resets it for the tests that follow.
        Localization::setLanguage(language);
        writeSettings(settings);
        show(preConfiguration);
        if (unlocked)
            unlock();
        if (picker)
            QVERIFY(openSeriesPicker());
        // The layout and the panel have to settle first, as both the picture and the positions
        // checked below are taken from it.
        flushEvents();
        QVERIFY(!grabToPng(world_.window(), name).isEmpty());
        QCOMPARE(screen_->title(), language == "it" ? QStringLiteral("Impostazioni") : QStringLiteral("Settings"));
        QCOMPARE(control("btLogout")->isVisible(), !preConfiguration);
        QCOMPARE(control("tfStoreId")->isEnabled(), unlocked);
        if (picker) {
            // The picker fills the bottom of the window under its bar, the field above it.
            QWidget* panel = InputViews::shownPanel();
            // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the 1
            // taken off the window's height.
            QCOMPARE(panel->geometry().bottom(), world_.window()->height() - 1);
            const QRect field(control("tfPrinterSeries")->mapTo(world_.window(), QPoint(0, 0)),
                              control("tfPrinterSeries")->size());
            // Both rectangles are in window coordinates, so they can be compared: the field being
            // edited must end above the panel and not be covered by it.
            QVERIFY(field.bottom() < panel->geometry().top());
            // The rows keep their height over the panel: the form scrolls instead of squeezing.
            const QRect address(control("tfFiscalPrinterUrl")->mapTo(world_.window(), QPoint(0, 0)),
                                control("tfFiscalPrinterUrl")->size());
            // The series row comes directly below the address row, so the distance between the two
            // fields is the height of a row. Less than kRowHeight would mean that the form was
            // squeezed into the space above the panel.
            QVERIFY2(field.top() - address.top() >= SettingsViewController::kRowHeight,
                     qPrintable(QStringLiteral("rows %1 px apart").arg(field.top() - address.top())));
        }
    }
};

// DiscoveryStandIn and the test class both use Q_OBJECT inside a .cpp file, so the moc output
// included below is needed for their properties and slots.
BREVAN_TEST(SettingsViewControllerTests)

#include "SettingsViewControllerTests.moc"
