// The fiscal code in the person's editor: generated into an empty field when the personal data
// are complete, decoded from a typed code into the birth data, and compared with the generated
// one at Save.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "platform/DatePicker.h"
#include "platform/SegmentedControl.h"

using namespace customers_testing;

namespace {
// The answer the fake server gives by default, whatever data it is sent. The tests compare against
// this text and work out no code of their own.
const QString fiscalCodeGenerated = QStringLiteral("DMCNNA80C45H501O");

// A new person's form with the five inputs of the code, as `missing` leaves them.
void fillCodeInputs(EditViewController* editor, const QString& missing = {})
{
    // The blanks around Anna and after Roma and the quote in D'Amico are there for the query
    // check: the blanks must be trimmed, the quote doubled.
    editor->firstName->setText(missing == QLatin1String("firstName") ? QString() : QStringLiteral(" Anna "));
    editor->lastName->setText(missing == QLatin1String("lastName") ? QString() : QStringLiteral("D'Amico"));
    editor->birthCity->setText(missing == QLatin1String("birthCity") ? QString() : QStringLiteral("Roma "));
    // The date stands both in the wheels and in the text, so the two are set together; when it is
    // to be missing, neither is touched.
    if (missing != QLatin1String("birthDate")) {
        editor->birthDatePicker->setDate(QDate(1980, 3, 5));
        editor->birthDate->setText(QStringLiteral("05/03/1980"));
    }
    editor->gender->setSelectedSegmentIndex(missing == QLatin1String("gender") ? SegmentedControl::kNoSegment
                                                                              : EditViewController::kFemaleSegment);
}
}

// Three moments are covered: a field left, a code typed, and Save. The first two work in opposite
// directions, from the personal data to the code and from the code to the birth data, and they
// stop when the code field or the birth city is already filled. At Save a code is asked for again
// and a difference is put to the user. The fake server records the requests, so the tests also
// prove when none was sent.
class FiscalCodeTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;
    // The editor is given its address in open, so cleanup drops the world while this still exists.
    RecordingSaveDelegate delegate_;

    EditViewController* open(std::shared_ptr<Contact> contact, bool isNew)
    {
        world_ = std::make_unique<CustomersWorld>();
        EditViewController* editor = world_->openPerson(contact, isNew, &delegate_);
        (void)QTest::qWaitFor([] { return StateController::shared().countries().has_value(); });
        (void)QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; });
        server_.clear();
        return editor;
    }

    // Waits for the work a step has set off. The first pause lets a request start, since the
    // overlay count is 0 also before anything has begun; then the count must come back to 0, and
    // the last pause leaves time for what follows the answer. If the count does not come back,
    // QTRY returns from this helper only and the test goes on to its own checks.
    void settle()
    {
        QTest::qWait(80);
        QTRY_COMPARE_WITH_TIMEOUT(ProgressOverlay::current().count(), 0, 15000);
        QTest::qWait(30);
    }

private Q_SLOTS:
    void initTestCase() { registerCustomerScreens(); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_);
        signInStore();
        Clock::setSource([] { return testNow; });
        delegate_.saved.clear();
        AlertRecorder::instance().clear();
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        server_.on("GET", fiscalCodePath, Reply::json(200, jsonBytes({{"value", fiscalCodeGenerated}})));
        // No duplicates are found and the calls below succeed, so a save runs through to the
        // delegate without other questions.
        server_.on("GET", duplicatesPath, Reply::json(200, listReply({})));
        server_.on("GET", progressivePath, Reply::json(200, R"({"ResultCode":1})"));
        server_.on("POST", contactsPath, Reply::withStatus(201));
        server_.on("POST", voucherPath, Reply::json(200, "{}"));
    }

    void cleanup()
    {
        world_.reset();
        Clock::setSource(nullptr);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void leavingAFieldFillsAnEmptyFiscalCode_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("typedCode");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("code"); // in the field afterwards
        QTest::addColumn<bool>("asked");
        const Reply generated = Reply::json(200, jsonBytes({{"value", fiscalCodeGenerated}}));
        QTest::newRow("all five given: generated") << "" << "" << generated << fiscalCodeGenerated << true;
        // One missing input is enough: no request is sent and the field stays empty.
        QTest::newRow("no gender chosen") << "gender" << "" << generated << "" << false;
        QTest::newRow("no birth date") << "birthDate" << "" << generated << "" << false;
        QTest::newRow("no birth city") << "birthCity" << "" << generated << "" << false;
        QTest::newRow("no first name") << "firstName" << "" << generated << "" << false;
        // A code in the field is kept, and the server is not even asked.
        QTest::newRow("a code already there") << "" << "RSSMRA80A01H501U" << generated << "RSSMRA80A01H501U" << false;
        // Asked, but the answer has no value: the field stays empty, just as after the failed
        // request in the next row.
        QTest::newRow("the server has none") << "" << "" << Reply::json(200, R"({"odata.metadata":"m"})") << "" << true;
        QTest::newRow("the request fails") << "" << "" << Reply::json(500, "{}") << "" << true;
    }
    void leavingAFieldFillsAnEmptyFiscalCode()
    {
        QFETCH(QString, missing);
        QFETCH(QString, typedCode);
        QFETCH(Reply, reply);
        QFETCH(QString, code);
        QFETCH(bool, asked);
        // Takes the place of the answer set in init, and must do so before the request goes out.
        server_.on("GET", fiscalCodePath, reply);
        EditViewController* editor = open(std::make_shared<Contact>(), true);
        fillCodeInputs(editor, missing);
        editor->fiscalCode->setText(typedCode);
        // The user leaves the last name.
        editor->lastName->setFocus(Qt::MouseFocusReason);
        endEditing(editor);
        settle();
        QCOMPARE(!lastRequestTo(server_, fiscalCodePath).target.isEmpty(), asked);
        QCOMPARE(editor->fiscalCode->text(), code);
        // Neither a missing value nor a failure is shown to the user: this filling is silent.
        QCOMPARE(AlertRecorder::instance().count(), 0);
        if (asked) {
            // The names and the city trimmed, the form keeps its blanks.
            QCOMPARE(lastQueryTo(server_, fiscalCodePath),
                     QStringLiteral("FirstName='Anna'&LastName='D''Amico'&BirthCity='Roma'&Gender='F'&BirthDate=datetime'1980-03-05'"));
            QCOMPARE(editor->firstName->text(), QStringLiteral(" Anna "));
        }
    }

    void aCodeTypedWhileGeneratingStays()
    {
        // hold keeps the answer back until releaseHeld, which opens a gap between request and
        // answer to type in.
        server_.on("GET", fiscalCodePath, Reply::json(200, jsonBytes({{"value", fiscalCodeGenerated}})).hold());
        EditViewController* editor = open(std::make_shared<Contact>(), true);
        fillCodeInputs(editor);
        editor->fillFiscalCodeIfEmpty();
        QVERIFY(server_.waitForRequestTo(fiscalCodePath));
        // The field was empty when the request left and is filled when the answer comes, so the
        // editor must look at it again before writing.
        editor->fiscalCode->setText(QStringLiteral("RSSMRA80A01H501U"));
        QTRY_COMPARE(server_.heldCount(), 1);
        QVERIFY(server_.releaseHeld());
        settle();
        QCOMPARE(editor->fiscalCode->text(), QStringLiteral("RSSMRA80A01H501U"));
    }

    void typingACodeFillsTheBirthData_data()
    {
        QTest::addColumn<QString>("birthCity");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("shown"); // birth city / gender segment / birth date
        QTest::addColumn<bool>("asked");
        // shown joins three fields: the city, the gender segment, where 1 is male, 0 female and -1
        // none chosen, and the date. 1980-01-01T00:00:00 appears as 01/01/1980.
        QTest::newRow("decoded")
            << "" << Reply::json(200, R"({"BirthCity":"Roma","Gender":"M","BirthDate":"1980-01-01T00:00:00","Region":"RM"})")
            << "Roma / 1 / 01/01/1980" << true;
        QTest::newRow("female") << "" << Reply::json(200, R"({"BirthCity":"Roma","Gender":"F"})") << "Roma / 0 / " << true;
        QTest::newRow("an unknown gender leaves the control")
            << "" << Reply::json(200, R"({"Gender":"X"})") << " / -1 / " << true;
        // With a birth city in the form the typed code is not decoded at all: no request goes out,
        // and the gender and the date stay empty too.
        QTest::newRow("a birth city already there: nothing decoded")
            << "Milano" << Reply::json(200, R"({"BirthCity":"Roma"})") << "Milano / -1 / " << false;
        QTest::newRow("the decoding fails: nothing changes") << "" << Reply::json(500, "{}") << " / -1 / " << true;
    }
    void typingACodeFillsTheBirthData()
    {
        QFETCH(QString, birthCity);
        QFETCH(Reply, reply);
        QFETCH(QString, shown);
        QFETCH(bool, asked);
        server_.on("GET", odataPath + "DecodeFiscalCode", reply);
        EditViewController* editor = open(std::make_shared<Contact>(), true);
        editor->birthCity->setText(birthCity);
        // Typed in lower case, yet the query must carry RSSMRA80A01H501U: the field has
        // upper-cased it by then.
        typeInto(editor->fiscalCode, QStringLiteral("rssmra80a01h501u"));
        endEditing(editor);
        settle();
        QCOMPARE(!lastRequestTo(server_, odataPath + "DecodeFiscalCode").target.isEmpty(), asked);
        if (asked)
            QCOMPARE(lastQueryTo(server_, odataPath + "DecodeFiscalCode"), QStringLiteral("FiscalCode='RSSMRA80A01H501U'"));
        QCOMPARE(editor->birthCity->text() + " / " + QString::number(editor->gender->selectedSegmentIndex()) + " / "
                     + editor->birthDate->text(),
                 shown);
        // No code is generated from a field that holds one.
        QVERIFY(lastRequestTo(server_, fiscalCodePath).target.isEmpty());
    }

    void saveComparesTheTypedCodeWithTheGenerated_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("answer"); // the question's button; empty: no question
        QTest::addColumn<QString>("saved");
        const Reply generated = Reply::json(200, jsonBytes({{"value", fiscalCodeGenerated}}));
        QTest::newRow("the same code: no question") << fiscalCodeGenerated << "" << generated << "" << fiscalCodeGenerated;
        // The field holds upper case only, whatever it is given.
        QTest::newRow("different in case only: no question")
            << "DMCNNA80c45h501o" << "" << generated << "" << fiscalCodeGenerated;
        QTest::newRow("different: the generated one used")
            << "RSSMRA80A01H501U" << "" << generated << "Use generated code" << fiscalCodeGenerated;
        // Cancel refuses the generated code, not the save: the record goes out with the typed one.
        QTest::newRow("different: Cancel keeps the typed one")
            << "RSSMRA80A01H501U" << "" << generated << "Cancel" << "RSSMRA80A01H501U";
        // An empty field counts as different too. It is not filled silently here; the user has to
        // accept the code.
        QTest::newRow("an empty field: offered the generated one") << "" << "" << generated << "Use generated code"
                                                                   << fiscalCodeGenerated;
        // A failed generation does not block Save and raises no alert.
        QTest::newRow("the server has no code: the typed one, no question")
            << "RSSMRA80A01H501U" << "" << Reply::json(500, "{}") << "" << "RSSMRA80A01H501U";
        // Without the gender there is no generated code to compare with, so Save goes on without
        // that request.
        QTest::newRow("inputs not complete: not asked") << "RSSMRA80A01H501U" << "gender" << generated << ""
                                                        << "RSSMRA80A01H501U";
    }
    void saveComparesTheTypedCodeWithTheGenerated()
    {
        QFETCH(QString, typed);
        QFETCH(QString, missing);
        QFETCH(Reply, reply);
        QFETCH(QString, answer);
        QFETCH(QString, saved);
        server_.on("GET", fiscalCodePath, reply);
        EditViewController* editor = open(std::make_shared<Contact>(), true);
        fillCodeInputs(editor, missing);
        editor->fiscalCode->setText(typed);
        editor->validateData();
        settle();
        QCOMPARE(!lastRequestTo(server_, fiscalCodePath).target.isEmpty(), missing.isEmpty());
        if (!answer.isEmpty()) {
            const AlertRecorder::Entry question = AlertRecorder::instance().last();
            QCOMPARE(question.title, QStringLiteral("Brevan"));
            QCOMPARE(question.message, QStringLiteral("The fiscal code typed, %1, is different from the one made from the "
                                                      "personal data, %2.")
                                           .arg(typed, fiscalCodeGenerated));
            QCOMPARE(question.actionTitles, (QStringList{"Use generated code", "Cancel"}));
            // Nothing may be posted while the question is open; the tap below carries the save on.
            QVERIFY(lastRequestTo(server_, contactsPath).body.isEmpty());
            QVERIFY(AlertRecorder::instance().tap(answer));
            settle();
        } else {
            QCOMPARE(AlertRecorder::instance().count(), 0);
        }
        // One save per run, with or without the question: the answer must not start a second one.
        QCOMPARE(delegate_.saved.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(lastRequestTo(server_, contactsPath).body).object();
        QCOMPARE(body.value("FiscalCode").toString(), saved);
    }
};

BREVAN_TEST(FiscalCodeTests)
#include "FiscalCodeTests.moc"
