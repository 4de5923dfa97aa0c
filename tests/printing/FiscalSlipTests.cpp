// The fiscal printer's non-fiscal slips as the printer receives them, byte for byte, the two
// copies of the two-copy slips in both orders of their answers, and the slips that lack what
// they need.
#include "PrintingTestSupport.h"
#include "TestRegistry.h"

#include "records/PaymentServiceRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrderRequests.h"

using namespace printing_testing;
using Answer = FakeFiscalPrinter::Answer;


namespace {
// Builds a new order on each call, so a test can reset its fields freely. The paid advance (40)
// differs from the required one (50), which shows which of the two a slip prints:
// advanceWithoutOrderCurrencyIsThePaidOne expects 40.00. No workOrderSale is set, so the slip has
// no sale number of its own to name.
std::shared_ptr<WorkOrder> orderWithAdvance()
{
    auto order = std::make_shared<WorkOrder>();
    order->OrderNumber = 3141;
    // The time zone is named because a local time would be a different moment on a machine set to
    // another zone. The other fixtures do the same.
    order->CreateTime = QDateTime(QDate(2024, 3, 10), QTime(9, 15), QTimeZone("Europe/Rome"));
    order->contact = cardHolder();
    order->contact->FiscalCode = QStringLiteral("RSSNNA80A41H501Z");
    order->CurrencyId = QStringLiteral("EUR");
    order->AdvanceRequiredValue = 50;
    order->AdvancePayedValue = 40;
    order->NetValueVatIncluded = 1180;
    return order;
}

// The ticket has Windows line ends and a blank line, so the slips must split it into lines and not
// send it as one. Tests reset single fields of it, or use an empty result, for the incomplete
// cases.
std::shared_ptr<PTTransactionResult> slipTerminalReply()
{
    auto reply = std::make_shared<PTTransactionResult>();
    reply->ticket = QStringLiteral("BANCA BREVAN\r\nIMPORTO EUR 12,50\r\n\r\nAUT. 123456");
    reply->pan = QStringLiteral("4111111111111234");
    reply->stan = QStringLiteral("000321");
    reply->transactionMessage = QStringLiteral("TRANSAZIONE NEGATA");
    return reply;
}

// A gift card of 150.75 sold to a card holder of the VINTOR! chain.
std::shared_ptr<ShoppingCart> giftCardSale()
{
    // The voucher is still being created. Its amount equals the loan's below, so the one payment
    // covers the whole sale.
    auto voucher = giftCard(QStringLiteral("GC99887766"), 150.75, 0, VoucherStates::Creation);
    voucher->generator->message = QStringLiteral("Valida in tutti i negozi\r\nNon convertibile in denaro");
    voucher->validityStartDate = QDateTime(QDate(2024, 3, 15), QTime(0, 0), QTimeZone("Europe/Rome"));
    voucher->validityEndDate = QDateTime(QDate(2025, 3, 15), QTime(0, 0), QTimeZone("Europe/Rome"));
    auto loan = payment("Findomestic", 150.75, "CR", "OTHER");
    loan->loanNo = QStringLiteral("L-777");
    // No products: the sale consists of the voucher and its payment, and the slips take their data
    // from these and the contact.
    auto cart = cartOf({}, {loan});
    cart->vouchersInfo = {voucher};
    cart->contact = cardHolder();
    return cart;
}
}

// Each test hands a slip to EpsonFiscalPrinter, which sends it to a fake printer shared by the
// whole class. The test then compares the bytes received with a golden file, or the printed lines
// with a list. run() turns the asynchronous job into a plain result, and cleanup() checks after
// every test that no document was rejected and none was fiscal.
class FiscalSlipTests : public QObject
{
    Q_OBJECT

    FakeFiscalPrinter printer_;
    // Held by pointer so that it exists only between initTestCase and cleanupTestCase and not for
    // as long as the test object does.
    std::unique_ptr<AlertScreen> screen_;

    // Starts the job with a completion to call and waits for it. A job that does not complete in
    // time comes back as PrintResult(-1), so the caller's comparison fails instead of the test
    // hanging.
    template <class Job>
    PrintResult run(Job job)
    {
        auto done = outcome<PrintResult>();
        job(done->completion());
        if (!done->wait())
            return PrintResult(-1);
        return done->value;
    }

    // The body of the request whose document holds `text`.
    QByteArray bodyWith(const QByteArray& text) const
    {
        // Found by content, so a test does not depend on which of two copies arrived first. The
        // text must occur in one copy only, since the first match is returned. No match gives an
        // empty body.
        for (const auto& request : printer_.requests()) {
            if (request.body.contains(text))
                return request.body;
        }
        return {};
    }

    // last() must not be called on an empty list, hence the check: with no request the body is
    // empty and the comparison fails in the ordinary way.
    QByteArray lastBody() const { return printer_.requests().isEmpty() ? QByteArray() : printer_.requests().last().body; }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the tests, instead of letting each of them wait
        // for a printer that cannot answer.
        QVERIFY(printer_.server().isListening());
        screen_ = std::make_unique<AlertScreen>();
    }

    void cleanupTestCase() { screen_.reset(); }

    // Runs before every data row too. The printer, the alert recorder and the defaults are shared,
    // and tests compare exact numbers of requests and alerts, so each must start with nothing left
    // over from the one before.
    void init()
    {
        useFakePrinter(printer_);
        AlertRecorder::instance().clear();
        // The store code is printed: it is the MI01 in "PDV.MI01" that storeReferenceLines
        // expects.
        UserDefaults::standard().setString(Keys::storeCode, QStringLiteral("MI01"));
        UserDefaults::standard().setString(Keys::terminalId, QStringLiteral("T0012"));
    }

    void cleanup()
    {
        // An overlay may close a little after the result is delivered, so this waits for it. One
        // left open would upset twoCopiesAnswerInEitherOrder, which counts exactly two.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(printer_.rejections(), QStringList());
        // Holds for every document a test printed. Where nothing was sent, the journal is empty
        // and the loop checks nothing.
        for (const auto& document : printer_.journal())
            QCOMPARE(document.kind, FakeFiscalPrinter::Document::Kind::NonFiscal);
    }

    void voucher()
    {
        auto voucher = std::make_shared<EffectVoucher>();
        // The lines are chosen for what could break the document: characters that XML must escape,
        // a barcode marker in the middle of a sentence, an empty line, and a marker with no code
        // after it.
        voucher->printableTicketLines = {"BUONO SCONTO", "Valore 10,00 EUR & <oltre>", "Presenta Barcode:VC123456 alla cassa",
                                         "", "Scade Barcode:"};
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printVoucher(voucher, done); }),
                 PrintResult::Printed);
        QVERIFY(matchesGolden("voucher.xml", lastBody()));
        // The answer of a slip has no receipt numbers: both become 0.
        QCOMPARE(StateController::shared().receiptFiscalNumber, 0);
        QCOMPARE(StateController::shared().zReportNumber, 0);
    }

    void advanceSlip()
    {
        // The first message contains a line break of its own, so one setting yields two printed
        // lines. The golden files depend on these exact texts.
        storeSetup().advanceMessageLine1 = QStringLiteral("Ritiro entro 30 giorni\r\nConservare lo scontrino");
        storeSetup().advanceMessageLine2 = QStringLiteral("Grazie");
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printAdvancePaymentSlip(orderWithAdvance(), done); }),
                 PrintResult::Printed);
        // One call makes two documents, one request each. They are told apart below by their
        // headings.
        QCOMPARE(printer_.requests().size(), 2);
        QVERIFY(matchesGolden("advance_customer_copy.xml", bodyWith("Customer copy")));
        QVERIFY(matchesGolden("advance_store_copy.xml", bodyWith("Store copy")));
    }

    // Each copy of the slip alone, as its own job (the advance's road prints them one at a time
    // and notes each): the same document as in the pair.
    void anAdvanceSlipCopyIsAJobOfItsOwn_data()
    {
        // The golden files are those of advanceSlip, so a copy printed alone and the same copy
        // printed in the pair cannot drift apart unnoticed.
        QTest::addColumn<AdvanceSlipCopy>("copy");
        QTest::addColumn<QString>("golden");
        QTest::newRow("the customer's") << AdvanceSlipCopy::Customer << "advance_customer_copy.xml";
        QTest::newRow("the store's") << AdvanceSlipCopy::Store << "advance_store_copy.xml";
    }
    void anAdvanceSlipCopyIsAJobOfItsOwn()
    {
        QFETCH(AdvanceSlipCopy, copy);
        QFETCH(QString, golden);
        // Must stay the same as in advanceSlip, because the golden files are shared.
        storeSetup().advanceMessageLine1 = QStringLiteral("Ritiro entro 30 giorni\r\nConservare lo scontrino");
        storeSetup().advanceMessageLine2 = QStringLiteral("Grazie");
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printAdvanceSlipCopy(orderWithAdvance(), copy, done); }),
                 PrintResult::Printed);
        // Only the copy asked for is sent, so the last body is the one to compare.
        QCOMPARE(printer_.requests().size(), 1);
        QVERIFY(matchesGolden(golden, lastBody()));
    }

    // A slip printed again after a restart is printed from the record its advance is saved as:
    // both copies name that sale's number, not the shared current one (57, another sale's).
    void advanceSlipNamesItsOwnSale()
    {
        auto order = orderWithAdvance();
        order->workOrderSale = std::make_shared<WorkOrderSale>();
        // Differs from the shared number 57, so a slip that took the wrong source would print 57
        // and fail.
        order->workOrderSale->TransactionNumber = 61;
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printAdvancePaymentSlip(order, done); }),
                 PrintResult::Printed);
        QCOMPARE(printer_.journal().size(), 2);
        for (const auto& document : printer_.journal()) {
            const QStringList lines = document.printedLines();
            // filter() keeps every line holding the label, so comparing with a list of one also
            // proves that the number is printed once on each copy.
            QCOMPARE(lines.filter(QStringLiteral("ADVANCE NR.")), QStringList{QStringLiteral("ADVANCE NR. 61")});
        }
    }

    // Without a currency on the order, both amounts fall back to the user's setting. CHF is used
    // because the order fixture has EUR, so a leftover value would show.
    void advanceWithoutOrderCurrencyIsThePaidOne()
    {
        auto order = orderWithAdvance();
        order->CurrencyId.reset();
        order->contact->FiscalCode.reset();
        SettingsController::shared().userSettings()->currencyId = QStringLiteral("CHF");
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printAdvancePaymentSlip(order, done); }),
                 PrintResult::Printed);
        const QStringList lines = printer_.journal().first().printedLines();
        QVERIFY(lines.contains("Advance: 40.00 CHF"));
        // The total passes with or without a thousands separator; the digits, the decimals and the
        // currency must match.
        QVERIFY(lines.contains("Order total: 1,180.00 CHF") || lines.contains("Order total: 1180.00 CHF"));
        // The whole line is left out when the contact has no fiscal code, label included.
        QVERIFY(!lines.join('\n').contains("Fiscal code"));
    }

    void signatureCopies()
    {
        // Printed at the card's approval, before the sale has its number: the shared number (57)
        // is the last sale's, and the copies name the till alone.
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printSignatureCopies(slipTerminalReply(), done); }),
                 PrintResult::Printed);
        // Both copies come from a single call, each as a request of its own, so either can fail
        // without the other.
        QCOMPARE(printer_.requests().size(), 2);
        QVERIFY(matchesGolden("signature_store_copy.xml", bodyWith("***STORE COPY***")));
        QVERIFY(matchesGolden("signature_client_copy.xml", bodyWith("***CLIENT COPY***")));
    }

    void cardSlip()
    {
        // The amount is passed in as a number, apart from the ticket, whose own text also states
        // 12,50.
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printCardPaymentSlip(slipTerminalReply(), 12.5, done); }),
                 PrintResult::Printed);
        QVERIFY(matchesGolden("card_slip.xml", lastBody()));
    }

    // None of the terminal's fields is set here, and the slip is printed all the same. The labels
    // stay with nothing after them, unlike the fiscal code of an advance, whose line disappears.
    void cardSlipWithoutTerminalFields()
    {
        QCOMPARE(run([&](auto done) {
                     std::make_shared<EpsonFiscalPrinter>()->printCardPaymentSlip(std::make_shared<PTTransactionResult>(), 3,
                                                                                  done);
                 }),
                 PrintResult::Printed);
        const QStringList lines = printer_.journal().first().printedLines();
        QVERIFY(lines.contains("PAN: "));
        QVERIFY(lines.contains("STAN: "));
    }

    void freeText()
    {
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printNonFiscalText("Saldo carta\n\n12,00 EUR", done); }),
                 PrintResult::Printed);
        // The blank line survives as an empty printed line: three lines for two line breaks, where
        // dropping empty parts would give two.
        QCOMPARE(printer_.journal().first().printedLines(), (QStringList{"Saldo carta", "", "12,00 EUR"}));
    }

    void loyaltySlip()
    {
        // The client name decides whether the slip belongs to the chain.
        // loyaltySlipOutsideTheChain leaves it unset, and its slip has no points.
        storeSetup().clientName = QStringLiteral("vintor!");
        storeSetup().ECRMFidelityMessage = QStringLiteral("Punti validi fino al 31/12");
        UserDefaults::standard().setString(Keys::loggedInUserCode, QStringLiteral("OP7"));
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printLoyaltyPointsSlip(giftCardSale(), done); }),
                 PrintResult::Printed);
        QCOMPARE(printer_.requests().size(), 2);
        QVERIFY(matchesGolden("loyalty_customer_copy.xml", bodyWith("Customer copy")));
        QVERIFY(matchesGolden("loyalty_store_copy.xml", bodyWith("Store copy")));
    }

    void loyaltySlipOutsideTheChain()
    {
        auto cart = giftCardSale();
        cart->payments << payment("Contanti", 1, "CASH", "CASH");
        // With the next number at 1, the slip's reference line has no TK part, the same line that
        // storeReferenceLines gives for number 0.
        StateController::shared().newTransactionNumber = 1;
        UserDefaults::standard().setString(Keys::loggedInUserCode, QStringLiteral("OP7"));
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printLoyaltyPointsSlip(cart, done); }),
                 PrintResult::Printed);
        const QStringList lines = printer_.journal().first().printedLines();
        QVERIFY(!lines.join('\n').contains("Points earned"));
        QVERIFY(!lines.join('\n').contains("N. "));
        // The voucher's barcode is still printed outside the chain; only the points are left out.
        QVERIFY(lines.contains("[barcode GC99887766]"));
        QVERIFY(lines.contains("OP.OP7 Date 15/03/2024"));
    }

    // The result has two lines in every case, so its place on a slip does not shift. Number 0
    // means no sale yet and drops only the TK part. Without a user the second line is empty, even
    // though the row has a number, 57.
    void storeReferenceLines_data()
    {
        QTest::addColumn<std::optional<QString>>("userCode");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("with a transaction") << std::optional<QString>("OP7") << qint64(57)
                                            << QStringList{"PDV.MI01  C.3", "TK.57  OP.OP7 Date 15/03/2024"};
        QTest::newRow("without a transaction") << std::optional<QString>("OP7") << qint64(0)
                                               << QStringList{"PDV.MI01  C.3", "OP.OP7 Date 15/03/2024"};
        QTest::newRow("no user") << std::optional<QString>() << qint64(57) << QStringList{"PDV.MI01  C.3", ""};
    }
    void storeReferenceLines()
    {
        QFETCH(std::optional<QString>, userCode);
        QFETCH(qint64, number);
        QFETCH(QStringList, lines);
        // The row without a user sets nothing and comes after rows that stored OP7, so it relies
        // on the user code being absent again before each row.
        if (userCode)
            UserDefaults::standard().setString(Keys::loggedInUserCode, *userCode);
        QCOMPARE(EpsonFiscalPrinter::storeReferenceLines(number), lines);
    }

    void giftReceipt()
    {
        storeSetup().receiptFooter = QStringLiteral("Cambio entro 30 giorni");
        storeSetup().printerBarcodeType = QStringLiteral("CODE128");
        auto receipt = std::make_shared<Receipt>();
        receipt->receiptBarcode = QStringLiteral("410012032403100420");
        receipt->receiptNumber = 42;
        receipt->cashRegister = 3;
        receipt->createTime = QDateTime(QDate(2024, 3, 10), QTime(17, 5), QTimeZone("Europe/Rome"));
        auto sold = std::make_shared<Movement>();
        sold->barcodeInfo = product("Occhiali da sole", 1);
        // Only the first product is given a barcode here; the second keeps what product() made, so
        // the golden file covers both kinds of line.
        sold->barcodeInfo->Barcode = QStringLiteral("8001234567890");
        auto other = std::make_shared<Movement>();
        other->barcodeInfo = product("Custodia", 1);
        QCOMPARE(run([&](auto done) {
                     std::make_shared<EpsonFiscalPrinter>()->printGiftReceipt(receipt, {sold, other}, {}, done);
                 }),
                 PrintResult::Printed);
        QVERIFY(matchesGolden("gift_receipt.xml", lastBody()));
    }

    // ---- Two copies ------------------------------------------------------------------------

    // The slip came to what its two copies did, whichever answered first: printed when both
    // printed, not printed only when neither may have; a copy that may be out without the
    // other (unanswered, or printed beside a refused one) makes a slip that may be out.
    void twoCopiesAnswerInEitherOrder_data()
    {
        // releasedFirst is the position, among the two held answers, of the one let through first.
        // In "refused then printed" the answers are Normal and Refuse with position 1, so the
        // refusal arrives before the success. The result is NoReply in either order, since one
        // copy is on paper.
        QTest::addColumn<Answer>("firstAnswer");
        QTest::addColumn<Answer>("secondAnswer");
        QTest::addColumn<int>("releasedFirst");
        QTest::addColumn<PrintResult>("result");
        QTest::newRow("both printed, in order") << Answer::Normal << Answer::Normal << 0 << PrintResult::Printed;
        QTest::newRow("both printed, the later first") << Answer::Normal << Answer::Normal << 1 << PrintResult::Printed;
        QTest::newRow("printed then no reply") << Answer::Normal << Answer::EmptyBody << 0 << PrintResult::NoReply;
        QTest::newRow("no reply then printed") << Answer::Normal << Answer::EmptyBody << 1 << PrintResult::NoReply;
        QTest::newRow("printed then refused") << Answer::Normal << Answer::Refuse << 0 << PrintResult::NoReply;
        QTest::newRow("refused then printed") << Answer::Normal << Answer::Refuse << 1 << PrintResult::NoReply;
        QTest::newRow("refused and no reply") << Answer::Refuse << Answer::EmptyBody << 0 << PrintResult::NoReply;
        QTest::newRow("neither answered") << Answer::EmptyBody << Answer::EmptyBody << 0 << PrintResult::NoReply;
        // The only row that ends as NotPrinted: both copies are known to have failed, so the slip
        // can be printed again without a duplicate.
        QTest::newRow("both refused") << Answer::Refuse << Answer::Refuse << 1 << PrintResult::NotPrinted;
    }
    void twoCopiesAnswerInEitherOrder()
    {
        QFETCH(Answer, firstAnswer);
        QFETCH(Answer, secondAnswer);
        QFETCH(int, releasedFirst);
        QFETCH(PrintResult, result);
        // The answers are held back so that the test, not the network, decides which one arrives
        // first. The error code matters only for a refusal.
        printer_.scriptHeld(firstAnswer, "EPTR_CUTTER");
        printer_.scriptHeld(secondAnswer, "EPTR_CUTTER");
        auto done = outcome<PrintResult>();
        std::make_shared<EpsonFiscalPrinter>()->printSignatureCopies(slipTerminalReply(), done->completion());
        // Both requests are waiting before either is answered, so the second copy does not depend
        // on the first one's outcome.
        QTRY_COMPARE(printer_.heldCount(), 2);
        QCOMPARE(ProgressOverlay::current().count(), 2);
        QVERIFY(printer_.releaseHeld(releasedFirst));
        // Gives the first answer time to be handled. The slip must still not have completed, since
        // one copy's result does not settle the pair.
        QTest::qWait(50);
        QCOMPARE(done->calls, 0);
        // The answer already released has left the list, so the remaining one is at position 0
        // whichever went first.
        QVERIFY(printer_.releaseHeld(0));
        // Each refused copy tells its error, and the slip answers once they are closed.
        const int refused = int(firstAnswer == Answer::Refuse) + int(secondAnswer == Answer::Refuse);
        QTRY_COMPARE(AlertRecorder::instance().count(), refused);
        // Every alert has to be closed for the slip to complete: two when both copies were
        // refused, none when neither was.
        for (int told = 0; told < refused; ++told)
            QVERIFY(AlertRecorder::instance().tap("OK"));
        QVERIFY(done->wait());
        // Two answers still make one completion; a second call would report the same slip twice.
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, result);
        // Counted again at the end, because a copy without a reply must not raise an alert of its
        // own.
        QCOMPARE(AlertRecorder::instance().count(), refused);
    }

    // The text in each row selects a branch of the test below. The three loyalty rows share the
    // prefix "loyalty", which that branch tests first.
    void slipsMissingWhatTheyNeedSendNothing_data()
    {
        QTest::addColumn<QString>("slip");
        QTest::newRow("advance without advance value") << "advance";
        QTest::newRow("signature copies without ticket") << "signature";
        QTest::newRow("loyalty slip without voucher") << "loyalty";
        QTest::newRow("loyalty slip without a named payment") << "loyalty payment";
        QTest::newRow("loyalty slip of an amount beyond points") << "loyalty amount";
        QTest::newRow("gift receipt without its code") << "gift";
        QTest::newRow("voucher without lines") << "voucher";
    }
    void slipsMissingWhatTheyNeedSendNothing()
    {
        QFETCH(QString, slip);
        // Kept outside the lambda so that the driver lives until the job has completed. The lambda
        // may capture by reference because run() waits for the result before returning.
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        const PrintResult result = run([&](auto done) {
            if (slip == "advance") {
                auto order = orderWithAdvance();
                order->AdvanceRequiredValue.reset();
                driver->printAdvancePaymentSlip(order, done);
            } else if (slip == "signature") {
                auto reply = slipTerminalReply();
                reply->ticket.reset();
                driver->printSignatureCopies(reply, done);
            } else if (slip.startsWith("loyalty")) {
                // Starts from a complete sale and spoils one thing, so the slip is refused for
                // that alone. 1e300 is a valid double but far beyond what a 64-bit integer holds,
                // so it cannot become a number of points.
                auto cart = giftCardSale();
                if (slip == "loyalty")
                    cart->vouchersInfo.clear();
                else if (slip == "loyalty payment")
                    cart->payments.first()->name.reset();
                else
                    cart->vouchersInfo.first()->amount = 1e300;
                driver->printLoyaltyPointsSlip(cart, done);
            } else if (slip == "gift") {
                auto receipt = std::make_shared<Receipt>();
                // The receipt's number and register are given, but receiptBarcode stays unset.
                receipt->receiptNumber = 1;
                receipt->cashRegister = 1;
                driver->printGiftReceipt(receipt, {}, {}, done);
            } else {
                driver->printVoucher(std::make_shared<EffectVoucher>(), done);
            }
        });
        // The completion must be called even when nothing is sent: a driver that just returned
        // would make run() give PrintResult(-1).
        QCOMPARE(result, PrintResult::NotPrinted);
        // The check comes before any sending: no request at all may reach the printer, not even
        // the first of two copies.
        QCOMPARE(printer_.requests().size(), 0);
    }
};

BREVAN_TEST(FiscalSlipTests)

#include "FiscalSlipTests.moc"
