// What the store keeps on its customers besides cards and prescriptions: glasses work orders
// in every state, with their rows, their actions and the receipts of their advances and
// deliveries, and the documents filed on each customer. Made after the receipts, the same on
// every start for the same day.
#include "sim/JsonValues.h"
#include "sim/StoreData.h"

#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace sim {
namespace {
// The orders' and documents' own seed and identifiers, so that what was made before them stays
// as it was.
constexpr quint32 recordsSeed = 20261217;

// A name-based UUID of the kind and a running number, the same on every start. Each kind has its
// own series, so order 1 and document 1 do not clash. A kind ending in a digit could: "row1" with
// 2 and "row" with 12 make the same name.
QString recordId(const QString& kind, qint64 number)
{
    return QUuid::createUuidV5(QUuid(QStringLiteral("{0b7d5e8a-61c4-4f2e-a3d9-7c18e5b2f4a6}")),
                               kind + QString::number(number))
        .toString(QUuid::WithoutBraces);
}

// A work order's state (Orders' SaleState) and the state its rows show in it (OrderDetails'
// SaleState counts its own way: 2 delivered, 4 preparing, 9 ready, 10 partially ready, 11
// canceled).
enum OrderState { Quotation, NotConfirmed, Preparing, PartiallyReady, Ready, Closed, Canceled, orderStates };
// Indexed by OrderState, so the two have to stay in the same order: Ready is 4 and gives 9. The
// last enumerator is no state but the number of them, and it sizes this table.
constexpr int rowStateOf[orderStates] = {0, 1, 4, 10, 9, 2, 11};

// The day `back` days before `today`, off a Sunday (the store is closed then) and within the
// three weeks of closed days.
QDate openDay(QDate today, int back)
{
    // A Sunday 5 days back becomes the Saturday 6 days back. One 21 days back moves forward to the
    // Monday instead, 20 days back, because a day further would leave the three weeks. Events
    // planned two days apart still keep their order after such a shift.
    const QDate day = today.addDays(-back);
    if (day.dayOfWeek() != Qt::Sunday)
        return day;
    return day.addDays(back < 21 ? -1 : 1);
}

// A dioptre as the prescription writes it: +1.25, -0.50.
QString dioptre(double value)
{
    // The plus flag writes the sign of positive values too, so zero comes out as +0.00.
    return QString::asprintf("%+.2f", value);
}

// The VAT in a value that includes it, at a rate given as a fraction (0.22), as the till
// reckons it: the rate of the value without VAT, each step in cents.
double vatOf(double withVat, double rate)
{
    // The rounding in the middle shows in the result: 99.90 at 0.22 is 81.89 without VAT, and 0.22
    // of that is 18.02, where rounding once at the end would give 18.01.
    return cents(rate * cents(withVat / (1 + rate)));
}

// The lines of a document's page, broken between words to the width of the page drawn (the
// 42 characters of a receipt roll's line).
QStringList pageLines(const QStringList& lines)
{
    constexpr qsizetype width = 42;
    QStringList page;
    for (const QString& line : lines) {
        QString rest = line;
        while (rest.size() > width) {
            // The search starts at index 42, one past the last character that fits, so a space
            // right there lets the piece before it use the full width.
            qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
            if (cut <= 0)
                cut = width;
            page << rest.left(cut);
            // The two spaces that mark a continuation count towards its width, which leaves 40
            // characters for text.
            rest = QStringLiteral("  ") + rest.mid(cut).trimmed();
        }
        page << rest;
    }
    return page;
}

// Matches the text exactly and keeps the catalogue's order, on which the random picks from the
// result depend. Nothing found gives an empty list.
QJsonArray productsWhere(const QJsonArray& products, const char* key, const char* value)
{
    QJsonArray found;
    for (const QJsonValue& product : products) {
        if (product.toObject().value(QLatin1String(key)).toString() == QLatin1String(value))
            found.append(product);
    }
    return found;
}
}

// Plans 35 orders, sorts them by age, then builds each with its rows, actions and receipts.
// Receipts, day closes, customers, products and users have to be there already: the orders' events
// are fitted in after the receipts, and their payments are added to the closes. It needs at least
// 35 customers with a prescription each, and at least one frame and one lens of each kind to draw
// from.
void StoreData::makeWorkOrders()
{
    // The draws are taken in a fixed sequence from a fixed seed. A draw added or removed in the
    // middle changes all the orders drawn after it, not just the one it belongs to.
    QRandomGenerator random(recordsSeed);
    const QJsonArray frames = productsWhere(products_, "ProductFamilyCode", "MNT");
    const QJsonArray singleVision = productsWhere(products_, "ProductSubfamilyCode", "LEN-MON");
    const QJsonArray progressives = productsWhere(products_, "ProductSubfamilyCode", "LEN-PRO");
    const QString userId = users().first().toObject().value(QLatin1String("UserId")).toString();
    // Kept whole by id, because a receipt's payment carries a copy of its payment type's record.
    QHash<qint64, QJsonObject> paymentTypeById;
    for (const QJsonValue& type : paymentTypes())
        paymentTypeById.insert(type.toObject().value(QLatin1String("PosPaymentTypeId")).toInteger(), type.toObject());

    // What happens on the shop's days: each event of an order comes after the day's receipts
    // and the events placed before it, twelve minutes apart.
    QHash<QDate, QDateTime> latest;
    for (const QJsonValue& value : std::as_const(receipts_)) {
        const QDateTime time = QDateTime::fromString(value.toObject().value(QLatin1String("CreateTime")).toString(),
                                                     QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // The default is the receipt's own time, so the first receipt of a day starts the maximum.
        latest[time.date()] = std::max(latest.value(time.date(), time), time);
    }
    // Each call moves the day's clock, so the calls have to be made in the order in which the
    // events should appear. With a last receipt at 18:40 the first event falls at 18:52 and the
    // next at 19:04; a day without receipts starts from 9:30, and its first event is at 9:42.
    const auto slot = [&latest](QDate day) {
        const QDateTime next = latest.value(day, QDateTime(day, QTime(9, 30))).addSecs(12 * 60);
        latest.insert(day, next);
        return next;
    };
    // All the orders' receipts come off the printer of the first receipt made, so the list must
    // not be empty here.
    const QJsonValue printerNumber = receipts_.first().toObject().value(QLatin1String("FiscalPrinterSN"));
    // Numbers the receipts made here across all orders. A receipt and its single payment share the
    // number and differ in the kind given to recordId().
    int receiptCount = 0;
    // A receipt of the order among the day's, counted in its day close.
    const auto addReceipt = [&](const QJsonObject& customer, const QString& orderId, const QDateTime& time,
                                double amount, qint64 paymentTypeId, const QString& text) {
        // The closes are found by the text of their day at midnight, so this has to be written in
        // the same form as theirs.
        const QString dayText = timeText(QDateTime(time.date(), QTime(0, 0)));
        qsizetype closeIndex = 0;
        while (closeIndex < dayCloses_.size()
               && dayCloses_.at(closeIndex).toObject().value(QLatin1String("Day")).toString() != dayText)
            ++closeIndex;
        // Stops the program rather than leave a receipt that no day close counts. It is reached
        // when a plan's days go beyond those made before, so the ranges of the plans and the
        // closed days have to be changed together.
        if (closeIndex == dayCloses_.size())
            qFatal("the simulator placed a work order's receipt on %s, a day without a close", qPrintable(dayText));
        QJsonObject close = dayCloses_.at(closeIndex).toObject();
        // The receipt takes the number after the day's last: with 14 counted, this is the 15th,
        // and the close then counts 15.
        const qint64 number = close.value(QLatin1String("ReceiptCount")).toInteger() + 1;
        close.insert(QStringLiteral("ReceiptCount"), number);
        close.insert(QStringLiteral("TotalAmount"), cents(close.value(QLatin1String("TotalAmount")).toDouble() + amount));
        // The close was changed as a copy and takes effect when it is put back. Its count and
        // total have to go in before the next receipt of the day, which reads them again.
        dayCloses_[closeIndex] = close;
        const QString receiptId = recordId(QStringLiteral("receipt"), ++receiptCount);
        receipts_.append(QJsonObject{
            {QStringLiteral("ReceiptId"), receiptId},
            {QStringLiteral("StoreId"), storeId()},
            {QStringLiteral("CashRegister"), 1},
            {QStringLiteral("Day"), dayText},
            {QStringLiteral("CreateTime"), timeText(time)},
            {QStringLiteral("ReceiptNumber"), number},
            {QStringLiteral("TotalAmount"), amount},
            {QStringLiteral("DiscountValue"), 0},
            {QStringLiteral("TransactionSign"), 1},
            {QStringLiteral("ReceiptType"), QStringLiteral("F")},
            {QStringLiteral("OrderId"), orderId},
            {QStringLiteral("ContactId"), customer.value(QLatin1String("ContactId"))},
            {QStringLiteral("Contacts2"), customer},
            {QStringLiteral("ZReportNumber"), close.value(QLatin1String("ZReportNumber"))},
            {QStringLiteral("FiscalPrinterSN"), printerNumber},
            {QStringLiteral("HasLotteryCode"), false},
            {QStringLiteral("ReceiptLines"), text + QStringLiteral(" ") + QString::number(amount, 'f', 2)},
            {QStringLiteral("ReceiptPayments"),
             QJsonArray{QJsonObject{{QStringLiteral("ReceiptPaymentId"), recordId(QStringLiteral("payment"), receiptCount)},
                                    {QStringLiteral("ReceiptId"), receiptId},
                                    {QStringLiteral("PosPaymentTypeId"), paymentTypeId},
                                    {QStringLiteral("Amount"), amount},
                                    {QStringLiteral("PosPaymentTypes"), paymentTypeById.value(paymentTypeId)}}}},
        });
        // The id goes back to the action that was paid, which links the two.
        return receiptId;
    };

    // Who orders what, and on which days back: the order taken, then what followed (the
    // further advance, the notice that the glasses are ready, the cancellation), then the
    // delivery; always two days or more apart.
    struct Plan
    {
        // The position in customers_, not an identifier.
        int customer;
        int state;
        // Days before today, as are the next two: a larger number is an earlier day.
        int created;
        // Stays 0 for the states in which nothing follows the order; it is not read for those.
        int later = 0;
        // Set for closed orders and left at 0 for the others.
        int delivered = 0;
    };
    QList<Plan> plans;
    for (int n = 0; n < 35; ++n) {
        // States take turns by the remainder of n divided by seven, so the 35 plans hold five of
        // each, and no customer has more than one order.
        Plan plan{n, n % orderStates, 0};
        // bounded() leaves out its upper end: bounded(1, 21) gives 1 to 20 days back. Where a
        // second event depends on the first, the lowest value of the first has to leave the second
        // at least one day to choose from.
        switch (plan.state) {
        case Quotation: plan.created = random.bounded(1, 21); break;
        case NotConfirmed: plan.created = random.bounded(1, 7); break;
        case Preparing: plan.created = random.bounded(2, 9); break;
        case PartiallyReady:
            // An order 6 to 12 days old gets its further advance between 1 day back and two days
            // after it was taken: for 6 days, 1 to 4.
            plan.created = random.bounded(6, 13);
            plan.later = random.bounded(1, plan.created - 1);
            break;
        case Ready:
            plan.created = random.bounded(7, 17);
            // The notice comes at least five days after the order, the time the making takes: an
            // order 7 days old has it 1 or 2 days back.
            plan.later = random.bounded(1, plan.created - 4);
            break;
        case Closed:
            // The lower ends depend on each other. An order 12 days old is ready 3 to 7 days back,
            // and glasses ready 3 days back are delivered 1 day back. Anything below 3 for the
            // notice would leave the delivery no day to draw.
            plan.created = random.bounded(12, 22);
            plan.later = random.bounded(3, plan.created - 4);
            plan.delivered = random.bounded(1, plan.later - 1);
            break;
        default:
            plan.created = random.bounded(5, 19);
            plan.later = random.bounded(1, plan.created - 1);
            break;
        }
        plans.append(plan);
    }
    // Numbered as they were taken.
    std::stable_sort(plans.begin(), plans.end(), [](const Plan& a, const Plan& b) { return a.created > b.created; });

    // Rows and actions are counted across all orders, because their ids come from these numbers
    // and would repeat if the counts began again with each order.
    int rowCount = 0;
    int actionCount = 0;
    for (qsizetype index = 0; index < plans.size(); ++index) {
        const Plan& plan = plans.at(index);
        // Numbers start at 1 and follow the sorted plans, so a lower number is an earlier order.
        // Plans of the same day keep their turn, because the sort is stable.
        const qint64 orderNumber = index + 1;
        const QString orderId = recordId(QStringLiteral("order"), orderNumber);
        const QJsonObject customer = customers_.at(plan.customer).toObject();
        const QString contactId = customer.value(QLatin1String("ContactId")).toString();
        // The first prescription is the one the glasses are made to; makeDocuments() files the
        // same one.
        const QJsonObject prescription = customer.value(QLatin1String("Prescriptions")).toArray().first().toObject();
        // An addition above zero is what makes the glasses progressive. It decides the lenses
        // drawn, the header's name and distance type, and whether the additions are written.
        const bool progressive = prescription.value(QLatin1String("Addition")).toDouble() > 0;
        const QJsonArray& lenses = progressive ? progressives : singleVision;
        // The frame is drawn before the lens. Exchanging the two lines would give other glasses to
        // this order and to the ones after it.
        const QJsonObject frame = frames.at(random.bounded(int(frames.size()))).toObject();
        const QJsonObject lens = lenses.at(random.bounded(int(lenses.size()))).toObject();
        const int state = plan.state;
        // Relies on the order of OrderState: Preparing, PartiallyReady, Ready and Closed lie next
        // to each other. A new state put among them would count as confirmed.
        const bool confirmed = state >= Preparing && state <= Closed;

        // The rows: the glasses' header over its frame and two lenses, priced as the catalogue.
        const QString headerId = recordId(QStringLiteral("order-row"), ++rowCount);
        // Builds a component row under the header. The price goes unchanged into the gross, net
        // and original values because no discount is given, and each call uses up one row number
        // for its id.
        const auto row = [&](const QString& type, const QJsonObject& product, int number) {
            const double price = product.value(QLatin1String("SalePrice")).toDouble();
            const double rate = product.value(QLatin1String("VatRate")).toDouble();
            QJsonObject detail{
                {QStringLiteral("OrderDetailId"), recordId(QStringLiteral("order-row"), ++rowCount)},
                {QStringLiteral("OrderId"), orderId},
                {QStringLiteral("ParentOrderDetailId"), headerId},
                {QStringLiteral("OrderDetailRowNumber"), number},
                {QStringLiteral("RowType"), type},
                {QStringLiteral("Barcode"), product.value(QLatin1String("Barcode"))},
                {QStringLiteral("ProductCode"), product.value(QLatin1String("Code"))},
                {QStringLiteral("ProductName"), product.value(QLatin1String("Name"))},
                {QStringLiteral("ProductFamilyName"), product.value(QLatin1String("ProductFamilyName"))},
                {QStringLiteral("ProductFamilyCode"), product.value(QLatin1String("ProductFamilyCode"))},
                {QStringLiteral("ProductSubfamilyName"), product.value(QLatin1String("ProductSubfamilyName"))},
                {QStringLiteral("ProductSubfamilyCode"), product.value(QLatin1String("ProductSubfamilyCode"))},
                {QStringLiteral("StyleId"), product.value(QLatin1String("StyleId"))},
                {QStringLiteral("UnitOfMeasureName"), product.value(QLatin1String("UnitOfMeasure"))},
                {QStringLiteral("GrossUnitValueVatIncluded"), price},
                {QStringLiteral("NetRowValueVatIncluded"), price},
                {QStringLiteral("OriginalPrice"), price},
                {QStringLiteral("VatId"), product.value(QLatin1String("VatId"))},
                {QStringLiteral("VatRate"), rate},
                {QStringLiteral("VatValue"), vatOf(price, rate)},
                {QStringLiteral("FiscalPrinterDepartment"), product.value(QLatin1String("FiscalPrinterDepartment"))},
                {QStringLiteral("MedicalDevice"), product.value(QLatin1String("MedicalDevice"))},
            };
            return detail;
        };
        // The calls fix the row ids: the header took the first, so the first order has rows 1 to 4
        // and the second 5 to 8. The numbers 2 to 4 passed here are the places within the order.
        QJsonObject frameRow = row(QStringLiteral("FRM"), frame, 2);
        QJsonObject rightRow = row(QStringLiteral("LNR"), lens, 3);
        QJsonObject leftRow = row(QStringLiteral("LNL"), lens, 4);
        // One lens product serves both eyes and is counted twice: a frame at 120 and lenses at 80
        // make 280.
        const double total = cents(frame.value(QLatin1String("SalePrice")).toDouble()
                                   + 2 * lens.value(QLatin1String("SalePrice")).toDouble());
        // The value without VAT is summed over the three components, each with the VAT of its own
        // rate. The header is left out, since it repeats their total and would count it twice.
        double withoutVat = 0;
        for (const QJsonObject* component : {&frameRow, &rightRow, &leftRow})
            withoutVat += component->value(QLatin1String("NetRowValueVatIncluded")).toDouble()
                - component->value(QLatin1String("VatValue")).toDouble();
        // Corrective glasses are sold at the lenses' rate.
        const double glassesRate = lens.value(QLatin1String("VatRate")).toDouble();
        // The header stands for the whole pair: it has no parent and no product code, and its
        // style is 0. Its VAT is taken from the total at the lenses' rate. The frame's size code
        // is used twice, as it is for FrameA and as a number for LensLength, where text that is no
        // number gives 0.
        QJsonObject header{
            {QStringLiteral("OrderDetailId"), headerId},
            {QStringLiteral("OrderId"), orderId},
            {QStringLiteral("OrderDetailRowNumber"), 1},
            {QStringLiteral("RowType"), QStringLiteral("GL")},
            {QStringLiteral("ProductName"), progressive ? QStringLiteral("Occhiali da vista progressivi")
                                                        : QStringLiteral("Occhiali da vista monofocali")},
            {QStringLiteral("StyleId"), 0},
            {QStringLiteral("UnitOfMeasureName"), QStringLiteral("PZ")},
            {QStringLiteral("GrossUnitValueVatIncluded"), total},
            {QStringLiteral("NetRowValueVatIncluded"), total},
            {QStringLiteral("OriginalPrice"), total},
            {QStringLiteral("VatId"), lens.value(QLatin1String("VatId"))},
            {QStringLiteral("VatRate"), glassesRate},
            {QStringLiteral("VatValue"), vatOf(total, glassesRate)},
            {QStringLiteral("FiscalPrinterDepartment"), lens.value(QLatin1String("FiscalPrinterDepartment"))},
            {QStringLiteral("MedicalDevice"), true},
            // Made to the customer's prescription.
            {QStringLiteral("OrderDetailGlasses"),
             QJsonObject{
                 {QStringLiteral("OrderDetailId"), headerId},
                 {QStringLiteral("ClinicalStatusId"), prescription.value(QLatin1String("PrescriptionId"))},
                 {QStringLiteral("GlassesDistanceType"), progressive ? QStringLiteral("FN") : QStringLiteral("F")},
                 {QStringLiteral("FrameSuppliedByCustomer"), false},
                 {QStringLiteral("FrameA"), frame.value(QLatin1String("SizeCode"))},
                 {QStringLiteral("LensSaleType"), QStringLiteral("IDE")},
                 // Clear lenses: the filter category a receipt of glasses needs.
                 {QStringLiteral("FilterCategory"), QStringLiteral("0")},
                 {QStringLiteral("LensRightIsFar"), true},
                 {QStringLiteral("LensRightIsNear"), progressive},
                 {QStringLiteral("LensRightSphere"), dioptre(prescription.value(QLatin1String("RightSphere")).toDouble())},
                 {QStringLiteral("LensRightCylinder"), dioptre(prescription.value(QLatin1String("RightCylinder")).toDouble())},
                 {QStringLiteral("LensRightAxis"), QString::number(prescription.value(QLatin1String("RightAxis")).toInt())},
                 {QStringLiteral("LensLeftIsFar"), true},
                 {QStringLiteral("LensLeftIsNear"), progressive},
                 {QStringLiteral("LensLeftSphere"), dioptre(prescription.value(QLatin1String("LeftSphere")).toDouble())},
                 {QStringLiteral("LensLeftCylinder"), dioptre(prescription.value(QLatin1String("LeftCylinder")).toDouble())},
                 {QStringLiteral("LensLeftAxis"), QString::number(prescription.value(QLatin1String("LeftAxis")).toInt())},
                 {QStringLiteral("LensLength"), frame.value(QLatin1String("SizeCode")).toString().toDouble()},
                 {QStringLiteral("Bridge"), 18},
                 {QStringLiteral("SPDFarRight"), 32},
                 {QStringLiteral("SPDFarLeft"), 31.5},
             }},
        };
        // Single vision glasses have no addition keys at all. The nested object comes out as a
        // copy, so it has to be put back into the header after the change.
        if (progressive) {
            QJsonObject glasses = header.value(QLatin1String("OrderDetailGlasses")).toObject();
            // The prescription has one addition, and both eyes get it.
            const QString addition = dioptre(prescription.value(QLatin1String("Addition")).toDouble());
            glasses.insert(QStringLiteral("LensRightAdd"), addition);
            glasses.insert(QStringLiteral("LensLeftAdd"), addition);
            header.insert(QStringLiteral("OrderDetailGlasses"), glasses);
        }
        // In a partially ready order the frame is ready and the lenses are still being made.
        for (QJsonObject* detail : {&header, &frameRow, &rightRow, &leftRow}) {
            // With a partially ready order the header shows 10, the frame 9 and both lenses 4. In
            // the other states the four rows share the state from the table.
            const int rowState = state == PartiallyReady && detail != &header
                ? (detail == &frameRow ? rowStateOf[Ready] : rowStateOf[Preparing])
                : rowStateOf[state];
            detail->insert(QStringLiteral("SaleState"), rowState);
            detail->insert(QStringLiteral("OrderedQuantity"), 1);
            detail->insert(QStringLiteral("DiscountValue"), 0);
            // A quotation, an unconfirmed order and a canceled one approve nothing; delivery is
            // counted for closed orders alone.
            detail->insert(QStringLiteral("ApprovedQuantity"), confirmed ? 1 : 0);
            detail->insert(QStringLiteral("DeliveredQuantity"), state == Closed ? 1 : 0);
            detail->insert(QStringLiteral("ReturnedQuantity"), 0);
            detail->insert(QStringLiteral("OperationType"), QStringLiteral("V"));
            detail->insert(QStringLiteral("PrintType"), QStringLiteral("F"));
            detail->insert(QStringLiteral("ApplyPromoEngine"), true);
            detail->insert(QStringLiteral("OrderDetailDiscounts"), QJsonArray{});
            detail->insert(QStringLiteral("OrderDetailCustomizations"), QJsonArray{});
            // The list takes a copy, so whatever a row needs has to be set before this line.
            workOrderDetails_.append(*detail);
        }

        // What happened to it: the advance taken with the order, then the rest.
        const QDateTime created = slot(openDay(today_, plan.created));
        // Moves with each action made below, and so ends as the time of the last one, or stays the
        // creation when there is none.
        QDateTime modified = created;
        QJsonArray actions;
        // Makes an action without adding it to the list. Its index is the list's size plus one, so
        // each action has to be appended before the next is made, or two would share an index.
        const auto act = [&](const QString& type, const QDateTime& time, const QString& description) {
            QJsonObject action{{QStringLiteral("OrderActionId"), recordId(QStringLiteral("order-action"), ++actionCount)},
                               {QStringLiteral("OrderId"), orderId},
                               {QStringLiteral("ActionIndex"), actions.size() + 1},
                               {QStringLiteral("ActionIndexRowNumber"), 1},
                               {QStringLiteral("ActionType"), type},
                               {QStringLiteral("CreateTime"), timeText(time)},
                               {QStringLiteral("ActionState"), 1},
                               {QStringLiteral("Description"), description},
                               {QStringLiteral("CreateUserId"), userId}};
            modified = time;
            return action;
        };
        // An advance or a payment: its receipt, and the advance it adds to or uses up.
        const auto pay = [&](QJsonObject action, double amount, double advance, qint64 paymentTypeId, const QString& text) {
            // Read back from the action, so that the receipt and the action carry the same time.
            const QDateTime time = QDateTime::fromString(action.value(QLatin1String("CreateTime")).toString(),
                                                         QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            // For an advance the two values are equal. For the delivery they differ: the amount is
            // what is paid then, and the voucher value is the advance used up.
            action.insert(QStringLiteral("Amount"), amount);
            action.insert(QStringLiteral("VoucherValue"), advance);
            // The receipt is made here, so it is counted in the day close in the order in which
            // the payments are made.
            action.insert(QStringLiteral("ReceiptId"), addReceipt(customer, orderId, time, amount, paymentTypeId, text));
            actions.append(action);
        };
        const QString label = QStringLiteral("ordine %1").arg(orderNumber);
        // At least the advance the store asks (30 %), in whole tens of euros.
        const double advance = std::min(total, std::ceil(total * 0.3 / 10) * 10);
        // What the customer has paid ahead and not yet used. For a total of 280, 30 % is 84, which
        // goes up to an advance of 90; the cap at the total is for glasses cheaper than the
        // rounded advance.
        double advanceHeld = 0;
        // The first advance is taken three minutes after the order, without a slot of its own.
        // That stays clear of the day's next event, which is twelve minutes after the order. The
        // payment type, 1 or 2, is drawn for confirmed orders alone.
        if (confirmed) {
            pay(act(QStringLiteral("RA1"), created.addSecs(3 * 60), QStringLiteral("Acconto")), advance, advance,
                1 + random.bounded(2), QStringLiteral("ACCONTO ") + label.toUpper());
            advanceHeld = advance;
        }
        if (state == PartiallyReady) {
            // About half of what is left, down to whole tens but at least 10: with 280 and 90
            // paid, 190 / 20 is 9.5, so 9 tens make 90 and the advance held becomes 180.
            const double further = std::max(10.0, std::floor((total - advance) / 20) * 10);
            pay(act(QStringLiteral("RAN"), slot(openDay(today_, plan.later)), QStringLiteral("Ulteriore acconto")),
                further, further, 2, QStringLiteral("ACCONTO ") + label.toUpper());
            advanceHeld += further;
        }
        // A notice moves no money, so it goes straight into the list, without a receipt. For a
        // closed order it has to come before the delivery below, as the indexes follow the order
        // of these blocks.
        if (state == Ready || state == Closed)
            actions.append(act(QStringLiteral("SMS"), slot(openDay(today_, plan.later)),
                               QStringLiteral("Avviso SMS: occhiali pronti")));
        // The customer pays the rest, 190 of 280 after an advance of 90. The advance is used up by
        // this, so nothing is held any more and the closed order shows an advance of 0.
        if (state == Closed) {
            pay(act(QStringLiteral("RVS"), slot(openDay(today_, plan.delivered)), QStringLiteral("Consegna")),
                cents(total - advance), advance, 2, QStringLiteral("SALDO ") + label.toUpper());
            advanceHeld = 0;
        }
        // A canceled order was never confirmed here, so there is no advance to give back and no
        // receipt.
        if (state == Canceled)
            actions.append(act(QStringLiteral("CCC"), slot(openDay(today_, plan.later)),
                               QStringLiteral("Annullato su richiesta del cliente")));
        // Appended once the order's actions are complete, so they lie together in the list and in
        // the order of their indexes.
        for (const QJsonValue& action : std::as_const(actions))
            workOrderActions_.append(action);

        // Sums up what was made above, so it comes last. LastActionIndex equals the index of the
        // last action, or 0 without any. The advance required is the plain 30 %, 84 of 280, while
        // the one paid may be higher for being in whole tens. The barcode's text is the prefix 24
        // and ten digits of the order's number.
        QJsonObject order{
            {QStringLiteral("OrderId"), orderId},
            {QStringLiteral("OrderNumber"), orderNumber},
            {QStringLiteral("Barcode"), ean13(QStringLiteral("24%1").arg(orderNumber, 10, 10, QLatin1Char('0')))},
            {QStringLiteral("CreateContactId"), contactId},
            {QStringLiteral("CreateStoreId"), storeId()},
            {QStringLiteral("CreateCompanyId"), company().value(QLatin1String("CompanyId"))},
            {QStringLiteral("DestinationStoreId"), storeId()},
            {QStringLiteral("DeliveryStoreId"), storeId()},
            {QStringLiteral("CreateTime"), timeText(created)},
            {QStringLiteral("CreateUserId"), userId},
            {QStringLiteral("OrderTypeId"), 1},
            {QStringLiteral("VoucherValue"), 0},
            {QStringLiteral("NetValueVatIncluded"), total},
            {QStringLiteral("GrossValueVatIncluded"), total},
            {QStringLiteral("DiscountValue"), 0},
            {QStringLiteral("TotalGrossValueVatExcluded"), cents(withoutVat)},
            {QStringLiteral("AdvanceRequiredValue"), cents(total * 0.3)},
            {QStringLiteral("AdvancePayedValue"), advanceHeld},
            {QStringLiteral("LastActionIndex"), actions.size()},
            {QStringLiteral("SaleState"), state},
            {QStringLiteral("ModifyTime"), timeText(modified)},
            {QStringLiteral("VatId"), lens.value(QLatin1String("VatId"))},
            // Once confirmed, the order is changed at the back office only.
            {QStringLiteral("PosAllowModifyContact"), state <= NotConfirmed},
            {QStringLiteral("PosAllowAddProducts"), state <= NotConfirmed},
            {QStringLiteral("PosAllowChangePrices"), state <= NotConfirmed},
            {QStringLiteral("PosAllowApplyPromotions"), state <= NotConfirmed},
        };
        // A quotation holds for thirty days from the time it was made, so those drawn here, at
        // most 21 days old, have not yet expired.
        if (state == Quotation)
            order.insert(QStringLiteral("ExpireTime"), timeText(created.addDays(30)));
        // Again a range over OrderState, this time with NotConfirmed in it; quotations and
        // canceled orders get no date. The week counts from the day the order was really placed
        // on, after any shift off a Sunday.
        if (state >= NotConfirmed && state <= Closed)
            order.insert(QStringLiteral("DeliveryDate"), timeText(QDateTime(created.date().addDays(7), QTime(0, 0))));
        if (confirmed)
            order.insert(QStringLiteral("CertifyTime"), timeText(created));
        if (state == PartiallyReady)
            order.insert(QStringLiteral("Notes"), QStringLiteral("Montatura pronta, lenti in lavorazione"));
        // The delivery was the last action made, so `modified` holds its time. An action added
        // after it would move the closing time as well.
        if (state == Closed)
            order.insert(QStringLiteral("CloseTime"), timeText(modified));
        // The cancellation is this order's one action, so `modified` is its time.
        if (state == Canceled)
            order.insert(QStringLiteral("CancelTime"), timeText(modified));
        workOrders_.append(order);
    }
}

// Files the customers' documents, the list entry in one place and the text of the page in another.
// It has to come after makeWorkOrders(), because the declarations of conformity are made from the
// closed orders and their rows. Ids follow the order of filing, so a document filed earlier in the
// loop renumbers those after it.
void StoreData::makeDocuments()
{
    // The local name hides the method, hence the explicit this.
    const QJsonObject setup = this->setup();
    QHash<qint64, QString> typeNames;
    for (const QJsonValue& type : attachmentTypes())
        typeNames.insert(type.toObject().value(QLatin1String("AttachmentTypeId")).toInteger(),
                         type.toObject().value(QLatin1String("Description")).toString());
    // The first ten characters of a time are its day: 2030-05-04T09:00:00 gives 2030-05-04. A
    // value that is no string gives an empty text.
    const auto dayOf = [](const QJsonValue& time) { return time.toString().left(10); };
    int count = 0;
    // A type without a name in the store's list is still filed, with an empty type name.
    const auto file = [&](const QJsonObject& customer, qint64 type, const QString& name, const QJsonValue& time,
                          const QStringList& page) {
        const QString documentId = recordId(QStringLiteral("document"), ++count);
        documents_.append(QJsonObject{{QStringLiteral("DocumentId"), documentId},
                                      {QStringLiteral("Name"), name},
                                      {QStringLiteral("CreateTime"), time},
                                      {QStringLiteral("ContactId"), customer.value(QLatin1String("ContactId"))},
                                      {QStringLiteral("DocumentType"), type},
                                      {QStringLiteral("DocumentTypeName"), typeNames.value(type)}});
        const QString fullName = customer.value(QLatin1String("FirstName")).toString() + QLatin1Char(' ')
            + customer.value(QLatin1String("LastName")).toString();
        // Joins the entry in documents_ by the document's id. Each page opens with the store, the
        // title, the customer and the day; the title is the file's name without its ending, so
        // "Consenso privacy.pdf" becomes CONSENSO PRIVACY. The whole page is then broken to the
        // width of the roll.
        documentPages_.insert(documentId, pageLines(QStringList{store().value(QLatin1String("Name")).toString(), QString(),
                                                                name.left(name.lastIndexOf(QLatin1Char('.'))).toUpper(),
                                                                fullName, dayOf(time), QString()}
                                                    + page));
    };
    // Grouped by customer in advance, so that the loop below does not go through all orders for
    // each customer.
    QHash<QString, QList<QJsonObject>> closedOrders;
    for (const QJsonValue& value : std::as_const(workOrders_)) {
        const QJsonObject order = value.toObject();
        if (order.value(QLatin1String("SaleState")).toInt() == Closed)
            closedOrders[order.value(QLatin1String("CreateContactId")).toString()].append(order);
    }
    // A missing answer, or one that is not a boolean, reads as NO.
    const auto answer = [](const QJsonObject& customer, const char* key) {
        return customer.value(QLatin1String(key)).toBool() ? QStringLiteral("SI") : QStringLiteral("NO");
    };
    // The demo's customers' documents: a chain's many customers have none here.
    for (qsizetype n = 0; n < std::min<qsizetype>(customers_.size(), demoCustomers); ++n) {
        const QJsonObject customer = customers_.at(n).toObject();
        // The consents as signed, in the words of the store's form.
        QStringList consents;
        // Each key is used twice: with "Description" added it finds the wording in the setup, and
        // by itself the customer's answer. A new consent needs both.
        for (const char* key : {"AuthSensitiveData", "AuthMarketingNotifications", "AuthMarketingAnalysis",
                                "AuthThirdPartiesAnalysis"}) {
            consents << setup.value(QLatin1String(key) + QLatin1String("Description")).toString() + QStringLiteral(": ")
                    + answer(customer, key);
        }
        consents << QString() << QStringLiteral("Firma del cliente: ____________");
        file(customer, 1, QStringLiteral("Consenso privacy.pdf"), customer.value(QLatin1String("PrivacySignTime")), consents);

        const QJsonObject prescription = customer.value(QLatin1String("Prescriptions")).toArray().first().toObject();
        // The side starts the key: "Right" reads RightSphere, RightCylinder and RightAxis. The
        // three texts are put in by a single call, giving for example "sf -1.25 cil -0.50 asse
        // 90".
        const auto eye = [&prescription](const char* side) {
            const QString key = QLatin1String(side);
            return QStringLiteral("sf %1 cil %2 asse %3")
                .arg(dioptre(prescription.value(key + QLatin1String("Sphere")).toDouble()),
                     dioptre(prescription.value(key + QLatin1String("Cylinder")).toDouble()),
                     QString::number(prescription.value(key + QLatin1String("Axis")).toInt()));
        };
        QStringList lenses{QStringLiteral("OD ") + eye("Right"), QStringLiteral("OS ") + eye("Left")};
        // The same test that makes an order's glasses progressive, so the page shows an addition
        // exactly when the glasses made to this prescription have one.
        if (prescription.value(QLatin1String("Addition")).toDouble() > 0)
            lenses << QStringLiteral("ADD ") + dioptre(prescription.value(QLatin1String("Addition")).toDouble());
        file(customer, 2, QStringLiteral("Prescrizione oculistica.jpg"), prescription.value(QLatin1String("PrescriptionDate")),
             lenses);

        // Every other customer left a copy of an identity card.
        if (n % 2 == 0) {
            // Dated as the customer's own record, since the copy is taken when the customer is
            // registered.
            file(customer, 3, QStringLiteral("Carta d'identita'.jpg"), customer.value(QLatin1String("CreateTime")),
                 {QStringLiteral("Codice fiscale ") + customer.value(QLatin1String("FiscalCode")).toString(),
                  QStringLiteral("Nato/a il ") + dayOf(customer.value(QLatin1String("BirthDate")))});
        }

        // A customer without a closed order gets an empty list here and so no declaration; other
        // states have nothing delivered to declare.
        for (const QJsonObject& order : closedOrders.value(customer.value(QLatin1String("ContactId")).toString())) {
            const qint64 number = order.value(QLatin1String("OrderNumber")).toInteger();
            QStringList rows{QStringLiteral("Occhiali su misura, ordine %1").arg(number)};
            // Goes through the rows of all orders and keeps this order's components. The GL header
            // is left out, as the first line of the page already stands for the pair, which leaves
            // the frame and the two lenses.
            for (const QJsonValue& value : std::as_const(workOrderDetails_)) {
                const QJsonObject row = value.toObject();
                if (row.value(QLatin1String("OrderId")) == order.value(QLatin1String("OrderId"))
                    && row.value(QLatin1String("RowType")).toString() != QLatin1String("GL"))
                    rows << row.value(QLatin1String("RowType")).toString() + QLatin1Char(' ')
                            + row.value(QLatin1String("ProductName")).toString();
            }
            rows << QStringLiteral("conformi al regolamento sui dispositivi medici");
            // The number in the name tells apart the declarations of a customer with several
            // orders, and the date is that of the delivery.
            file(customer, 4, QStringLiteral("Dichiarazione di conformita' ordine %1.pdf").arg(number),
                 order.value(QLatin1String("CloseTime")), rows);
        }
    }
}

}
