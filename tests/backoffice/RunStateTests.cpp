// The state of the run, the settings readers and the receipt barcode.
#include "TestRegistry.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/PlaceRecords.h"
#include "records/ProductRecords.h"
#include "records/ProductSearchRecords.h"
#include "records/RecordContext.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"

#include <QTest>

using Keys = SettingsController::Keys;

// Checks what StateController works out from the saved settings (service URLs, store and register
// numbers, the receipt barcode) and what its shared instance holds after being replaced. The
// data-driven tests write a row's settings into UserDefaults and then ask StateController for the
// result. Settings, clock and shared instance belong to the whole process, so init() empties the
// settings and cleanup() gives the clock back around each row. Tests that need a clean shared
// instance call replaceShared() themselves.
class RunStateTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every data row too, so a key missing from a row really is unsaved
    // and its default applies.
    void init() { UserDefaults::standard().removeAll(); }
    void cleanup() { Clock::setSource(nullptr); }

    void baseUrlsFollowTheSettings_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("urls"); // OData, engine, root, terminal, printer, display

        QTest::newRow("plain HTTP to the saved host")
            << QVariantMap{{Keys::dataService, "bo.example:8080"}, {Keys::wsTerminalIp, "10.0.0.5:81"},
                           {Keys::fiscalPrinter, "192.168.1.50"}}
            << QStringList{"http://bo.example:8080/Ostrela/v4/contactsodata/dataservice.svc/",
                           "http://bo.example:8080/Ostrela/v4/PromoEngine/api/",
                           "http://bo.example:8080/Ostrela/v4/contactsodata/",
                           "http://10.0.0.5:81/Ostrela/v4/paymentterminalodata/dataservice.svc/",
                           "http://192.168.1.50/cgi-bin/fpmate.cgi", "http://192.168.1.50/cgi-bin/fpmate.cgi"};
        // SSL changes the scheme of the four service URLs and leaves the printer and the display
        // alone. No terminal host is saved in this row, so that URL has an empty host. Printer
        // type 1 gives printer and display separate paths.
        QTest::newRow("SSL on: the printers stay on HTTP")
            << QVariantMap{{Keys::dataService, "bo.example"}, {Keys::enableSSL, true}, {Keys::printerType, 1},
                           {Keys::fiscalPrinter, "192.168.1.50"}}
            << QStringList{"https://bo.example/Ostrela/v4/contactsodata/dataservice.svc/",
                           "https://bo.example/Ostrela/v4/PromoEngine/api/",
                           "https://bo.example/Ostrela/v4/contactsodata/",
                           "https:///Ostrela/v4/paymentterminalodata/dataservice.svc/",
                           "http://192.168.1.50/cgi-bin/epos/service.cgi?devid=local_printer&timeout=3000",
                           "http://192.168.1.50/cgi-bin/eposDisp/service.cgi?devid=local_display&timeout=1000"};
        // Unsaved hosts fall back to built-in ones, except the payment terminal's, which stays
        // empty. With no printer type saved, printer and display share one path.
        QTest::newRow("nothing saved: the built-in hosts")
            << QVariantMap{}
            << QStringList{"http://localhost/Ostrela/v4/contactsodata/dataservice.svc/",
                           "http://localhost/Ostrela/v4/PromoEngine/api/", "http://localhost/Ostrela/v4/contactsodata/",
                           "http:///Ostrela/v4/paymentterminalodata/dataservice.svc/",
                           "http://192.168.1.100/cgi-bin/fpmate.cgi", "http://192.168.1.100/cgi-bin/fpmate.cgi"};
        // A saved empty text is not the same as an unsaved key: it replaces the localhost default.
        // Printer type 2 gives the same paths as type 1.
        QTest::newRow("an empty host is used as it is")
            << QVariantMap{{Keys::dataService, ""}, {Keys::printerType, 2}}
            << QStringList{"http:///Ostrela/v4/contactsodata/dataservice.svc/", "http:///Ostrela/v4/PromoEngine/api/",
                           "http:///Ostrela/v4/contactsodata/",
                           "http:///Ostrela/v4/paymentterminalodata/dataservice.svc/",
                           "http://192.168.1.100/cgi-bin/epos/service.cgi?devid=local_printer&timeout=3000",
                           "http://192.168.1.100/cgi-bin/eposDisp/service.cgi?devid=local_display&timeout=1000"};
    }
    void baseUrlsFollowTheSettings()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, urls);
        UserDefaults& defaults = UserDefaults::standard();
        for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
            // The QVariant type picks the setter: true goes through setFlag(), 1 through
            // setInteger(), a host through setString().
            if (it.value().typeId() == QMetaType::Bool)
                defaults.setFlag(it.key(), it.value().toBool());
            else if (it.value().typeId() == QMetaType::Int)
                defaults.setInteger(it.key(), it.value().toInt());
            else
                defaults.setString(it.key(), it.value().toString());
        }
        // The list is compared as a whole, so its order must stay that of the urls column.
        QCOMPARE((QStringList{StateController::odataBaseUrl(), StateController::promoEngineBaseUrl(),
                              StateController::odataRootUrl(), StateController::paymentTerminalBaseUrl(),
                              StateController::fiscalPrinterUrl(), StateController::customerDisplayUrl()}),
                 urls);
    }

    void receiptBarcodeHasFixedWidths_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("cashRegister");
        QTest::addColumn<qint64>("transaction");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("barcode");
        // The parts are 41, the store on 4 digits, the register on 2, the date as yyMMdd, the
        // transaction on 3 and a closing 0: here 41 0012 03 240305 045 0.
        QTest::newRow("store 12, register 3, transaction 45")
            << "12" << "3" << qint64(45) << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << "410012032403050450";
        QTest::newRow("the defaults on new year's eve")
            << QString() << QString() << qint64(1) << QDateTime(QDate(2025, 12, 31), QTime(23, 59))
            << "410001012512310010";
        // The widths pad but do not cut: 41 12345 123 240102 1234 0 has 21 characters instead of
        // 18.
        QTest::newRow("parts longer than their width stay whole")
            << "12345" << "123" << qint64(1234) << QDateTime(QDate(2024, 1, 2), QTime(8, 0))
            << "41123451232401021234" "0";
    }
    void receiptBarcodeHasFixedWidths()
    {
        QFETCH(QString, store);
        QFETCH(QString, cashRegister);
        QFETCH(qint64, transaction);
        QFETCH(QDateTime, now);
        QFETCH(QString, barcode);
        // A null text means the key stays unsaved; writing it would put a value where the row
        // wants the default 1.
        if (!store.isNull())
            UserDefaults::standard().setString(Keys::storeId, store);
        if (!cashRegister.isNull())
            UserDefaults::standard().setString(Keys::cashRegister, cashRegister);
        Clock::setSource([now] { return now; });
        // create() gives an instance apart from the shared one, so the transaction number set here
        // stays out of other tests.
        auto state = StateController::create();
        state->newTransactionNumber = transaction;
        QCOMPARE(state->receiptBarcode(), barcode);
    }

    void storeIdAndCashRegisterReadWholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("absent: the default") << QString() << qint64(1);
        QTest::newRow("plain") << "42" << qint64(42);
        QTest::newRow("signed") << "-7" << qint64(-7);
        // Text that is not a whole number gives 0, neither the default 1 nor the leading 4.
        QTest::newRow("not a number") << "4 2" << qint64(0);
    }
    void storeIdAndCashRegisterReadWholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        if (!text.isNull()) {
            UserDefaults::standard().setString(Keys::storeId, text);
            UserDefaults::standard().setString(Keys::cashRegister, text);
        }
        QCOMPARE(StateController::storeId(), number);
        QCOMPARE(StateController::cashRegister(), number);
    }

    void aNewRunStartsEmpty()
    {
        // The old run gets recognisable values first; otherwise a replacement that carried them
        // over could pass unseen.
        StateController& old = StateController::shared();
        old._stores.append(std::make_shared<Store>());
        old.newTransactionNumber = 9;
        old.lotteryCode = QStringLiteral("ABCD1234");
        old.wsVersionString = QStringLiteral("4.1.0");
        // An empty list still counts as set here, so the check below proves that the new run has
        // no list at all.
        old._documentTypes = QList<std::shared_ptr<DocumentType>>{};

        StateController& fresh = StateController::replaceShared();
        QCOMPARE(fresh.nextCreditNoteNumber, 1);
        QCOMPARE(fresh.newTransactionNumber, 1);
        QCOMPARE(fresh.receiptFiscalNumber, 0);
        QCOMPARE(fresh.zReportNumber, 0);
        QVERIFY(!fresh.transactionId && !fresh.fiscalPrinterSN && !fresh.lotteryCode && !fresh.firmwareVersion);
        QVERIFY(fresh.wsVersionString.isEmpty());
        QVERIFY(!fresh.languageCode.isEmpty());
        QVERIFY(fresh._stores.isEmpty() && fresh._contacts.isEmpty() && fresh._size.isEmpty());
        QVERIFY(!fresh.countries() && !fresh.countryVats() && !fresh._documentTypes);
        // The barcode record, the work order and the filter pair must exist from the start, though
        // empty, while _cartItem and the advance product begin as null.
        QVERIFY(fresh._barcodeInfo);
        QVERIFY(!fresh._cartItem && !fresh._multiUseAdvanceProduct);
        QVERIFY(fresh._workOrder);
        QVERIFY(fresh._workOrder->OrderDetail.isEmpty());
        QVERIFY(fresh.productsFilterRequest);
        QCOMPARE(fresh.productsFilterResponse->productsCount, 0);
        QVERIFY(fresh.productsFilterResponse->productsView.isEmpty());
    }

    void countriesReachTheRecordsOnlyFromTheSharedInstance()
    {
        StateController& state = StateController::replaceShared();
        QList<std::shared_ptr<Country>> countries{std::make_shared<Country>()};
        state.setCountries(countries);
        QVERIFY(RecordContext::countries());
        QCOMPARE(RecordContext::countries()->size(), 1);

        // The detached instance is given an empty list: had it reached RecordContext, the size
        // below would be 0 instead of 1.
        auto detached = StateController::create();
        detached->setCountries(QList<std::shared_ptr<Country>>{});
        QCOMPARE(RecordContext::countries()->size(), 1);

        // Logout: a new run has no countries yet.
        StateController::replaceShared();
        // Replacing the shared instance must also withdraw the list it passed on, or records would
        // go on using the previous run's countries.
        QVERIFY(!RecordContext::countries());
        QVERIFY(!RecordContext::countryVats());
    }
};

BREVAN_TEST(RunStateTests)
#include "RunStateTests.moc"
