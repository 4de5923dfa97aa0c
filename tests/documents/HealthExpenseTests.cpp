// The health-expense receipts: the load request and its period dates, the rows with their
// amounts, messages, heights and send-state icons, which rows can be ticked, failed loads, and
// pictures of it.
#include "DocumentsTestSupport.h"
#include "TestRegistry.h"

#include "documents/HealthInsuranceViewController.h"
#include "documents/PeriodPicker.h"
#include "platform/InputViews.h"
#include "platform/PickerView.h"
#include "records/HealthInsuranceRecords.h"

using namespace documents_testing;

namespace {

// The same path scripts the fake server's reply and counts what the screen asked for.
const QByteArray healthPath = enginePath + "HealthInsurance/Load";

// Leaving out the status or the message drops its key from the JSON instead of sending null, so a
// row can stand for a receipt that has no state. The amounts are spelt unevenly on purpose of the
// format check: "30", "0" and "30.0" must all come out with two decimals.
QJsonObject healthReceipt(qint64 number, const QJsonValue& status, const QJsonValue& message = QJsonValue::Undefined)
{
    QJsonObject receipt{{"ReceiptNumber", number},       {"CreateTime", "2026-11-20T10:15:00"},
                        {"ContactName", "Anna Neri"},     {"ContactFiscalCode", "NRENNA80A41H501X"},
                        {"TotalAmount", "30"},            {"AmountOther", "0"},
                        {"AmountMedicalDevice", "30.0"}};
    if (!status.isUndefined())
        receipt.insert("SendStatus", status);
    if (!message.isUndefined())
        receipt.insert("ResultMessage", message);
    return receipt;
}

// The defaults make an accepted load. A refusal is a non-zero code with its text, still inside a
// well-formed reply.
QByteArray healthReply(const QJsonArray& receipts, int code = 0, const QString& message = {})
{
    return QJsonDocument(QJsonObject{{"HealthInsuranceReceipts", receipts}, {"ResultCode", code}, {"ErrorMessage", message}})
        .toJson(QJsonDocument::Compact);
}

}

class HealthExpenseTests : public DocumentsTestBase
{
    Q_OBJECT

    QPointer<HealthInsuranceViewController> screen_;

    // The reply has to be scripted before the screen is shown, because showing it sends the first
    // load.
    void showHealth(const Reply& reply)
    {
        server_->on("POST", healthPath, reply);
        screen_ = make<HealthInsuranceViewController>(QStringLiteral("healthInsuranceViewController"));
        showScreen(screen_);
    }

    // Needs at least one recorded load, since last() has nothing to return on an empty list.
    QJsonObject lastBody() const { return bodyOf(requestsTo(healthPath).last()); }

private Q_SLOTS:
    // QtTest runs this once, but init() and cleanup() around each test function and each data row,
    // so rows do not share a server or a screen.
    void initTestCase() { registerDocumentTestScreens(); }
    void init() { setUpDocuments(); }
    void cleanup() { tearDownDocuments(); }

    // The exact timestamps hold because the screen takes 13 December 2026, 16:45, as now: DateTo
    // is that moment and DateFrom the same moment one year earlier, with the time of day kept.
    void theFirstLoadAsksForAYearOfUnsentReceipts()
    {
        showHealth(Reply::json(200, healthReply({healthReceipt(41, 0)})));
        QCOMPARE(requestsTo(healthPath).size(), 1);
        const QJsonObject body = lastBody();
        QCOMPARE(body.value("SenderCompanyId").toInt(), 1);
        QCOMPARE(body.value("LoadType").toString(), QStringLiteral("N"));
        QCOMPARE(body.value("Action").toString(), QStringLiteral("L"));
        QCOMPARE(body.value("DateFrom").toString(), QStringLiteral("2025-12-13T16:45:00"));
        QCOMPARE(body.value("DateTo").toString(), QStringLiteral("2026-12-13T16:45:00"));
        QCOMPARE(body.value("StoreId").toInt(), 12);
        QCOMPARE(body.value("CashRegister").toInt(), 3);
        // Index 0 is the entry for all unsent receipts, which leaves indexes 1 to 13 for the other
        // periods; the next test counts on this order when it picks row 12.
        QCOMPARE(screen_->datasource().size(), 14);
        QCOMPARE(screen_->datasource().first(), QStringLiteral("All not sent"));
        QCOMPARE(screen_->tfFilter->text(), QStringLiteral("All not sent"));
        QCOMPARE(screen_->lfReceiptsCount->text(), QStringLiteral("1"));
        QCOMPARE(screen_->lfReceipts->text(), QStringLiteral("Receipts to send"));
        QVERIFY(screen_->btSendReceipts->isEnabled());
    }

    // Choosing a period changes the text of the field at once, but the load waits for the Done
    // button. The request count is therefore checked both before and after the press.
    void aMonthIsAskedOnlyWhenDoneIsPressed()
    {
        showHealth(Reply::json(200, healthReply({})));
        // Focus brings up the input panel, and the picker is looked up after that.
        screen_->tfFilter->setFocus();
        QTRY_VERIFY(InputViews::shownPanel());
        auto* periods = screen_->findChild<PeriodPicker*>();
        QVERIFY(periods);
        // Row 12 is November 2026, one month before the current one.
        screen_->datePicker->selectRow(12, 0, false);
        periods->didSelectRow(screen_->datePicker, 12, 0);
        QCOMPARE(screen_->tfFilter->text(), QLocale().toString(QDate(2026, 11, 1), QStringLiteral("MMMM yyyy")));
        // Gives a request time to arrive, so that a count still at 1 shows the choice alone sent
        // nothing.
        settle();
        QCOMPARE(requestsTo(healthPath).size(), 1);
        QVERIFY(clickButton(InputViews::shownPanel(), QStringLiteral("doneButton")));
        settle();
        QCOMPARE(requestsTo(healthPath).size(), 2);
        const QJsonObject body = lastBody();
        QCOMPARE(body.value("LoadType").toString(), QStringLiteral("T"));
        // A month runs from its first to its last day, both written at midnight: 1 to 30 November
        // here. LoadType changes from N to T with it.
        QCOMPARE(body.value("DateFrom").toString(), QStringLiteral("2026-11-01T00:00:00"));
        QCOMPARE(body.value("DateTo").toString(), QStringLiteral("2026-11-30T00:00:00"));
        QVERIFY(!InputViews::shownPanel());
    }

    // One row for each state from 0 to 3, and a last one without a state.
    void rowsShowAmountsMessagesAndStates()
    {
        showHealth(Reply::json(200, healthReply({healthReceipt(41, 0), healthReceipt(42, 1), healthReceipt(43, 2),
                                                 healthReceipt(44, 3, "Codice fiscale non valido"),
                                                 healthReceipt(45, QJsonValue::Undefined)})));
        QCOMPARE(screen_->tableView->rowCount(), 5);
        HealthInsuranceCustomCell* first = screen_->cellAt(0);
        QCOMPARE(first->lfReceiptDetails->text(), QStringLiteral("#41 20/11/2026"));
        QCOMPARE(first->lfContactDetails->text(), QStringLiteral("Anna Neri (NRENNA80A41H501X)"));
        // T comes from TotalAmount, AA from AmountOther and AD from AmountMedicalDevice.
        QCOMPARE(first->lfAmountDetails->text(), QStringLiteral("T:30.00€ AA:0.00€ AD:30.00€"));
        QVERIFY(first->lfErrorMessage->isHidden());
        QCOMPARE(screen_->tableView->rowHeight(0), 63);
        HealthInsuranceCustomCell* refused = screen_->cellAt(3);
        QVERIFY(!refused->lfErrorMessage->isHidden());
        QCOMPARE(refused->lfErrorMessage->text(), QStringLiteral("Codice fiscale non valido"));
        // A row with a message is 21 pixels taller than one without: 84 against 63.
        QCOMPARE(screen_->tableView->rowHeight(3), 84);
        for (int row = 0; row < 4; ++row)
            QVERIFY(!screen_->cellAt(row)->ivStatus->pixmap().isNull());
        QVERIFY(screen_->cellAt(4)->ivStatus->pixmap().isNull());
    }

    void onlyUnsentReceiptsCanBeTicked_data()
    {
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<bool>("tickable");
        QTest::newRow("0 not sent") << QJsonValue(0) << true;
        QTest::newRow("1 sent") << QJsonValue(1) << false;
        QTest::newRow("2 cancelled") << QJsonValue(2) << false;
        QTest::newRow("3 refused") << QJsonValue(3) << false;
        QTest::newRow("no state") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void onlyUnsentReceiptsCanBeTicked()
    {
        QFETCH(QJsonValue, status);
        QFETCH(bool, tickable);
        showHealth(Reply::json(200, healthReply({healthReceipt(41, status)})));
        // visualRect() answers in viewport coordinates, so the clicks go to the viewport and not
        // to the table itself.
        const QRect rect = screen_->tableView->visualRect(screen_->tableView->model()->index(0, 0));
        QTest::mouseClick(screen_->tableView->viewport(), Qt::LeftButton, {}, rect.center());
        const bool ticked = screen_->receipts.first()->accessoryType == HealthInsuranceReceipt::Accessory::Checkmark;
        QCOMPARE(ticked, tickable);
        // The tick lives in the record and is drawn by the cell; both are checked, so that they
        // cannot disagree.
        QCOMPARE(screen_->cellAt(0)->accessoryView->text().isEmpty(), !tickable);
        // A second tap takes the tick away; nothing is sent.
        QTest::mouseClick(screen_->tableView->viewport(), Qt::LeftButton, {}, rect.center());
        // Holds for the rows that refuse a tick as well: they were at None before this tap and
        // stay there.
        QVERIFY(screen_->receipts.first()->accessoryType == HealthInsuranceReceipt::Accessory::None);
        settle();
        QCOMPARE(requestsTo(healthPath).size(), 1);
    }

    void aFailedLoadIsNotAnEmptyPeriod_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("alert");
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "No network connection!";
        QTest::newRow("refused with a message")
            << Reply::json(200, healthReply({}, 5, "Credenziali scadute")) << "Credenziali scadute";
        QTest::newRow("an empty period") << Reply::json(200, healthReply({})) << "";
        // The body says code 0, yet the HTTP status 500 decides, and with no text in the reply the
        // general one is shown.
        QTest::newRow("a refusal by status, claiming success without a reason")
            << Reply::json(500, healthReply({})) << "No network connection!";
    }
    // A failed load and an empty period leave the same count, label and disabled button; the alert
    // is what tells them apart.
    void aFailedLoadIsNotAnEmptyPeriod()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, alert);
        showHealth(reply);
        QCOMPARE(screen_->lfReceiptsCount->text(), QStringLiteral("0"));
        QCOMPARE(screen_->lfReceipts->text(), QStringLiteral("No receipts to send"));
        QVERIFY(!screen_->btSendReceipts->isEnabled());
        if (alert.isEmpty()) {
            QCOMPARE(alerts().count(), 0);
            return;
        }
        const auto shown = alerts().last();
        // A data row names a single text, which may appear as the title or as the message of the
        // alert.
        QCOMPARE(shown.title == alert || shown.message == alert, true);
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        // Set before the screen is made, so that its texts are built in this language.
        Localization::setLanguage(language);
        showHealth(Reply::json(200, healthReply({healthReceipt(41, 0), healthReceipt(42, 1),
                                                 healthReceipt(44, 3, "Codice fiscale non valido")})));
        const QImage picture = grabToImage(window_.get(), QStringLiteral("documents-health-") + language);
        HealthInsuranceCustomCell* cell = screen_->cellAt(0);
        // A label narrower than its size hint would cut the amounts off.
        QVERIFY(cell->lfAmountDetails->width() >= cell->lfAmountDetails->sizeHint().width());
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), screen_->btSendReceipts), QColor(0x34, 0xC7, 0x59), 30) > 20);
    }
};

BREVAN_TEST(HealthExpenseTests)

#include "HealthExpenseTests.moc"
