// The web ECR printer's documents, line by line: the command lines and their parameters,
// the cart and work-order receipts, the medical-device footer, the slips and the free text.
#include "DitronTestSupport.h"
#include "DeviceLocale.h"
#include "TestRegistry.h"

#include "records/WorkOrderRequests.h"

#include <numeric>

using namespace printing_testing;
using Commands = TXTReceiptFiscalPrinter;

namespace {
// Splits a document at its CR LF line ends so that tests can compare it as a list of lines. Each
// command ends in CR LF, so the split leaves one empty piece at the end.
QStringList linesOf(const Commands& document)
{
    QStringList lines = document.cmd.split(QStringLiteral("\r\n"));
    // Only that one last piece goes, and an empty document becomes an empty list. A further empty
    // line would stay in the list and fail the comparison.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Whole documents on disk: the lines as sent, one per file line.
bool matchesDitronGolden(const QString& name, const Commands& document)
{
    // The lines are joined again with LF and one LF is added at the end, so the golden files hold
    // LF only. Tests that care about the CR LF ends look at cmd itself.
    return matchesGolden(QStringLiteral("ditron/") + name + QStringLiteral(".txt"),
                         linesOf(document).join(QLatin1Char('\n')).toUtf8() + '\n');
}
}

// Mostly calls the driver's builders directly and looks at the text they leave in a Commands
// document, without sending it; only the promoted return is printed through the fake ECR. The
// builders also read shared state (StateController, storeSetup(), UserDefaults), so a test sets
// what it needs there before it builds. Short documents are written out in the test, long ones are
// compared with golden files.
class DitronDocumentTests : public QObject
{
    Q_OBJECT

    FakeWebEcr ecr_;
    std::shared_ptr<DitronFiscalPrinter> driver_;

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so every row
    // gets a new driver, while ecr_ is one object for the whole class.
    void init()
    {
        useWebEcr(ecr_);
        driver_ = std::make_shared<DitronFiscalPrinter>();
    }

    // Qt Test calls a _data function before init() runs for its rows, so the lines here are built
    // with Commands alone and never through driver_.
    void commandLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Builds one sale in a document of its own. Joining with '|' makes any extra line visible
        // in the compared string.
        const auto sale = [](const QString& name, qint64 department, double quantity, double price) {
            Commands d;
            d.addSaleLine(name, department, quantity, price);
            return linesOf(d).join(QLatin1Char('|'));
        };
        // A quantity of exactly 1 is left out of the line; the price keeps two decimals.
        QTest::newRow("one piece") << sale("FRAME", 3, 1, 120) << "VEND REP=3, PRE=120.00, DES='FRAME'";
        // Any other quantity is written with at least one decimal, so 2 becomes 2.0.
        QTest::newRow("two pieces") << sale("FRAME", 3, 2, 120) << "VEND REP=3, PRE=120.00, QTY=2.0, DES='FRAME'";
        QTest::newRow("a piece and a half") << sale("X", 1, 1.5, 10) << "VEND REP=1, PRE=10.00, QTY=1.5, DES='X'";
        // 0.1 + 0.2 is not exactly 0.3 as a double. The quantity goes out with all the digits it
        // needs and is not rounded as the price is.
        QTest::newRow("a computed quantity, no exponent")
            << sale("X", 1, 0.1 + 0.2, 10) << "VEND REP=1, PRE=10.00, QTY=0.30000000000000004, DES='X'";
        // Common number formatting would turn this into 1e-05; the line must carry plain decimal
        // digits.
        QTest::newRow("a tiny quantity, no exponent") << sale("X", 1, 1e-5, 10) << "VEND REP=1, PRE=10.00, QTY=0.00001, DES='X'";
        // 0.125 is exact in binary, so this is a true tie: half to even gives 0.12, where half up
        // would give 0.13.
        QTest::newRow("price rounded half to even") << sale("X", 1, 1, 0.125) << "VEND REP=1, PRE=0.12, DES='X'";
        // The apostrophe delimits a text in a command, so one inside the text would end it early.
        // It is replaced by a space.
        QTest::newRow("apostrophe") << sale("L'OCCHIALE", 1, 1, 5) << "VEND REP=1, PRE=5.00, DES='L OCCHIALE'";
        // CR and LF would split the command in two. Each becomes a space of its own, hence the two
        // spaces between A and B.
        QTest::newRow("CR LF in a text") << sale("A\r\nB", 1, 1, 5) << "VEND REP=1, PRE=5.00, DES='A  B'";

        // Only the category differs between these payments, so the T number in the result can come
        // from nothing else.
        const auto payments = [](QList<std::optional<QString>> categories) {
            QList<std::shared_ptr<Payment>> list;
            for (const auto& category : categories)
                list << payment("P", 10.5, "X", category);
            Commands d;
            d.addPaymentLines(list);
            return linesOf(d).join(QLatin1Char('|'));
        };
        // Every payment brings its own ALLEG ON before its CHIUS, not one for the whole receipt.
        QTest::newRow("two payments") << payments({QStringLiteral("CASH"), QStringLiteral("EFT")})
                                      << "ALLEG ON|CHIUS T=1, IMP=10.50|ALLEG ON|CHIUS T=5, IMP=10.50";
        // Upper-case CHECK gives 3 and TICKET gives 4. A missing category, an unknown one such as
        // GC, and the lower-case spellings all fall back to 1, the number CASH has.
        QTest::newRow("payment kinds by exact category")
            << payments({std::nullopt, QStringLiteral("CHECK"), QStringLiteral("TICKET"), QStringLiteral("cash"),
                         QStringLiteral("check"), QStringLiteral("GC")})
            << "ALLEG ON|CHIUS T=1, IMP=10.50|ALLEG ON|CHIUS T=3, IMP=10.50|ALLEG ON|CHIUS T=4, IMP=10.50|"
               "ALLEG ON|CHIUS T=1, IMP=10.50|ALLEG ON|CHIUS T=1, IMP=10.50|ALLEG ON|CHIUS T=1, IMP=10.50";

        // Returns the raw text, not the split lines, so that these rows also check the CR LF at
        // the end of each command.
        const auto messages = [](const QStringList& texts, bool fiscal) {
            Commands d;
            fiscal ? d.addMessageLines(texts) : d.addNonFiscalLines(texts);
            return d.cmd;
        };
        // No texts write nothing at all, while one empty text, in the next row, still writes a
        // line with empty quotes.
        QTest::newRow("no message lines") << messages({}, true) << "";
        QTest::newRow("one empty message") << messages({QString()}, true) << "PRMSG RIGA=''\r\n";
        QTest::newRow("non-fiscal lines") << messages({"a'b", "c"}, false) << "NOFIS RIGA='a b'\r\nNOFIS RIGA='c'\r\n";

        // The three codes collect in one document. The hyphen and the space of the first
        // non-fiscal code pass unchanged; in the other, the apostrophe, CR and LF become three
        // spaces.
        Commands barcodes;
        barcodes.addReceiptBarcodeLine(QStringLiteral("4100120324"));
        barcodes.addNonFiscalBarcodeLine(QStringLiteral("A-1 B"));
        barcodes.addNonFiscalBarcodeLine(QStringLiteral("A'1\r\nB"));
        QTest::newRow("barcode lines, a code cleaned only when it would break the line")
            << linesOf(barcodes).join(QLatin1Char('|'))
            << "ALLEG RIGA='4100120324', barcode=120|NOFIS RIGA='A-1 B', barcode=120|NOFIS RIGA='A 1  B', barcode=120";
    }
    void commandLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    void cartReceiptAsItStands()
    {
        // One framed row with a discount, one cash payment, no fiscal code, no footer.
        auto frame = product("FRAME X", 2);
        // The code is expected under its sale as a message line, indented by two spaces.
        frame->Code = QStringLiteral("ABC123");
        const auto cart = cartOf({row(frame, 1, 150, 15)}, {payment("Contanti", 135, "CASH", "CASH")});
        Commands document;
        QVERIFY(driver_->buildCartReceipt(document, *cart));
        // Read from the shared state, not written out, because the receipt has to carry the same
        // code.
        const QString code = StateController::shared().receiptBarcode();
        // The order matters: the discount follows its sale line directly, the code comes after it,
        // and the ticket number and barcode come after the payment. The payment is 150 - 15 = 135.
        QCOMPARE(linesOf(document), QStringList({"VEND REP=2, PRE=150.00, DES='FRAME X'", "SCONTO VAL=15.00",
                                                 "PRMSG RIGA='  ABC123'", "ALLEG ON", "CHIUS T=1, IMP=135.00",
                                                 "PRMSG RIGA=''", "PRMSG RIGA='Tk. 57 / ZOV Izirov 3'", "PRMSG RIGA=''",
                                                 "PRMSG RIGA=''", "ALLEG RIGA='" + code + "', barcode=120",
                                                 "ALLEG FINE"}));
    }

    void cartReceiptWithFiscalCodeAndMedicalDevices_data()
    {
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("golden");
        QTest::newRow("footer lines joined by CR LF") << "Grazie\r\nOttica Brevan" << "cart_medical_crlf_footer";
        // Both footers hold the same two lines; each way of separating them has its own golden
        // file.
        QTest::newRow("footer lines joined by a lone LF") << "Grazie\nOttica Brevan" << "cart_medical_lf_footer";
    }
    void cartReceiptWithFiscalCodeAndMedicalDevices()
    {
        QFETCH(QString, footer);
        QFETCH(QString, golden);
        storeSetup().isOpticalClient = true;
        storeSetup().receiptFooter = footer;
        // For a cart the fiscal code comes from the shared state; the work order tests below set
        // it on the order's contact.
        StateController::shared().contactFiscalCodeForTransaction = QStringLiteral("RSSNNA80A41H501X");
        // Two deductible lenses of 30 and 45.50, a frame that is not, 2 pieces of one of them.
        auto lens = product("LENS", 1);
        lens->MedicalDevice = true;
        auto otherLens = product("OTHER LENS", 1);
        otherLens->MedicalDevice = true;
        auto rows = QList<std::shared_ptr<ShoppingCartItem>>{row(lens, 2, 15), row(otherLens, 1, 50, 4.5),
                                                             row(product("FRAME", 2), 1, 100)};
        // Only the first two rows get an expense type. The frame has none, which keeps its 100 out
        // of the declared sum.
        for (int i : {0, 1}) {
            rows[i]->fiscalExpenseTypeId = 1;
            rows[i]->fiscalExpenseTypeCode = i == 0 ? QStringLiteral("AD") : QStringLiteral("AA");
        }
        // The payments, 100 + 75.50, cover the rows: 30 + 45.50 + 100 = 175.50.
        const auto cart = cartOf(rows, {payment("Contanti", 100, "CASH", "CASH"), payment("Carta", 75.5, "EP1", "EFT")});
        Commands document;
        QVERIFY(driver_->buildCartReceipt(document, *cart));
        // 2 x 15 + (50 - 4.50) = 75.50, the two lenses without the frame. It is checked apart from
        // the golden file, with its CR LF, which the golden comparison does not see.
        QVERIFY(document.cmd.contains("PRMSG RIGA='dich. dei redditi: 75.50 EUR'\r\n"));
        QVERIFY(matchesDitronGolden(golden, document));
    }

    void medicalFooterDeclaresWhatWasPaid()
    {
        // A cart-wide discount spread over the lens lowers what the customer may declare.
        storeSetup().isOpticalClient = true;
        StateController::shared().contactFiscalCodeForTransaction = QStringLiteral("RSSNNA80A41H501X");
        auto lens = row(product("LENS", 1), 1, 100);
        lens->fiscalExpenseTypeId = 1;
        lens->fiscalExpenseTypeCode = QStringLiteral("AD");
        // 100 - 20 = 80, which is both the amount paid and the sum the footer must declare.
        lens->DistributedDiscount = 20;
        Commands document;
        QVERIFY(driver_->buildCartReceipt(document, *cartOf({lens}, {payment("Contanti", 80, "CASH", "CASH")})));
        QVERIFY(document.cmd.contains("dich. dei redditi: 80.00 EUR"));

        // Not an optical store, or no fiscal code: no footer and no mark.
        storeSetup().isOpticalClient = false;
        // The fiscal code and the expense type are still set, and the row is now marked as a
        // medical device too, so it is the store's setting alone that takes the footer and the
        // mark away.
        lens->barcodeInfo->MedicalDevice = true;
        // A new document, because the builders append to the one they are given and the first
        // receipt's footer would still be found in it.
        Commands plain;
        QVERIFY(driver_->buildCartReceipt(plain, *cartOf({lens}, {payment("Contanti", 80, "CASH", "CASH")})));
        QVERIFY(!plain.cmd.contains("DISPOSITIVO"));
        // The closing quote right after LENS shows that nothing was added to the name.
        QVERIFY(plain.cmd.contains("DES='LENS'"));
    }

    void workOrderReceiptAsItStands()
    {
        const auto order = glassesOrder();
        // The number 58 and the till 2 set here come back in the line 'Tk 58 ZOV Izirov 2'.
        StateController::shared().newTransactionNumber = 58;
        UserDefaults::standard().setString(Keys::cashRegister, QStringLiteral("2"));
        Commands document;
        QVERIFY(driver_->buildWorkOrderReceipt(document, *order, QStringLiteral("g")));
        // The glasses are sold as one line of 390.00. The components appear only as messages, name
        // and then code, without a price, so they are not charged twice.
        QCOMPARE(linesOf(document),
                 QStringList({"PRMSG RIGA='Work Order 812'", "PRMSG RIGA='Client FIRST LAST'",
                              "VEND REP=1, PRE=390.00, DES='OCCHIALE'", "PRMSG RIGA='  MONTATURA X'", "PRMSG RIGA='  M123'",
                              "PRMSG RIGA='  LENTE DX'", "PRMSG RIGA='  L456'", "ALLEG RIGA='WO000812', barcode=120",
                              "ALLEG ON", "CHIUS T=5, IMP=390.00", "PRMSG RIGA=''", "PRMSG RIGA='Tk 58 ZOV Izirov 2'",
                              "PRMSG RIGA=''", "ALLEG FINE"}));
        // The departments found stay in the order.
        for (const auto& row : order->OrderDetail)
            QCOMPARE(row->FiscalPrinterDepartment, std::optional<qint64>(1));
    }

    void workOrderReceiptWithFiscalCodeAndComponentsDeductible()
    {
        const auto order = glassesOrder();
        storeSetup().isOpticalClient = true;
        storeSetup().receiptFooter = QStringLiteral("Grazie");
        order->contact->FiscalCode = QStringLiteral("RSSNNA80A41H501X");
        order->OrderDetail[1]->MedicalDevice = true;
        order->OrderDetail[2]->MedicalDevice = true;
        // Both the sold row and one of its components are made deductible, so that a total
        // counting both would show.
        deductible(*order->OrderDetail[0]);
        deductible(*order->OrderDetail[2], QStringLiteral("AA"));
        // A discount on the sold row comes right after it.
        order->OrderDetail[0]->DiscountValue = 10;
        Commands document;
        QVERIFY(driver_->buildWorkOrderReceipt(document, *order, QStringLiteral("g")));
        // Only the deductible lens counts: the glasses row has components.
        QCOMPARE(driver_->groupTotal(*order, QStringLiteral("g")), 240.0);
        QVERIFY(matchesDitronGolden("work_order_fiscal_code", document));

        // Sold alone, a deductible row counts itself.
        order->OrderDetail = {order->OrderDetail[0]};
        // With its components gone the sold row counts for itself, at 390; the DiscountValue of 10
        // set above does not change this total.
        QCOMPARE(driver_->groupTotal(*order, QStringLiteral("g")), 390.0);
        // No group means nothing to count, not the whole order.
        QCOMPARE(driver_->groupTotal(*order, std::nullopt), 0.0);
    }

    // Goods sold under a promotion and given back, priced by the store's engine as they were
    // sold. This printer prints no refund of its own (answered at once, DitronTransportTests):
    // rows given back reach it on its receipt. Each carries its discount, negative as the row
    // is, so that its lines come to what the row is worth as the printer counts them, and the
    // receipt closes at the cart's total, to the cent.
    void aPromotedReturnComesToWhatItsRowsAreWorth_data()
    {
        QTest::addColumn<Goods>("returned");
        // Each entry is an article and its quantity; a negative quantity means goods given back.
        QTest::newRow("sunglasses 20 % off") << Goods{{"SOL0002", -1}};
        QTest::newRow("two pairs of sunglasses 20 % off") << Goods{{"SOL0007", -2}};
        QTest::newRow("contact lenses, the second at half price") << Goods{{"LAC0001", -1}, {"LAC0002", -1}};
    }
    void aPromotedReturnComesToWhatItsRowsAreWorth()
    {
        QFETCH(Goods, returned);
        auto cart = pricedByTheStore(returned);
        QVERIFY(cart);
        // What each row should come to, in whole cents, so that the comparisons below are exact.
        QList<qint64> worth;
        qsizetype discounted = 0;
        for (const auto& row : std::as_const(cart->cartItems)) {
            worth << centsOf(row->NetRowValue);
            discounted += row->DiscountValue != 0 ? 1 : 0;
        }
        // Without at least one discounted row the test would pass and prove nothing about
        // discounts.
        QVERIFY(discounted > 0);
        cart->payments = {payment("Contanti", cart->netValue, "CASH", "CASH")};
        // Printing answers through a completion, so the test has to wait for it before it looks at
        // the value or at the journal.
        auto done = outcome<PrintResult>();
        driver_->printShoppingCartReceipt(cart, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::Printed);
        QCOMPARE(ecr_.rejections(), QStringList());
        // One receipt gives exactly one document. As ecr_ outlives the data rows, this holds only
        // if the journal is empty when each row starts.
        QCOMPARE(ecr_.journal().size(), 1);
        // The lines as the printer counts them: a sale line, the discount after it, the closings.
        QList<qint64> rows;
        qint64 closed = 0;
        qsizetype discounts = 0;
        for (const FakeWebEcr::Command& command : ecr_.journal().first().commands) {
            // Reads a parameter as a whole number through centsOf. A missing one counts as 0
            // unless the caller gives another value, as for QTY below.
            const auto amount = [&command](const char* name, const char* otherwise = "") {
                return centsOf(command.parameter(QLatin1String(name)).value_or(QLatin1String(otherwise)).toDouble());
            };
            if (command.keyword == QLatin1String("VEND")) {
                // QTY is absent for a single piece, so it defaults to 1; with 0 the row would be
                // worth nothing.
                rows << FakeFiscalPrinter::rowAmount(amount("QTY", "1"), amount("PRE"));
            } else if (command.keyword == QLatin1String("SCONTO") && !rows.isEmpty()) {
                // A discount belongs to the sale line before it. On a returned row both are
                // negative: a line of -100 with VAL=-20 comes to -100 - (-20) = -80.
                rows.last() -= amount("VAL");
                ++discounts;
            } else if (command.keyword == QLatin1String("CHIUS")) {
                closed += amount("IMP");
            }
        }
        // Every discounted row must give exactly one SCONTO, so a discount left out or written
        // twice is caught even if the sums agree.
        QCOMPARE(discounts, discounted);
        QCOMPARE(rows, worth);
        QCOMPARE(std::accumulate(rows.cbegin(), rows.cend(), qint64(0)), centsOf(cart->netValue));
        QCOMPARE(closed, centsOf(cart->netValue));
    }

    // A receipt refused leaves the work order as it was: no row keeps a department from it.
    void workOrderRowsWithoutDepartment_data()
    {
        QTest::addColumn<int>("unresolved"); // the row whose VAT has no department; -1 none
        QTest::addColumn<bool>("priced");    // the sold row's price is a number
        QTest::addColumn<bool>("built");
        QTest::addColumn<int>("saleLines");
        QTest::newRow("the sold row") << 0 << true << false << 0;
        // The component is found wanting only after the sale line is written. The document then
        // holds half a receipt, so a caller must go by the result and not by the text.
        QTest::newRow("a component") << 2 << true << false << 1;
        // Row 3 is not in the group being printed, so its missing department does not stop the
        // receipt.
        QTest::newRow("a row after the group") << 3 << true << true << 1;
        // Every row has a department here; the price alone causes the refusal, and the departments
        // must still be taken back.
        QTest::newRow("the sold row's price is not a number") << -1 << false << false << 0;
    }
    void workOrderRowsWithoutDepartment()
    {
        QFETCH(int, unresolved);
        QFETCH(bool, priced);
        QFETCH(bool, built);
        QFETCH(int, saleLines);
        const auto order = glassesOrder();
        // An extra row outside group "g", at index 3, used by the case of a row after the group.
        order->OrderDetail << orderRow("s", std::nullopt, "SOLUZIONE", QStringLiteral("S1"), 9);
        if (unresolved >= 0)
            order->OrderDetail[unresolved]->VatId = 99;
        if (!priced)
            order->OrderDetail[0]->GrossUnitValueVatIncluded = qQNaN();
        Commands document;
        QCOMPARE(driver_->buildWorkOrderReceipt(document, *order, QStringLiteral("g")), built);
        QCOMPARE(document.cmd.count(QStringLiteral("VEND ")), saleLines);
        for (qsizetype i = 0; i < order->OrderDetail.size(); ++i) {
            // Built: the rows looked at before the one without department keep theirs.
            const bool kept = built && i < unresolved;
            QCOMPARE(order->OrderDetail[i]->FiscalPrinterDepartment.has_value(), kept);
        }
    }

    void documentsMissingWhatTheyNeed()
    {
        // One document serves all these refusals, since only the results are checked and not the
        // text left behind.
        Commands document;
        auto noDepartment = cartOf({row(product("FRAME", std::nullopt), 1, 100)}, {payment("C", 100, "CASH", "CASH")});
        QVERIFY(!driver_->buildCartReceipt(document, *noDepartment));
        auto noAmount = cartOf({row(product("FRAME", 1), 1, 100)}, {payment("C", 100, "CASH", "CASH")});
        noAmount->payments.first()->amount.reset();
        QVERIFY(!driver_->buildCartReceipt(document, *noAmount));
        auto infinite = cartOf({row(product("FRAME", 1), 1, qInf())}, {payment("C", 100, "CASH", "CASH")});
        QVERIFY(!driver_->buildCartReceipt(document, *infinite));
        // A voucher sold alone: nothing to sell, the payment all change.
        auto noRows = cartOf({}, {payment("C", 30, "CASH", "CASH")});
        // Set by hand, because there are no rows to account for the 30.
        noRows->netValue = 30;
        QVERIFY(!driver_->buildCartReceipt(document, *noRows));
        auto noBarcode = glassesOrder();
        noBarcode->Barcode.reset();
        QVERIFY(!driver_->buildWorkOrderReceipt(document, *noBarcode, QStringLiteral("g")));
        QVERIFY(!driver_->advanceSlipCopy(*glassesOrder(), true)); // no advance paid
        QVERIFY(!driver_->buildGiftReceipt(document, Receipt(), {}));
        // The reply is a temporary that lives until the end of this statement, long enough for the
        // call that takes its raw pointer.
        QVERIFY(!driver_->cardPaymentSlip(terminalReply(QString()).get(), qQNaN()));
    }

    void advanceSlip_data()
    {
        QTest::addColumn<std::optional<QString>>("currency");
        QTest::addColumn<std::optional<QString>>("fiscalCode");
        QTest::addColumn<QString>("name");
        QTest::newRow("order currency, fiscal code") << std::optional<QString>("CHF")
                                                     << std::optional<QString>("RSSNNA80A41H501X") << "advance_chf";
        // An order without a currency takes the store's. An empty fiscal code and a missing one
        // are separate cases, each with its own golden files.
        QTest::newRow("store currency, empty fiscal code") << std::optional<QString>() << std::optional<QString>("")
                                                           << "advance_eur";
        QTest::newRow("no fiscal code") << std::optional<QString>() << std::optional<QString>() << "advance_no_code";
    }
    void advanceSlip()
    {
        QFETCH(std::optional<QString>, currency);
        QFETCH(std::optional<QString>, fiscalCode);
        QFETCH(QString, name);
        const auto order = glassesOrder();
        order->CreateTime = saleTime();
        // The apostrophe makes the slip clean the customer's name as well as the fixed texts.
        order->contact->LastName = QStringLiteral("O'NEILL");
        order->contact->FiscalCode = fiscalCode;
        order->CurrencyId = currency;
        // Required, paid and total are three different amounts, so one printed in another's place
        // would not match the golden file.
        order->AdvanceRequiredValue = 200;
        order->AdvancePayedValue = 150;
        order->NetValueVatIncluded = 390;
        storeSetup().advanceMessageLine1 = QStringLiteral("Ritiro entro 30 giorni\r\nGrazie");
        storeSetup().advanceMessageLine2 = QString();
        const auto customer = driver_->advanceSlipCopy(*order, true);
        const auto store = driver_->advanceSlipCopy(*order, false);
        QVERIFY(customer && store);
        // Each data row has two golden files, one for the customer's copy and one for the store's.
        QVERIFY(matchesDitronGolden(name + "_customer", *customer));
        QVERIFY(matchesDitronGolden(name + "_store", *store));
    }

    // A slip printed again after a restart is printed from the record its advance is saved as:
    // both copies name that sale's number, not the shared current one (57, another sale's).
    void advanceSlipNamesItsOwnSale()
    {
        const auto order = glassesOrder();
        order->AdvancePayedValue = 150;
        order->workOrderSale = std::make_shared<WorkOrderSale>();
        order->workOrderSale->TransactionNumber = 61;
        for (const bool customerCopy : {true, false}) {
            const auto slip = driver_->advanceSlipCopy(*order, customerCopy);
            QVERIFY(slip);
            // Comparing the filtered lines with a list of one also checks that the number is
            // printed only once.
            QCOMPARE(linesOf(*slip).filter(QStringLiteral("ADVANCE NR.")), QStringList{QStringLiteral("NOFIS RIGA='ADVANCE NR. 61'")});
        }
    }

    void giftReceipt()
    {
        storeSetup().receiptFooter = QString();
        Receipt receipt;
        // The apostrophe near the end tests that a receipt code is cleaned as other texts are.
        receipt.receiptBarcode = QStringLiteral("41001203240315057'0");
        receipt.receiptNumber = 57;
        receipt.cashRegister = 3;
        receipt.createTime = saleTime();
        auto named = std::make_shared<Movement>();
        named->barcodeInfo = product("Frame", 1);
        named->barcodeInfo->Barcode = QStringLiteral("8001234567890");
        // Unlike the first movement, this one gets no Barcode here, and its name has an
        // apostrophe.
        auto unnamed = std::make_shared<Movement>();
        unnamed->barcodeInfo = product("L'ente", 1);
        Commands document;
        QVERIFY(driver_->buildGiftReceipt(document, receipt, {named, unnamed}));
        QVERIFY(matchesDitronGolden("gift_receipt", document));
    }

    void signatureCopies()
    {
        // Printed at the card's approval, before the sale has its number: the shared number (57)
        // is the last sale's, and the copies name the till alone.
        const QString ticket = QStringLiteral("ESERCENTE 123\r\nCARTA ****1111\nIMPORTO 12,50");
        QVERIFY(matchesDitronGolden("signature_store_copy", driver_->signatureCopy(ticket, true)));
        QVERIFY(matchesDitronGolden("signature_client_copy", driver_->signatureCopy(ticket, false)));
    }

    void cardSlipInAnyLocale()
    {
        // Italian writes 12,50 and 1.234,50. Keeping the object in a named variable makes it last
        // until the end of the test, so both slips are written under it.
        const testing_support::DeviceLocale italian(QStringLiteral("it_IT"));
        UserDefaults::standard().setString(Keys::terminalId, QStringLiteral("T0001"));
        const auto slip = driver_->cardPaymentSlip(terminalReply(QString()).get(), 12.5);
        QVERIFY(slip);
        QVERIFY(matchesDitronGolden("card_slip", *slip));
        // Without a reply's fields the labels stand alone.
        const auto bare = driver_->cardPaymentSlip(nullptr, 1234.5);
        QVERIFY(bare->cmd.contains("NOFIS RIGA='PAN: '\r\n"));
        QVERIFY(bare->cmd.contains("NOFIS RIGA='STAN: '\r\n"));
        // A point for the decimals and no thousands separator, whatever the locale.
        QVERIFY(bare->cmd.contains("NOFIS RIGA='EUR 1234.50'\r\n"));
    }

    void freeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // The text is split at the LF, and the CR left at the end of the first line becomes a
        // space, hence 'A B ' with a trailing space.
        QTest::newRow("apostrophe and CR LF") << "A'B\r\nC"
                                              << QStringList{"NOFIS APRI", "NOFIS RIGA='A B '", "NOFIS RIGA='C'", "NOFIS CHIUDI"};
        // An empty text still prints one blank line between APRI and CHIUDI.
        QTest::newRow("empty") << "" << QStringList{"NOFIS APRI", "NOFIS RIGA=''", "NOFIS CHIUDI"};
    }
    void freeText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(linesOf(DitronFiscalPrinter::nonFiscalTextDocument(text)), lines);
    }

    // Every document the driver writes is one the printer reads.
    void everyDocumentParsesOnThePrinter()
    {
        const auto order = glassesOrder();
        // Without an advance paid there is no slip, and the advance slip below is dereferenced
        // without a check.
        order->AdvancePayedValue = 100;
        // These characters have a meaning in the command lines or in the form that carries them,
        // so a missed escape would break the document.
        storeSetup().receiptFooter = QStringLiteral("a'b\r\nc=d, e&f;g%h+i");
        QList<Commands> documents;
        Commands cart;
        // 2.5 x 10 - 1 = 24, the amount paid.
        QVERIFY(driver_->buildCartReceipt(cart, *cartOf({row(product("F'R=A,M&E", 1), 2.5, 10, 1)},
                                                        {payment("C", 24, "CASH", "CASH")})));
        Commands workOrder;
        QVERIFY(driver_->buildWorkOrderReceipt(workOrder, *order, QStringLiteral("g")));
        documents << cart << workOrder << *driver_->advanceSlipCopy(*order, true)
                  << driver_->signatureCopy(QStringLiteral("x\r\ny"), true) << *driver_->cardPaymentSlip(nullptr, 1)
                  << DitronFiscalPrinter::nonFiscalTextDocument(QStringLiteral("a\nb"));
        for (const Commands& document : std::as_const(documents)) {
            QString error;
            // Takes the request body apart again as the printer would; the document is the second
            // of its three fields.
            const auto fields = FakeWebEcr::formFields(DitronFiscalPrinter::batchBody(document));
            QVERIFY(fields && fields->size() == 3);
            // The text must come out of the form encoding unchanged; a bare '&', '+' or '%' in it
            // would be altered or would split the field.
            QCOMPARE(fields->at(1).second, document.cmd);
            QVERIFY2(FakeWebEcr::parseDocument(fields->at(1).second, &error), qPrintable(error));
        }
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
BREVAN_TEST(DitronDocumentTests)
#include "DitronDocumentTests.moc"
