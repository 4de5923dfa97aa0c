// The electronic invoices: the count request and its period dates, the sender read back and its
// type, the send button's gating and outline colour, sending, saving the sender, failures, and
// pictures of the sender panel.
#include "DocumentsTestSupport.h"
#include "TestRegistry.h"

#include "documents/ElectronicInvoiceViewController.h"
#include "documents/PeriodPicker.h"
#include "platform/InputViews.h"
#include "platform/PickerView.h"
#include "platform/SegmentedControl.h"
#include "platform/Switch.h"
#include "records/ElectronicInvoiceRecords.h"

using namespace documents_testing;

namespace {

// Load serves two purposes, told apart by Action in the body: "L" asks for the count and the
// sender, "E" hands the invoices over for sending. Tests that count hand-overs must therefore look
// at the body and not just at the path.
const QByteArray eiLoadPath = enginePath + "ElectronicInvoice/Load";
const QByteArray eiSenderPath = enginePath + "ElectronicInvoice/AddSender";
// The two outline colours of the send button: green while the sender is complete and the settings
// panel is closed, red otherwise.
const QColor eiGreen(0x34, 0xC7, 0x59);
const QColor eiRed(0xFF, 0x3B, 0x30);

// The engine's answer to a load. The sender's four fields are filled, so the sender counts as
// complete unless a test clears one, and a test varies just the count, the sender type and the
// result. Code 0 stands for success.
QByteArray eiReply(int count, const QString& senderType, int code = 0, const QString& message = {})
{
    return QJsonDocument(QJsonObject{{"ElectronicInvoiceCount", count},
                                     {"Name", "Studio Rossi"},
                                     {"FiscalCode", "RSSMRA70A01H501U"},
                                     {"Email", "fatture@rossi.it"},
                                     {"Telephone", "06 1234567"},
                                     {"ResultCode", code},
                                     {"ErrorMessage", message},
                                     {"SenderType", senderType}})
        .toJson(QJsonDocument::Compact);
}

}

// Each test opens the screen through showInvoices() with the answer its first load should get,
// then works the widgets and reads back the bodies the fake server received. The first load is
// part of every count: a size of 1 means that nothing followed it.
class ElectronicInvoiceTests : public DocumentsTestBase
{
    Q_OBJECT

    QPointer<ElectronicInvoiceViewController> screen_;

    // The reply is registered before the screen is pushed, because the push starts the first load,
    // and it goes on answering later loads unless a test puts another in front. The company
    // differs from eiReply()'s sender in all four fields, so the texts on the screen show which of
    // the two was taken.
    void showInvoices(const Reply& reply)
    {
        server_->on("POST", eiLoadPath, reply);
        server_->on("GET", odataPath + "Companies",
                    Reply::json(200, listReply({QJsonObject{{"CompanyId", 7}, {"Name", "Ottica Bianchi"},
                                                            {"FiscalCode", "01234567890"}, {"Email", "info@bianchi.it"},
                                                            {"Tel", "02 7654321"}}})));
        screen_ = make<ElectronicInvoiceViewController>(QStringLiteral("electronicInvoiceViewController"));
        showScreen(screen_);
    }

    // The bodies sent to Load in the order of their arrival, counts and hand-overs alike.
    QList<QJsonObject> loadBodies() const
    {
        QList<QJsonObject> bodies;
        for (const auto& request : requestsTo(eiLoadPath))
            bodies << bodyOf(request);
        return bodies;
    }

    // The sender's fields as shown, in the order name, fiscal code, e-mail, telephone; the
    // expected lists follow the same order.
    QStringList senderTexts() const
    {
        return {screen_->tfName->text(), screen_->tfFiscalCode->text(), screen_->tfEmail->text(), screen_->tfTel->text()};
    }

private Q_SLOTS:
    void initTestCase() { registerDocumentTestScreens(); }
    void init() { setUpDocuments(); }
    void cleanup() { tearDownDocuments(); }

    // The clock stands at 13 December 2026, 16:45, so the year before it starts on 2025-12-13 at
    // the same time of day. Both bounds carry that time, unlike those of a chosen month. Sender
    // type "I" selects segment 1, and with a complete sender and the panel closed the outline is
    // green.
    void theFirstLoadCountsAYearOfUnsentInvoices()
    {
        showInvoices(Reply::json(200, eiReply(3, "I")));
        const auto bodies = loadBodies();
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value("Action").toString(), QStringLiteral("L"));
        QCOMPARE(bodies.first().value("LoadType").toString(), QStringLiteral("N"));
        QCOMPARE(bodies.first().value("DateFrom").toString(), QStringLiteral("2025-12-13T16:45:00"));
        QCOMPARE(bodies.first().value("DateTo").toString(), QStringLiteral("2026-12-13T16:45:00"));
        QCOMPARE(bodies.first().value("StoreId").toInt(), 12);
        QCOMPARE(screen_->past12Months().size(), 14);
        QCOMPARE(screen_->lfElectronicInvoiceCount->text(), QStringLiteral("3"));
        QCOMPARE(screen_->lfNewElectronicInvoices->text(), QStringLiteral("Invoices to send"));
        QVERIFY(screen_->btSendElectronicInvoice->isEnabled());
        QCOMPARE(screen_->scSenderSettings->selectedSegmentIndex(), 1);
        QCOMPARE(senderTexts(), (QStringList{"Studio Rossi", "RSSMRA70A01H501U", "fatture@rossi.it", "06 1234567"}));
        QCOMPARE(screen_->outlineColour(), eiGreen);
    }

    // Choosing a row in the picker loads nothing by itself; Done does, and sends the same load
    // twice. With the first load that makes three bodies, of which the last two must be equal.
    void doneLoadsTheChosenMonthTwice()
    {
        showInvoices(Reply::json(200, eiReply(0, "")));
        screen_->tfMonth->setFocus();
        // The focus brings up the input panel with the picker, which may take a few turns of the
        // event loop.
        QTRY_VERIFY(InputViews::shownPanel());
        auto* periods = screen_->findChild<PeriodPicker*>();
        QVERIFY(periods);
        // The row is set on the picker and the PeriodPicker is then told of it by a direct call,
        // which together stand for a pick by hand. Row 12 is November 2026 here.
        screen_->datePicker->selectRow(12, 0, false);
        periods->didSelectRow(screen_->datePicker, 12, 0);
        settle();
        QCOMPARE(loadBodies().size(), 1);
        QVERIFY(clickButton(InputViews::shownPanel(), QStringLiteral("doneButton")));
        settle();
        const auto bodies = loadBodies();
        QCOMPARE(bodies.size(), 3);
        QCOMPARE(bodies.at(1), bodies.at(2));
        QCOMPARE(bodies.last().value("LoadType").toString(), QStringLiteral("T"));
        // The month runs from its first to its last day, both at midnight: 1 to 30 November. The
        // load type changes as well, from the first load's "N" to "T".
        QCOMPARE(bodies.last().value("DateFrom").toString(), QStringLiteral("2026-11-01T00:00:00"));
        QCOMPARE(bodies.last().value("DateTo").toString(), QStringLiteral("2026-11-30T00:00:00"));
    }

    // "D" selects segment 0 and locks the name field; "I" and an empty type both select segment 1
    // and leave it open for editing.
    void theSenderTypeChoosesTheFields_data()
    {
        QTest::addColumn<QString>("senderType");
        QTest::addColumn<int>("segment");
        QTest::addColumn<bool>("editable");
        QTest::newRow("direct") << "D" << 0 << false;
        QTest::newRow("intermediary") << "I" << 1 << true;
        QTest::newRow("none yet: intermediary") << "" << 1 << true;
    }
    void theSenderTypeChoosesTheFields()
    {
        QFETCH(QString, senderType);
        QFETCH(int, segment);
        QFETCH(bool, editable);
        showInvoices(Reply::json(200, eiReply(2, senderType)));
        QCOMPARE(screen_->scSenderSettings->selectedSegmentIndex(), segment);
        QCOMPARE(screen_->tfName->isEnabled(), editable);
        // The reply's sender is shown; the direct sender is the company's, read once, when it comes.
        if (segment == 0)
            QCOMPARE(senderTexts(), (QStringList{"Ottica Bianchi", "01234567890", "info@bianchi.it", "02 7654321"}));
        else
            QCOMPARE(senderTexts(), (QStringList{"Studio Rossi", "RSSMRA70A01H501U", "fatture@rossi.it", "06 1234567"}));
        // The company is asked for when the sender is direct, and then once; an intermediary needs
        // no such request.
        QCOMPARE(requestsTo(odataPath + "Companies").size(), segment == 0 ? 1 : 0);
    }

    // Sending needs a complete sender and a closed panel, and each obstacle has its own alert. The
    // last row pins what "complete" means: a single blank counts as text, so the field is not
    // trimmed before the check.
    void sendingIsGatedByTheSenderAndThePanel_data()
    {
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<bool>("panelOpen");
        QTest::addColumn<QColor>("outline");
        QTest::addColumn<QString>("alert");
        QTest::newRow("complete, panel closed: sent") << "06 1234567" << false << eiGreen << "The invoices were handed over for sending.";
        QTest::newRow("complete, panel open") << "06 1234567" << true << eiRed
                                              << "Save the sender settings before sending the invoices.";
        QTest::newRow("no telephone") << "" << false << eiRed << "The sender settings are incomplete.";
        QTest::newRow("a blank is text") << " " << false << eiGreen << "The invoices were handed over for sending.";
    }
    void sendingIsGatedByTheSenderAndThePanel()
    {
        QFETCH(QString, telephone);
        QFETCH(bool, panelOpen);
        QFETCH(QColor, outline);
        QFETCH(QString, alert);
        showInvoices(Reply::json(200, eiReply(2, "I")));
        // The switch is set from code and its handler is then called directly; the handler shows
        // or hides the panel.
        screen_->swShowAdvancedSettings->setOn(panelOpen);
        screen_->swShowAdvancedSettings_ValueChanged();
        screen_->tfTel->setText(telephone);
        // Read right after the text is set, with no waiting: the outline follows the fields at
        // once and not at the next load.
        QCOMPARE(screen_->outlineColour(), outline);
        QCOMPARE(screen_->svAdvancedSettings->isVisible(), panelOpen);
        QVERIFY(clickButton(screen_, QStringLiteral("btSendElectronicInvoice")));
        settle();
        QCOMPARE(alerts().last().message, alert);
        const auto bodies = loadBodies();
        // Among the alerts in the table just the success text begins with "The invoices". Such a
        // row expects three bodies, the first load, the "E" and a new "L"; the others stay at the
        // first load.
        const bool sent = alert.startsWith(QLatin1String("The invoices"));
        // Sent: the hand-over, then a fresh count.
        QCOMPARE(bodies.size(), sent ? 3 : 1);
        if (sent) {
            QCOMPARE(bodies.at(1).value("Action").toString(), QStringLiteral("E"));
            QCOMPARE(bodies.at(2).value("Action").toString(), QStringLiteral("L"));
        }
    }

    // Zero disables the button and changes the label. A count of -1 is not zero, so the button
    // stays enabled with the usual label, and it is the handler that has to refuse to send.
    void countsThatAllowNoSending_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("a negative count: enabled, sends nothing") << -1 << true;
    }
    void countsThatAllowNoSending()
    {
        QFETCH(int, count);
        QFETCH(bool, enabled);
        showInvoices(Reply::json(200, eiReply(count, "I")));
        QCOMPARE(screen_->btSendElectronicInvoice->isEnabled(), enabled);
        QCOMPARE(screen_->lfNewElectronicInvoices->text(),
                 count == 0 ? QStringLiteral("No invoices to send") : QStringLiteral("Invoices to send"));
        // Called directly because a disabled button would not pass a click on. This way the zero
        // row tests the handler's own check too, which sends nothing and raises no alert.
        screen_->btSendElectronicInvoice_Click();
        settle();
        QCOMPARE(loadBodies().size(), 1);
        QCOMPARE(alerts().count(), 0);
    }

    void aRefusedOrFailedCountIsReported_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "No network connection!";
        QTest::newRow("refused") << Reply::json(200, eiReply(0, "", 4, "Servizio non attivo")) << "Servizio non attivo";
        // The body claims success and a count of 3, but the status is 500. The status wins: the
        // count stays at 0 and the button disabled.
        QTest::newRow("a refusal by status, claiming success without a reason")
            << Reply::json(500, eiReply(3, "I")) << "No network connection!";
    }
    void aRefusedOrFailedCountIsReported()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, shown);
        showInvoices(reply);
        // The expected text may stand in the alert's title or in its message, so either place is
        // accepted.
        QVERIFY(alerts().last().title == shown || alerts().last().message == shown);
        QCOMPARE(screen_->lfElectronicInvoiceCount->text(), QStringLiteral("0"));
        QVERIFY(!screen_->btSendElectronicInvoice->isEnabled());
    }

    // A hand-over the back office did not carry out is told, never as handed over; taps while
    // one is out send nothing more.
    void aHandOverNotDoneIsTold_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("done") << Reply::json(200, eiReply(0, "I")) << "The invoices were handed over for sending.";
        // A 400 is an answer, so the invoices are told as not handed over, in the screen's own
        // words because the body gives no reason. A 500 counts as no answer at all and is told as
        // a network failure. A refusal with a reason shows that reason.
        QTest::newRow("a refusal by status, claiming success without a reason")
            << Reply::json(400, eiReply(0, "I")) << "The invoices were not handed over for sending.";
        QTest::newRow("a server error claiming success is no answer")
            << Reply::json(500, eiReply(0, "I")) << "No network connection!";
        QTest::newRow("refused with its reason")
            << Reply::json(200, eiReply(0, "I", 4, "Trasmittente non configurato")) << "Trasmittente non configurato";
    }
    void aHandOverNotDoneIsTold()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, shown);
        showInvoices(Reply::json(200, eiReply(2, "I")));
        // Matches hand-overs alone, so the first load and a later count still get the usual
        // answer. The answer is held back, which keeps the first hand-over in progress while the
        // second tap is made.
        server_->onRequest(
            [](const FakeHttpServer::Request& request) {
                return request.path == eiLoadPath && bodyOf(request).value("Action").toString() == QLatin1String("E");
            },
            [reply](const FakeHttpServer::Request&) { return Reply(reply).hold(); });
        screen_->btSendElectronicInvoice_Click();
        // Waits until the first hand-over has reached the server. Tapping earlier would not show
        // that a tap is ignored while one is out.
        QTRY_COMPARE(server_->heldCount(), 1);
        screen_->btSendElectronicInvoice_Click();
        QVERIFY(server_->releaseHeld());
        settle();
        const auto told = alerts().last();
        QVERIFY2(told.message == shown || told.title == shown, qPrintable(told.message));
        // Counts the "E" bodies and not the whole list, because a successful hand-over is followed
        // by a new "L". The two taps must come to one hand-over.
        int handOvers = 0;
        for (const QJsonObject& body : loadBodies())
            handOvers += body.value("Action").toString() == QLatin1String("E") ? 1 : 0;
        QCOMPARE(handOvers, 1);
    }

    // An empty senderType means that no save may reach the server. The fields are checked for an
    // intermediary alone: emptied fields stop that save, whereas a direct sender goes out with
    // them empty. A refusal without a text of its own gets the screen's general one.
    void savingTheSender_data()
    {
        QTest::addColumn<int>("segment");
        QTest::addColumn<bool>("emptyFields");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("senderType");
        QTest::newRow("intermediary saved") << 1 << false << Reply::json(200, R"({"ResultCode":0})") << "The sender was saved." << "I";
        QTest::newRow("intermediary incomplete: not sent") << 1 << true << Reply::json(200, R"({"ResultCode":0})")
                                                          << "Please fill in all the fields." << "";
        QTest::newRow("direct, empty fields sent as they are")
            << 0 << true << Reply::json(200, R"({"ResultCode":0})") << "The sender was saved." << "D";
        QTest::newRow("refused with its text") << 1 << false
                                               << Reply::json(200, R"({"ResultCode":2,"ResultMessage":"Email non valida"})")
                                               << "Email non valida" << "I";
        QTest::newRow("refused without text") << 1 << false << Reply::json(200, R"({"ResultCode":2})")
                                              << "The sender could not be saved." << "I";
        QTest::newRow("no answer") << 1 << false << Reply::closeWithoutAnswer() << "No network connection!" << "I";
    }
    void savingTheSender()
    {
        QFETCH(int, segment);
        QFETCH(bool, emptyFields);
        QFETCH(Reply, reply);
        QFETCH(QString, alert);
        QFETCH(QString, senderType);
        server_->on("POST", eiSenderPath, reply);
        // The type the server reports picks the segment, so the save that follows is made as "D"
        // or "I" without touching the segmented control.
        showInvoices(Reply::json(200, eiReply(2, segment == 0 ? "D" : "I")));
        screen_->swShowAdvancedSettings->setOn(true);
        screen_->swShowAdvancedSettings_ValueChanged();
        // Cleared after the load, since the load's answer fills the fields.
        if (emptyFields) {
            for (QLineEdit* field : {screen_->tfName.data(), screen_->tfFiscalCode.data(), screen_->tfEmail.data(),
                                     screen_->tfTel.data()})
                field->clear();
        }
        QVERIFY(clickButton(screen_, QStringLiteral("saveSenderSettings")));
        settle();
        const auto shown = alerts().last();
        QVERIFY2(shown.message == alert || shown.title == alert, qPrintable(shown.message));
        const auto saves = requestsTo(eiSenderPath);
        QCOMPARE(saves.size(), senderType.isEmpty() ? 0 : 1);
        // For the incomplete sender the missing request was the point; there is no body to look
        // at.
        if (senderType.isEmpty())
            return;
        const QJsonObject body = bodyOf(saves.first());
        QCOMPARE(body.value("SenderType").toString(), senderType);
        QCOMPARE(body.value("Name").toString(), emptyFields ? QString() : QStringLiteral("Studio Rossi"));
        QCOMPARE(body.value("StoreId").toInt(), 12);
        // Only a successful save turns the switch off and closes the panel. After a refusal or a
        // lost answer both stay as they were, so the entries remain in view and can be corrected
        // or saved again.
        const bool saved = alert == QLatin1String("The sender was saved.");
        QCOMPARE(screen_->swShowAdvancedSettings->isOn(), !saved);
        QCOMPARE(screen_->svAdvancedSettings->isVisible(), !saved);
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        showInvoices(Reply::json(200, eiReply(3, "I")));
        screen_->swShowAdvancedSettings->setOn(true);
        screen_->swShowAdvancedSettings_ValueChanged();
        // Cleared once the sender is loaded, which makes it incomplete, so the picture shows the
        // warning colour together with the open panel.
        screen_->tfTel->clear();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("documents-einvoices-") + language);
        // Sender incomplete and panel open: a red outline.
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), screen_->btSendElectronicInvoice), eiRed, 30) > 20);
        // Makes sure that the sender fields are really on the saved picture, and not just the
        // button.
        QVERIFY(screen_->tfName->isVisible());
    }
};

BREVAN_TEST(ElectronicInvoiceTests)

#include "ElectronicInvoiceTests.moc"
