// The documents the web ECR printer prints: the cart and work-order receipts with their
// medical-device footer, and the advance, gift-receipt, signature and card slips.
#include "printing/ditron/DitronFiscalPrinter.h"
#include "printing/FiscalGuardRefusal.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "printing/MedicalDevices.h"
#include "printing/PrintTexts.h"
#include "printing/RowDiscounts.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/PaymentServiceRecords.h"
#include "records/ProductRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderDetail.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include <cmath>

using printtext::medicalMark;
using printtext::rule;
using printtext::storeTextLines;
using printtext::TicketLine;
using printtext::ticketLine;

namespace {
bool isFilled(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

QString ecrNow(const QString& format)
{
    return Clock::now().toLocalTime().toString(format);
}

// The key is translated and the value is not: "Order" with "12" gives "Order: 12" where the word
// has no translation.
QString ecrLabelled(const char* key, const QString& value)
{
    return localized(QString::fromLatin1(key)) + QStringLiteral(": ") + value;
}

// The department of the first VAT entry of the row's VAT (an entry without VAT id matches a
// row without one); none when the list, the entry or its department is missing.
std::optional<qint64> ecrDepartmentForVat(const std::optional<qint64>& vatId)
{
    const auto& vats = StateController::shared().countryVats();
    if (!vats)
        return std::nullopt;
    for (const auto& entry : *vats) {
        // The first entry with the row's VAT decides, even when it has no department itself; later
        // entries of the same VAT are not looked at.
        if (entry && entry->vatId == vatId)
            return entry->fiscalPrinterDepartment;
    }
    return std::nullopt;
}

// A store text split at CR LF only, where the empty text is one blank line.
QStringList linesOf(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}
}

// ---- Cart receipt --------------------------------------------------------------------------

bool DitronFiscalPrinter::buildCartReceipt(Document& builder, const ShoppingCart& cart) const
{
    // A receipt that sells nothing totals nothing: every payment on it would be change.
    if (cart.cartItems.isEmpty())
        return false;
    // One row without a product or a department, or with a number that is not finite, refuses the
    // whole receipt. The lines already added do no harm, because the caller drops the document
    // when this returns false.
    for (const auto& row : cart.cartItems) {
        if (!row || !row->barcodeInfo || !row->barcodeInfo->FiscalPrinterDepartment || !std::isfinite(row->Quantity)
            || !std::isfinite(row->GrossUnitValue) || !std::isfinite(row->DiscountValue))
            return false;
        const WSBarcodeInfo& product = *row->barcodeInfo;
        builder.addSaleLine(medicalMark(product.MedicalDevice) + product.Name, *product.FiscalPrinterDepartment,
                            row->Quantity, row->GrossUnitValue);
        // The discount line comes straight after the sale line it belongs to, ahead of the product
        // code. A row of -1 at 73.50 with a discount of -14.70 gets one as well: -73.50 less
        // -14.70 comes to -58.80.
        if (const std::optional<double> discount = rowdiscounts::onSaleDocument(*row))
            builder.addDiscountLine(*discount);
        builder.addMessageLine(QStringLiteral("  ") + product.Code);
    }
    // Asked before a payment line is written: payments that cannot close the receipt refuse it as
    // a whole.
    if (!Document::canClose(cart.payments))
        return false;
    builder.addPaymentLines(cart.payments);

    const StateController& state = StateController::shared();
    builder.addMessageLine(QString());
    builder.addMessageLine(ticketLine(TicketLine::Sale));
    builder.addMessageLine(QString());
    // The customer's code is taken from the running transaction and not from the cart, as it
    // stands when the document is built.
    const std::optional<QString>& fiscalCode = state.contactFiscalCodeForTransaction;
    if (isFilled(fiscalCode)) {
        builder.addMessageLine(localized(QStringLiteral("Fiscal Code")) + QLatin1Char(' ') + *fiscalCode);
        builder.addMessageLine(QString());
    }
    const auto setup = SettingsController::shared().storeSetupSettings();
    // The medical-device footer needs an optical store, a customer's fiscal code and a total above
    // zero; goods given back that bring the total to zero or below leave it out.
    if (setup->isOpticalClient && isFilled(fiscalCode)) {
        // What the customer paid for the medical devices, their share of the cart's
        // discount taken off: the same value every printer declares.
        const double total = medicaldevices::cartTotal(cart, FISCALEXPENSETYPE_AD, FISCALEXPENSETYPE_AA);
        if (total > 0)
            addMedicalDeviceFooter(builder, total);
    }
    builder.addMessageLines(storeTextLines(setup->receiptFooter));
    builder.addMessageLine(QString());
    // The barcode, too, comes from the state of the run; the work-order receipt prints the order's
    // own.
    builder.addReceiptBarcodeLine(state.receiptBarcode());
    builder.addLine(QStringLiteral("ALLEG FINE"));
    return true;
}

void DitronFiscalPrinter::printShoppingCartReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion)
{
    // The guard is handed the completion along with the question, so after a refusal there is
    // nothing left to do here.
    if (refusedByFiscalGuard(completion))
        return;
    // The function holds the printer and the cart by shared pointers, so both outlive this call
    // for as long as the chain keeps it. A missing cart ends like a refused one: no document is
    // returned.
    runSessionChain(
        [self = shared_from_this(), cart]() -> std::optional<Document> {
            Document builder;
            if (!cart || !self->buildCartReceipt(builder, *cart))
                return std::nullopt;
            return builder;
        },
        std::move(completion));
}

// ---- Work-order receipt --------------------------------------------------------------------

bool DitronFiscalPrinter::buildWorkOrderReceipt(Document& builder, WorkOrder& order,
                                                const std::optional<QString>& parentDetailId) const
{
    // Both conditions are met before a line is written. The barcode is read without a further
    // check near the end, so an order without one has to be turned away here.
    if (!order.Barcode || !Document::canClose(order.payments))
        return false;
    // An order without a contact still prints its client line, with both names empty.
    const QString firstName = order.contact ? order.contact->FirstName : QString();
    const QString lastName = order.contact ? order.contact->LastName : QString();
    builder.addMessageLine(localized(QStringLiteral("Work Order")) + QLatin1Char(' ') + QString::number(order.OrderNumber));
    builder.addMessageLine(localized(QStringLiteral("Client")) + QLatin1Char(' ') + firstName + QLatin1Char(' ')
                           + lastName);
    // The departments found go into the rows only once the receipt is whole: a refused one
    // leaves the work order as it was.
    QList<std::pair<std::shared_ptr<WorkOrderDetail>, qint64>> departments;
    if (parentDetailId) {
        const auto inGroup = [&order, &parentDetailId](const std::shared_ptr<WorkOrderDetail>& row) {
            return row
                && (order.headsDeliveredGroup(*row, *parentDetailId) || order.underDeliveredGroup(*row, *parentDetailId));
        };
        const auto& rows = order.OrderDetail;
        // Walked by index because a row without a department needs its position, to look at the
        // rows from there on.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto& row = rows.at(i);
            if (!row)
                continue;
            // Looked up for each row reached, in the group or not. Take a row C outside the group,
            // without a department. In the order A, B, C, with A and B in the group, both are
            // printed and the walk ends at C. In the order C, A, B the walk would end before A, so
            // the receipt is refused.
            const std::optional<qint64> department = ecrDepartmentForVat(row->VatId);
            if (!department) {
                // The rows from here on are left out: a receipt that would lose part of the
                // group sold is not a receipt of that sale.
                if (std::any_of(rows.cbegin() + i, rows.cend(), inGroup))
                    return false;
                break;
            }
            // Rows outside the group are noted as well, so they receive their department too once
            // the receipt is whole.
            departments.append({row, *department});
            // Only the head of the group becomes a sale line with a quantity and a price. The rows
            // under it are printed as messages, name and code, and add nothing to the amount.
            if (order.headsDeliveredGroup(*row, *parentDetailId)) {
                const std::optional<double>& discount = row->DiscountValue;
                // Checked for the head alone, since only its numbers are printed. A missing
                // discount is accepted; one that is not finite refuses the receipt.
                if (!std::isfinite(row->OrderedQuantity) || !std::isfinite(row->GrossUnitValueVatIncluded)
                    || (discount && !std::isfinite(*discount)))
                    return false;
                builder.addSaleLine(medicalMark(row->MedicalDevice) + row->ProductName.value_or(QString()), *department,
                                    row->OrderedQuantity, row->GrossUnitValueVatIncluded);
                if (discount && *discount > 0)
                    builder.addDiscountLine(*discount);
            } else if (order.underDeliveredGroup(*row, *parentDetailId)) {
                builder.addMessageLine(QStringLiteral("  ") + medicalMark(row->MedicalDevice)
                                       + row->ProductName.value_or(QString()));
                if (row->ProductCode)
                    builder.addMessageLine(QStringLiteral("  ") + *row->ProductCode);
            }
        }
    }
    // Here the barcode goes ahead of the payments, while the cart receipt prints it after the
    // store's footer.
    builder.addReceiptBarcodeLine(*order.Barcode);
    builder.addPaymentLines(order.payments);
    builder.addMessageLine(QString());
    builder.addMessageLine(ticketLine(TicketLine::Short));
    builder.addMessageLine(QString());
    // Taken from the order's contact, not from the running transaction as on the cart receipt.
    // Without a contact there is no code, and so no medical-device footer either.
    const std::optional<QString> fiscalCode = order.contact ? order.contact->FiscalCode : std::nullopt;
    if (isFilled(fiscalCode)) {
        builder.addMessageLines(printtext::fiscalCodeLines(*fiscalCode));
        builder.addMessageLine(QString());
    }
    const auto setup = SettingsController::shared().storeSetupSettings();
    if (setup->isOpticalClient && isFilled(fiscalCode)) {
        const double total = groupTotal(order, parentDetailId);
        if (total > 0)
            addMedicalDeviceFooter(builder, total);
    }
    builder.addMessageLines(storeTextLines(setup->receiptFooter));
    builder.addLine(QStringLiteral("ALLEG FINE"));
    // No refusal can follow this point, so the rows change only together with a finished document.
    // The order is shared with the caller, who sees the new departments.
    for (const auto& [row, department] : std::as_const(departments))
        row->FiscalPrinterDepartment = department;
    return true;
}

double DitronFiscalPrinter::groupTotal(const WorkOrder& order, const std::optional<QString>& parentDetailId) const
{
    // Counts the same two expense types as the cart receipt, over the rows of the delivered group.
    return medicaldevices::workOrderGroupTotal(order, parentDetailId, FISCALEXPENSETYPE_AD, FISCALEXPENSETYPE_AA);
}

void DitronFiscalPrinter::addMedicalDeviceFooter(Document& builder, double total) const
{
    // Both receipts call this only for a total above zero. NaN fails that comparison but infinity
    // passes it, so the finite check is what keeps an infinite amount off the receipt.
    if (total == 0 || !std::isfinite(total))
        return;
    builder.addMessageLine(QString());
    builder.addMessageLines(printtext::medicalDeviceLines(printtext::commandAmount(total), printtext::currencyCode()));
}

void DitronFiscalPrinter::printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder> workOrder,
                                                    std::optional<QString> parentDetailId, PrintCompletion completion)
{
    if (refusedByFiscalGuard(completion))
        return;
    // The order is held by shared pointer and not copied, because building the receipt writes the
    // departments into its rows. The parent id is copied, so the caller's own may go.
    runSessionChain(
        [self = shared_from_this(), workOrder, parentDetailId]() -> std::optional<Document> {
            Document builder;
            if (!workOrder || !self->buildWorkOrderReceipt(builder, *workOrder, parentDetailId))
                return std::nullopt;
            return builder;
        },
        std::move(completion));
}

// ---- Advance slip --------------------------------------------------------------------------

std::optional<DitronFiscalPrinter::Document> DitronFiscalPrinter::advanceSlipCopy(const WorkOrder& order,
                                                                                 bool customerCopy) const
{
    // The advance required in the order's own currency, else the one paid in the store's.
    const std::optional<double> advance = order.CurrencyId ? order.AdvanceRequiredValue : order.AdvancePayedValue;
    // Without a usable amount there is no slip: sendAdvanceSlipCopies() then has neither copy to
    // send, as both are made from the same order.
    if (!advance || !std::isfinite(*advance))
        return std::nullopt;
    // Goes with the choice of amount above: an order with a currency shows the advance required in
    // that currency, one without shows the advance paid in the store's. The total further down
    // carries the same currency.
    const QString currency = order.CurrencyId.value_or(printtext::currencyCode());
    const std::optional<QString> fiscalCode = order.contact ? order.contact->FiscalCode : std::nullopt;
    Document slip;
    slip.addLine(QStringLiteral("NOFIS APRI"));
    slip.addNonFiscalLine(localized(QStringLiteral("ADVANCE NR.")) + QLatin1Char(' ')
                          + QString::number(printtext::advanceNumber(order)));
    slip.addNonFiscalLine(QString());
    slip.addNonFiscalLine(ecrLabelled("Date", order.CreateTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    slip.addNonFiscalLine(ecrLabelled("Order", QString::number(order.OrderNumber)));
    slip.addNonFiscalLine(ecrLabelled("Client", order.contact ? order.contact->fullName() : QString()));
    if (fiscalCode)
        slip.addNonFiscalLine(ecrLabelled("PrintTicketFiscalCode", *fiscalCode));
    slip.addNonFiscalLine(QString());
    slip.addNonFiscalLine(ecrLabelled("Advance value", formatAmount(*advance) + QLatin1Char(' ') + currency));
    slip.addNonFiscalLine(ecrLabelled("Total order", formatAmount(order.NetValueVatIncluded) + QLatin1Char(' ') + currency));
    slip.addNonFiscalLine(QString());
    // The two copies differ only from here on: the store's advance messages are for the customer,
    // and the store's copy has just its heading. A message left empty still takes one blank line.
    if (customerCopy) {
        const auto setup = SettingsController::shared().storeSetupSettings();
        slip.addNonFiscalLines(linesOf(setup->advanceMessageLine1));
        slip.addNonFiscalLines(linesOf(setup->advanceMessageLine2));
        slip.addNonFiscalLine(QString());
        slip.addNonFiscalLine(localized(QStringLiteral("CustomerCopy")));
    } else {
        slip.addNonFiscalLine(localized(QStringLiteral("StoreCopy")));
    }
    slip.addLine(QStringLiteral("NOFIS CHIUDI"));
    return slip;
}

void DitronFiscalPrinter::printAdvancePaymentSlip(std::shared_ptr<WorkOrder> workOrder, PrintCompletion completion)
{
    // The slip is built inside the session's callback, from the order as it is by then. Unlike the
    // two receipts, it does not ask the fiscal guard first.
    withSession(std::move(completion),
                [self = shared_from_this(), workOrder](const Headers& headers, PrintCompletion done) {
                    self->sendAdvanceSlipCopies(headers, workOrder, std::move(done));
                });
}

void DitronFiscalPrinter::sendAdvanceSlipCopies(const Headers& headers, std::shared_ptr<WorkOrder> workOrder,
                                                PrintCompletion completion)
{
    auto customerCopy = workOrder ? advanceSlipCopy(*workOrder, true) : std::nullopt;
    auto storeCopy = workOrder ? advanceSlipCopy(*workOrder, false) : std::nullopt;
    std::optional<Copies> copies;
    // Both copies or none: one that cannot be built holds back the other. The customer's copy is
    // the first of the pair.
    if (customerCopy && storeCopy)
        copies = Copies{std::move(*customerCopy), std::move(*storeCopy)};
    // Called even without copies, so that the completion is handed on in that case too.
    sendCopies(headers, copies, std::move(completion));
}

void DitronFiscalPrinter::printAdvanceSlipCopy(std::shared_ptr<WorkOrder> workOrder, AdvanceSlipCopy copy,
                                               PrintCompletion completion)
{
    const bool customerCopy = copy == AdvanceSlipCopy::Customer;
    withSession(std::move(completion),
                [self = shared_from_this(), workOrder, customerCopy](const Headers& headers, PrintCompletion done) {
                    // Uses the same builder as the pair, so a copy printed alone has the same
                    // content. A missing order is passed on as no document.
                    self->sendDocument(headers, workOrder ? self->advanceSlipCopy(*workOrder, customerCopy) : std::nullopt,
                                       std::move(done));
                });
}

// ---- Gift receipt --------------------------------------------------------------------------

bool DitronFiscalPrinter::buildGiftReceipt(Document& builder, const Receipt& receipt,
                                           const QList<std::shared_ptr<Movement>>& rows) const
{
    // These three are read without a further check below, so a receipt lacking one of them is
    // refused before a line is added.
    if (!receipt.receiptBarcode || !receipt.receiptNumber || !receipt.cashRegister)
        return false;
    builder.addLine(QStringLiteral("NOFIS APRI"));
    for (const auto& row : rows) {
        // A row without a product is skipped, where the cart receipt would be refused: this slip
        // lists goods without prices, so no total depends on the row.
        if (!row || !row->barcodeInfo)
            continue;
        if (row->barcodeInfo->Barcode)
            builder.addNonFiscalLine(*row->barcodeInfo->Barcode);
        builder.addNonFiscalLine(row->barcodeInfo->Name);
        builder.addNonFiscalLine(QString());
    }
    builder.addNonFiscalLine(QString());
    builder.addNonFiscalLines(storeTextLines(SettingsController::shared().storeSetupSettings()->receiptFooter));
    builder.addNonFiscalLine(QString());
    builder.addNonFiscalBarcodeLine(*receipt.receiptBarcode);
    builder.addNonFiscalLine(QString());
    // The number and the till are those of the receipt passed in, and the time below is when it
    // was made, so a gift receipt printed later still points to its sale.
    builder.addNonFiscalLine(ticketLine(TicketLine::Sale, *receipt.receiptNumber, *receipt.cashRegister));
    builder.addNonFiscalLine(receipt.createTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    builder.addLine(QStringLiteral("NOFIS CHIUDI"));
    return true;
}

// The payments have no name here because they are not used: the slip shows neither prices nor
// payments.
void DitronFiscalPrinter::printGiftReceipt(std::shared_ptr<Receipt> receipt, QList<std::shared_ptr<Movement>> rows,
                                           QList<std::shared_ptr<ReceiptPayment>>, PrintCompletion completion)
{
    withSession(std::move(completion),
                [self = shared_from_this(), receipt, rows](const Headers& headers, PrintCompletion done) {
                    self->sendGiftReceipt(headers, receipt, rows, std::move(done));
                });
}

void DitronFiscalPrinter::sendGiftReceipt(const Headers& headers, std::shared_ptr<Receipt> receipt,
                                          const QList<std::shared_ptr<Movement>>& rows, PrintCompletion completion)
{
    Document builder;
    // The order of the test matters: a missing receipt stops it before the pointer is followed.
    const bool built = receipt && buildGiftReceipt(builder, *receipt, rows);
    sendDocument(headers, built ? std::optional<Document>(builder) : std::nullopt, std::move(completion));
}

// ---- Signature copies ----------------------------------------------------------------------

DitronFiscalPrinter::Document DitronFiscalPrinter::signatureCopy(const QString& ticket, bool storeCopy) const
{
    Document slip;
    slip.addLine(QStringLiteral("NOFIS APRI"));
    slip.addNonFiscalLine(QString());
    slip.addNonFiscalLine(localized(storeCopy ? QStringLiteral("***STORE COPY***") : QStringLiteral("***CLIENT COPY***")));
    slip.addNonFiscalLine(QString());
    slip.addNonFiscalLines(linesOf(ticket));
    slip.addNonFiscalLine(QString());
    // Only the store's copy asks for a signature, with a blank line below the request; the
    // terminal's text above is the same on both.
    if (storeCopy) {
        slip.addNonFiscalLine(localized(QStringLiteral("Customer signature")));
        slip.addNonFiscalLine(QString());
    }
    slip.addNonFiscalLine(printtext::tillLine());
    // This is the time of printing. Any time the terminal reported is part of its own ticket text
    // above.
    slip.addNonFiscalLine(ecrNow(QStringLiteral("yyyy-MM-dd HH:mm")));
    slip.addNonFiscalLine(QString());
    slip.addLine(QStringLiteral("NOFIS CHIUDI"));
    return slip;
}

void DitronFiscalPrinter::printSignatureCopies(std::shared_ptr<PTTransactionResult> terminalReply,
                                               PrintCompletion completion)
{
    withSession(std::move(completion),
                [self = shared_from_this(), terminalReply](const Headers& headers, PrintCompletion done) {
                    self->sendSignatureCopies(headers, terminalReply, std::move(done));
                });
}

void DitronFiscalPrinter::sendSignatureCopies(const Headers& headers,
                                              std::shared_ptr<PTTransactionResult> terminalReply,
                                              PrintCompletion completion)
{
    std::optional<Copies> copies;
    // The copies consist of the terminal's ticket, so a reply without one gives none. The store's
    // copy comes first here, the reverse of the advance slips.
    if (terminalReply && terminalReply->ticket)
        copies = Copies{signatureCopy(*terminalReply->ticket, true), signatureCopy(*terminalReply->ticket, false)};
    sendCopies(headers, copies, std::move(completion));
}

// ---- Card slip -----------------------------------------------------------------------------

std::optional<DitronFiscalPrinter::Document> DitronFiscalPrinter::cardPaymentSlip(const PTTransactionResult* terminalReply,
                                                                                 double amount) const
{
    // An amount that is not finite is the only reason for refusing this slip; a missing reply is
    // not, as the fields below then stay empty.
    if (!std::isfinite(amount))
        return std::nullopt;
    // Reads one optional text of the reply, chosen by a pointer to member. A missing reply and a
    // missing field both give an empty text, so the labels are printed in either case.
    const auto field = [terminalReply](std::optional<QString> PTTransactionResult::*member) {
        return terminalReply ? (terminalReply->*member).value_or(QString()) : QString();
    };
    const QString stars = rule(24, u'*');
    Document slip;
    slip.addLine(QStringLiteral("NOFIS APRI"));
    slip.addNonFiscalLine(QString());
    slip.addNonFiscalLine(QStringLiteral("ACQUISTO"));
    slip.addNonFiscalLine(QStringLiteral("DATA ") + ecrNow(QStringLiteral("yyyy-MM-dd HH:mm")));
    // The terminal id comes from the settings and not from the reply, so it is printed even when
    // there is no reply.
    slip.addNonFiscalLine(QStringLiteral("TML: ")
                          + SettingsController::shared().text(SettingsController::Keys::terminalId).value_or(QString()));
    // The card number goes through maskedPan() before it reaches the slip; a new line showing it
    // has to do the same.
    slip.addNonFiscalLine(QStringLiteral("PAN: ") + printtext::maskedPan(field(&PTTransactionResult::pan)));
    // Printed literally: no expiry date is read from the reply.
    slip.addNonFiscalLine(QStringLiteral("SCAD. xx/xx/xx"));
    slip.addNonFiscalLine(QStringLiteral("STAN: ") + field(&PTTransactionResult::stan));
    slip.addNonFiscalLine(QString());
    slip.addNonFiscalLine(printtext::currencyCode() + QLatin1Char(' ') + printtext::commandAmount(amount));
    slip.addNonFiscalLine(QString());
    slip.addNonFiscalLine(stars);
    slip.addNonFiscalLine(field(&PTTransactionResult::transactionMessage));
    slip.addNonFiscalLine(stars);
    slip.addLine(QStringLiteral("NOFIS CHIUDI"));
    return slip;
}

void DitronFiscalPrinter::printCardPaymentSlip(std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                                               PrintCompletion completion)
{
    // The amount is copied and the reply shared, so both are still there when the session is
    // ready, whatever the caller does meanwhile.
    withSession(std::move(completion),
                [self = shared_from_this(), terminalReply, amount](const Headers& headers, PrintCompletion done) {
                    self->sendCardPaymentSlip(headers, terminalReply, amount, std::move(done));
                });
}

void DitronFiscalPrinter::sendCardPaymentSlip(const Headers& headers,
                                              std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                                              PrintCompletion completion)
{
    // The slip is finished before this call returns and does not keep the plain pointer; the
    // shared pointer held by this method keeps the reply alive until then.
    sendDocument(headers, cardPaymentSlip(terminalReply.get(), amount), std::move(completion));
}
