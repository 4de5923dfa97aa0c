// Code scanning in the customer editors: the camera scanner pushed as a reading tool, the
// decoder's answer to the scanned code (what fills the person's form, what is only reported),
// and the legal person's e-invoicing QR button.
#include "CustomersTestSupport.h"
#include "LookupFaults.h"
#include "TestRegistry.h"

#include "platform/DatePicker.h"
#include "platform/SegmentedControl.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QPushButton>

using namespace customers_testing;

// Both tests take the same path: register a reply for the decoder, open an editor, press one of
// its scan buttons through scan(), then look at the alert, the fields and the screen on top. No
// camera is involved, because scan() calls the scanner's delegate itself.
class CodeScanningTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Replaced by open() and dropped in cleanup(), so an editor pointer from open() must not be
    // kept beyond its own data row.
    std::unique_ptr<CustomersWorld> world_;
    // Counts the calls of the closure that scan() hands over with the code: 0 means the camera was
    // not asked to read on, 1 that it was asked once.
    int restarts_ = 0;
    // The scanner of the last scan, while it lives.
    QPointer<ScannerViewController> scanner_;

    // The company editor opens on a stored customer, the person editor on an empty new contact, so
    // that whatever the person's form holds after a scan came from the scan.
    ContactEditorViewController* open(bool company)
    {
        world_ = std::make_unique<CustomersWorld>();
        ContactEditorViewController* editor =
            company ? static_cast<ContactEditorViewController*>(world_->openCompany(storedCustomer(true), false))
                    : world_->openPerson(std::make_shared<Contact>(), true);
        (void)QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; });
        // Forgets the requests made while opening but keeps the registered replies, which the
        // tests set up before they call open().
        server_.clear();
        return editor;
    }

    // Opens the scanner with `button` and hands it `code` as the camera would have read it.
    bool scan(ContactEditorViewController* editor, const QString& button, const QString& code)
    {
        if (!clickButton(editor, button))
            return false;
        // The cast gives null when the button pushed something other than a scanner, and scan()
        // then returns false instead of crashing.
        scanner_ = qobject_cast<ScannerViewController*>(world_->top());
        if (!scanner_ || !scanner_->delegate())
            return false;
        scanner_->delegate()->codeScanned(code, [this] { ++restarts_; });
        // Gives the lookup time to start; without this pause the wait below could end before the
        // progress overlay is up.
        QTest::qWait(50);
        (void)QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; });
        flushEvents();
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCustomerScreens();
        registerScannerScreens();
    }

    // Runs before each data row, so alerts, restarts and routes from one row don't leak into the
    // next.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_);
        signInStore();
        AlertRecorder::instance().clear();
        restarts_ = 0;
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
    }

    void cleanup()
    {
        // The world goes first and the overlays must then drain, since open() waits for a count of
        // zero in the next row.
        world_.reset();
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void aScannedCodeAsTheDecoderReadsIt_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("button");
        QTest::addColumn<Reply>("decoded");
        QTest::addColumn<QString>("outcome"); // the alert "title: message", or the form filled
        // Builds the decoder's JSON by pasting the texts in unescaped, so a message must hold no
        // quotes. For example reply(0, "OK") gives ResultType 0, ResultMessage "OK" and an empty
        // ResultObject.
        const auto reply = [](int type, const char* message, const char* object = "{}") {
            return Reply::json(200, QByteArray("{\"ResultType\":") + QByteArray::number(type) + ",\"ResultMessage\":\"" + message
                                        + "\",\"ResultObject\":" + object + "}");
        };
        // Must stay equal to the literal that the test function scans, as it is the title of the
        // expected alerts.
        const QString code = QStringLiteral("CODE-7");
        const QString notFound = code + QStringLiteral(": Barcode not found!");
        const char* person = "btFiscalCode";
        const char* card = "btFidelityBarcode";
        QTest::newRow("nothing found, the decoder's words") << false << person << reply(0, "Codice non trovato")
                                                             << code + ": Codice non trovato";
        // "OK" is not shown as the decoder's words; the standard message takes its place.
        QTest::newRow("nothing found, OK") << false << person << reply(0, "OK") << notFound;
        QTest::newRow("a product") << false << person << reply(1, "OK", R"({"Code":"MON1"})") << notFound;
        QTest::newRow("a voucher") << false << person << reply(2, "OK") << notFound;
        QTest::newRow("a loyalty card, from the card's button: not filled")
            << false << card << reply(4, "OK", R"({"CardBarcode":"29"})") << notFound;
        QTest::newRow("a receipt") << false << person << reply(5, "") << notFound;
        QTest::newRow("a work order") << false << person << reply(6, "OK") << notFound;
        // The message is built from the scanned code, not from the name in the reply. The company
        // editor gives the same result type the plain not-found message, as the last row shows.
        QTest::newRow("a known customer") << false << person << reply(3, "OK", R"({"FirstName":"Anna"})")
                                          << code + ": A customer with the fiscal code CODE-7 already exists.";
        // Not looked up, which says nothing of the code: the connection is named.
        const QString notLookedUp = kNotLookedUpTitle + QStringLiteral(": ") + kNotLookedUp;
        QTest::newRow("the decoder fails") << false << person << Reply::json(500, "{}") << notLookedUp;
        for (const auto& [name, reply] : lookupFaults())
            QTest::newRow(name) << false << person << reply << notLookedUp;
        // Picks the fault by position, so the order of lookupFaults() matters here.
        QTest::newRow("company: a gateway's page") << true << card << lookupFaults().at(1).second << notLookedUp;
        // The outcome packs code, city, gender segment and date. The code is the scanned text, as
        // the reply has none; "M" selects segment 1 and 1980-01-01 is shown as 01/01/1980.
        QTest::newRow("a fiscal code with its parts")
            << false << person << reply(7, "OK", R"({"BirthCity":"Roma","Gender":"M","BirthDate":"1980-01-01T00:00:00"})")
            << "filled CODE-7 / Roma / 1 / 01/01/1980";
        // The code is filled in even with a null object; -1 is the segment index when no gender is
        // chosen.
        QTest::newRow("a fiscal code without its parts") << false << person << reply(7, "OK", "null")
                                                         << "filled CODE-7 /  / -1 / ";
        QTest::newRow("company: a fiscal code is only reported")
            << true << card << reply(7, "OK", R"({"BirthCity":"Roma"})") << notFound;
        QTest::newRow("company: a known customer is only reported") << true << card << reply(3, "OK") << notFound;
    }
    void aScannedCodeAsTheDecoderReadsIt()
    {
        QFETCH(bool, company);
        QFETCH(QString, button);
        QFETCH(Reply, decoded);
        QFETCH(QString, outcome);
        server_.on("POST", decodePath, decoded);
        ContactEditorViewController* editor = open(company);
        const QString cardBefore = editor->tfFidelityBarcode->text();
        QVERIFY(scan(editor, button, QStringLiteral("CODE-7")));
        const QJsonObject request = QJsonDocument::fromJson(lastRequestTo(server_, decodePath).body).object();
        QCOMPARE(request.value("Barcode").toString(), QStringLiteral("CODE-7"));
        // Checks just the number of filter entries, not their names or values.
        QCOMPARE(request.value("Filter").toObject().size(), 3);
        // The "filled " prefix selects the branch; the rows that use it open the person editor, so
        // the cast below succeeds.
        if (outcome.startsWith(QLatin1String("filled "))) {
            auto* person = qobject_cast<EditViewController*>(editor);
            QCOMPARE(QStringLiteral("filled ") + person->fiscalCode->text() + " / " + person->birthCity->text() + " / "
                         + QString::number(person->gender->selectedSegmentIndex()) + " / " + person->birthDate->text(),
                     outcome);
            QVERIFY(editor->hasUnsavedChanges());
            // The scanner closes; the camera is not started again.
            flushEvents();
            QCOMPARE(world_->top(), editor);
            QCOMPARE(restarts_, 0);
            for (const auto& alert : AlertRecorder::instance().alerts())
                QVERIFY2(alert.title != QStringLiteral("CODE-7"), qPrintable(alert.message));
            return;
        }
        const AlertRecorder::Entry alert = AlertRecorder::instance().last();
        // The two kinds of alert spell their button differently, and the tap further down goes by
        // the exact title.
        const QString ok = alert.title == kNotLookedUpTitle ? QStringLiteral("Ok") : QStringLiteral("OK");
        QCOMPARE(alert.title + QStringLiteral(": ") + alert.message, outcome);
        QCOMPARE(alert.actionTitles, QStringList{ok});
        // The alert is presented from the editor although the scanner is the screen on top.
        QCOMPARE(alert.from.data(), static_cast<QWidget*>(editor));
        QCOMPARE(world_->top(), scanner_.data());
        QCOMPARE(editor->tfFidelityBarcode->text(), cardBefore);
        // OK: the scanner, still on top, reads again.
        QVERIFY(AlertRecorder::instance().tap(ok));
        QCOMPARE(restarts_, 1);
        QCOMPARE(world_->top(), scanner_.data());
    }

    void theCompanysQRButtonSendsTheNextCodeToTheQRReading()
    {
        // A reply is registered although the first scan must not ask for it; the second scan does.
        server_.on("POST", decodePath, Reply::json(200, R"({"ResultType":0})"));
        ContactEditorViewController* editor = open(true);
        auto* company = qobject_cast<EditLegalPersonViewController*>(editor);
        QVERIFY(scan(editor, QStringLiteral("EIDecodeDestinationQRCode"), QStringLiteral("{\"cf\":\"01234567890\"}")));
        // An empty target stands for no request to the decoder at all.
        QVERIFY(lastRequestTo(server_, decodePath).target.isEmpty());
        // This text does not count as a destination code that was read, yet the scanner closes all
        // the same.
        QVERIFY(!company->isEIDestinationQRCodeScanned);
        flushEvents();
        QCOMPARE(world_->top(), editor);
        // The loyalty card's button: the next code goes to the decoder.
        QVERIFY(scan(editor, QStringLiteral("btFidelityBarcode"), QStringLiteral("2900000000018")));
        QVERIFY(!lastRequestTo(server_, decodePath).target.isEmpty());
    }
};

BREVAN_TEST(CodeScanningTests)
#include "CodeScanningTests.moc"
