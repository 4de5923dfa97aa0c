// How the web ECR printer driver talks to the printer: the requests of each job in their
// order, their lines, headers and bodies, what every answer (or none) makes of the job, the
// two-copy slips, the day close, the free text, the connection test and the jobs answered
// without the printer.
#include "DitronTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/PrinterRegistry.h"
#include "backoffice/PrinterSettingsServices.h"
#include "printing/PrintingLog.h"
#include "printing/PrintingServices.h"

using namespace printing_testing;
using Paths = QList<QByteArray>;
using Scripts = QList<QPair<QByteArray, FakeWebEcr::Answer>>;

// QTest::addColumn and QFETCH carry Scripts through a QVariant, which needs the type declared
// here. The alias is required as well: the macro takes one argument, and the comma inside QPair
// would split the type in two.
Q_DECLARE_METATYPE(Scripts)


namespace {
// Short names for the fake's paths. The same constants script an answer and state the expected
// requests, so a row reads as a chain: {kInit, kBatch, kClose}.
const QByteArray kInit = FakeWebEcr::initPath;
const QByteArray kClose = FakeWebEcr::closePath;
const QByteArray kBatch = FakeWebEcr::batchPath;
const QByteArray kCommand = FakeWebEcr::commandPath;

// One row of 5 in department 1, paid 5 in cash. The driver writes it as VEND REP=1, PRE=5.00 and
// closes it with CHIUS T=1, IMP=5.00. The department matters: a row without one makes a document
// that is not sent.
std::shared_ptr<ShoppingCart> smallCart()
{
    return cartOf({row(product("X", 1), 1, 5)}, {payment("Contanti", 5, "CASH", "CASH")});
}

}

// Each test starts a job on a new driver, waits for its completion and then reads from the fake
// printer what arrived. Qt Test runs init() and cleanup() around each data row too, so a row
// starts with an empty request list and may change settings, credentials and scripts freely. What
// init() does not put back, such as the request timeout or the answer deadline, the tests have to
// restore themselves.
class DitronTransportTests : public QObject
{
    Q_OBJECT
    using Answer = FakeWebEcr::Answer;

    // One server serves the whole class and keeps its port between tests. useWebEcr() clears it
    // before each row, which is why the tests can index requests() and journal() from 0.
    FakeWebEcr ecr_;

    // A new driver for each call, so that it picks up the address the test has just put in the
    // settings. The callers keep no reference: the temporary pointer is gone at the end of the
    // statement while the answers arrive later, so a job has to keep alive whatever it needs until
    // its completion.
    std::shared_ptr<DitronFiscalPrinter> driver() { return std::make_shared<DitronFiscalPrinter>(); }

    // Queues the answers in list order. Two entries for one path answer its first and second
    // request, as the two-copy slips use them: {kBatch, Ok}, {kBatch, ServerError} accepts one
    // copy and refuses the other. A path without an entry gets the fake's normal answer.
    void runScripts(const Scripts& scripts)
    {
        for (const auto& [path, answer] : scripts)
            ecr_.script(path, answer);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ecr_.server().isListening());
        // The timeout is static and holds for every driver made afterwards. It has to be short,
        // because each NoAnswer row waits it out in full, yet longer than the fake's Slow answer,
        // which must still count as an answer.
        DitronFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(1500));
    }

    // The timeout and the current credential store belong to the process, not to this object, so
    // they would stay in force for tests run afterwards. An empty store replaces the one holding
    // the test password.
    void cleanupTestCase()
    {
        DitronFiscalPrinter::setRequestTimeout(HttpRequest::defaultTimeout);
        CredentialStore::setCurrent(std::make_unique<MemoryCredentialStore>());
    }

    void init() { useWebEcr(ecr_); }

    // Checked after every row, failed jobs included: a job has to give back its overlay and its
    // activity indicator on every path. The overlay is waited for, since it is still up while the
    // completion runs. Scripted errors and the 401 of a wrong password do not count as rejections,
    // so that list stays empty in those rows too.
    void cleanup()
    {
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
        QCOMPARE(ecr_.rejections(), QStringList());
    }

    void receiptRequestsAsSent()
    {
        // The recorder behind completion() keeps the value and the number of calls, and also the
        // overlay and indicator as they stood inside the call. The last checks of this test could
        // not see those once wait() has returned.
        auto done = outcome<PrintResult>();
        driver()->printShoppingCartReceipt(smallCart(), done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, PrintResult::Printed);
        // The order is the protocol: the session is opened, the whole receipt goes in one batch,
        // and the session is closed.
        QCOMPARE(ecr_.requestPaths(), Paths({kInit, kBatch, kClose}));

        const QByteArray authorization = "Basic " + QByteArray("ecruser:ecrpass").toBase64();
        // Read from the shared state after the job instead of being written out, because the
        // receipt prints this code in its ALLEG barcode line and the expected body below has to
        // hold the same one.
        const QString code = StateController::shared().receiptBarcode();
        const auto requests = ecr_.requests();
        QCOMPARE(requests[0].requestLine, QByteArray("POST /ecrwec/init HTTP/1.1"));
        QCOMPARE(requests[0].body, QByteArray("{}"));
        QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(requests[1].requestLine, QByteArray("POST /ecrwec/cmd/batch HTTP/1.1"));
        QCOMPARE(requests[1].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // Compared byte for byte. A space becomes +, the equals sign %3D and the comma %2C, while
        // quotes, full stops and slashes stay as they are. Line ends are written %0d%0a in lower
        // case, and the last line has one too. So "VEND REP=1, PRE=5.00" travels as
        // "VEND+REP%3D1%2C+PRE%3D5.00".
        QCOMPARE(requests[1].body,
                 ("file=batch.txt&content=VEND+REP%3D1%2C+PRE%3D5.00%2C+DES%3D'X'%0d%0aPRMSG+RIGA%3D'++X'%0d%0a"
                  "ALLEG+ON%0d%0aCHIUS+T%3D1%2C+IMP%3D5.00%0d%0aPRMSG+RIGA%3D''%0d%0a"
                  "PRMSG+RIGA%3D'Tk.+57+/+ZOV+Izirov+3'%0d%0aPRMSG+RIGA%3D''%0d%0aPRMSG+RIGA%3D''%0d%0a"
                  "ALLEG+RIGA%3D'" + code + "'%2C+barcode%3D120%0d%0aALLEG+FINE%0d%0a&async=false")
                     .toUtf8());
        QCOMPARE(requests[2].requestLine, QByteArray("POST /ecrwec/close HTTP/1.1"));
        QCOMPARE(requests[2].body, QByteArray("{}"));
        // The credentials go with every request, the close included: an open session does not
        // replace them.
        for (const auto& request : requests) {
            QCOMPARE(request.header("Authorization"), authorization);
            QCOMPARE(request.header("Host"), ecr_.address().toUtf8());
        }
        // One document reached the printer, inside the session, and the fields around it were
        // decoded as the driver meant them. With no session notes and no open session, init and
        // close also paired up.
        QCOMPARE(ecr_.journal().size(), 1);
        QVERIFY(ecr_.journal().first().inSession);
        QCOMPARE(ecr_.journal().first().file, QStringLiteral("batch.txt"));
        QCOMPARE(ecr_.journal().first().async, QStringLiteral("false"));
        QVERIFY(ecr_.sessionNotes().isEmpty());
        QVERIFY(!ecr_.sessionOpen());
        // The overlay stayed up from the init request until the job's completion had run.
        QCOMPARE(done->overlayCountDuringCompletion, 1);
        QVERIFY(done->indicatorDuringCompletion);
    }

    // batchBody() is static and needs no printer, so the encoding is checked here on its own:
    // first against fixed bytes, then by decoding a difficult text back.
    void batchBodyEscaping()
    {
        TXTReceiptFiscalPrinter document;
        document.addLine(QStringLiteral("VEND REP=1, PRE=5.00, DES='X'"));
        document.addLine(QStringLiteral("ALLEG FINE"));
        QCOMPARE(DitronFiscalPrinter::batchBody(document),
                 QByteArray("file=batch.txt&content=VEND+REP%3D1%2C+PRE%3D5.00%2C+DES%3D'X'%0d%0aALLEG+FINE%0d%0a&async=false"));

        // Form separators and escapes in a text reach the printer as the text, not as fields.
        TXTReceiptFiscalPrinter hostile;
        // The text holds each character that means something in a form body (&, =, +, %), a
        // ready-made %0d%0a and accented letters. If one of them went out unescaped, "&async=true"
        // would become a field of its own or the text after %0d%0a a second printer command.
        hostile.addNonFiscalLine(QStringLiteral("50% & more; 1+1=2 &async=true&file=x %0d%0aAZZGIO TIPO=1 àé/"));
        // Decoding has to give back exactly the three fields file, content and async, with the
        // content equal to the document's own cmd and async still false.
        const auto fields = FakeWebEcr::formFields(DitronFiscalPrinter::batchBody(hostile));
        QVERIFY(fields);
        QCOMPARE(fields->size(), 3);
        QCOMPARE(fields->at(1).second, hostile.cmd);
        QCOMPARE(fields->at(2).second, QStringLiteral("false"));
        QString error;
        // One line after parsing: the %0d%0a typed in the text stayed text, so AZZGIO TIPO=1 is
        // printed as words and is not run as a command.
        QCOMPARE(FakeWebEcr::parseDocument(fields->at(1).second, &error)->size(), 1);
    }

    // The rules behind the rows: a failed init ends the job at once, with neither batch nor close.
    // Once the session is open the close is sent whatever the batch did, and the batch alone
    // decides the result. An error status means NotPrinted. No answer means NoReply, since the
    // receipt may have come out.
    void sessionChainOutcomes_data()
    {
        QTest::addColumn<Scripts>("scripts");
        QTest::addColumn<Paths>("paths");
        QTest::addColumn<PrintResult>("result");
        QTest::newRow("init refused") << Scripts{{kInit, Answer::ServerError}} << Paths{kInit} << PrintResult::NotPrinted;
        QTest::newRow("init unauthorized") << Scripts{{kInit, Answer::Unauthorized}} << Paths{kInit} << PrintResult::NotPrinted;
        QTest::newRow("init unanswered") << Scripts{{kInit, Answer::NoAnswer}} << Paths{kInit} << PrintResult::NoReply;
        QTest::newRow("init dropped") << Scripts{{kInit, Answer::CloseWithoutAnswer}} << Paths{kInit} << PrintResult::NoReply;
        QTest::newRow("batch 500") << Scripts{{kBatch, Answer::ServerError}} << Paths{kInit, kBatch, kClose}
                                   << PrintResult::NotPrinted;
        QTest::newRow("batch unanswered") << Scripts{{kBatch, Answer::NoAnswer}} << Paths{kInit, kBatch, kClose}
                                          << PrintResult::NoReply;
        // A 200 counts as printed even when its body holds an error text; the result follows the
        // HTTP status.
        QTest::newRow("batch 200 with an error text") << Scripts{{kBatch, Answer::OkWithError}} << Paths{kInit, kBatch, kClose}
                                                      << PrintResult::Printed;
        QTest::newRow("close fails after a printed batch")
            << Scripts{{kClose, Answer::ServerError}} << Paths{kInit, kBatch, kClose} << PrintResult::Printed;
        // The close runs into its timeout here, so the completion comes late, but the receipt is
        // out and the result must not lead anyone to print it twice.
        QTest::newRow("close unanswered after a printed batch")
            << Scripts{{kClose, Answer::NoAnswer}} << Paths{kInit, kBatch, kClose} << PrintResult::Printed;
        QTest::newRow("slow answers") << Scripts{{kInit, Answer::Slow}, {kBatch, Answer::Slow}, {kClose, Answer::Slow}}
                                      << Paths{kInit, kBatch, kClose} << PrintResult::Printed;
    }
    void sessionChainOutcomes()
    {
        QFETCH(Scripts, scripts);
        QFETCH(Paths, paths);
        QFETCH(PrintResult, result);
        runScripts(scripts);
        auto done = outcome<PrintResult>();
        driver()->printShoppingCartReceipt(smallCart(), done->completion());
        QVERIFY(done->wait());
        // Exactly one completion, even when the batch and the close both had an outcome of their
        // own to report.
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, result);
        QCOMPARE(ecr_.requestPaths(), paths);
    }

    // Each job lacks something its document cannot do without. The session is opened all the same,
    // nothing is sent to print, and the close still follows, so a failure on this side must not
    // leave the printer in an open session.
    void documentsThatCannotBeWrittenAreNotSent_data()
    {
        QTest::addColumn<int>("job");
        QTest::newRow("cart row without department") << 0;
        QTest::newRow("work order without Barcode") << 1;
        QTest::newRow("gift receipt without code") << 2;
        QTest::newRow("signature copies without ticket") << 3;
        QTest::newRow("advance slip without its advance") << 4;
    }
    void documentsThatCannotBeWrittenAreNotSent()
    {
        QFETCH(int, job);
        auto done = outcome<PrintResult>();
        auto printer = driver();
        auto order = glassesOrder();
        // Takes away the code job 1 needs. Job 4 gets the same order, in which glassesOrder() sets
        // no AdvancePayedValue. The other jobs do not use it.
        order->Barcode.reset();
        switch (job) {
        case 0:
            printer->printShoppingCartReceipt(cartOf({row(product("X", std::nullopt), 1, 5)}, {}), done->completion());
            break;
        case 1: printer->printWorkOrderSaleReceipt(order, QStringLiteral("g"), done->completion()); break;
        case 2: printer->printGiftReceipt(std::make_shared<Receipt>(), {}, {}, done->completion()); break;
        case 3: printer->printSignatureCopies(terminalReply(std::nullopt), done->completion()); break;
        case 4: printer->printAdvancePaymentSlip(order, done->completion()); break;
        }
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::NotPrinted);
        // The batch is missing between init and close, which is what tells a document that was
        // never sent from one the printer refused.
        QCOMPARE(ecr_.requestPaths(), Paths({kInit, kClose}));
        QVERIFY(ecr_.journal().isEmpty());
        QVERIFY(!ecr_.sessionOpen());
    }

    void everySessionDocumentReachesThePrinter()
    {
        auto printer = driver();
        auto order = glassesOrder();
        auto gift = std::make_shared<Receipt>();
        gift->receiptBarcode = QStringLiteral("410012");
        gift->receiptNumber = 5;
        gift->cashRegister = 3;
        // The completion type is erased with std::function so that three jobs with different
        // arguments can share one loop. The lambdas hold references to the locals above, which
        // outlive the loop. The card slip prints from a reply without a ticket, though the
        // signature copies need one.
        QList<std::function<void(IPrinter::PrintCompletion)>> jobs = {
            [&](auto c) { printer->printWorkOrderSaleReceipt(order, QStringLiteral("g"), c); },
            [&](auto c) { printer->printGiftReceipt(gift, {}, {}, c); },
            [&](auto c) { printer->printCardPaymentSlip(terminalReply(std::nullopt), 12.5, c); },
        };
        for (const auto& job : jobs) {
            // Forgets the previous job's requests and journal; without it the second round would
            // find six paths instead of three.
            ecr_.clear();
            auto done = outcome<PrintResult>();
            job(done->completion());
            QVERIFY(done->wait());
            QCOMPARE(done->value, PrintResult::Printed);
            QCOMPARE(ecr_.requestPaths(), Paths({kInit, kBatch, kClose}));
            QCOMPARE(ecr_.journal().size(), 1);
        }
        // The loop cleared the fake before each job, so the journal holds the last one, the card
        // slip. Of the 16 digits 4111111111111111 the first 12 are starred and the last four,
        // 1111, remain.
        QVERIFY(ecr_.journal().first().lines().contains("NOFIS RIGA='PAN: ************1111'"));
    }

    // Each copy of the advance slip alone, in a session of its own (the advance's road prints
    // them one at a time and notes each).
    void anAdvanceSlipCopyGoesInASessionOfItsOwn_data()
    {
        // The two texts are searched in the raw body, hence the + where the slip has a space.
        QTest::addColumn<AdvanceSlipCopy>("copy");
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QByteArray>("notNamed");
        QTest::newRow("the customer's") << AdvanceSlipCopy::Customer << QByteArray("Customer+copy") << QByteArray("Store+copy");
        QTest::newRow("the store's") << AdvanceSlipCopy::Store << QByteArray("Store+copy") << QByteArray("Customer+copy");
    }
    void anAdvanceSlipCopyGoesInASessionOfItsOwn()
    {
        QFETCH(AdvanceSlipCopy, copy);
        QFETCH(QByteArray, named);
        QFETCH(QByteArray, notNamed);
        auto order = glassesOrder();
        // The slip states this amount; an order without it ends as NotPrinted with no batch sent.
        order->AdvancePayedValue = 100;
        auto done = outcome<PrintResult>();
        driver()->printAdvanceSlipCopy(order, copy, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::Printed);
        QCOMPARE(ecr_.requestPaths(), Paths({kInit, kBatch, kClose}));
        QCOMPARE(ecr_.journal().size(), 1);
        // Index 1 is the batch, between init and close. Both searches are needed: a slip with the
        // two copies in one document would pass the first and fail the second.
        QVERIFY(ecr_.requests()[1].body.contains(named));
        QVERIFY(!ecr_.requests()[1].body.contains(notNamed));
        QVERIFY(!ecr_.sessionOpen());
    }

    // Both copies go out as two batches within one session, and the second is sent even when the
    // first is refused. The results are then combined: two accepted give Printed, two refused give
    // NotPrinted, and one of each gives NoReply.
    void twoCopySlips_data()
    {
        QTest::addColumn<bool>("advance"); // else the signature copies
        QTest::addColumn<Scripts>("scripts");
        QTest::addColumn<int>("releaseFirst"); // held reply released first; -1: none held
        QTest::addColumn<Paths>("paths");
        QTest::addColumn<PrintResult>("result");
        QTest::newRow("advance, both printed") << true << Scripts{} << -1 << Paths{kInit, kBatch, kBatch, kClose}
                                               << PrintResult::Printed;
        // Both replies are held back at the fake and released in reverse order, so the driver has
        // to count answers and cannot rely on the first batch being answered first.
        QTest::newRow("signature, second reply first")
            << false << Scripts{{kBatch, Answer::Held}, {kBatch, Answer::Held}} << 1 << Paths{kInit, kBatch, kBatch, kClose}
            << PrintResult::Printed;
        // One copy out beside one that is not: the slip may be out, never "not printed".
        QTest::newRow("advance, second copy refused") << true << Scripts{{kBatch, Answer::Ok}, {kBatch, Answer::ServerError}}
                                                      << -1 << Paths{kInit, kBatch, kBatch, kClose} << PrintResult::NoReply;
        // Again one copy is out, and of the other nothing is known; the job as a whole cannot
        // claim more than NoReply.
        QTest::newRow("signature, second copy unanswered")
            << false << Scripts{{kBatch, Answer::Ok}, {kBatch, Answer::NoAnswer}} << -1 << Paths{kInit, kBatch, kBatch, kClose}
            << PrintResult::NoReply;
        QTest::newRow("signature, both copies refused")
            << false << Scripts{{kBatch, Answer::ServerError}, {kBatch, Answer::ServerError}} << -1
            << Paths{kInit, kBatch, kBatch, kClose} << PrintResult::NotPrinted;
        QTest::newRow("both printed, close fails") << true << Scripts{{kClose, Answer::ServerError}} << -1
                                                   << Paths{kInit, kBatch, kBatch, kClose} << PrintResult::Printed;
        QTest::newRow("init unanswered") << true << Scripts{{kInit, Answer::NoAnswer}} << -1 << Paths{kInit}
                                         << PrintResult::NoReply;
        QTest::newRow("init refused") << false << Scripts{{kInit, Answer::Unauthorized}} << -1 << Paths{kInit}
                                      << PrintResult::NotPrinted;
    }
    void twoCopySlips()
    {
        QFETCH(bool, advance);
        QFETCH(Scripts, scripts);
        QFETCH(int, releaseFirst);
        QFETCH(Paths, paths);
        QFETCH(PrintResult, result);
        runScripts(scripts);
        auto order = glassesOrder();
        order->AdvancePayedValue = 100;
        auto done = outcome<PrintResult>();
        if (advance)
            driver()->printAdvancePaymentSlip(order, done->completion());
        else
            driver()->printSignatureCopies(terminalReply(QStringLiteral("OK")), done->completion());
        if (releaseFirst >= 0) {
            // Two held replies at the same moment show that the second batch is sent without
            // waiting for the answer to the first. A driver sending them one after the other would
            // stay at 1 and fail here.
            QTRY_COMPARE(ecr_.heldCount(), 2);
            QVERIFY(ecr_.releaseHeld(releaseFirst));
            // Time for the event loop to deliver the released reply. With one copy still
            // unanswered the job must not complete, and the close must wait as well.
            QTest::qWait(50);
            QCOMPARE(done->calls, 0);
            // One reply is left after the first release, so it is at index 0 whichever of the two
            // went before.
            QVERIFY(ecr_.releaseHeld(0));
        }
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, result);
        QCOMPARE(ecr_.requestPaths(), paths);
        // Four paths mean that both batches were sent; in the rows that fail at init there is a
        // single request and index 1 would be out of range.
        if (paths.size() == 4) {
            // One copy each, within one session that is closed again.
            const QByteArray copies = ecr_.requests()[1].body + ecr_.requests()[2].body;
            QCOMPARE(copies.count(advance ? "Customer+copy" : "CLIENT+COPY"), 1);
            QCOMPARE(copies.count(advance ? "Store+copy" : "STORE+COPY"), 1);
            // The fake's session stays open in the one row whose close is refused; everywhere else
            // the driver has left it closed.
            QCOMPARE(ecr_.sessionOpen(), scripts.contains(qMakePair(kClose, Answer::ServerError)));
        }
        QVERIFY(ecr_.sessionNotes().isEmpty());
    }

    // The day close sends one command in a session of its own. Unlike a receipt it has no NoReply:
    // an unanswered command, or a printer that drops the connection at init, is reported as
    // NotPrinted. As with receipts, a failing close after a printed report changes nothing.
    void zReport_data()
    {
        QTest::addColumn<Scripts>("scripts");
        QTest::addColumn<Paths>("paths");
        QTest::addColumn<PrintResult>("result");
        QTest::newRow("printed") << Scripts{} << Paths{kInit, kCommand, kClose} << PrintResult::Printed;
        QTest::newRow("printed, close fails") << Scripts{{kClose, Answer::ServerError}} << Paths{kInit, kCommand, kClose}
                                              << PrintResult::Printed;
        QTest::newRow("command refused") << Scripts{{kCommand, Answer::ServerError}} << Paths{kInit, kCommand, kClose}
                                         << PrintResult::NotPrinted;
        QTest::newRow("command unanswered") << Scripts{{kCommand, Answer::NoAnswer}} << Paths{kInit, kCommand, kClose}
                                            << PrintResult::NotPrinted;
        QTest::newRow("printer off") << Scripts{{kInit, Answer::CloseWithoutAnswer}} << Paths{kInit} << PrintResult::NotPrinted;
        QTest::newRow("session refused") << Scripts{{kInit, Answer::ServerError}} << Paths{kInit} << PrintResult::NotPrinted;
    }
    void zReport()
    {
        QFETCH(Scripts, scripts);
        QFETCH(Paths, paths);
        QFETCH(PrintResult, result);
        runScripts(scripts);
        auto done = outcome<PrintResult>();
        driver()->printZReport(done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, result);
        QCOMPARE(ecr_.requestPaths(), paths);
        // The command goes as a single form field: no file name, no async field and no line end
        // after it, unlike a batch. The rows that fail at init have no second request to look at.
        if (paths.size() > 1) {
            QCOMPARE(ecr_.requests()[1].body, QByteArray("cmd=AZZGIO+TIPO%3D1"));
            QCOMPARE(ecr_.requests()[1].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        }
    }

    void freeText()
    {
        auto done = outcome<PrintResult>();
        // Covers both things that could break the quoted RIGA text. The apostrophe would end it
        // early and becomes a space. The line feed starts a new RIGA line, and the carriage return
        // before it becomes the trailing space in 'A B '.
        driver()->printNonFiscalText(QStringLiteral("A'B\r\nC"), done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::Printed);
        // No init: this job starts with the batch, yet still sends the close.
        QCOMPARE(ecr_.requestPaths(), Paths({kBatch, kClose}));
        QCOMPARE(ecr_.journal().first().lines(),
                 QStringList({"NOFIS APRI", "NOFIS RIGA='A B '", "NOFIS RIGA='C'", "NOFIS CHIUDI"}));
        // The printer takes it without a session, as this document is sent.
        QCOMPARE(ecr_.sessionNotes(), QStringList({"batch without a session", "close without a session"}));

        // Starts the list again for the refused case, which must show the same two requests: the
        // close follows a refused text as it follows a printed one.
        ecr_.clear();
        ecr_.script(kBatch, Answer::ServerError);
        auto refused = outcome<PrintResult>();
        driver()->printNonFiscalText(QStringLiteral("x"), refused->completion());
        QVERIFY(refused->wait());
        QCOMPARE(refused->value, PrintResult::NotPrinted);
        QCOMPARE(ecr_.requestPaths(), Paths({kBatch, kClose}));

        // Unreachable: not printed (never "no reply"), the close tried all the same.
        UserDefaults::standard().setString(Keys::fiscalPrinter, QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        auto unreachable = outcome<PrintResult>();
        driver()->printNonFiscalText(QStringLiteral("x"), unreachable->completion());
        QVERIFY(unreachable->wait());
        QCOMPARE(unreachable->value, PrintResult::NotPrinted);
    }

    // Here the close counts, unlike in a print job: the test asks whether a session can be opened
    // and closed, so a refused close is NotPrinted and an unanswered one NoReply. Printed stands
    // for success although nothing is printed.
    void connectionTest_data()
    {
        QTest::addColumn<Scripts>("scripts");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Paths>("paths");
        QTest::addColumn<PrintResult>("result");
        QTest::newRow("opens and closes") << Scripts{} << ecrPassword << Paths{kInit, kClose} << PrintResult::Printed;
        QTest::newRow("wrong password: 401") << Scripts{} << "wrong" << Paths{kInit} << PrintResult::NotPrinted;
        QTest::newRow("close refused") << Scripts{{kClose, Answer::ServerError}} << ecrPassword << Paths{kInit, kClose}
                                       << PrintResult::NotPrinted;
        QTest::newRow("close unanswered") << Scripts{{kClose, Answer::NoAnswer}} << ecrPassword << Paths{kInit, kClose}
                                          << PrintResult::NoReply;
        QTest::newRow("init unanswered") << Scripts{{kInit, Answer::NoAnswer}} << ecrPassword << Paths{kInit}
                                         << PrintResult::NoReply;
    }
    void connectionTest()
    {
        QFETCH(Scripts, scripts);
        QFETCH(QString, password);
        QFETCH(Paths, paths);
        QFETCH(PrintResult, result);
        runScripts(scripts);
        // Changes what the fake accepts, not what the driver sends. In the "wrong" row the driver
        // still sends the stored ecrpass, and the fake answers 401 without a script.
        ecr_.setCredentials(ecrUser, password);
        // As the settings screen asks it: the address typed in the form, not the saved one.
        UserDefaults::standard().setString(Keys::fiscalPrinter, QStringLiteral("192.0.2.1"));
        installPrintingServices();
        // Well above the driver's own 1.5 seconds for each request, so that in the unanswered rows
        // the result comes from the request's timeout and not from this deadline.
        PrinterSettingsServices::setAnswerDeadline(std::chrono::seconds(10));
        auto done = outcome<PrintResult>();
        PrinterSettingsServices::testDitronConnection(ecr_.address(), done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, result);
        QCOMPARE(ecr_.requestPaths(), paths);
        PrinterSettingsServices::setAnswerDeadline(std::chrono::milliseconds(0));
    }

    // Jobs that this driver answers by itself, inside the call. The first three report Printed
    // although nothing is sent, the counter reads 0, and the serial number and status have no
    // value.
    void answeredAtOnce()
    {
        auto printer = driver();
        QList<PrintResult> results;
        QList<std::optional<QString>> texts;
        // Three outcomes are kept apart: -1 means the completion never ran, -2 that it ran without
        // a value, and 0 that it really gave zero.
        double counter = -1;
        const auto collect = [&results](PrintResult result) { results << result; };
        printer->printRefundReceipt(smallCart(), collect);
        printer->printLoyaltyPointsSlip(smallCart(), collect);
        printer->reprintReceipt(QStringLiteral("text"), QStringLiteral("code"), collect);
        printer->readPrinterCounter(3, [&counter](std::optional<double> value) { counter = value.value_or(-2); });
        printer->readPrinterSerialNumber([&texts](std::optional<QString> text) { texts << text; });
        printer->queryPrinterStatus([&texts](std::optional<QString> text) { texts << text; });
        // Inside the calls, before the event loop runs.
        QCOMPARE(results, QList<PrintResult>({PrintResult::Printed, PrintResult::Printed, PrintResult::Printed}));
        QCOMPARE(counter, 0.0);
        QCOMPARE(texts, QList<std::optional<QString>>({std::nullopt, std::nullopt}));
        // Lets the event loop run, so that a request started by one of the calls but not yet sent
        // would show up in the next check.
        QTest::qWait(50);
        QCOMPARE(ecr_.requests().size(), 0);
        QCOMPARE(ProgressOverlay::current().count(), 0);
    }

    void addressAndCredentials()
    {
        // The address as the setting holds it, else the built-in one; read when the driver is made.
        QCOMPARE(driver()->requestUrl(QStringLiteral("/ecrwec/init")), ("http://" + ecr_.address() + "/ecrwec/init").toUtf8());
        UserDefaults::standard().remove(Keys::fiscalPrinter);
        // A new driver, made after the setting was removed; one made earlier would still hold the
        // fake's address.
        QCOMPARE(driver()->ecrIpAddress, DefaultsController::shared().defaultFiscalPrinter);
        UserDefaults::standard().setString(Keys::fiscalPrinter, ecr_.address());

        // Without a stored user and password, the application's configured ones.
        UserDefaults::standard().remove(DitronFiscalPrinter::userSetting);
        CredentialStore::setCurrent(std::make_unique<MemoryCredentialStore>());
        // With the setting and the stored password gone, these variables are the source left to
        // the driver. The fake is set to accept just this pair, so a Printed result proves they
        // were used.
        qputenv("BREVAN_DitronUser", "configured");
        qputenv("BREVAN_DitronPassword", "secret");
        ecr_.setCredentials(QStringLiteral("configured"), QStringLiteral("secret"));
        ConsoleCapture console;
        // Turns on every printing category before the job, debug output included. With the default
        // rules a line that gives away the password could be switched off and the check below
        // would prove nothing.
        QLoggingCategory::setFilterRules(QStringLiteral("brevan.printing.*=true"));
        auto done = outcome<PrintResult>();
        driver()->printShoppingCartReceipt(smallCart(), done->completion());
        QVERIFY(done->wait());
        // Rules and variables are undone before the comparisons, because a failing QCOMPARE or
        // QVERIFY returns from the function and would leave them set for later tests.
        QLoggingCategory::setFilterRules(QString());
        qunsetenv("BREVAN_DitronUser");
        qunsetenv("BREVAN_DitronPassword");
        QCOMPARE(done->value, PrintResult::Printed);
        // The document goes to the documents category; the credentials nowhere.
        const QString header = QString::fromLatin1(QByteArray("configured:secret").toBase64());
        QVERIFY(std::any_of(console.lines.cbegin(), console.lines.cend(),
                            [](const QString& line) { return line.startsWith("brevan.printing.documents: file=batch.txt"); }));
        // Looks for the password both in plain text and in the Base64 form of the header, where it
        // could be read back just as well. A line that fails is shown in the message.
        for (const QString& line : std::as_const(console.lines)) {
            QVERIFY2(!line.contains(QLatin1String("secret")) && !line.contains(header), qPrintable(line));
        }
    }

    // The settings store gets its driver from the registry by kind, so it has to find this one
    // there after installPrintingServices(). Code that asks for vouchers tests for the interface
    // by cast, and must not find it on this printer.
    void registeredForTheSettingsStore()
    {
        installPrintingServices();
        const auto printer = PrinterRegistry::makePrinter(PrinterKind::DitronFiscal);
        QVERIFY(std::dynamic_pointer_cast<DitronFiscalPrinter>(printer));
        QVERIFY(!dynamic_cast<IVoucherPrinter*>(printer.get()));
    }
};

BREVAN_TEST(DitronTransportTests)

#include "DitronTransportTests.moc"
