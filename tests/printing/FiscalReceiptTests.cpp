// The fiscal receipts as the printer receives them, byte for byte: the cart receipt (the RT
// driver's is the same), the receipt of a work-order group and both refunds, with the
// sections that depend on the store, the customer, the lottery and the medical devices.
#include "PrintingTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/FiscalPrintGuard.h"
#include "printing/epson-fiscal/EpsonFiscalPrinterRT.h"
#include "records/PaymentServiceRecords.h"

#include <limits>

using namespace printing_testing;

namespace {
// Serves two kinds of effect. On a row, the category and the per cent are what matter; on a cart,
// the promotion id, the name and the value. Arguments left out stay empty optionals or zero, so a
// test can tell "no category" or "no name" from an empty text.
std::shared_ptr<Effect> effect(std::optional<QString> category, double percent = 0, std::optional<qint64> promotion = {},
                               std::optional<QString> name = {}, double value = 0)
{
    auto made = std::make_shared<Effect>();
    made->effectCategory = std::move(category);
    made->rowDiscountPercent = percent;
    made->promotionId = promotion;
    made->promotionName = std::move(name);
    made->rowDiscountValue = value;
    return made;
}

// Two rows (one discounted, one with an empty product text), cart discounts and three payments.
std::shared_ptr<ShoppingCart> plainSale()
{
    // The rows come to 150 - 15 = 135 and 2 x 9.99 = 19.98, together 154.98. The payments add up
    // to 72.48 + 70 + 5 = 147.48, which is that sum less the two cart effects without a promotion
    // id (5 and 2.5). Change a price or one of those effects and the payments have to follow.
    auto cart = cartOf({row(product("Occhiali \"Sole\" & Co", 1, "RB-3025 Aviator"), 1, 150, 15, 10),
                        row(product("Custodia", 2), 2, 9.99)},
                       {payment("Contanti", 72.48, "CASH", "CASH"), payment("Visa", 70, "EP1", "EFT"),
                        payment("Buono", 5, "VO", "VOUCHER")});
    // Three different shapes: a name with angle brackets that must be escaped in the XML, an
    // effect tied to promotion 7, and one with neither name nor promotion. The 3 of the promotion
    // is not part of what the payments leave out.
    cart->effects = QList{effect({}, 0, {}, QStringLiteral("Sconto <cassa>"), 5), effect({}, 0, 7, QStringLiteral("Promo"), 3),
                          effect({}, 0, {}, {}, 2.5)};
    return cart;
}

// A card holder paying partly with a gift card, in an optical store of the VINTOR! chain:
// loyalty points, the fiscal code, the gift card, the health-system lines and the footer.
std::shared_ptr<ShoppingCart> loyaltySale()
{
    // The only medical row of the sale. Its 500 less the distributed 20 is the 480 that the
    // loyalty test expects as the driver's total of medical devices; the cloth below must stay out
    // of that figure.
    auto lens = product("Lenti progressive", 1, "Varilux");
    lens->MedicalDevice = true;
    auto medical = row(lens, 1, 500);
    medical->fiscalExpenseTypeId = 3;
    medical->fiscalExpenseTypeCode = QStringLiteral("AD");
    medical->DistributedDiscount = 20;
    auto other = row(product("Panno", 2), 1, 40);
    other->DistributedDiscount = 4;
    // The voucher details hang on the payment through voucherInfo. 30.75 appears both here and as
    // the payment's amount, so the two have to be changed together.
    auto gift = giftCard(QStringLiteral("GC12345678"), 30.75, 100, VoucherStates::Redemption);
    gift->transactionNumber = QStringLiteral("T-99");
    gift->resultCode = QStringLiteral("ok");
    gift->resultMessage = QStringLiteral("approved");
    auto giftPayment = payment("Gift card", 30.75, "GC", "VOUCHER");
    giftPayment->voucherInfo = gift;
    // 30.75 on the gift card and 509.25 in cash make 540, the price of both rows. The distributed
    // discounts of 20 and 4 are not taken off what is paid.
    auto cart = cartOf({medical, other}, {giftPayment, payment("Contanti", 509.25, "CASH", "CASH")});
    cart->contact = cardHolder();
    // The cart and its contact share one card object, so a test that changes the card through the
    // cart also changes it for the contact. Clearing the cart's pointer alone leaves the contact's
    // card in place.
    cart->fidelityCard = cart->contact->FidelityCard;
    cart->allowSendToHealthInsurance = false;
    return cart;
}

// Works on shared setup and state, so it has to run before the job starts. A test that needs
// another chain calls it first and then overwrites clientName; the other order would put the
// VINTOR! name back.
void useOpticalVintorStore()
{
    StoreSetup_Result& setup = storeSetup();
    setup.clientName = QStringLiteral("Vintor!");
    setup.isOpticalClient = true;
    // The message and the footer both contain a line break, so the receipts made with them have to
    // deal with text of more than one line.
    setup.ECRMFidelityMessage = QStringLiteral("Punti validi fino al 31/12\r\nGrazie");
    setup.receiptFooter = QStringLiteral("Grazie per l'acquisto\r\nArrivederci");
    // This code lives in the controller and not on the cart. It therefore remains when a test
    // removes the cart's contact, and such a receipt could still print it.
    StateController::shared().contactFiscalCodeForTransaction = QStringLiteral("RSSNNA80A41H501Z");
}

// Sets both things the lottery needs, a starting date and a code. With the date fixed at the first
// day of 2024 in all tests that call this, the code's length is what decides whether the lottery
// is written.
void enableLottery(const QString& code)
{
    storeSetup().lotteryStartingDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    StateController::shared().lotteryCode = code;
}

// Gross and net are given separately and nothing checks that they agree: a caller with a discount
// must set DiscountValue itself, as the frame does with 120 - 20 = 100. The printer department is
// left unset here, because the driver is expected to fill it in from the VAT list.
std::shared_ptr<WorkOrderDetail> detail(const QString& id, const std::optional<QString>& parent, const QString& name,
                                        std::optional<qint64> vat, double gross, double net)
{
    auto line = std::make_shared<WorkOrderDetail>();
    line->OrderDetailId = id;
    line->ParentOrderDetailId = parent;
    line->ProductName = name;
    line->VatId = vat;
    line->OrderedQuantity = 1;
    line->GrossUnitValueVatIncluded = gross;
    line->NetRowValueVatIncluded = net;
    return line;
}

// The id is 1 whatever the code, so two types made here differ by their code alone.
std::shared_ptr<FiscalExpenseTypes> expense(const QString& code)
{
    auto type = std::make_shared<FiscalExpenseTypes>();
    type->fiscalExpenseTypeId = 1;
    type->code = code;
    return type;
}

// A pair of glasses (frame and a lens) and, apart, a bottle of lens fluid.
std::shared_ptr<WorkOrder> fiscalGlassesOrder()
{
    // The group G1 is worth 180: the parent line at 0, the frame at 100 after its discount and the
    // lens at 80. The order's own payments, 10 and 170, cover exactly that. The fluid's 9 is
    // outside both the order's net value and the payments.
    auto order = std::make_shared<WorkOrder>();
    auto glasses = detail("G1", std::nullopt, "Occhiale da vista", 4, 0, 0);
    auto frame = detail("F1", QStringLiteral("G1"), "Montatura \"Titan\"", 4, 120, 100);
    frame->ProductCode = QStringLiteral("FR-01");
    frame->DiscountValue = 20;
    frame->MedicalDevice = true;
    frame->FiscalExpenseType = expense("AD");
    auto lens = detail("L1", QStringLiteral("G1"), "Lente sx", 5, 80, 80);
    lens->DiscountValue = 0;
    lens->MedicalDevice = true;
    lens->FiscalExpenseType = expense("AA");
    // No parent, so it is not in the group G1, and no VAT id, so its department is found only if
    // the VAT list has an entry without an id. The department tests depend on both.
    auto fluid = detail("O1", std::nullopt, "Liquido", std::nullopt, 9, 9);
    order->OrderDetail = {glasses, frame, lens, fluid};
    order->NetValueVatIncluded = 180;
    order->contact = cardHolder();
    order->contact->FiscalCode = QStringLiteral("RSSNNA80A41H501Z");
    order->AllowSendToHealthInsurance = false;
    // Two gift cards with different codes: this one is among the order's own payments, the next
    // among those of its sale. Giving them the same code would hide which list a printed card came
    // from.
    auto ownGift = payment("Gift card own", 10, "GC", "VOUCHER");
    ownGift->voucherInfo = giftCard(QStringLiteral("GCOWN0001"), 10, 10, VoucherStates::Redemption);
    order->payments = {ownGift, payment("Contanti", 170, "CASH", "CASH")};
    auto saleGift = payment("Gift card", 10, "GC", "VOUCHER");
    saleGift->voucherInfo = giftCard(QStringLiteral("GCSALE0002"), 10, 50, VoucherStates::Redemption);
    // workOrderSale is used without being assigned, so a new WorkOrder has to come with one. The
    // payment here is not counted in the 180 covered by the order's own payments.
    order->workOrderSale->payments = {saleGift};
    return order;
}

// An entry may lack its VAT id or its department, and both gaps are used by the tests. The list
// replaces what the controller held, so it has to be loaded before the print that needs it.
void loadVats(VatDepartments vatsAndDepartments)
{
    QList<std::shared_ptr<CountryVat>> vats;
    for (const auto& [vat, department] : vatsAndDepartments) {
        auto entry = std::make_shared<CountryVat>();
        entry->vatId = vat;
        entry->fiscalPrinterDepartment = department;
        vats << entry;
    }
    StateController::shared().setCountryVats(vats);
}

// What each row of a fiscal document comes to as the printer counts it, in cents: its sale or
// refund line and the adjustment after it.
QList<qint64> rowAmounts(const FakeFiscalPrinter::Document& document)
{
    // Relies on document order: an adjustment is added to the row most recently seen, and one that
    // comes before the first row is ignored. For instance a line of 100.00 followed by a discount
    // of 20.00 gives a single entry of 8000, not two.
    QList<qint64> amounts;
    for (const auto& element : document.elements) {
        if (element.name == "printRecItem" || element.name == "printRecRefund")
            amounts << FakeFiscalPrinter::rowAmount(FakeFiscalPrinter::hundredths(element.attribute("quantity")),
                                                    FakeFiscalPrinter::hundredths(element.attribute("unitPrice")));
        else if (element.name == "printRecItemAdjustment" && !amounts.isEmpty())
            amounts.last() += FakeFiscalPrinter::adjustment(element);
    }
    return amounts;
}

// What each row of the cart is worth, in cents; with `sign` -1, as a refund gives it back.
QList<qint64> rowValues(const ShoppingCart& cart, int sign = 1)
{
    // The values keep the order of the cart's rows, so the list can be compared position by
    // position with rowAmounts. A returned row with a net value of -80.00 becomes 8000 when the
    // sign is -1.
    QList<qint64> values;
    for (const auto& row : cart.cartItems)
        values << sign * centsOf(row->NetRowValue);
    return values;
}
}

// Each test builds a cart or an order, sets the shared state it depends on, runs one or more print
// jobs through run() and then looks at what the fake printer received: the raw body for the golden
// files, or the journal of parsed documents for single lines and amounts. Qt Test calls init() and
// cleanup() around each data row, so tests share the printer object but start from what init()
// sets up.
class FiscalReceiptTests : public QObject
{
    Q_OBJECT

    FakeFiscalPrinter printer_;

    // Runs one job on a driver and gives back what it completed with.
    template <class Job>
    PrintResult run(Job job)
    {
        // The job completes through a callback, so the helper waits for it here. If it does not
        // complete, -1 is handed back in place of a real result and the caller's comparison fails.
        // Many tests create the driver inside the job as a temporary, so a driver has to keep
        // itself alive until it has completed.
        auto done = outcome<PrintResult>();
        job(done->completion());
        if (!done->wait())
            return PrintResult(-1);
        return done->value;
    }

    // Gives an empty body when nothing was sent, so that a golden comparison fails with a
    // difference instead of reading the last element of an empty list.
    QByteArray lastBody() const { return printer_.requests().isEmpty() ? QByteArray() : printer_.requests().last().body; }

    // Reads the last document of the journal without checking that there is one, so call it after
    // the print has been confirmed as Printed.
    QStringList adjustmentDescriptions() const
    {
        QStringList descriptions;
        for (const auto& element : printer_.journal().last().elementsNamed("printRecItemAdjustment"))
            descriptions << element.attribute("description");
        return descriptions;
    }

private Q_SLOTS:
    // When this fails Qt Test runs none of the tests, which is better than having each of them
    // wait for a printer that cannot answer.
    void initTestCase() { QVERIFY(printer_.server().isListening()); }

    void init() { useFakePrinter(printer_); }

    void cleanup()
    {
        // Retries for a while, because an overlay may still be closing when the job has already
        // completed. One left behind would otherwise be counted against the next test.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        // A document the fake printer refuses fails the test even if its own checks passed. A test
        // that expects a refusal has to check it and clear the printer before it ends.
        QCOMPARE(printer_.rejections(), QStringList());
    }

    // ---- Cart receipt --------------------------------------------------------------------

    void cartReceipt()
    {
        storeSetup().receiptFooter = QStringLiteral("Grazie per l'acquisto\r\nArrivederci");
        storeSetup().receiptHeader = QStringLiteral("OTTICA BREVAN");
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printShoppingCartReceipt(plainSale(), done); }), PrintResult::Printed);
        QVERIFY(matchesGolden("cart_receipt.xml", lastBody()));
        // The number in the state has to be the one the printer gave this receipt, which shows
        // that the driver read the reply and did not merely send the document.
        QCOMPARE(StateController::shared().receiptFiscalNumber, printer_.receiptNumber());
    }

    void rowDiscountIsDescribedByWhatGaveIt_data()
    {
        // The column is an optional list because a missing list and an empty one give different
        // texts: without a list the row's own per cent is described, with an empty list the
        // description is blank.
        QTest::addColumn<std::optional<QList<std::shared_ptr<Effect>>>>("effects");
        QTest::addColumn<QString>("description");
        using Effects = std::optional<QList<std::shared_ptr<Effect>>>;
        QTest::newRow("no effects: the word, two blanks, the per cent") << Effects() << "Discount  10.00%";
        QTest::newRow("no effect in the list") << Effects(QList<std::shared_ptr<Effect>>{}) << "";
        // The per cent comes from the effect: the row itself is discounted by 10 and the text must
        // still say 15.00%.
        QTest::newRow("per-cent promotion") << Effects(QList{effect("PD%", 15)}) << "15.00%";
        QTest::newRow("price cut") << Effects(QList{effect("PPC")}) << "Price cut";
        QTest::newRow("value promotion") << Effects(QList{effect("PDV")}) << "Value discount";
        QTest::newRow("no category") << Effects(QList{effect({})}) << "Value discount";
        QTest::newRow("the first effect decides") << Effects(QList{effect("PPC"), effect("PD%", 5)}) << "Price cut";
    }
    void rowDiscountIsDescribedByWhatGaveIt()
    {
        QFETCH(std::optional<QList<std::shared_ptr<Effect>>>, effects);
        QFETCH(QString, description);
        // 100 less 10 and a case at 5 make the 95 that is paid. The second row has no discount, so
        // the single description expected below also shows that such a row gets no adjustment
        // line.
        auto discounted = row(product("Frame", 1), 1, 100, 10, 10);
        discounted->Effects = effects;
        auto cart = cartOf({discounted, row(product("Case", 1), 1, 5)}, {payment("Cash", 95, "CASH", "CASH")});
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printShoppingCartReceipt(cart, done); }), PrintResult::Printed);
        QCOMPARE(adjustmentDescriptions(), QStringList{description});
    }

    void cartReceiptWithLoyaltyGiftCardAndHealthLines()
    {
        useOpticalVintorStore();
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printShoppingCartReceipt(loyaltySale(), done); }), PrintResult::Printed);
        QVERIFY(matchesGolden("cart_receipt_loyalty.xml", lastBody()));
        // 500 less the distributed 20. Counting the cloth as well would give 516, and ignoring the
        // distributed discount 500.
        QCOMPARE(driver->totalMedicalDevicesValue, 480.0);
    }

    void outsideTheChainGiftCardsEarnPoints()
    {
        useOpticalVintorStore();
        storeSetup().clientName = QStringLiteral("ORMELIN");
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printShoppingCartReceipt(loyaltySale(), done); }), PrintResult::Printed);
        QVERIFY(printer_.journal().last().printedLines().contains(QStringLiteral("Points earned") + QString(20, QLatin1Char(' ')) + QStringLiteral("54")));
    }

    void aCardWithoutPointsPrintsItsLineOnly()
    {
        auto cart = loyaltySale();
        cart->fidelityCard->cardInfo.reset();
        // The gift card payment is replaced by cash for the full 540, so the receipt stays covered
        // and has no gift card lines among those being examined.
        cart->payments = {payment("Contanti", 540, "CASH", "CASH")};
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printShoppingCartReceipt(cart, done); }), PrintResult::Printed);
        const QStringList lines = printer_.journal().last().printedLines();
        const qsizetype card = lines.indexOf(QStringLiteral("CARD: *********4567"));
        // indexOf gives -1 when the card line is missing, and 0 would leave no line before it. The
        // next check starts one line earlier, so both have to be ruled out first.
        QVERIFY(card > 0);
        QCOMPARE(lines.mid(card - 1, 3), (QStringList{QString(35, '-'), "CARD: *********4567", ""}));
        QVERIFY(!lines.join('\n').contains("Points"));
    }

    void withTheLotteryTheFiscalCodeAndHealthLinesGo()
    {
        useOpticalVintorStore();
        enableLottery(QStringLiteral("ABCD1234"));
        auto cart = loyaltySale();
        // Contact and card are removed from the cart, but the fiscal code in the controller and
        // the refusal to send health data stay. Their absence from the golden file is therefore
        // due to the lottery and not to missing data.
        cart->contact.reset();
        cart->fidelityCard.reset();
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printShoppingCartReceipt(cart, done); }), PrintResult::Printed);
        QVERIFY(matchesGolden("cart_receipt_lottery.xml", lastBody()));
    }

    // A code the printer's lottery command cannot hold is not written; the receipt then
    // carries the customer's fiscal code and the health-system lines instead.
    void theReceiptCarriesTheLotteryOrTheFiscalCode_data()
    {
        QTest::addColumn<bool>("workOrder");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("lottery");
        // Sixteen characters is the longest code that is written; the next row, one character
        // longer, shows the other side of the limit.
        QTest::newRow("cart, sixteen characters") << false << "ABCDEFGH12345678" << true;
        QTest::newRow("cart, seventeen characters") << false << "ABCDEFGH123456789" << false;
        QTest::newRow("work order, eight characters") << true << "ABCD1234" << true;
        QTest::newRow("work order, seventeen characters") << true << "ABCDEFGH123456789" << false;
    }
    void theReceiptCarriesTheLotteryOrTheFiscalCode()
    {
        QFETCH(bool, workOrder);
        QFETCH(QString, code);
        QFETCH(bool, lottery);
        useOpticalVintorStore();
        enableLottery(code);
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        if (workOrder) {
            loadVats({{4, 1}, {5, 2}, {std::nullopt, 3}});
            auto order = fiscalGlassesOrder();
            StateController::shared()._workOrder = order;
            QCOMPARE(run([&](auto done) { driver->printWorkOrderSaleReceipt(order, QStringLiteral("G1"), done); }),
                     PrintResult::Printed);
        } else {
            QCOMPARE(run([&](auto done) { driver->printShoppingCartReceipt(loyaltySale(), done); }),
                     PrintResult::Printed);
        }
        const QStringList lines = printer_.journal().last().printedLines();
        // The lottery command and the three lines below are checked against opposite values, so a
        // receipt that carries both, or neither, fails. The code looked for is the same in the
        // controller and on the order's contact.
        QCOMPARE(lastBody().contains("<directIO command=\"1135\""), lottery);
        QCOMPARE(lines.contains("********* RSSNNA80A41H501Z *********"), !lottery);
        QCOMPARE(lines.contains("Il paziente si oppone alla"), !lottery);
        QCOMPARE(lines.contains("(DM)=DISPOSITIVO MEDICO"), !lottery);
    }

    void theRtDriverPrintsTheSameReceipt()
    {
        useOpticalVintorStore();
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printShoppingCartReceipt(loyaltySale(), done); }),
                 PrintResult::Printed);
        // Kept before the second print, because lastBody() afterwards returns the other driver's
        // document. Each job gets a newly built sale, so nothing the first print may have changed
        // in its cart can reach the second.
        const QByteArray base = lastBody();
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinterRT>()->printShoppingCartReceipt(loyaltySale(), done); }),
                 PrintResult::Printed);
        QCOMPARE(lastBody(), base);
    }

    void aRowWithoutDepartmentSendsNothing()
    {
        auto cart = plainSale();
        // Just the last row loses its department while the first is still complete. That must stop
        // the whole document, not merely leave the row out.
        cart->cartItems.last()->barcodeInfo->FiscalPrinterDepartment.reset();
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printShoppingCartReceipt(cart, done); }),
                 PrintResult::NotPrinted);
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinterRT>()->printRefundReceipt(cart, done); }),
                 PrintResult::NotPrinted);
        // Counted after both jobs, so it covers the receipt of one driver and the refund of the
        // other.
        QCOMPARE(printer_.requests().size(), 0);
    }

    // A cart without rows (a voucher sold alone) gives a receipt nothing to sell: its total
    // would be nothing, every payment on it change. No receipt is sent, however it was paid.
    void aCartWithoutRowsSendsNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("category");
        QTest::newRow("paid in cash") << "CASH" << "CASH";
        QTest::newRow("paid by card") << "EP1" << "EFT";
    }
    void aCartWithoutRowsSendsNothing()
    {
        QFETCH(QString, code);
        QFETCH(QString, category);
        auto cart = cartOf({}, {payment("Pagamento", 30, code, category)});
        // Set by hand because there are no rows to add up. The cart is worth 30 and its payment
        // covers it, so the refusal has to come from the missing rows and not from a total of
        // zero.
        cart->grossValue = cart->netValue = 30;
        cart->voucherSaleAmount = 30;
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printShoppingCartReceipt(cart, done); }),
                 PrintResult::NotPrinted);
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinterRT>()->printShoppingCartReceipt(cart, done); }),
                 PrintResult::NotPrinted);
        QCOMPARE(printer_.requests().size(), 0);
    }

    // A figure that is not a number has no text on the document: the printer would be sent an
    // empty price or payment. Nothing is sent and the job is not printed.
    void anAmountThatIsNoNumberSendsNothing_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("figure");
        const QStringList carts{"cart receipt", "refund", "RT refund"};
        for (const QString& document : carts) {
            // Three documents with six figures each, five for the work order and one for the card
            // slip make 24 cases. Adding a figure here also needs a branch below that spoils it,
            // since the last else takes whatever name is left.
            for (const char* figure : {"unit price", "quantity", "row discount", "payment", "cart discount", "total"})
                QTest::addRow("%s: %s", qPrintable(document), figure) << document << QString::fromLatin1(figure);
        }
        for (const char* figure : {"unit price", "quantity", "row discount", "payment", "medical total"})
            QTest::addRow("work-order receipt: %s", figure) << "work-order receipt" << QString::fromLatin1(figure);
        QTest::newRow("card slip: amount") << "card slip" << "amount";
    }
    void anAmountThatIsNoNumberSendsNothing()
    {
        QFETCH(QString, document);
        QFETCH(QString, figure);
        // Both kinds are used, and the cart's quantity is even negative infinity, because a test
        // for NaN alone would let an infinite amount through.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        PrintResult result = PrintResult::Printed;
        if (document == "work-order receipt") {
            useOpticalVintorStore();
            loadVats({{4, 1}, {5, 2}, {std::nullopt, 3}});
            auto order = fiscalGlassesOrder();
            StateController::shared()._workOrder = order;
            // The frame is a medical device inside the group that is printed, so its price,
            // quantity and discount belong to the document. Its net value feeds the medical total,
            // which is why the last branch spoils that field.
            WorkOrderDetail& frame = *order->OrderDetail.at(1);
            if (figure == "unit price")
                frame.GrossUnitValueVatIncluded = nan;
            else if (figure == "quantity")
                frame.OrderedQuantity = inf;
            else if (figure == "row discount")
                frame.DiscountValue = inf;
            else if (figure == "payment")
                order->payments.last()->amount = nan;
            else
                frame.NetRowValueVatIncluded = inf;
            result = run([&](auto done) {
                std::make_shared<EpsonFiscalPrinter>()->printWorkOrderSaleReceipt(order, QStringLiteral("G1"), done);
            });
        } else if (document == "card slip") {
            result = run([&](auto done) {
                auto driver = std::make_shared<EpsonFiscalPrinter>();
                driver->printCardPaymentSlip(std::make_shared<PTTransactionResult>(), inf, done);
            });
        } else {
            auto cart = plainSale();
            ShoppingCartItem& first = *cart->cartItems.first();
            if (figure == "unit price")
                first.GrossUnitValue = nan;
            else if (figure == "quantity")
                first.Quantity = -inf;
            else if (figure == "row discount")
                first.DiscountValue = inf;
            else if (figure == "payment")
                cart->payments.first()->amount = nan;
            else if (figure == "cart discount")
                cart->effects->first()->rowDiscountValue = nan;
            else
                cart->netValue = nan;
            // Held through the base class, so that the same calls below reach the RT driver's own
            // refund when the document asks for it.
            std::shared_ptr<EpsonFiscalPrinter> driver = std::make_shared<EpsonFiscalPrinter>();
            if (document == "RT refund")
                driver = std::make_shared<EpsonFiscalPrinterRT>();
            result = run([&](auto done) {
                if (document == "cart receipt")
                    driver->printShoppingCartReceipt(cart, done);
                else
                    driver->printRefundReceipt(cart, done);
            });
        }
        // What the document does not write (the RT refund has no payments or cart discounts,
        // the cart receipt no total) cannot keep it from being sent.
        const bool written = !(document == "RT refund" && (figure == "payment" || figure == "cart discount"))
            && !(document == "refund" && figure == "payment") && !(document == "cart receipt" && figure == "total");
        // Four of the 24 cases leave the document intact and are printed with one request: payment
        // and cart discount on the RT refund, payment on the other refund, and total on the cart
        // receipt. The remaining twenty must be stopped before anything is sent.
        QCOMPARE(result, written ? PrintResult::NotPrinted : PrintResult::Printed);
        QCOMPARE(printer_.requests().size(), written ? 0 : 1);
        // Has something to look at in the four printed cases alone. There it makes sure that the
        // spoiled figure was really left out and not written as an empty attribute.
        for (const auto& request : printer_.requests()) {
            for (const char* empty : {"quantity=\"\"", "unitPrice=\"\"", "amount=\"\"", "payment=\"\""})
                QVERIFY2(!request.body.contains(empty), empty);
        }
    }

    // ---- Refunds ---------------------------------------------------------------------------

    void refunds_data()
    {
        QTest::addColumn<bool>("rt");
        QTest::addColumn<QString>("golden");
        QTest::newRow("fiscal printer") << false << "refund.xml";
        QTest::newRow("RT printer") << true << "refund_rt.xml";
    }
    void refunds()
    {
        QFETCH(bool, rt);
        QFETCH(QString, golden);
        storeSetup().ECRMFidelityMessage = QStringLiteral("Punti validi fino al 31/12");
        StateController::shared().nextCreditNoteNumber = 88;
        auto taken = row(product("Occhiali & Co", 1, "RB-3025"), -1, -150, 15, 10);
        auto cart = cartOf({taken}, {payment("Contanti", -135, "CASH", "CASH")});
        cart->effects = QList{effect({}, 0, {}, QStringLiteral("Sconto cassa"), 5)};
        // 150 less the discount of 15, given back. It is set by hand so that it agrees with the
        // payment of -135.
        cart->netValue = -135;
        cart->contact = cardHolder();
        cart->fidelityCard = cart->contact->FidelityCard;
        std::shared_ptr<EpsonFiscalPrinter> driver =
            rt ? std::make_shared<EpsonFiscalPrinterRT>() : std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printRefundReceipt(cart, done); }), PrintResult::Printed);
        QVERIFY(matchesGolden(golden, lastBody()));
        // The two drivers write different documents, each with its own golden file, yet the
        // printer has to recognise both as a refund.
        QCOMPARE(printer_.journal().last().kind, FakeFiscalPrinter::Document::Kind::Refund);
    }

    void aRefundWithoutCustomerKeepsItsTrailer()
    {
        auto cart = cartOf({row(product("Occhiali", 1), -1, -150)}, {});
        // The card is set without a contact, a combination the refunds above do not have. It must
        // add nothing to the messages of type 2 collected below.
        cart->fidelityCard = cardHolder()->FidelityCard;
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printRefundReceipt(cart, done); }),
                 PrintResult::Printed);
        QStringList trailer;
        for (const auto& message : printer_.journal().last().elementsNamed("printRecMessage")) {
            if (message.attribute("messageType") == "2")
                trailer << message.attribute("message");
        }
        // Compares the whole list, so an extra customer or points line of this type would fail as
        // much as a missing blank or till line.
        QCOMPARE(trailer, (QStringList{"", "", "Tk. 57 / ZOV Izirov 3"}));
    }

    // While another sale's print on this printer is unresolved, no fiscal document of either
    // driver starts: nothing is sent and the job is not printed.
    void whileAnotherPrintIsUnresolvedNoDocumentStarts_data()
    {
        QTest::addColumn<bool>("rt");
        QTest::addColumn<bool>("refund");
        QTest::newRow("fiscal printer: receipt") << false << false;
        QTest::newRow("fiscal printer: refund") << false << true;
        QTest::newRow("RT printer: receipt") << true << false;
        QTest::newRow("RT printer: refund") << true << true;
    }
    void whileAnotherPrintIsUnresolvedNoDocumentStarts()
    {
        QFETCH(bool, rt);
        QFETCH(bool, refund);
        // Taken before the job starts and kept in a local variable until the test ends, so the
        // printer is still held while the driver decides and during the wait below. The check
        // after it makes sure that the hold was really obtained.
        const auto hold = FiscalPrintGuard::hold(FiscalPrintGuard::currentPrinter());
        QVERIFY(hold);
        auto cart = cartOf({row(product("Occhiali", 1), refund ? -1 : 1, 150)},
                           {payment("Contanti", 150, "CASH", "CASH")});
        std::shared_ptr<EpsonFiscalPrinter> driver =
            rt ? std::make_shared<EpsonFiscalPrinterRT>() : std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) {
                     if (refund)
                         driver->printRefundReceipt(cart, done);
                     else
                         driver->printShoppingCartReceipt(cart, done);
                 }),
                 PrintResult::NotPrinted);
        // The job has already completed here. The wait keeps the event loop running, so a request
        // sent late would still arrive and be counted.
        QTest::qWait(50);
        QCOMPARE(printer_.requests().size(), 0);
    }

    // Goods sold under a promotion and given back, priced by the store's engine as they were
    // sold: each row's refund line carries its discount, and the refund comes to what is paid
    // back, to the cent (the printer refuses a refund that its payment does not cover).
    void aPromotedReturnPaysBackWhatTheSaleTook_data()
    {
        QTest::addColumn<bool>("rt");
        QTest::addColumn<Goods>("returned");
        for (const bool rt : {false, true}) {
            const char* printer = rt ? "RT printer" : "fiscal printer";
            // The doubled per cent sign is needed because addRow treats the text as a format.
            QTest::addRow("%s: sunglasses 20 %% off", printer) << rt << Goods{{"SOL0002", -1}};
            QTest::addRow("%s: two pairs of sunglasses 20 %% off", printer) << rt << Goods{{"SOL0007", -2}};
            QTest::addRow("%s: contact lenses, the second at half price", printer)
                << rt << Goods{{"LAC0001", -1}, {"LAC0002", -1}};
        }
    }
    void aPromotedReturnPaysBackWhatTheSaleTook()
    {
        QFETCH(bool, rt);
        QFETCH(Goods, returned);
        auto cart = pricedByTheStore(returned);
        QVERIFY(cart);
        // Without this the test could pass on a return the engine priced with no promotion at all.
        // On a returned row the discount is negative, like the row's value.
        QVERIFY(std::any_of(cart->cartItems.cbegin(), cart->cartItems.cend(),
                            [](const auto& row) { return row->DiscountValue < 0; }));
        // The net value of a return is negative, so it is turned round. Working in whole cents
        // lets the payment and the later comparisons agree exactly.
        const qint64 paidBack = -centsOf(cart->netValue);
        QVERIFY(paidBack > 0);
        cart->payments = {payment("Contanti", double(paidBack) / 100, "CASH", "CASH")};
        std::shared_ptr<EpsonFiscalPrinter> driver =
            rt ? std::make_shared<EpsonFiscalPrinterRT>() : std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printRefundReceipt(cart, done); }), PrintResult::Printed);
        const FakeFiscalPrinter::Document& refund = printer_.journal().last();
        QCOMPARE(refund.kind, FakeFiscalPrinter::Document::Kind::Refund);
        // Compared row by row, because a discount attached to the wrong row could still leave the
        // right total. A row at -100.00 with a discount of -20.00 has to print as 100.00 less
        // 20.00, that is 8000.
        QCOMPARE(rowAmounts(refund), rowValues(*cart, -1));
        const FakeFiscalPrinter::Till till = FakeFiscalPrinter::tillOf(refund, {});
        // Total and paid are checked separately: the first shows that the rows add up to the
        // return, the second that the payment written on the document covers it.
        QCOMPARE(till.total, paidBack);
        QCOMPARE(till.paid, paidBack);
    }

    // A piece sold at 100 % off and given back comes to nothing: it goes on a sale receipt, its
    // line given back and its discount both negative, and the receipt comes to 0.
    void aReturnThatComesToNothingGoesOnTheSaleReceipt()
    {
        // -1 x 73.50 is -73.50, and taking away a discount of -73.50 brings it back to 0.
        auto returned = row(product("Occhiali da sole", 1, "SOL-1"), -1, 73.5, -73.5, 100);
        auto cart = cartOf({returned}, {payment("Contanti", 0, "CASH", "CASH")});
        QCOMPARE(cart->netValue, 0.0);
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonFiscalPrinter>()->printShoppingCartReceipt(cart, done); }),
                 PrintResult::Printed);
        const FakeFiscalPrinter::Document& receipt = printer_.journal().last();
        QCOMPARE(receipt.kind, FakeFiscalPrinter::Document::Kind::FiscalReceipt);
        // value(0) gives an empty element when there is no adjustment, so a missing discount line
        // fails this comparison instead of reading past the end of the list.
        QCOMPARE(receipt.elementsNamed("printRecItemAdjustment").value(0).attribute("amount"), QStringLiteral("-73.50"));
        QCOMPARE(rowAmounts(receipt), QList<qint64>{0});
        QCOMPARE(FakeFiscalPrinter::tillOf(receipt, {}).total, qint64(0));
    }

    // ---- Work-order group ---------------------------------------------------------------------

    void workOrderGroup()
    {
        useOpticalVintorStore();
        // Overrides the chain set by the line above while the store stays an optical one with the
        // same message and footer.
        storeSetup().clientName = QStringLiteral("ORMELIN");
        loadVats({{4, 1}, {5, 2}, {std::nullopt, 3}});
        auto order = fiscalGlassesOrder();
        StateController::shared()._workOrder = order;
        auto driver = std::make_shared<EpsonFiscalPrinter>();
        QCOMPARE(run([&](auto done) { driver->printWorkOrderSaleReceipt(order, QStringLiteral("G1"), done); }),
                 PrintResult::Printed);
        QVERIFY(matchesGolden("work_order_receipt.xml", lastBody()));
        // The frame's net 100 and the lens at 80. The frame's discount is already in its net
        // value, so starting from the gross 120 would give 200.
        QCOMPARE(driver->totalMedicalDevicesValue, 180.0);
        QList<std::optional<qint64>> departments;
        for (const auto& line : std::as_const(order->OrderDetail))
            departments << line->FiscalPrinterDepartment;
        // The driver writes the departments onto the order's own lines: VAT 4 gives 1 for the
        // glasses and the frame, 5 gives 2 for the lens, and the missing id gives 3 for the fluid,
        // although the fluid is not in the group being printed.
        QCOMPARE(departments, (QList<std::optional<qint64>>{1, 1, 2, 3}));
    }

    void workOrderGroupOutsideAnOpticalStore()
    {
        loadVats({{4, 1}, {5, 2}, {std::nullopt, 3}});
        // The order is not put into the controller here, so the receipt has to be made from the
        // argument alone.
        auto order = fiscalGlassesOrder();
        QCOMPARE(run([&](auto done) {
                     std::make_shared<EpsonFiscalPrinter>()->printWorkOrderSaleReceipt(order, QStringLiteral("G1"), done);
                 }),
                 PrintResult::Printed);
        const auto document = printer_.journal().last();
        QStringList items;
        for (const auto& item : document.elementsNamed("printRecItem"))
            items << item.attribute("description");
        // The parent line is written even though its price is 0, and the fluid is absent because
        // it does not belong to G1.
        QCOMPARE(items, (QStringList{"Occhiale da vista", "Montatura \"Titan\"", "Lente sx"}));
        QVERIFY(!document.printedLines().join('\n').contains("DISPOSITIVO"));
    }

    // Without a group there is nothing to sell: no rows are written, and the printer, paid
    // for nothing, refuses the receipt.
    void workOrderWithoutGroupWritesNoRows()
    {
        auto order = fiscalGlassesOrder();
        QCOMPARE(run([&](auto done) {
                     std::make_shared<EpsonFiscalPrinter>()->printWorkOrderSaleReceipt(order, std::nullopt, done);
                 }),
                 PrintResult::NotPrinted);
        QString reason;
        // The document is parsed from the body that was sent, since this test is about one the
        // printer refused. Unlike a cart without rows, this receipt does reach the printer.
        const auto document = FakeFiscalPrinter::parse(lastBody(), &reason);
        QVERIFY2(document, qPrintable(reason));
        QVERIFY(document->elementsNamed("printRecItem").isEmpty());
        // The element after the opening one is a blank message and the total follows at once, so
        // nothing that could be sold stands between them.
        QCOMPARE(document->elements.at(1).name, "printRecMessage");
        QCOMPARE(document->elements.at(1).attribute("message"), "");
        QCOMPARE(document->elements.at(2).name, "printRecTotal");
        QCOMPARE(printer_.rejections().size(), 1);
        // The refusal was expected and has just been counted. Leaving it in place would make
        // cleanup() fail the test.
        printer_.clear();
    }

    void aRowWithoutDepartmentStopsTheWorkOrderReceipt_data()
    {
        QTest::addColumn<VatDepartments>("vats");
        QTest::newRow("no VAT list") << VatDepartments{};
        // The three lines of G1 all find a department here; just the fluid, which has no VAT id,
        // does not. The receipt is stopped all the same, so departments are required for the whole
        // order and not merely for the group printed.
        QTest::newRow("a row outside the group has no VAT entry")
            << VatDepartments{{4, 1}, {5, 2}};
        // Finding the entry is not enough: VAT 5, used by the lens, is in the list but leads to no
        // department.
        QTest::newRow("an entry without department")
            << VatDepartments{{4, 1}, {5, std::nullopt}, {std::nullopt, 3}};
    }
    void aRowWithoutDepartmentStopsTheWorkOrderReceipt()
    {
        QFETCH(VatDepartments, vats);
        // An empty set stands for having no list, which differs from a list without entries, so
        // the controller is given an empty optional. Setting it explicitly also drops a list
        // loaded earlier.
        if (vats.isEmpty())
            StateController::shared().setCountryVats(std::nullopt);
        else
            loadVats(vats);
        auto order = fiscalGlassesOrder();
        QCOMPARE(run([&](auto done) {
                     std::make_shared<EpsonFiscalPrinter>()->printWorkOrderSaleReceipt(order, QStringLiteral("G1"), done);
                 }),
                 PrintResult::NotPrinted);
        QCOMPARE(printer_.requests().size(), 0);
    }
};

BREVAN_TEST(FiscalReceiptTests)

#include "FiscalReceiptTests.moc"
