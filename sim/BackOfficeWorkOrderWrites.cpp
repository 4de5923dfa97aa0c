// What the app writes of a work order: the confirmation, an advance's transaction (listed among
// the day's receipts for the money it took), the order saved with its actions, an action added,
// the kit assembled, and the customer told by SMS or e-mail.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"
#include "sim/RequestBodies.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace sim {
using namespace replies;

namespace {

// The order's place in the store's orders; -1 for none.
qsizetype writtenOrder(const QJsonArray& orders, const QString& orderId)
{
    // Gives the first match as an index into the array passed in, so a caller can read the order
    // and later replace it at the same place. An index below zero must be turned away before it is
    // used.
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (sameId(orders.at(i).toObject().value(QLatin1String("OrderId")), orderId))
            return i;
    }
    return -1;
}

// The advance the order holds, as its actions in force tell it: the advances add what they took,
// the deliveries and the advances given back take off what they used.
double heldAdvanceOf(const QJsonArray& actions, const QString& orderId)
{
    // An RA1 of 50 and a RAN of 30 followed by an RVS that used 60 leave 20 held. Nothing is
    // clamped or rounded here.
    double held = 0;
    for (const QJsonValue& value : actions) {
        const QJsonObject action = value.toObject();
        // An action with no readable ActionState is skipped like one whose state is not 1, so
        // every action meant to count must be written with state 1, as keepWorkOrderSale does.
        if (!sameId(action.value(QLatin1String("OrderId")), orderId) || numberOf(action.value(QLatin1String("ActionState"))) != 1.0)
            continue;
        const QString type = action.value(QLatin1String("ActionType")).toString();
        // A missing VoucherValue counts as nothing. The amounts are stored positive for advances
        // and deliveries alike, and the type alone decides whether they add or take off.
        const double taken = numberOf(action.value(QLatin1String("VoucherValue"))).value_or(0);
        if (type == QLatin1String("RA1") || type == QLatin1String("RAN"))
            held += taken;
        else if (type == QLatin1String("RVS") || type == QLatin1String("EBC"))
            held -= taken;
    }
    return held;
}

// The rule was broken but the request was understood: the reply is a normal body with ResultCode
// 1, where the successful paths answer 0.
QJsonObject workOrderRefusal(const QString& message)
{
    return {{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), message}};
}

}

// What the service refuses of an advance that binds: the faults of any sale (BackOfficeSales.cpp),
// a sign other than a sale's, payments that do not come to the money taken and the change.
QString BackOffice::advanceFault(const QJsonObject& orderSale, double taken) const
{
    // The comparison is in whole cents. For 50.00 taken, a payment of 60.00 with a RestValue of
    // 10.00 passes, since 6000 equals 5000 plus 1000. The false argument is what turns away a sign
    // of -1.
    return transactionFault(orderSale, centsOf(taken), false,
                            QStringLiteral("I pagamenti non corrispondono all'acconto"));
}

// Answers true or false in "value" rather than with a ResultCode. Confirming again does no harm:
// the state stays as it is and only ModifyTime moves.
FakeHttpServer::Reply BackOffice::confirmWorkOrder(const Call& call)
{
    // This is a reference to the store's own array, so the replace further down is what saves the
    // change.
    QJsonArray& orders = data_.changedWorkOrders();
    const qsizetype index = writtenOrder(orders, call.parameterText(QStringLiteral("OrderId")));
    if (index < 0)
        return json({{QStringLiteral("odata.metadata"), QStringLiteral("m")}, {QStringLiteral("value"), false}});
    // The order is a copy, and edits to it are lost unless it is put back. A missing SaleState
    // reads as 0 and so becomes 2, while a later state such as 5, a closed order, is left alone.
    QJsonObject order = orders.at(index).toObject();
    // A confirmed order is being prepared.
    if (order.value(QLatin1String("SaleState")).toInteger() <= 1)
        order.insert(QStringLiteral("SaleState"), 2);
    order.insert(QStringLiteral("ModifyTime"), StoreData::timeText(QDateTime::currentDateTime()));
    orders.replace(index, order);
    return json({{QStringLiteral("odata.metadata"), QStringLiteral("m")}, {QStringLiteral("value"), true}});
}

// Finds the order, then splits by ActionType: deliveries go to fileWorkOrderDelivery and advances
// are handled here. Each check comes before the first write, so a refused request leaves the
// order, its actions and the day's sales as they were.
FakeHttpServer::Reply BackOffice::saveWorkOrderTransaction(const Call& call)
{
    const QString orderId = call.body.value(QLatin1String("OrderId")).toString();
    QJsonArray& orders = data_.changedWorkOrders();
    const qsizetype index = writtenOrder(orders, orderId);
    if (index < 0)
        return json(workOrderRefusal(QStringLiteral("Ordine non trovato")));
    const QJsonObject orderSale = call.body.value(QLatin1String("OrderSale")).toObject();
    const QString actionType = orderSale.value(QLatin1String("ActionType")).toString();
    // Deliveries leave before the advance checks because a VoucherValue of 0 is valid for them: it
    // means that no advance was used.
    if (actionType == QLatin1String("RVS"))
        return fileWorkOrderDelivery(call, index);
    if (actionType != QLatin1String("RA1") && actionType != QLatin1String("RAN"))
        return json(workOrderRefusal(QStringLiteral("Tipo di azione non valido")));
    // A missing value reads as 0 and is refused just below. Writing the test as "not greater than
    // zero" also turns away a value that is not a number, which "less than or equal" would let
    // through.
    const double taken = numberOf(orderSale.value(QLatin1String("VoucherValue"))).value_or(0);
    if (!(taken > 0))
        return json(workOrderRefusal(QStringLiteral("Importo non valido")));
    // Runs before the sale is built, because it looks through the sales already filed today for
    // the same store, cash register and number.
    if (const QString fault = advanceFault(orderSale, taken); !fault.isEmpty())
        return json(workOrderRefusal(fault));
    // Kept as an advance of the money taken, no goods sold: a financial receipt of that amount
    // among the day's, and the day's advances received.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Read for the order number on the receipt line, and changed further down once the sale is
    // complete.
    QJsonObject order = orders.at(index).toObject();
    // VoucherValue is what advanceCents reads back as the money taken, and with Items empty
    // saleValueCents finds no goods and gives 0. StoreId, CashRegister, TransactionNumber and
    // SavedAt must all be kept: transactionFault compares them to refuse the same number twice on
    // one day.
    QJsonObject sale{
        {QStringLiteral("TransactionId"), id},
        {QStringLiteral("OrderId"), orderId},
        {QStringLiteral("ActionType"), orderSale.value(QLatin1String("ActionType"))},
        {QStringLiteral("StoreId"), orderSale.value(QLatin1String("StoreId"))},
        {QStringLiteral("CashRegister"), orderSale.value(QLatin1String("CashRegister"))},
        {QStringLiteral("TransactionNumber"), orderSale.value(QLatin1String("TransactionNumber"))},
        {QStringLiteral("TransactionSign"), orderSale.value(QLatin1String("TransactionSign"))},
        {QStringLiteral("RestValue"), orderSale.value(QLatin1String("RestValue"))},
        {QStringLiteral("Payments"), orderSale.value(QLatin1String("Payments"))},
        {QStringLiteral("VoucherValue"), cents(taken)},
        {QStringLiteral("ReceiptType"), QStringLiteral("F")},
        {QStringLiteral("ReceiptLines"), QStringLiteral("ACCONTO ORDINE %1 %2")
                                             .arg(order.value(QLatin1String("OrderNumber")).toInteger())
                                             .arg(QString::number(cents(taken), 'f', 2))},
        {QStringLiteral("Items"), QJsonArray{}},
        {QStringLiteral("SavedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
    };
    // These are filed only when the request carries them, so a field that was not sent stays
    // absent from the sale.
    for (const char* key : {"ContactId", "CashierUserId", "TransactionTime"}) {
        if (orderSale.contains(QLatin1String(key)))
            sale.insert(QLatin1String(key), orderSale.value(QLatin1String(key)));
    }
    // The order holds the advance, and the action that took it.
    order.insert(QStringLiteral("AdvancePayedValue"), numberOf(order.value(QLatin1String("AdvancePayedValue"))).value_or(0) + taken);
    // Must happen before keepWorkOrderSale, which reads the order again from the array to number
    // its action. An order holding 30 that takes 20 more is stored with 50.
    orders.replace(index, order);
    // The money taken is both the action's VoucherValue, which heldAdvanceOf will add from now on,
    // and its Amount.
    return keepWorkOrderSale(sale, index, taken, taken);
}

// A delivery ("RVS"): the order cut to the row handed over and its components (or, the whole order
// handed over at once, to every top-level row with its components), the payments of the rest
// with the advance used as one of them, the receipt's numbers. Filed once: rows already
// delivered are refused, as is a sale whose payments do not settle what it delivers.
FakeHttpServer::Reply BackOffice::fileWorkOrderDelivery(const Call& call, qsizetype orderIndex)
{
    // The schemas are static, so they are built on the first call and shared by later ones. The
    // last one points to the two before it, which must therefore live at least as long.
    static const bodies::Schema deliveredRow{QStringLiteral("OrderDetails"),
                                             {{QStringLiteral("OrderDetailId"), bodies::Kind::Identifier, true},
                                              {QStringLiteral("OrderId"), bodies::Kind::Identifier, true},
                                              {QStringLiteral("ParentOrderDetailId"), bodies::Kind::Identifier},
                                              {QStringLiteral("NetRowValueVatIncluded"), bodies::Kind::DecimalText, true}}};
    static const bodies::Schema deliverySale{QStringLiteral("OrderSale"),
                                             {{QStringLiteral("ParentOrderDetailId"), bodies::Kind::Identifier, true},
                                              {QStringLiteral("ReceiptFiscalNumber"), bodies::Kind::WholeNumber, true},
                                              {QStringLiteral("ZReportNumber"), bodies::Kind::WholeNumber},
                                              {QStringLiteral("FiscalPrinterSN"), bodies::Kind::Text},
                                              {QStringLiteral("AllowSendToHealthInsurance"), bodies::Kind::Truth},
                                              {QStringLiteral("HasLotteryCode"), bodies::Kind::Truth}}};
    static const bodies::Schema delivery{QStringLiteral("Order"),
                                         {{QStringLiteral("OrderDetails"), bodies::Kind::Records, true, &deliveredRow},
                                          {QStringLiteral("OrderSale"), bodies::Kind::Record, true, &deliverySale}}};
    // A body of the wrong shape gets a bad request, unlike the refusals below, which answer
    // well-formed requests that break a rule of the order.
    if (const QString fault = bodies::fault(call.body, delivery); !fault.isEmpty())
        return badRequest(fault);

    // The order is a working copy, written back only near the end. No row, order or sale changes
    // until the last refusal has been passed, and a new check belongs above that point too.
    QJsonArray& orders = data_.changedWorkOrders();
    QJsonObject order = orders.at(orderIndex).toObject();
    const QString orderId = order.value(QLatin1String("OrderId")).toString();
    const QJsonObject orderSale = call.body.value(QLatin1String("OrderSale")).toObject();
    // A missing register, number or sign reads as 0 and is refused here. Only a sign of 1 is
    // accepted, so a return cannot be filed as a delivery.
    if (orderSale.value(QLatin1String("StoreId")).toInteger() != data_.storeId()
        || orderSale.value(QLatin1String("CashRegister")).toInteger() <= 0
        || orderSale.value(QLatin1String("TransactionNumber")).toInteger() <= 0
        || orderSale.value(QLatin1String("TransactionSign")).toInteger() != 1)
        return json(workOrderRefusal(QStringLiteral("Cassa o numero di transazione non validi")));

    // The rows sent are trees of this order not yet delivered: the row handed over (the sale's
    // ParentOrderDetailId) with its components, or, handed over at once, every tree of the order.
    const QString parentId = orderSale.value(QLatin1String("ParentOrderDetailId")).toString();
    // Maps each row id of this order to its index in the store's rows. Ids are put in upper case
    // on both sides so that a difference of case does not hide a row. The indexes stay good
    // throughout because rows are only replaced in place, never added or removed.
    QJsonArray& details = data_.changedWorkOrderDetails();
    QHash<QString, qsizetype> rowsOfOrder;
    for (qsizetype i = 0; i < details.size(); ++i) {
        const QJsonObject row = details.at(i).toObject();
        if (sameId(row.value(QLatin1String("OrderId")), orderId))
            rowsOfOrder.insert(row.value(QLatin1String("OrderDetailId")).toString().toUpper(), i);
    }
    const QJsonArray sentRows = call.body.value(QLatin1String("OrderDetails")).toArray();
    QList<qsizetype> delivered;
    QSet<QString> sentIds;
    QList<QJsonObject> treeRows;
    for (const QJsonValue& value : sentRows) {
        const QString rowId = value.toObject().value(QLatin1String("OrderDetailId")).toString().toUpper();
        // Catches an unknown id as well as a row that belongs to another order.
        if (!rowsOfOrder.contains(rowId))
            return json(workOrderRefusal(QStringLiteral("Riga non appartenente alla consegna")));
        // From the sent row only the id is used. State, parent, value and product come from the
        // store's copy, so the amounts sent with the rows do not affect what is due.
        const QJsonObject kept = details.at(rowsOfOrder.value(rowId)).toObject();
        const qint64 state = kept.value(QLatin1String("SaleState")).toInteger();
        // State 2 on a row means delivered, and the loop that hands the rows over sets it. This
        // check is what stops a second delivery of the same row.
        if (state == 2)
            return json(workOrderRefusal(QStringLiteral("Riga gia' consegnata")));
        if (state == 11)
            return json(workOrderRefusal(QStringLiteral("Riga annullata")));
        // A row without a parent is the top of a tree; one with a parent is a component.
        if (kept.value(QLatin1String("ParentOrderDetailId")).toString().isEmpty())
            treeRows.append(kept);
        sentIds.insert(rowId);
        delivered.append(rowsOfOrder.value(rowId));
    }
    // The row named by the sale must be among the top-level rows sent. Naming a component, or
    // sending no rows at all, leaves this empty and the delivery is refused.
    QJsonObject parentRow;
    for (const QJsonObject& tree : std::as_const(treeRows)) {
        if (sameId(tree.value(QLatin1String("OrderDetailId")), parentId))
            parentRow = tree;
    }
    if (parentRow.isEmpty())
        return json(workOrderRefusal(QStringLiteral("Riga consegnata mancante")));
    // Each component goes with its tree, as the store has it; several trees go only as the whole
    // order, every row of it not yet delivered or cancelled.
    const bool wholeOrder = treeRows.size() > 1;
    // Gathered in full before components are checked, because a component may be listed ahead of
    // its parent. If tree A is sent with a component of tree B, B is not in the set and the
    // request is refused.
    QSet<QString> treeIds;
    for (const QJsonObject& tree : std::as_const(treeRows))
        treeIds.insert(tree.value(QLatin1String("OrderDetailId")).toString().toUpper());
    for (const qsizetype row : std::as_const(delivered)) {
        const QString parent = details.at(row).toObject().value(QLatin1String("ParentOrderDetailId")).toString().toUpper();
        if (!parent.isEmpty() && (!treeIds.contains(parent) || (!wholeOrder && !sameId(parent, parentId))))
            return json(workOrderRefusal(QStringLiteral("Riga non appartenente alla consegna")));
    }
    // With several trees, each row of the order still open must be in the request. In an order of
    // trees A, B and C where C was already delivered, sending A and B with their components is
    // complete; if C were still open, it would be refused.
    if (wholeOrder) {
        for (auto it = rowsOfOrder.cbegin(); it != rowsOfOrder.cend(); ++it) {
            const qint64 state = details.at(it.value()).toObject().value(QLatin1String("SaleState")).toInteger();
            if (state != 2 && state != 11 && !sentIds.contains(it.key()))
                return json(workOrderRefusal(QStringLiteral("Consegna incompleta")));
        }
    }

    // The payments settle the delivered row (or the whole order, every row handed over at once);
    // the advance used is one of them and no more than the order holds.
    QSet<qint64> paymentTypes;
    // Stays at -1 when no payment type has the code ADV. No payment is then counted as advance,
    // and only a VoucherValue of 0 can match.
    qint64 advanceType = -1;
    for (const QJsonValue& type : data_.paymentTypes()) {
        const QJsonObject known = type.toObject();
        paymentTypes.insert(known.value(QLatin1String("PosPaymentTypeId")).toInteger());
        if (known.value(QLatin1String("Code")).toString() == QLatin1String("ADV"))
            advanceType = known.value(QLatin1String("PosPaymentTypeId")).toInteger();
    }
    // The advance is counted twice on purpose: in the total paid, since it settles part of the
    // value, and by itself, to be compared with VoucherValue.
    const QJsonArray payments = orderSale.value(QLatin1String("Payments")).toArray();
    double paid = 0;
    double advanceUsed = 0;
    for (const QJsonValue& value : payments) {
        const QJsonObject payment = value.toObject();
        const qint64 type = payment.value(QLatin1String("PaymentTypeId")).toInteger();
        const double amount = payment.value(QLatin1String("Amount")).toDouble();
        if (!paymentTypes.contains(type) || amount < 0)
            return json(workOrderRefusal(QStringLiteral("Pagamento non valido")));
        paid += amount;
        if (type == advanceType)
            advanceUsed += amount;
    }
    const double rest = numberOf(orderSale.value(QLatin1String("RestValue"))).value_or(0);
    // What the payments settle once the change is given back: 110 in cash and 50 of advance with
    // 10 of change come to 150.
    const double amount = cents(paid - rest);
    // A missing VoucherValue becomes -1 and fails the check on the advance, so a delivery must
    // state it even when it is 0.
    const double voucherValue = numberOf(orderSale.value(QLatin1String("VoucherValue"))).value_or(-1);
    // Worked out from the actions in force rather than read from the order's AdvancePayedValue,
    // which is rewritten from this figure below.
    const double held = heldAdvanceOf(data_.changedWorkOrderActions(), orderId);
    // What the trees handed over are worth: one row's value, or the whole order's. The sale keeps
    // the rows the receipt sells, each under its VAT with its product's code and family: a tree's
    // components, or the tree itself when it has none.
    double deliveredValue = 0;
    // Declared before the lambda, which holds it by reference and appends to it.
    QJsonArray items;
    // Turns a stored row into a sale row. A row with no product code, or a code the store does not
    // know, is still sold, only without the family fields.
    const auto sold = [&items, this](const QJsonObject& row) {
        const QString code = row.value(QLatin1String("ProductCode")).toString();
        const auto product = code.isEmpty() ? std::nullopt : data_.productByCode(code);
        // Numbering follows the items already added, so rows run from 1 without gaps or repeats
        // across all the trees. A quantity that cannot be read counts as 1, and a missing discount
        // or value as 0.
        QJsonObject item{{QStringLiteral("RowNumber"), items.size() + 1},
                         {QStringLiteral("ProductCode"), row.value(QLatin1String("ProductCode"))},
                         {QStringLiteral("ProductName"), row.value(QLatin1String("ProductName"))},
                         {QStringLiteral("Barcode"), row.value(QLatin1String("Barcode"))},
                         {QStringLiteral("StyleId"), row.value(QLatin1String("StyleId"))},
                         {QStringLiteral("Quantity"), QString::number(numberOf(row.value(QLatin1String("OrderedQuantity"))).value_or(1))},
                         {QStringLiteral("VatId"), row.value(QLatin1String("VatId"))},
                         {QStringLiteral("NewVatRate"), row.value(QLatin1String("VatRate"))},
                         {QStringLiteral("OriginalVatRate"), row.value(QLatin1String("VatRate"))},
                         {QStringLiteral("RowDiscountValue"), cents(numberOf(row.value(QLatin1String("DiscountValue"))).value_or(0))},
                         {QStringLiteral("NetRowValueVatIncluded"),
                          cents(numberOf(row.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0))}};
        if (product) {
            for (const char* key : {"ProductFamilyCode", "ProductFamilyName", "ProductSubfamilyCode", "ProductSubfamilyName"})
                item.insert(QLatin1String(key), product->value(QLatin1String(key)));
        }
        items.append(item);
    };
    // Only the top-level row's value goes into what is due; the values of its components appear on
    // the sale rows alone. A tree with two components adds one value here and two items to the
    // sale.
    for (const QJsonObject& tree : std::as_const(treeRows)) {
        deliveredValue += numberOf(tree.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0);
        bool hasComponents = false;
        for (const qsizetype row : std::as_const(delivered)) {
            const QJsonObject component = details.at(row).toObject();
            // Looks among the rows being delivered, so a tree sent without components is sold as a
            // row of its own.
            if (sameId(component.value(QLatin1String("ParentOrderDetailId")), tree.value(QLatin1String("OrderDetailId")).toString())) {
                hasComponents = true;
                sold(component);
            }
        }
        if (!hasComponents)
            sold(tree);
    }
    const double orderValue = numberOf(order.value(QLatin1String("NetValueVatIncluded"))).value_or(0);
    // Amounts are doubles, so they are compared within half a cent: 150.004 equals 150, while
    // 150.01 does not.
    const auto same = [](double a, double b) { return std::fabs(a - b) < 0.005; };
    // VoucherValue must agree with the payments of the advance type and fit in what the order
    // holds. With 50 held, using 50 passes and using 60 is refused even if the payments add up.
    // The half cent absorbs rounding in the sum of the actions.
    if (rest < 0 || voucherValue < 0 || !same(voucherValue, advanceUsed) || voucherValue > held + 0.005)
        return json(workOrderRefusal(QStringLiteral("Acconto non valido")));
    // For a whole order the payments must meet two totals, the sum of its trees and the order's
    // own net value. Two trees of 100 and 50 need 150 paid and an order worth 150.
    if (!same(amount, deliveredValue) || (wholeOrder && !same(amount, orderValue)))
        return json(workOrderRefusal(QStringLiteral("Importo non valido")));

    // The last refusal is behind; what follows builds the sale and then writes.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonArray deliveredIds;
    for (const qsizetype row : std::as_const(delivered))
        deliveredIds.append(details.at(row).toObject().value(QLatin1String("OrderDetailId")));
    // Built from the store's rows and fixed values, with only the fields listed below taken from
    // the request.
    QJsonObject sale{
        {QStringLiteral("TransactionId"), id},
        {QStringLiteral("OrderId"), orderId},
        {QStringLiteral("ActionType"), QStringLiteral("RVS")},
        {QStringLiteral("DeliveredRows"), deliveredIds},
        {QStringLiteral("Items"), items},
        {QStringLiteral("SavedAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
    };
    // The card id is not among these fields, which is why the points are later credited from the
    // request's sale and not from this one.
    for (const char* key : {"StoreId", "CashRegister", "TransactionNumber", "TransactionSign", "RestValue", "Payments",
                            "TotalAmount", "VoucherValue", "ReceiptFiscalNumber", "ZReportNumber", "FiscalPrinterSN",
                            "ContactId", "CashierUserId", "TransactionTime", "HasLotteryCode"}) {
        if (orderSale.contains(QLatin1String(key)))
            sale.insert(QLatin1String(key), orderSale.value(QLatin1String(key)));
    }
    // The rows go out; the order closes once no row is left to hand over, its advance used up.
    const QString now = StoreData::timeText(QDateTime::currentDateTime());
    // Each row goes out for its full ordered quantity; there is no partial delivery of a row.
    for (const qsizetype row : std::as_const(delivered)) {
        QJsonObject kept = details.at(row).toObject();
        kept.insert(QStringLiteral("SaleState"), 2);
        kept.insert(QStringLiteral("DeliveredQuantity"), kept.value(QLatin1String("OrderedQuantity")));
        details.replace(row, kept);
    }
    // Must follow the loop above, because it reads the states just written. It looks at all the
    // rows of the order, not only those sent: one cancelled and two now delivered leave none, and
    // the order closes.
    bool rowsLeft = false;
    for (const qsizetype row : std::as_const(rowsOfOrder)) {
        const qint64 state = details.at(row).toObject().value(QLatin1String("SaleState")).toInteger();
        rowsLeft = rowsLeft || (state != 2 && state != 11);
    }
    // The check on the advance lets it exceed what is held by up to half a cent, so the remainder
    // is kept from going below zero.
    order.insert(QStringLiteral("AdvancePayedValue"), cents(std::max(0.0, held - voucherValue)));
    if (!rowsLeft) {
        order.insert(QStringLiteral("SaleState"), 5);
        order.insert(QStringLiteral("CloseTime"), now);
    }
    // Written back before keepWorkOrderSale, which reads the order again from the array; otherwise
    // the new advance, state and close time would be missing from what it saves.
    orders.replace(orderIndex, order);
    // The card's points for what was handed over, the advance used among it.
    creditPoints(orderSale, centsOf(deliveredValue));
    // The advance used becomes the VoucherValue of an RVS action, which heldAdvanceOf takes off
    // from then on: 50 held and 50 used leave 0 for the next delivery.
    return keepWorkOrderSale(sale, orderIndex, voucherValue, amount);
}

// Keeps a work order's sale among the day's receipts and adds the action that names it.
FakeHttpServer::Reply BackOffice::keepWorkOrderSale(const QJsonObject& sale, qsizetype orderIndex, double voucherValue,
                                                    double amount)
{
    // Once in this list, the sale's number is taken for the day: transactionFault searches it
    // before another sale is accepted.
    sales_.append(sale);
    QJsonArray& orders = data_.changedWorkOrders();
    // Read afresh so that the changes the caller has just stored are kept when the index and time
    // are added.
    QJsonObject order = orders.at(orderIndex).toObject();
    // An order without LastActionIndex reads as 0, so its first action gets 1. The new index goes
    // back on the order for the next action to continue from.
    const qint64 actionIndex = order.value(QLatin1String("LastActionIndex")).toInteger() + 1;
    order.insert(QStringLiteral("LastActionIndex"), actionIndex);
    order.insert(QStringLiteral("ModifyTime"), StoreData::timeText(QDateTime::currentDateTime()));
    orders.replace(orderIndex, order);
    const QString id = sale.value(QLatin1String("TransactionId")).toString();
    // State 1 puts the action in force, which makes its VoucherValue count in heldAdvanceOf.
    // ReceiptId ties it to the sale filed above through the TransactionId.
    data_.changedWorkOrderActions().append(QJsonObject{
        {QStringLiteral("OrderActionId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("OrderId"), sale.value(QLatin1String("OrderId"))},
        {QStringLiteral("ActionIndex"), actionIndex},
        {QStringLiteral("ActionIndexRowNumber"), 1},
        {QStringLiteral("ActionType"), sale.value(QLatin1String("ActionType"))},
        {QStringLiteral("CreateTime"), StoreData::timeText(QDateTime::currentDateTime())},
        {QStringLiteral("ActionState"), 1},
        {QStringLiteral("VoucherValue"), voucherValue},
        {QStringLiteral("Amount"), amount},
        {QStringLiteral("ReceiptId"), id}});
    filedNow_.append(sale);
    return json({{QStringLiteral("TransactionId"), id},
                 {QStringLiteral("TransactionNumber"), sale.value(QLatin1String("TransactionNumber"))},
                 {QStringLiteral("ResultCode"), 0},
                 {QStringLiteral("ResultMessage"), QStringLiteral("OK")},
                 {QStringLiteral("EffectVouchers"), QJsonArray{}}});
}

// The order must exist, and a missing one gets a 404 here rather than a ResultCode.
FakeHttpServer::Reply BackOffice::createWorkOrderAction(const Call& call)
{
    QJsonArray& orders = data_.changedWorkOrders();
    const qsizetype index = writtenOrder(orders, call.body.value(QLatin1String("OrderId")).toString());
    if (index < 0)
        return FakeHttpServer::Reply::withStatus(404, "no such order", "text/plain");
    // The body is kept as sent: no id or index is filled in and the order's LastActionIndex does
    // not move. heldAdvanceOf will read this action like the others, by its OrderId, state and
    // type.
    data_.changedWorkOrderActions().append(call.body);
    return json(call.body, 201);
}

// Only proposes a text; nothing is sent or stored until sendWorkOrderSms is called with a message.
FakeHttpServer::Reply BackOffice::workOrderSmsText(const Call& call)
{
    const qsizetype index = writtenOrder(data_.changedWorkOrders(), call.body.value(QLatin1String("OrderId")).toString());
    if (index < 0)
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), QStringLiteral("Ordine non trovato")}});
    const QJsonObject order = data_.changedWorkOrders().at(index).toObject();
    // With no known customer the name is empty and the text is still offered.
    const auto customer = data_.customerById(order.value(QLatin1String("CreateContactId")).toString());
    const QString name = customer ? customer->value(QLatin1String("FirstName")).toString() : QString();
    // Both values go into one arg call, which fills the places in a single pass, so a percent sign
    // with a digit in the name is not taken for a place. The @DeliveryDate mark is left in the
    // text as it stands.
    return json({{QStringLiteral("Message"), QStringLiteral("Gentile %1, i suoi occhiali (ordine %2) saranno pronti il @DeliveryDate.")
                                                 .arg(name, QString::number(order.value(QLatin1String("OrderNumber")).toInteger()))},
                 {QStringLiteral("ResultCode"), 0},
                 {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

// A message of nothing but spaces is refused with the same answer as an unknown order, and neither
// leaves a trace.
FakeHttpServer::Reply BackOffice::sendWorkOrderSms(const Call& call)
{
    const QString orderId = call.body.value(QLatin1String("OrderId")).toString();
    const qsizetype index = writtenOrder(data_.changedWorkOrders(), orderId);
    const QString message = call.body.value(QLatin1String("Message")).toString();
    if (index < 0 || message.trimmed().isEmpty())
        return json(workOrderRefusal(QStringLiteral("Messaggio non inviato")));
    // The text is kept exactly as received, spaces included; trimming serves only the check above.
    workOrderMessages_.append(QJsonObject{{QStringLiteral("OrderId"), orderId}, {QStringLiteral("Message"), message}});
    // The message is also recorded among the order's actions. Its type is neither an advance nor a
    // delivery, so although it is in force it does not alter the advance held.
    data_.changedWorkOrderActions().append(QJsonObject{
        {QStringLiteral("OrderActionId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("OrderId"), orderId},
        {QStringLiteral("ActionType"), QStringLiteral("SMS")},
        {QStringLiteral("CreateTime"), StoreData::timeText(QDateTime::currentDateTime())},
        {QStringLiteral("ActionState"), 1},
        {QStringLiteral("Description"), message}});
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

// The address comes from the order's customer and not from the request. Unlike an SMS, an e-mail
// adds no action to the order.
FakeHttpServer::Reply BackOffice::sendWorkOrderEmail(const Call& call)
{
    const qsizetype index = writtenOrder(data_.changedWorkOrders(), call.body.value(QLatin1String("OrderId")).toString());
    if (index < 0)
        return json(workOrderRefusal(QStringLiteral("Ordine non trovato")));
    const QJsonObject order = data_.changedWorkOrders().at(index).toObject();
    const auto customer = data_.customerById(order.value(QLatin1String("CreateContactId")).toString());
    // An unknown customer gives an empty address, which the check for the @ sign then refuses, so
    // both cases share one answer.
    const QString address = customer ? customer->value(QLatin1String("Email")).toString() : QString();
    if (!address.contains(QLatin1Char('@')))
        return json(workOrderRefusal(QStringLiteral("Indirizzo non valido")));
    emails_.append(QJsonObject{{QStringLiteral("Email"), address},
                               {QStringLiteral("ReportType"), QStringLiteral("WorkOrderReady")},
                               {QStringLiteral("Attachments"), QJsonArray{}}});
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

// Confirms that the row exists and stores nothing: neither the row's state nor the order changes,
// and repeating the call gives the same answer.
FakeHttpServer::Reply BackOffice::assembleWorkOrderKit(const Call& call)
{
    const QString rowId = call.parameterText(QStringLiteral("ParentOrderDetailId"));
    for (const QJsonValue& row : data_.workOrderDetails()) {
        if (sameId(row.toObject().value(QLatin1String("OrderDetailId")), rowId))
            return json({{QStringLiteral("odata.metadata"), QStringLiteral("m")}, {QStringLiteral("value"), true}});
    }
    return FakeHttpServer::Reply::withStatus(404, "no such row", "text/plain");
}

}
