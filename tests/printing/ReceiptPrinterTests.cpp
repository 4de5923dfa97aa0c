// The receipt printer: its column layouts and targets, every document as the printer's
// journal shows it, what a refusing or silent printer gives, the reprint, the connection
// check and the customer displays.
#include "PrintingTestSupport.h"
#include "TestRegistry.h"

#include "FakeFiscalPrinter.h"
#include "FakeReceiptPrinter.h"

#include "backoffice/PrinterRegistry.h"
#include "backoffice/PrinterSettingsServices.h"
#include "platform/Epos2Printer.h"
#include "platform/XmlText.h"
#include "printing/PrintTexts.h"
#include "printing/PrintingServices.h"
#include "printing/displays/EpsonCustomerDisplays.h"
#include "printing/epson-receipt/EpsonNonFiscalPrinter.h"
#include "printing/epson-receipt/PrinterData.h"
#include "records/PaymentServiceRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrderRequests.h"

#include <QRegularExpression>
#include <QTimer>

using namespace printing_testing;
using testing_support::FakeReceiptPrinter;
using ReceiptAnswer = FakeReceiptPrinter::Answer;

// The fake's answer is a column type in printerFailures and reprintResults, so Qt's meta-type
// system has to know it. The macro belongs at global scope, ahead of the first QFETCH that names
// the type.
Q_DECLARE_METATYPE(testing_support::FakeReceiptPrinter::Answer)


namespace {
// Store 12, cash register 3, transaction 57, euros in Italy with Italian amounts, the TM-T88
// series on 42 columns, the printer at the fake.
StateController& useReceiptPrinter(const QString& address)
{
    // The back office is set to an address that refuses connections, so what these tests see comes
    // from the settings below and from the fake printer.
    StateController& state = useBackOffice(QStringLiteral("127.0.0.1:1"));
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(Keys::fiscalPrinter, address);
    defaults.setInteger(Keys::printerType, 1);
    // Row 12 is the TM-T88 entry that seriesTables checks, with the column list 42, 56. Font 0
    // goes with the 42 on which the expected lines in these tests are measured.
    defaults.setInteger(Keys::printerRowNumber, 12);
    defaults.setInteger(Keys::printerFont, 0);
    defaults.setString(Keys::storeId, QStringLiteral("12"));
    defaults.setString(Keys::cashRegister, QStringLiteral("3"));
    defaults.setString(Keys::storeCode, QStringLiteral("MI01"));
    // The clock stands still at the sale's time. Dates and receipt numbers in the golden files
    // would otherwise change with each run.
    Clock::setSource([] { return saleTime(); });
    auto login = std::make_shared<UserValidationResponse>();
    login->currencyId = QStringLiteral("EUR");
    // The country decides whether the medical device footer is printed; medicalFooterOnlyInItaly
    // changes this one value to show it.
    login->countryCode = QStringLiteral("ITA");
    login->twoLettersISOCultureCode = QStringLiteral("it");
    SettingsController::shared().setUserSettings(login);
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->receiptHeader = QStringLiteral("OTTICA BREVAN\r\nVia Roma 1");
    setup->receiptFooter = QStringLiteral("Grazie e arrivederci");
    setup->isOpticalClient = true;
    SettingsController::shared().setStoreSetupSettings(setup);
    // VAT id 1 is the one rate with a code here, and goods() and receiptDetail() use it. A test
    // with rows of another id has to put its own list in place, as workOrderDeliveryTotals does.
    auto vat = std::make_shared<CountryVat>();
    vat->vatId = 1;
    vat->code = QStringLiteral("A22");
    state.setCountryVats(QList<std::shared_ptr<CountryVat>>{vat});
    // This number is shared state and may belong to another sale. advanceSlipNamesItsOwnSale
    // relies on it differing from the number stored on the order.
    state.newTransactionNumber = 57;
    state.nextCreditNoteNumber = 9;
    // Labels are looked up in English while the row amounts follow the Italian culture set above.
    // That is why tests search for "Discount" and "TOTAL EUR" beside amounts such as "10,00".
    Localization::setLanguage(QStringLiteral("en"));
    return state;
}

// The product code is "COD-" and the first three letters of the name in capitals: "Occhiali da
// sole" gives COD-OCC, which a later test expects under the row. The VAT id has to match the entry
// made in useReceiptPrinter for the row to show A22.
std::shared_ptr<WSBarcodeInfo> goods(const QString& name, bool medical = false)
{
    auto info = product(name, 1, QStringLiteral("COD-") + name.left(3).toUpper());
    info->VatId = 1;
    info->VatRate = 0.22;
    info->MedicalDevice = medical;
    return info;
}

// The category selects the wording of the discount line and the percentage is used by the "PD%"
// wording; discountLabels lists the outcomes.
std::shared_ptr<Effect> receiptEffect(const QString& category, double percent)
{
    auto made = std::make_shared<Effect>();
    made->effectCategory = category;
    made->rowDiscountPercent = percent;
    return made;
}

// Three frames, a discounted case and a medical lens solution with its share of a discount.
std::shared_ptr<ShoppingCart> sale()
{
    auto frames = row(goods(QStringLiteral("Montatura Aria")), 3, 10);
    auto discounted = row(goods(QStringLiteral("Astuccio")), 1, 20, 2, 10);
    discounted->Effects = QList<std::shared_ptr<Effect>>{receiptEffect(QStringLiteral("PD%"), 10)};
    auto solution = row(goods(QStringLiteral("Soluzione unica"), true), 1, 15);
    solution->fiscalExpenseTypeId = 4;
    solution->fiscalExpenseTypeCode = QStringLiteral("AD");
    // This share counts in the medical total alone: 15 less 1,50 gives 13,50. The VAT line that
    // cartReceipt expects still includes the full 15.
    solution->DistributedDiscount = 1.5;
    // The rows come to 30 + 18 + 15 = 63, the discounted case being 20 less 2. Paying 70 leaves
    // the change of 7 set below; altering a row means altering the change and the expected VAT
    // line too.
    auto cart = cartOf({frames, discounted, solution}, {payment(QStringLiteral("Contanti"), 70, "CA", "CASH")});
    cart->change = 7;
    return cart;
}

// An amount as the receipt prints it ("1.234,50", "-14,70"), in cents.
qint64 printedCents(QString text)
{
    // The thousands dots have to go before the comma becomes a dot, or the decimal point would be
    // removed with them: "1.234,50" turns into 1234,50, then 1234.50, then 123450. Rounding
    // matters because a product such as 0.29 * 100 falls just below 29 in binary.
    return std::llround(text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 100);
}

// What a refund prints, in cents: each row's line with its discount line under it, in order,
// and the total.
struct PrintedRefund
{
    // A discount is already added into the row it stands under, so each entry is the row's net
    // amount.
    QList<qint64> rows;
    // Stays empty when no total line is found, so a receipt without a total can't pass for one
    // with a total of 0.
    std::optional<qint64> total;
};

// Reads the refund back from the printed text alone, so that a test can compare the paper with the
// cart. It skips everything up to the heading, collects amounts line by line and stops at the
// total, which leaves the payments below it out of the rows.
PrintedRefund printedRefund(const QString& text)
{
    // A line counts when its label starts in the first column, at least two blanks follow and the
    // amount ends the line. Indented lines are passed over, and so are lines with a VAT code or
    // blanks after the amount.
    static const QRegularExpression amountLine(QStringLiteral("^(\\S.*?) {2,}(-?[0-9.]+,[0-9]{2})$"));
    // "3x  10,00" has the same shape as an amount line and would be taken for a row of its own, so
    // quantity lines are sorted out with this second pattern.
    static const QRegularExpression quantityLine(QStringLiteral("^[0-9]+x  "));
    PrintedRefund refund;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Searching a string list with a pattern asks for a match of the whole line, hence the ".*"
    // for what follows the heading. If the heading is absent the index is -1, the loop does not
    // start and the result is empty.
    const qsizetype heading = lines.indexOf(QRegularExpression(QStringLiteral("PRATICA DI RESO .*")));
    for (qsizetype i = heading + 1; heading >= 0 && i < lines.size(); ++i) {
        const QRegularExpressionMatch line = amountLine.match(lines.at(i));
        if (!line.hasMatch() || quantityLine.match(lines.at(i)).hasMatch())
            continue;
        const qint64 amount = printedCents(line.captured(2));
        if (line.captured(1).startsWith(QStringLiteral("TOTAL "))) {
            refund.total = amount;
            break;
        }
        // A discount line belongs to the row just above it: 73,50 followed by "-14,70" becomes
        // 7350 - 1470 = 5880 cents. A discount with no row before it is kept as a row, so the
        // comparison with the cart fails instead of losing it.
        if (line.captured(1).startsWith(QStringLiteral("Discount")) && !refund.rows.isEmpty())
            refund.rows.last() += amount;
        else
            refund.rows << amount;
    }
    return refund;
}

// A detail without a parent is a top-level row; one with a parent belongs to that group's tree.
// The id also makes the product code, so the tests can look for "P-L1" or "P-P" to see whether one
// particular row was printed.
std::shared_ptr<WorkOrderDetail> receiptDetail(const QString& id, const std::optional<QString>& parent, const QString& name,
                                        double quantity, double unitValue)
{
    auto made = std::make_shared<WorkOrderDetail>();
    made->OrderDetailId = id;
    made->ParentOrderDetailId = parent;
    made->ProductName = name;
    made->ProductCode = QStringLiteral("P-") + id;
    made->OrderedQuantity = quantity;
    made->GrossUnitValueVatIncluded = unitValue;
    // The net is quantity times unit value with no discount. A caller that sets DiscountValue has
    // to correct the net itself, as the lenses in receiptGlassesOrder do.
    made->NetRowValueVatIncluded = quantity * unitValue;
    made->VatId = 1;
    made->VatRate = 0.22;
    return made;
}

// One group with two children: lenses at 90 and a frame at 80. The group row itself is worth 0, so
// the sale's value comes from the children.
std::shared_ptr<WorkOrder> receiptGlassesOrder()
{
    auto order = std::make_shared<WorkOrder>();
    order->OrderNumber = 3141;
    order->CreateTime = QDateTime(QDate(2024, 3, 10), QTime(9, 15), QTimeZone("Europe/Rome"));
    order->contact = cardHolder();
    order->contact->FiscalCode = QStringLiteral("RSSNNA80A41H501Z");
    // The advance and the order's net value are set independently of the rows below, which come to
    // 170. A test that mixes them up prints a visibly different number.
    order->AdvancePayedValue = 40;
    order->NetValueVatIncluded = 1180;
    auto group = receiptDetail(QStringLiteral("G1"), std::nullopt, QStringLiteral("Occhiale da vista"), 1, 0);
    auto lenses = receiptDetail(QStringLiteral("L1"), QStringLiteral("G1"), QStringLiteral("Lenti progressive"), 2, 50);
    lenses->MedicalDevice = true;
    lenses->DiscountValue = 10;
    // Replaces the 100 worked out by receiptDetail: 2 x 50 less the discount of 10.
    lenses->NetRowValueVatIncluded = 90;
    lenses->FiscalExpenseType = std::make_shared<FiscalExpenseTypes>();
    lenses->FiscalExpenseType->fiscalExpenseTypeId = 4;
    lenses->FiscalExpenseType->code = QStringLiteral("AA");
    auto frame = receiptDetail(QStringLiteral("F1"), QStringLiteral("G1"), QStringLiteral("Montatura"), 1, 80);
    order->OrderDetail = {group, lenses, frame};
    // The payment covers the two rows that have a value, 90 + 80.
    order->payments = {payment(QStringLiteral("Carta"), 170, "CC", "CARD")};
    return order;
}

// Pair A 100.00 (frame 60.00 at 22 %, lenses 20.00 + 20.00 at 4 %), pair B 80.00 (frame 45.00,
// lenses 17.50 + 17.50) and a product 30.00 at 22 %; the glasses rows carry the frame's VAT.
std::shared_ptr<WorkOrder> deliveryOrder(bool withPairB = true, bool withProduct = true)
{
    auto order = std::make_shared<WorkOrder>();
    // The order's own id doubles as a group argument: workOrderDeliveryTotals passes "ORDER" to
    // have every row printed.
    order->OrderId = QStringLiteral("ORDER");
    order->OrderNumber = 3142;
    // Lenses carry VAT id 2 at 4 %, for which useReceiptPrinter has no entry. A test that uses
    // this order has to supply a code for both ids.
    const auto lens = [](const QString& id, const QString& parent, double value) {
        auto made = receiptDetail(id, parent, QStringLiteral("Lente ") + id, 1, value);
        made->VatId = 2;
        made->VatRate = 0.04;
        return made;
    };
    // The pair's row already holds the sum of its children: 100 = 60 + 20 + 20. A total that added
    // parents and children together would come out at 200, which is what the delivery test guards
    // against.
    order->OrderDetail = {receiptDetail(QStringLiteral("GA"), std::nullopt, QStringLiteral("Occhiale A"), 1, 100),
                          receiptDetail(QStringLiteral("FA"), QStringLiteral("GA"), QStringLiteral("Montatura A"), 1, 60),
                          lens(QStringLiteral("RA"), QStringLiteral("GA"), 20), lens(QStringLiteral("LA"), QStringLiteral("GA"), 20)};
    // Pair B repeats the pattern with half amounts: 45 + 17.50 + 17.50 = 80.
    if (withPairB)
        order->OrderDetail << receiptDetail(QStringLiteral("GB"), std::nullopt, QStringLiteral("Occhiale B"), 1, 80)
                           << receiptDetail(QStringLiteral("FB"), QStringLiteral("GB"), QStringLiteral("Montatura B"), 1, 45)
                           << lens(QStringLiteral("RB"), QStringLiteral("GB"), 17.5)
                           << lens(QStringLiteral("LB"), QStringLiteral("GB"), 17.5);
    if (withProduct)
        order->OrderDetail << receiptDetail(QStringLiteral("P"), std::nullopt, QStringLiteral("Astuccio"), 1, 30);
    return order;
}

// The ticket text holds a fixed 12,50 and has nothing to do with the amount passed to
// printCardPaymentSlip. Tests that pass 1, 2 or 3 can therefore tell the slips apart by the "EUR
// 2.00" or "EUR 3.00" that comes from the argument.
std::shared_ptr<PTTransactionResult> terminalReply()
{
    auto reply = std::make_shared<PTTransactionResult>();
    reply->ticket = QStringLiteral("BANCA BREVAN\r\nIMPORTO EUR 12,50\r\nAUT. 123456");
    reply->pan = QStringLiteral("4111111111111234");
    reply->stan = QStringLiteral("000321");
    reply->transactionMessage = QStringLiteral("TRANSAZIONE NEGATA");
    return reply;
}

// The cart has no rows and no payments, so whatever the slip shows about the voucher has to come
// from vouchersInfo. The message has two lines, which takes the line break through the printer as
// well.
std::shared_ptr<ShoppingCart> voucherSale(const QString& code)
{
    auto voucher = giftCard(code, 25, 0, VoucherStates::Creation);
    voucher->generator->voucherGeneratorName = QStringLiteral("Buono fedeltà");
    voucher->generator->message = QStringLiteral("Valido in tutti i negozi\r\nNon convertibile");
    voucher->validityStartDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0), QTimeZone("Europe/Rome"));
    voucher->validityEndDate = QDateTime(QDate(2024, 3, 31), QTime(0, 0), QTimeZone("Europe/Rome"));
    auto cart = cartOf({}, {});
    cart->vouchersInfo = {voucher};
    return cart;
}

// Turns a print call with a completion into a plain return value. The outcome exists before the
// job starts, so a completion called from inside the job is caught as well as a later one. A job
// that does not answer in time gives -1, so the comparison in the test fails and the test doesn't
// hang.
template <class Job>
PrintResult run(Job job)
{
    auto done = outcome<PrintResult>();
    job(done->completion());
    if (!done->wait())
        return PrintResult(-1);
    return done->value;
}
}

// ---- Layouts, targets and series --------------------------------------------------------------

class ReceiptLayoutTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These tests format text and read tables without sending a job, so the address needs nobody
    // behind it.
    void init() { useReceiptPrinter(QStringLiteral("127.0.0.1:1")); }

    void lines_data()
    {
        // The rows are formatted here, before init(): with the store's culture already.
        useReceiptPrinter(QStringLiteral("127.0.0.1:1"));
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString label40 = QString(40, QLatin1Char('L'));
        // On 42 columns the label gets 42 - 11 = 31. The other 11 are 7 for the amount, set to the
        // right, one blank and 3 for the VAT code.
        QTest::newRow("label cut to C - 11")
            << Printer::formatItemLine(42, label40, QStringLiteral("A22"), 5) << QString(31, QLatin1Char('L')) + QStringLiteral("   5,00 A22");
        QTest::newRow("4-character VAT code cut to 3")
            << Printer::formatItemLine(42, QStringLiteral("X"), QStringLiteral("ABCD"), 1) << QStringLiteral("X") + QString(33, ' ') + QStringLiteral("1,00 ABC");
        QTest::newRow("1-character VAT code right-aligned")
            << Printer::formatItemLine(42, QStringLiteral("X"), QStringLiteral("A"), 1) << QStringLiteral("X") + QString(33, ' ') + QStringLiteral("1,00   A");
        // The code's place is filled with blanks, so the line is still 42 long and the amount
        // keeps its column under the rows that have a code.
        QTest::newRow("no VAT code")
            << Printer::formatItemLine(42, QStringLiteral("X"), QString(), 1) << QStringLiteral("X") + QString(33, ' ') + QStringLiteral("1,00    ");
        // This format has no VAT column, so the amount runs to the right edge: 9 + 28 + 5 = 42.
        QTest::newRow("amount line")
            << Printer::formatAmountLine(42, QStringLiteral("TOTAL EUR"), 12.5) << QStringLiteral("TOTAL EUR") + QString(28, ' ') + QStringLiteral("12,50");
        // The currency ends in column 38, exactly where the amounts of the item lines end, and
        // "VATS" is cut to the three places of the code.
        QTest::newRow("tax header")
            << Printer::formatTaxHeader(42, QStringLiteral("EUR"), QStringLiteral("VATS")) << QString(35, ' ') + QStringLiteral("EUR VAT");
        QTest::newRow("currency header") << Printer::formatCurrencyHeader(10, QStringLiteral("EUR")) << QStringLiteral("       EUR");
        // After three places for the code the rest is shared by three columns: (42 - 3) / 3 = 13,
        // each text set to the right in its own.
        QTest::newRow("VAT columns on 42: W = 13")
            << Printer::formatVatColumns(42, QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"))
            << QStringLiteral("  A") + QString(12, ' ') + 'b' + QString(12, ' ') + 'c' + QString(12, ' ') + 'd';
        // (32 - 3) / 3 is cut down to 9. The code is shortened to 3, but a ten-character text is
        // kept whole and moves what follows one place to the right, so no digit of an amount is
        // lost.
        QTest::newRow("VAT columns on 32: W = 9, a long text pushes")
            << Printer::formatVatColumns(32, QStringLiteral("A22X"), QStringLiteral("1234567890"), QStringLiteral("c"), QStringLiteral("d"))
            << QStringLiteral("A22") + QStringLiteral("1234567890") + QString(8, ' ') + 'c' + QString(8, ' ') + 'd';
    }

    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    // The choice depends on length and paper width together. On 42 columns the change falls
    // between 21 and 22 characters, while on 32 columns 18 is already too long; all four rows
    // agree with a limit of half the columns.
    void barcodeOrQRCode_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("qr");
        QTest::newRow("18 on 42") << 18 << 42 << false;
        QTest::newRow("18 on 32") << 18 << 32 << true;
        QTest::newRow("22 on 42") << 22 << 42 << true;
        QTest::newRow("21 on 42") << 21 << 42 << false;
    }

    void barcodeOrQRCode()
    {
        QFETCH(int, length);
        QFETCH(int, columns);
        QFETCH(bool, qr);
        QCOMPARE(Printer::needsQRCode(QString(length, QLatin1Char('7')), columns), qr);
    }

    // A bare address gets the prefix of its kind, and one that already has a prefix, as printer
    // discovery gives it, must not get a second. Text that is neither yields no target, and
    // unreachablePrinters shows what a print does then.
    void targets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("target");
        QTest::newRow("network address") << "192.168.1.50" << "TCP:192.168.1.50";
        QTest::newRow("Bluetooth address") << "00:01:90:AB:CD:EF" << "BT:00:01:90:AB:CD:EF";
        QTest::newRow("discovered network target") << "TCP:192.168.1.50" << "TCP:192.168.1.50";
        QTest::newRow("discovered Bluetooth target") << "BT:00:01:90:AB:CD:EF" << "BT:00:01:90:AB:CD:EF";
        QTest::newRow("a word") << "printer" << "";
    }

    void targets()
    {
        QFETCH(QString, address);
        QFETCH(QString, target);
        // The setting has to be written before the Printer is made, because the target is read
        // from the newly built object.
        UserDefaults::standard().setString(Keys::fiscalPrinter, address);
        QCOMPARE(Printer(nullptr).target, target);
    }

    // The tables are addressed by position: the row number stored in the settings is an index into
    // the names and the columns alike. Inserting or reordering a series would change the model an
    // existing setting means, so sizes and several positions are pinned.
    void seriesTables()
    {
        const QString maker = SettingsController::epsonIntelligentNonFiscal;
        QCOMPARE(PrinterData::printerSeriesNames(maker, 0), QStringList());
        const QStringList names = PrinterData::printerSeriesNames(maker, 1);
        QCOMPARE(names.size(), 19);
        QCOMPARE(names.first(), QStringLiteral("TM-M10"));
        QCOMPARE(names.at(12), QStringLiteral("TM-T88"));
        QCOMPARE(names.last(), QStringLiteral("TM-H6000"));
        // A maker without a table gives one empty column list inside the outer list, unlike the
        // names, which come back as an empty list.
        QCOMPARE(PrinterData::printerSeriesColumns(SettingsController::ditron, 1), QList<QList<int>>{QList<int>()});
        const QList<QList<int>> columns = PrinterData::printerSeriesColumns(maker, 1);
        QCOMPARE(columns.size(), 19);
        QCOMPARE(columns.at(12), (QList<int>{42, 56}));
        QCOMPARE(columns.at(2), (QList<int>{32, 42, 42, 38, 48}));
        // A series may have two, three or five column widths, and their order matters because the
        // font setting goes with a position in the list.
        QCOMPARE(columns.at(7), (QList<int>{52, 42, 35}));
        // The settings screen reaches them through its seam once the printing library is in.
        installPrintingServices();
        // The same tables have to come through the seam as from PrinterData directly. Nothing
        // before this point depends on the installation; the registry checks below do.
        QCOMPARE(PrinterSettingsServices::printerSeriesNames(maker, 1), names);
        QCOMPARE(PrinterSettingsServices::printerSeriesColumns(maker, 1), columns);
        QVERIFY(PrinterRegistry::makePrinter(PrinterKind::EpsonNonFiscal));
        // Both display kinds come back as the same base type, so the casts are what proves that
        // each kind gives its own class.
        QVERIFY(std::dynamic_pointer_cast<EpsonCustomerDisplayNonFiscal>(
            PrinterRegistry::makeCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal)));
        QVERIFY(std::dynamic_pointer_cast<EpsonCustomerDisplayFiscal>(
            PrinterRegistry::makeCustomerDisplay(CustomerDisplayKind::EpsonFiscal)));
    }
};

// ---- Documents ----------------------------------------------------------------------------------

class ReceiptPrinterTests : public QObject
{
    Q_OBJECT

    FakeReceiptPrinter printer_;

    // Asking an empty list for its last element is not allowed in Qt. With nothing printed this
    // gives an empty text, and the golden comparison reports the failure.
    QString journalOfLastJob() const { return printer_.jobs().isEmpty() ? QString() : printer_.jobs().last().journal(); }

    // Looks at the latest job alone, so a test with several documents has to compare each one
    // before printing the next, as slips does.
    bool matchesJournal(const QString& golden) const
    {
        return matchesGolden(golden, journalOfLastJob().toUtf8());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If the fake could not open its port, the tests that expect a print would all fail for
        // the same reason; stopping here names it once.
        QVERIFY(printer_.server().isListening());
        // Shortens the wait for the printer's reply so that the "no answer" case ends soon. The
        // limit belongs to the class, not to one printer object, so cleanupTestCase has to take it
        // back for the tests that run later.
        Epos2Printer::setWaitLimit(std::chrono::milliseconds(3000));
    }

    void cleanupTestCase() { Epos2Printer::setWaitLimit(std::nullopt); }

    // Tests count documents and read the first one, so the fake's record has to be empty each
    // time. The settings are rebuilt too, because several tests change the address, the columns or
    // the country and leave them that way.
    void init()
    {
        printer_.clear();
        useReceiptPrinter(printer_.address());
    }

    // Checks after each test, whatever the test itself looked at: the progress overlay is closed,
    // the network indicator is back to zero and the fake has rejected nothing. The overlay is
    // polled because it may close a little after the completion; the other two are expected to
    // hold by then.
    void cleanup()
    {
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
        QCOMPARE(printer_.rejections(), QStringList());
    }

    void cartReceipt()
    {
        // The cart is kept in a variable because printing writes receiptLines into it, and the
        // checks below read them.
        auto cart = sale();
        StateController::shared().contactFiscalCodeForTransaction = QStringLiteral("RSSNNA80A41H501Z");
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printShoppingCartReceipt(cart, done); }),
                 PrintResult::Printed);
        QCOMPARE(printer_.journal().size(), 1);
        QVERIFY(matchesJournal(QStringLiteral("receipt_printer_cart.txt")));
        // The sale keeps what was printed, line feeds as carriage returns.
        const QString printed = printer_.journal().first().printedText();
        QVERIFY(cart->receiptLines);
        QVERIFY(!cart->receiptLines->contains(QLatin1Char('\n')));
        // Quantity and unit price have a line of their own, so this expects the price of one
        // frame, 10,00, not the row's 30,00.
        QVERIFY(printed.contains(QStringLiteral("3x  10,00\n")));
        // 63 at 22 %: 63 / 1,22 = 51,64 and VAT 11,36 on it; the base printed is 63 - 11,36.
        QVERIFY(printed.contains(QStringLiteral("A22") + QString(8, ' ') + QStringLiteral("51,64") + QString(4, ' ')
                                 + QStringLiteral("22%:11,36") + QString(8, ' ') + QStringLiteral("63,00\n")));
        // The medical total is the solution's 15 less its 1,50 share of the cart's discount.
        QVERIFY(printed.contains(QStringLiteral("dich. dei redditi: 13,50 EUR\n")));
        // Eighteen characters still print as a bar code on 42 columns; on 32 the same length would
        // need a QR code, as barcodeOrQRCode shows.
        QVERIFY(printed.contains(QStringLiteral("[barcode 410012032403150570]")));
    }

    void discountLabels_data()
    {
        QTest::addColumn<std::optional<QList<std::shared_ptr<Effect>>>>("effects");
        QTest::addColumn<QString>("label");
        // Without an effects list the label falls back on the percentage of the row itself, 10,
        // and is printed with two blanks after the word.
        QTest::newRow("no effects") << std::optional<QList<std::shared_ptr<Effect>>>() << QStringLiteral("Discount  10.00%");
        // A list that is present but empty is not the same as no list: the label is blank, yet the
        // line with the amount is still printed.
        QTest::newRow("empty effects") << std::optional(QList<std::shared_ptr<Effect>>()) << QString();
        // The percentage comes from the effect, 12.5, and not from the row's 10. This wording has
        // one blank where the fallback has two.
        QTest::newRow("percent") << std::optional(QList{receiptEffect(QStringLiteral("PD%"), 12.5)}) << QStringLiteral("Discount 12.50%");
        QTest::newRow("value") << std::optional(QList{receiptEffect(QStringLiteral("PDV"), 0)}) << QStringLiteral("Value discount");
        QTest::newRow("price cut") << std::optional(QList{receiptEffect(QStringLiteral("PPC"), 0)}) << QStringLiteral("Price cut");
        // A category without a wording of its own is printed as a value discount.
        QTest::newRow("other") << std::optional(QList{receiptEffect(QStringLiteral("XYZ"), 0)}) << QStringLiteral("Value discount");
    }

    void discountLabels()
    {
        QFETCH(std::optional<QList<std::shared_ptr<Effect>>>, effects);
        QFETCH(QString, label);
        auto item = row(goods(QStringLiteral("Astuccio")), 1, 20, 2, 10);
        item->Effects = effects;
        auto cart = cartOf({item}, {});
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printShoppingCartReceipt(cart, done); }),
                 PrintResult::Printed);
        // The line ends in nine fixed characters: "-2,00" and four blanks where an item line has
        // its VAT code. "Value discount" has 14 letters, so 42 - 14 - 9 = 19 blanks stand between;
        // the blank label leaves 33.
        const QString expected = label + QString(42 - label.size() - 9, ' ') + QStringLiteral("-2,00    \n");
        QVERIFY2(printer_.journal().first().printedText().contains(expected), qPrintable(expected));
    }

    void medicalFooterOnlyInItaly()
    {
        // The sale printed here includes a medical product, so a missing footer can be put down to
        // the country. init() brings Italy back for the next test.
        SettingsController::shared().userSettings()->countryCode = QStringLiteral("FRA");
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printShoppingCartReceipt(sale(), done); }),
                 PrintResult::Printed);
        QVERIFY(!printer_.journal().first().printedText().contains(QStringLiteral("DISPOSITIVO MEDICO")));
    }

    void workOrderReceipt()
    {
        auto order = receiptGlassesOrder();
        QCOMPARE(run([&](auto done) {
                     std::make_shared<EpsonNonFiscalPrinter>()->printWorkOrderSaleReceipt(order, QStringLiteral("G1"), done);
                 }),
                 PrintResult::Printed);
        QVERIFY(matchesJournal(QStringLiteral("receipt_printer_work_order.txt")));
        // Printing creates the sale record on the order and keeps the text there, with carriage
        // returns in place of line feeds as for a cart.
        QVERIFY(order->workOrderSale);
        QVERIFY(order->workOrderSale->receiptLines.contains(QStringLiteral("2x  50,00\r")));

        // Without a group nothing is sold: no rows and a total of 0.
        QCOMPARE(run([&](auto done) {
                     std::make_shared<EpsonNonFiscalPrinter>()->printWorkOrderSaleReceipt(order, std::nullopt, done);
                 }),
                 PrintResult::Printed);
        const QString printed = printer_.journal().last().printedText();
        QVERIFY(!printed.contains(QStringLiteral("P-L1")));
        // The total line is still printed at full width: 9 + 29 + 4 = 42.
        QVERIFY(printed.contains(QStringLiteral("TOTAL EUR") + QString(29, ' ') + QStringLiteral("0,00\n")));
    }

    // What a delivery prints: each delivered tree's rows and their nets in the total, and the
    // VAT of those rows only, each once. VAT lines: code, base, rate and VAT, amount.
    void workOrderDeliveryTotals_data()
    {
        QTest::addColumn<bool>("onePair");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("vatLines");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("notPrinted");
        // Builds the line as the printer lays it out on 42 columns: 3 for the code and three
        // fields of 13, all set to the right.
        const auto vatLine = [](const char* code, const char* base, const char* vat, const char* amount) {
            return QString::fromLatin1(code) + QString::fromLatin1(base).rightJustified(13)
                + QString::fromLatin1(vat).rightJustified(13) + QString::fromLatin1(amount).rightJustified(13);
        };
        // A product outside any pair is its own tree. It prints without the "***" that marks a
        // pair's heading.
        QTest::newRow("the product alone")
            << false << "P" << "30,00" << QStringList{vatLine("A22", "24,59", "22%:5,41", "30,00")}
            << QStringList{"Astuccio", "P-P"} << QStringList{"***", "Montatura"};
        // The total is 60 + 20 + 20; the pair's own 100 is not added to it. The VAT lines split
        // the same rows by rate, 60 at 22 % and 40 at 4 %.
        QTest::newRow("pair A")
            << false << "GA" << "100,00"
            << QStringList{vatLine("A22", "49,18", "22%:10,82", "60,00"), vatLine("B04", "38,46", "4%:1,54", "40,00")}
            << QStringList{"*** Occhiale A", "Montatura A", "Lente RA", "Lente LA"}
            << QStringList{"Astuccio", "Occhiale B"};
        // At 22 % the rows are 60 + 45 + 30 = 135. Dividing by 1.22 gives 110,66, the VAT on that
        // is 24,35, and the base printed is 135 - 24,35 = 110,65, so that base and VAT add up to
        // the amount. Printing the quotient itself would be a cent too much. At 4 % it is 40 + 35
        // = 75.
        QTest::newRow("every row")
            << false << "ORDER" << "210,00"
            << QStringList{vatLine("A22", "110,65", "22%:24,35", "135,00"), vatLine("B04", "72,12", "4%:2,88", "75,00")}
            << QStringList{"*** Occhiale A", "*** Occhiale B", "Montatura B", "Astuccio"} << QStringList{};
        // Asking for the whole order has to give the same figures as asking for its single pair,
        // as in the "pair A" row.
        QTest::newRow("every row of an order of one pair")
            << true << "ORDER" << "100,00"
            << QStringList{vatLine("A22", "49,18", "22%:10,82", "60,00"), vatLine("B04", "38,46", "4%:1,54", "40,00")}
            << QStringList{"*** Occhiale A", "Lente LA"} << QStringList{"Astuccio"};
    }
    void workOrderDeliveryTotals()
    {
        QFETCH(bool, onePair);
        QFETCH(QString, group);
        QFETCH(QString, total);
        QFETCH(QStringList, vatLines);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, notPrinted);
        auto a22 = std::make_shared<CountryVat>();
        a22->vatId = 1;
        a22->code = QStringLiteral("A22");
        auto b04 = std::make_shared<CountryVat>();
        b04->vatId = 2;
        b04->code = QStringLiteral("B04");
        // Takes the place of the list from useReceiptPrinter, which knows id 1 alone, so that the
        // lenses with id 2 have a code to print.
        StateController::shared().setCountryVats(QList<std::shared_ptr<CountryVat>>{a22, b04});
        // One flag drops both pair B and the loose product, leaving an order with a single tree.
        auto order = deliveryOrder(!onePair, !onePair);
        // The payment stays at 30 whatever is delivered, so the expected totals of 100 and 210
        // can't have been taken from the payments.
        order->payments = {payment(QStringLiteral("Contanti"), 30, "CA", "CASH")};
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printWorkOrderSaleReceipt(order, group, done); }),
                 PrintResult::Printed);
        const QString text = printer_.journal().last().printedText();
        const QString totalLine = QStringLiteral("TOTAL EUR") + total.rightJustified(33) + QLatin1Char('\n');
        QVERIFY2(text.contains(totalLine), qPrintable(text));
        // The VAT block: its lines and nothing else between the rules.
        const QString rule = QString(42, QLatin1Char('-')) + QLatin1Char('\n');
        const qsizetype header = text.indexOf(QStringLiteral("VAT      Taxable"));
        // Without this check a missing header would give -1, and the block would be cut from the
        // wrong place in the text.
        QVERIFY(header > 0);
        const qsizetype start = text.indexOf(QLatin1Char('\n'), header) + 1;
        // The block starts after the header line and runs to the next rule. Comparing it whole
        // catches a rate printed twice or a rate of rows not delivered, which a search for single
        // lines would let through.
        const QString block = text.mid(start, text.indexOf(rule, start) - start);
        QCOMPARE(block, vatLines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        for (const QString& line : std::as_const(printed))
            QVERIFY2(text.contains(line), qPrintable(line));
        for (const QString& line : std::as_const(notPrinted))
            QVERIFY2(!text.contains(line), qPrintable(line));
        // The sale keeps the text as printed.
        QVERIFY(order->workOrderSale && order->workOrderSale->receiptLines.contains(QStringLiteral("TOTAL EUR")
                                                                                     + total.rightJustified(33) + QLatin1Char('\r')));
    }

    // A plain return without a promotion, compared as a whole document. Here quantity, price and
    // payment are all negative in the cart.
    void refund()
    {
        auto returned = row(goods(QStringLiteral("Montatura Aria")), -2, -15);
        auto cart = cartOf({returned}, {payment(QStringLiteral("Contanti"), -30, "CA", "CASH")});
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printRefundReceipt(cart, done); }),
                 PrintResult::Printed);
        QVERIFY(matchesJournal(QStringLiteral("receipt_printer_refund.txt")));
    }

    // Goods sold under a promotion and given back, priced by the store's engine as they were
    // sold: each row's discount is printed under its line, and the lines come to the total,
    // which is what is paid back, to the cent.
    void aPromotedReturnPaysBackWhatTheSaleTook_data()
    {
        QTest::addColumn<Goods>("returned");
        QTest::newRow("sunglasses 20 % off") << Goods{{"SOL0002", -1}};
        QTest::newRow("two pairs of sunglasses 20 % off") << Goods{{"SOL0007", -2}};
        QTest::newRow("contact lenses, the second at half price") << Goods{{"LAC0001", -1}, {"LAC0002", -1}};
    }
    void aPromotedReturnPaysBackWhatTheSaleTook()
    {
        QFETCH(Goods, returned);
        // The price comes from the store's engine and not from the test, so the expected amounts
        // below are read from the cart it returns.
        auto cart = pricedByTheStore(returned);
        QVERIFY(cart);
        // A returned cart has a negative net, while the refund prints what is paid back as a
        // positive amount; hence the sign here and for each row below. Working in whole cents
        // makes the comparisons exact.
        const qint64 paidBack = -centsOf(cart->netValue);
        QVERIFY(paidBack > 0);
        cart->payments = {payment(QStringLiteral("Contanti"), double(paidBack) / 100, "CA", "CASH")};
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printRefundReceipt(cart, done); }),
                 PrintResult::Printed);
        const QString text = printer_.journal().last().printedText();
        const PrintedRefund refund = printedRefund(text);
        QList<qint64> worth;
        qsizetype discounted = 0;
        for (const auto& row : std::as_const(cart->cartItems)) {
            worth << -centsOf(row->NetRowValue);
            discounted += row->DiscountValue != 0 ? 1 : 0;
        }
        // Makes sure a promotion was really applied. Without a discounted row the checks below
        // would pass without testing a discount line.
        QVERIFY(discounted > 0);
        // The line feed in front ties the search to the start of a line, so the word elsewhere in
        // the text is not counted. There has to be one discount line for each discounted row, and
        // none for the others.
        QCOMPARE(text.count(QStringLiteral("\nDiscount ")), discounted);
        // Compares values and order together, so a discount printed under the wrong row fails even
        // when the total is right.
        QVERIFY2(refund.rows == worth, qPrintable(text));
        QCOMPARE(refund.total, std::optional<qint64>(paidBack));
    }

    // A piece sold at 100 % off and given back comes to nothing: it goes on the sale's receipt,
    // its line negative and its discount under it giving the line back, and the total is 0.
    void aReturnThatComesToNothingGoesOnTheReceipt()
    {
        // One piece back at 73.50 makes the line -73.50; the discount is negative as well, so its
        // line adds 73.50 and the row ends at 0.
        auto returned = row(goods(QStringLiteral("Occhiali da sole")), -1, 73.5, -73.5, 100);
        auto cart = cartOf({returned}, {payment(QStringLiteral("Contanti"), 0, "CA", "CASH")});
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printShoppingCartReceipt(cart, done); }),
                 PrintResult::Printed);
        const QString text = printer_.journal().last().printedText();
        // The empty string at the end makes the joined text finish with a line feed. The three
        // lines must follow one another directly, and the code line must hold nothing else.
        const QStringList expected{Printer::formatItemLine(42, QStringLiteral("Occhiali da sole"), QStringLiteral("A22"), -73.5),
                                   Printer::formatItemLine(42, QStringLiteral("Discount  100.00%"), QString(), 73.5),
                                   QStringLiteral("COD-OCC"), QString()};
        QVERIFY2(text.contains(expected.join(QLatin1Char('\n'))), qPrintable(text));
        QVERIFY2(text.contains(Printer::formatAmountLine(42, QStringLiteral("TOTAL EUR"), 0) + QLatin1Char('\n')), qPrintable(text));
    }

    // Each copy of the advance slip alone, as a document of its own (the advance's road prints
    // them one at a time and notes each).
    void anAdvanceSlipCopyIsADocumentOfItsOwn_data()
    {
        QTest::addColumn<AdvanceSlipCopy>("copy");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("notNamed");
        QTest::newRow("the customer's") << AdvanceSlipCopy::Customer << "***CLIENT COPY***" << "***STORE COPY***";
        QTest::newRow("the store's") << AdvanceSlipCopy::Store << "***STORE COPY***" << "***CLIENT COPY***";
    }
    void anAdvanceSlipCopyIsADocumentOfItsOwn()
    {
        QFETCH(AdvanceSlipCopy, copy);
        QFETCH(QString, named);
        QFETCH(QString, notNamed);
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printAdvanceSlipCopy(receiptGlassesOrder(), copy, done); }),
                 PrintResult::Printed);
        // The count shows that one copy is sent as one document, and the two searches below show
        // that it is the copy asked for.
        QCOMPARE(printer_.journal().size(), 1);
        const QString text = printer_.journal().first().printedText();
        QVERIFY(text.contains(named));
        QVERIFY(!text.contains(notNamed));
        QVERIFY(text.contains(QStringLiteral("ADVANCE NR.")));
    }

    // A slip printed again after a restart is printed from the record its advance is saved as:
    // both copies name that sale's number, not the shared current one (57, another sale's).
    void advanceSlipNamesItsOwnSale()
    {
        auto order = receiptGlassesOrder();
        // The number is set on the order's own sale record. With 57 still in the shared state, a
        // slip that read it from there would fail the comparison below.
        order->workOrderSale = std::make_shared<WorkOrderSale>();
        order->workOrderSale->TransactionNumber = 61;
        QCOMPARE(run([&](auto done) { std::make_shared<EpsonNonFiscalPrinter>()->printAdvancePaymentSlip(order, done); }),
                 PrintResult::Printed);
        QStringList named;
        // Gathers the lines from all documents, so the check doesn't depend on whether the two
        // copies share one. The exact list also fails if a copy is missing or printed twice.
        for (const auto& document : printer_.journal())
            named += document.printedText().split(QLatin1Char('\n')).filter(QStringLiteral("ADVANCE NR."));
        QCOMPARE(named, (QStringList{QStringLiteral("ADVANCE NR. 61"), QStringLiteral("ADVANCE NR. 61")}));
    }

    void slips()
    {
        storeSetup().advanceMessageLine1 = QStringLiteral("Ritiro entro 30 giorni");
        storeSetup().advanceMessageLine2 = QString();
        UserDefaults::standard().setString(Keys::terminalId, QStringLiteral("T0012"));
        UserDefaults::standard().setString(Keys::loggedInUserCode, QStringLiteral("OP7"));
        // One driver prints all five documents in turn. It takes one at a time, which works
        // because run() waits for each result before the next call.
        const auto driver = std::make_shared<EpsonNonFiscalPrinter>();

        QCOMPARE(run([&](auto done) { driver->printAdvancePaymentSlip(receiptGlassesOrder(), done); }), PrintResult::Printed);
        QVERIFY(matchesJournal(QStringLiteral("receipt_printer_advance.txt")));

        // Printed at the card's approval, before the sale has its number: the shared number (57)
        // is the last sale's, and the copies name the till alone.
        QCOMPARE(run([&](auto done) { driver->printSignatureCopies(terminalReply(), done); }), PrintResult::Printed);
        QVERIFY(matchesJournal(QStringLiteral("receipt_printer_signature_copies.txt")));

        QCOMPARE(run([&](auto done) { driver->printCardPaymentSlip(terminalReply(), 12.5, done); }), PrintResult::Printed);
        QVERIFY(matchesJournal(QStringLiteral("receipt_printer_card_slip.txt")));

        QCOMPARE(run([&](auto done) { driver->printLoyaltyPointsSlip(voucherSale(QStringLiteral("VC123456")), done); }),
                 PrintResult::Printed);
        QVERIFY(matchesJournal(QStringLiteral("receipt_printer_voucher.txt")));

        auto receipt = std::make_shared<Receipt>();
        receipt->receiptBarcode = QStringLiteral("411203240315057");
        // One movement of a single piece and one of two, so the golden file covers both
        // quantities.
        auto single = std::make_shared<Movement>();
        single->barcodeInfo = goods(QStringLiteral("Astuccio"));
        single->barcodeInfo->Barcode = QStringLiteral("8001234567890");
        single->quantity = 1;
        auto pair = std::make_shared<Movement>();
        pair->barcodeInfo = goods(QStringLiteral("Panno"));
        pair->quantity = 2;
        QCOMPARE(run([&](auto done) { driver->printGiftReceipt(receipt, {single, pair}, {}, done); }), PrintResult::Printed);
        QVERIFY(matchesJournal(QStringLiteral("receipt_printer_gift.txt")));
        // Five calls gave five documents: the two copies of the advance slip come out in one job,
        // and so do the signature copies.
        QCOMPARE(printer_.journal().size(), 5);
    }

    void voucherCodeIsAQRCodeOnNarrowPaper()
    {
        // The setting overrides the 42 columns of the series and has to be in place before the
        // driver is made. The code below has 17 characters, too long for a bar code on 32 columns.
        UserDefaults::standard().setInteger(Keys::printerColumns, 32);
        QCOMPARE(run([&](auto done) {
                     std::make_shared<EpsonNonFiscalPrinter>()->printLoyaltyPointsSlip(voucherSale(QStringLiteral("AB1CDEFGHIJKLMNOP")), done);
                 }),
                 PrintResult::Printed);
        const QString journal = printer_.journal().first().journal();
        // The code is also printed as readable text, spaced out and in the small font. The switch
        // back to font_a is part of the check, since otherwise the lines after it would stay
        // small.
        QVERIFY(journal.contains(QStringLiteral("symbol type=qrcode_model_2 level=default width=5 height=5 size=5 \"AB1CDEFGHIJKLMNOP\"\n"
                                                "text \"\\n\"\ntext font=font_b\ntext \" A B 1 C D E F G H I J K L M N O P \"\ntext font=font_a\n")));
        QVERIFY(!journal.contains(QStringLiteral("barcode ")));
    }

    void printerFailures_data()
    {
        QTest::addColumn<ReceiptAnswer>("answer");
        // The four ways differ in what comes back: two refusals from the printer, silence, and an
        // error of the HTTP server. All have to end in the same result for the caller.
        QTest::newRow("cover open") << ReceiptAnswer::CoverOpen;
        QTest::newRow("refused with a code") << ReceiptAnswer::Refuse;
        QTest::newRow("no answer") << ReceiptAnswer::NoAnswer;
        QTest::newRow("server error") << ReceiptAnswer::HttpError;
    }

    void printerFailures()
    {
        QFETCH(ReceiptAnswer, answer);
        // The script covers one answer: the second slip in this test prints without it being
        // reset. The code is the one a refusal carries.
        printer_.script(answer, QStringLiteral("EPTR_REC_EMPTY"));
        const auto driver = std::make_shared<EpsonNonFiscalPrinter>();
        // The outcome is used directly and not through run(), because it also records how often
        // the completion was called and what was on screen at that moment.
        auto done = outcome<PrintResult>();
        driver->printCardPaymentSlip(terminalReply(), 1, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::NotPrinted);
        QCOMPARE(done->calls, 1);
        // The overlay and the network indicator have to be gone before the caller hears of the
        // failure, so that a message shown from the completion isn't covered by them.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
        // The failed document is gone from the printer's buffer: the next one prints alone.
        QCOMPARE(run([&](auto next) { driver->printCardPaymentSlip(terminalReply(), 2, next); }), PrintResult::Printed);
        QCOMPARE(printer_.journal().size(), 1);
        // A slip left behind in the buffer would be sent along with the next one and the word
        // would appear twice. The amount below shows that the one printed is the second slip.
        QCOMPARE(printer_.journal().first().printedText().count(QStringLiteral("ACQUISTO")), 1);
        QVERIFY(printer_.journal().first().printedText().contains(QStringLiteral("EUR 2.00")));
    }

    void unreachablePrinters_data()
    {
        QTest::addColumn<QString>("address");
        // The cases fail at different stages: no target at all, a kind of connection that can't be
        // used here, a port that refuses, and an address that is more than host and port.
        QTest::newRow("a word gives no target") << QStringLiteral("printer");
        QTest::newRow("Bluetooth") << QStringLiteral("BT:00:01:90:AB:CD:EF");
        QTest::newRow("connection refused") << QStringLiteral("127.0.0.1:1");
        QTest::newRow("a path in the address") << QStringLiteral("TCP:127.0.0.1:1/x?y=1");
    }

    void unreachablePrinters()
    {
        QFETCH(QString, address);
        UserDefaults::standard().setString(Keys::fiscalPrinter, address);
        const auto driver = std::make_shared<EpsonNonFiscalPrinter>();
        // The result is NotPrinted even for a refused connection. reprintReceipt reports NoReply
        // for the same address, so the two roads should not be merged without care.
        QCOMPARE(run([&](auto done) { driver->printShoppingCartReceipt(sale(), done); }), PrintResult::NotPrinted);
        QCOMPARE(driver->checkConnection(), 255);
        // The document was built before the connection failed, so the buffer has to be emptied on
        // this road too; otherwise the next print would begin with this receipt.
        QCOMPARE(driver->epson.printer->commandBuffer(), QString());
        QVERIFY(printer_.requests().isEmpty());
    }

    void unknownSeriesPrintsNothing()
    {
        // 2 to the power of 40 has 32 zero bits at its end. Cut to 32 bits it would become 0, a
        // valid row, and the wrong series would be chosen without notice.
        UserDefaults::standard().setInteger(Keys::printerRowNumber, qint64(1) << 40);
        const auto driver = std::make_shared<EpsonNonFiscalPrinter>();
        QVERIFY(!driver->epson.printer);
        auto done = outcome<PrintResult>();
        driver->printShoppingCartReceipt(sale(), done->completion());
        // Read straight after the call and before any waiting, so an overlay that was opened and
        // then closed a moment later would show up.
        QCOMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::NotPrinted);
        QCOMPARE(driver->checkConnection(), 255);
    }

    void oneDocumentAtATime()
    {
        const auto driver = std::make_shared<EpsonNonFiscalPrinter>();
        auto second = outcome<PrintResult>();
        auto third = outcome<PrintResult>();
        // Started while the first one is being handed over: refused without printing.
        QTimer::singleShot(0, [&] { driver->printCardPaymentSlip(terminalReply(), 2, second->completion()); });
        auto first = outcome<PrintResult>();
        // The completion starts the third document itself, so the driver has to free its slot
        // before it calls back. The references held by both lambdas stay valid because the test
        // waits for all three outcomes before it returns.
        driver->printCardPaymentSlip(terminalReply(), 1, [&, done = first->completion()](PrintResult result) {
            done(result);
            // The slot is free again: a document started from the completion prints.
            driver->printCardPaymentSlip(terminalReply(), 3, third->completion());
        });
        QVERIFY(first->wait());
        QVERIFY(second->wait());
        QVERIFY(third->wait());
        QCOMPARE(first->value, PrintResult::Printed);
        QCOMPARE(second->value, PrintResult::NotPrinted);
        QCOMPARE(third->value, PrintResult::Printed);
        // Two documents for three calls: the refused one left nothing behind, and the one after it
        // is the third, with 3.00.
        QCOMPARE(printer_.journal().size(), 2);
        QVERIFY(printer_.journal().at(1).printedText().contains(QStringLiteral("EUR 3.00")));
    }

    void sentDocumentOutlivesItsDriver()
    {
        auto done = outcome<PrintResult>();
        // The only owner held by the test is gone at the end of this statement, while the reply is
        // still to come. Whatever the completion needs must be kept alive by the job in progress.
        std::make_shared<EpsonNonFiscalPrinter>()->printCardPaymentSlip(terminalReply(), 1, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, PrintResult::Printed);
    }

    void reprint()
    {
        const auto driver = std::make_shared<EpsonNonFiscalPrinter>();
        QCOMPARE(run([&](auto done) {
                     driver->reprintReceipt(QStringLiteral("OTTICA BREVAN\r\nFish & <Chips>"), QStringLiteral("411203240315057"), done);
                 }),
                 PrintResult::Printed);
        // value(0) gives an empty request when none arrived, so the checks below fail in the
        // ordinary way and don't read past the end of the list.
        const auto request = printer_.requestsTo(FakeReceiptPrinter::printPath).value(0);
        QCOMPARE(request.target, QByteArray("/cgi-bin/epos/service.cgi?devid=local_printer&timeout=3000"));
        QCOMPARE(request.header("Content-Type"), QByteArray("text/xml"));
        QVERIFY(!request.hasHeader("Accept"));
        // The bytes sent are compared here, where "&" and "<" have to be escaped. The check after
        // it reads the same document as the printer understands it, with the characters back and
        // the carriage return and line feed turned into one line break.
        QVERIFY(matchesGolden(QStringLiteral("receipt_printer_reprint.xml"), request.body));
        QCOMPARE(printer_.journal().first().printedText(),
                 QStringLiteral("REPRINT\n\nOTTICA BREVAN\nFish & <Chips>\n[barcode 411203240315057]"));
    }

    void reprintResults_data()
    {
        QTest::addColumn<ReceiptAnswer>("answer");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<PrintResult>("result");
        QTest::newRow("printed") << ReceiptAnswer::Printed << true << PrintResult::Printed;
        QTest::newRow("refused") << ReceiptAnswer::CoverOpen << true << PrintResult::NotPrinted;
        QTest::newRow("error status") << ReceiptAnswer::HttpError << true << PrintResult::NotPrinted;
        // The reprint tells a printer that could not be reached from one that answered with a
        // refusal or an error, which is NotPrinted in the rows above.
        QTest::newRow("printer off") << ReceiptAnswer::Printed << false << PrintResult::NoReply;
    }

    void reprintResults()
    {
        QFETCH(ReceiptAnswer, answer);
        QFETCH(bool, reachable);
        QFETCH(PrintResult, result);
        printer_.script(answer);
        // The address has to change before the driver is made two lines further down, since the
        // target is taken when a printer is built.
        if (!reachable)
            UserDefaults::standard().setString(Keys::fiscalPrinter, QStringLiteral("127.0.0.1:1"));
        auto done = outcome<PrintResult>();
        std::make_shared<EpsonNonFiscalPrinter>()->reprintReceipt(QStringLiteral("A"), QStringLiteral("B"), done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, result);
        QCOMPARE(done->overlayCountDuringCompletion, 0);
    }

    void connectionCheck()
    {
        // The settings screen's check goes through the seam, which has nothing behind it until the
        // printing services are installed.
        installPrintingServices();
        auto code = outcome<int>();
        PrinterSettingsServices::checkReceiptPrinterConnection(code->completion());
        QVERIFY(code->wait());
        QCOMPARE(code->value, PrinterSettingsServices::kConnected);
        // One status query and no job: checking the connection must not use any paper.
        QCOMPARE(printer_.statusQueries(), 1);
        QVERIFY(printer_.jobs().isEmpty());

        printer_.setStatus(0x400); // a mechanical error
        // A printer that answers but reports an error gives the same 255 as one that can't be
        // reached.
        QCOMPARE(std::make_shared<EpsonNonFiscalPrinter>()->checkConnection(), 255);
    }

    void answersWithoutPrinting()
    {
        const auto driver = std::make_shared<EpsonNonFiscalPrinter>();
        auto z = outcome<PrintResult>();
        auto text = outcome<PrintResult>();
        auto counter = outcome<std::optional<double>>();
        auto serial = outcome<std::optional<QString>>();
        auto status = outcome<std::optional<QString>>();
        // The outcomes start with values the driver must not return. A completion that was not
        // called, or that passed on nothing, would otherwise look like the expected empty answer.
        serial->value = QStringLiteral("x");
        status->value = QStringLiteral("x");
        counter->value = -1;
        driver->printZReport(z->completion());
        driver->printNonFiscalText(QStringLiteral("x"), text->completion());
        driver->readPrinterCounter(1, counter->completion());
        driver->readPrinterSerialNumber(serial->completion());
        driver->queryPrinterStatus(status->completion());
        // At once: inside the call, as the printer protocol answers what a printer cannot do.
        QCOMPARE(z->calls + text->calls + counter->calls + serial->calls + status->calls, 5);
        // Waiting lets pending events run, and the count is taken again afterwards, so a second,
        // late call of any completion is noticed.
        QVERIFY(z->wait() && text->wait() && counter->wait() && serial->wait() && status->wait());
        QCOMPARE(z->calls + text->calls + counter->calls + serial->calls + status->calls, 5);
        QCOMPARE(z->value, PrintResult::Printed);
        QCOMPARE(text->value, PrintResult::Printed);
        // No counter on this printer: 0, which is an answer.
        QCOMPARE(counter->value, std::optional<double>(0.0));
        QVERIFY(!serial->value);
        QVERIFY(!status->value);
        // All five answers are given without asking the printer.
        QVERIFY(printer_.requests().isEmpty());
    }
};

// ---- Customer displays ----------------------------------------------------------------------------

class CustomerDisplayTests : public QObject
{
    Q_OBJECT

    FakeReceiptPrinter printer_;

    // The display calls hand back no result, so the fake's record is the one thing to wait for.
    // The wait's own result is dropped because each caller compares the size. The short pause
    // afterwards gives a surplus document time to arrive and spoil that comparison.
    QList<QPair<QByteArray, QByteArray>> waitForDocuments(int count)
    {
        (void)QTest::qWaitFor([&] { return printer_.displayDocuments().size() >= count; }, 10000);
        QTest::qWait(50);
        return printer_.displayDocuments();
    }

private Q_SLOTS:
    void init()
    {
        printer_.clear();
        // The address has the prefix that printer discovery gives it, so the displays also have to
        // find the host when "TCP:" stands in front.
        useReceiptPrinter(QStringLiteral("TCP:") + printer_.address());
    }

    void receiptPrinterDisplay()
    {
        // Showing two lines takes two documents, first a clear and then the text, so that nothing
        // of the previous text stays on the display. The temporary object is gone before they
        // arrive.
        EpsonCustomerDisplayNonFiscal().showLines(QStringLiteral("Montatura Aria & Co"), QStringLiteral("TOTAL"));
        const auto documents = waitForDocuments(2);
        QCOMPARE(documents.size(), 2);
        const QByteArray head = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                "<epos-display xmlns=\"http://www.epson-pos.com/schemas/2012/09/epos-display\">";
        QCOMPARE(documents.at(0).second, head + "<clear/></epos-display></s:Body></s:Envelope>");
        // Escaped first, then cut at 19 before the entity it would split, and padded.
        QCOMPARE(documents.at(1).second, head + "<text>Montatura Aria      </text><text>TOTAL               </text>"
                                                "</epos-display></s:Body></s:Envelope>");
        // Loops over all requests, so the clear is held to the same path and headers as the text.
        for (const auto& request : printer_.requests()) {
            QCOMPARE(request.target, QByteArray("/cgi-bin/eposDisp/service.cgi?devid=local_display&timeout=1000"));
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        }
        EpsonCustomerDisplayNonFiscal().clear();
        // Earlier documents stay in the record, so the count goes from two to three.
        QCOMPARE(waitForDocuments(3).size(), 3);
    }

    void fiscalPrinterDisplay()
    {
        // Type 0 selects the fiscal printer in place of the receipt printer set by
        // useReceiptPrinter.
        UserDefaults::standard().setInteger(Keys::printerType, 0);
        EpsonCustomerDisplayFiscal().showLines(QStringLiteral("Total"), QStringLiteral("123,45 \u20ac"));
        const auto documents = waitForDocuments(2);
        QCOMPARE(documents.size(), 2);
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                                "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><beginFiscalReceipt/>";
        const QByteArray tail = "<endFiscalReceipt  operator=\"1\" /></s:Body></s:Envelope>";
        QCOMPARE(documents.at(0).first, FakeReceiptPrinter::fiscalPath);
        QCOMPARE(documents.at(0).second, head + "<displayText  operator=\"1\" data=\"\" />" + tail);
        // Both lines travel in one attribute of 40 characters: "Total" and 15 blanks, then eight
        // characters and 12 blanks. The padding is counted before the conversion to UTF-8, where
        // the euro sign takes three bytes but still one place on the display.
        QCOMPARE(documents.at(1).second, head + (QStringLiteral("<displayText  operator=\"1\" data=\"Total") + QString(15, ' ')
                                                     + QStringLiteral("123,45 \u20ac") + QString(12, ' ') + QStringLiteral("\" />"))
                                                        .toUtf8()
                     + tail);
        // The fiscal printer reads both as display documents: blank, then the two lines.
        QStringList shown;
        // The comparison of bytes above shows what is sent; this loop passes the same bodies
        // through the fiscal printer's own reader, to show that it accepts them and splits the
        // data into two lines of 20.
        for (const auto& [path, body] : documents) {
            QString reason;
            const auto read = testing_support::FakeFiscalPrinter::parse(body, &reason);
            QVERIFY2(read, qPrintable(reason));
            QCOMPARE(read->kind, testing_support::FakeFiscalPrinter::Document::Kind::Display);
            shown << testing_support::FakeFiscalPrinter::displayedLines(*read);
        }
        QCOMPARE(shown, (QStringList{QString(20, ' '), QString(20, ' '), QStringLiteral("Total") + QString(15, ' '),
                                     QStringLiteral("123,45 \u20ac") + QString(12, ' ')}));
    }

    void fittedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("receiptPrinter");
        QTest::addColumn<QString>("fiscal");
        const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
        QTest::newRow("empty") << QString() << QString(20, ' ') << QString(20, ' ');
        // The two displays differ at the limit: the receipt printer's keeps 19 characters and ends
        // in a blank, the fiscal one uses all 20.
        QTest::newRow("exactly 20") << twenty << twenty.left(19) + ' ' << twenty;
        QTest::newRow("25") << twenty + QStringLiteral("UVWXY") << twenty.left(19) + ' ' << twenty;
        // Length is measured on the escaped text: "a&amp;b" counts as 7, so 13 blanks are added to
        // reach 20.
        QTest::newRow("ampersand") << QStringLiteral("a&b") << QStringLiteral("a&amp;b") + QString(13, ' ')
                                   << QStringLiteral("a&amp;b") + QString(13, ' ');
        // Escaped, the line is 17 letters, "&lt;" and "Z". A cut at 19 or at 20 would fall inside
        // the entity and leave broken XML, so the entity is dropped whole and three blanks fill
        // the line.
        QTest::newRow("entity at the cut") << twenty.left(17) + QStringLiteral("<Z") << twenty.left(17) + QString(3, ' ')
                                           << twenty.left(17) + QString(3, ' ');
        // These ten characters are twelve bytes in UTF-8. Counting bytes would add 8 blanks where
        // 10 are needed.
        QTest::newRow("accented letters count once") << QStringLiteral("Caff\u00e8 e t\u00e8") << QStringLiteral("Caff\u00e8 e t\u00e8") + QString(10, ' ')
                                                    << QStringLiteral("Caff\u00e8 e t\u00e8") + QString(10, ' ');
    }

    void fittedLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, receiptPrinter);
        QFETCH(QString, fiscal);
        QCOMPARE(EpsonCustomerDisplayNonFiscal::preparedLine(line), receiptPrinter);
        // The fiscal display expects text that is already escaped, while the receipt printer's
        // escapes the line itself. Swapping the two would leave "&" unescaped in one and escape it
        // twice in the other.
        QCOMPARE(EpsonCustomerDisplayFiscal::preparedLine(xmltext::escaped(line)), fiscal);
    }

    void silentPrinterStillGetsTheText()
    {
        // The fake takes each document and closes the connection without a reply. The text has to
        // follow the clear all the same, so the second request must not depend on the first one
        // succeeding.
        printer_.server().on("POST", FakeReceiptPrinter::displayPath, FakeHttpServer::Reply::closeWithoutAnswer());
        EpsonCustomerDisplayNonFiscal().showLines(QStringLiteral("A"), QStringLiteral("B"));
        QCOMPARE(waitForDocuments(2).size(), 2);
    }
};

// The classes with Q_OBJECT are defined in a source file and not in a header, so the .moc include
// at the end is needed for their meta-objects; a new test class here relies on it as well.
BREVAN_TEST(ReceiptLayoutTests)
BREVAN_TEST(ReceiptPrinterTests)
BREVAN_TEST(CustomerDisplayTests)

#include "ReceiptPrinterTests.moc"
