// The receipt printer driver's document frame and print result, and its three sale documents:
// the cart receipt, the receipt of a work-order group and the refund.
#include "printing/epson-receipt/EpsonNonFiscalPrinter.h"

#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "printing/MedicalDevices.h"
#include "printing/PrintTexts.h"
#include "printing/PrintingLog.h"
#include "printing/RowDiscounts.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include <cmath>

using printtext::medicalMark;
using printtext::storeTextLines;

namespace {
constexpr int code93 = 9;

// The code of the first country VAT of that id that has one; empty without.
QString vatCode(const std::optional<qint64>& vatId)
{
    // An entry with the right id but no code does not end the search; a later one with the same id
    // may still supply it. A missing id returns early, so it cannot match an entry that has no id
    // either.
    const auto& vats = StateController::shared().countryVats();
    if (!vatId || !vats)
        return {};
    for (const auto& vat : *vats) {
        if (vat && vat->vatId == vatId && vat->code)
            return *vat->code;
    }
    return {};
}

QString totalLabel()
{
    return localized(QStringLiteral("TOTAL")) + QLatin1Char(' ') + printtext::currencyCode();
}

QString quantityLine(double quantity, double unitValue)
{
    return formatWholeNumber(quantity) + QStringLiteral("x  ") + formatAmount(unitValue);
}

bool isItaly()
{
    // Decides whether medical devices are summed: for other countries both sum methods give 0 and
    // the footer prints nothing.
    return SettingsController::shared().userSettings()->countryCode == QLatin1String("ITA");
}

}

EpsonNonFiscalPrinter::EpsonNonFiscalPrinter()
{
    // The driver hands itself to its Printer so that print results come back to onPtrReceive().
    epson = Printer(this);
}

EpsonNonFiscalPrinter::~EpsonNonFiscalPrinter() = default;

// ---- Frame -------------------------------------------------------------------------------------

bool EpsonNonFiscalPrinter::beginDocument(PrintCompletion completion)
{
    // An empty completion is replaced by one that does nothing, so the later calls need no test.
    if (!completion)
        completion = [](PrintResult) {};
    // The refused document gets its answer through postToMainThread. completionHandler and
    // awaiting_ are left alone, so the document still waiting keeps its own completion.
    if (awaiting_) {
        qCInfo(lcPrinting) << "Receipt printer: a document is still printing; this one is not printed";
        postToMainThread([completion] { completion(PrintResult::NotPrinted); });
        return false;
    }
    if (!epson.printer) {
        qCInfo(lcPrinting) << "Receipt printer: the printer series is not supported";
        postToMainThread([completion] { completion(PrintResult::NotPrinted); });
        return false;
    }
    // The slot is taken from here on. A caller that got true must reach endDocument(), or every
    // later document would be refused.
    completionHandler = std::move(completion);
    awaiting_ = true;
    // Each document's text is its own: the sale keeps only what this document printed.
    epson.receiptLines.clear();
    // The overlay and the network indicator started here are ended once per document: by
    // endDocument() when sending fails, otherwise by onPtrReceive().
    ProgressOverlay::current().show(localized(QStringLiteral("Printing")) + QStringLiteral("..."));
    NetworkActivityIndicator::begin();
    epson.applyFontSetting();
    return true;
}

void EpsonNonFiscalPrinter::endDocument()
{
    // Logged first, while the commands are still there: the refusal branch below clears the
    // buffer.
    qCDebug(lcPrintingDocuments).noquote() << epson.document();
    // The driver stays alive while the printer connects and sends, and until the result.
    const auto self = shared_from_this();
    // A non-zero result means that a command was refused while the document was being written.
    // Such a document is dropped whole rather than sent in part.
    if (epson.result == 0) {
        if (epson.sendToPrinter() == 0) {
            // The driver now holds a reference to itself, which onPtrReceive() releases. The slot
            // stays taken and the completion waits for the result.
            pending_ = self;
            return;
        }
    } else {
        qCInfo(lcPrinting) << "Receipt printer: a command of the document was refused:" << epson.result;
        // Without this the commands of the dropped document would still be in the buffer when the
        // next one is written.
        epson.clearCommandBuffer();
    }
    // Both failures end here, and the completion runs before endDocument() returns. Callers must
    // therefore have stored the sale text by then.
    NetworkActivityIndicator::end();
    ProgressOverlay::current().hide();
    finishDocument(PrintResult::NotPrinted);
}

void EpsonNonFiscalPrinter::finishDocument(PrintResult result)
{
    // Slot and handler are both released before the call. If the handler were reset afterwards, a
    // completion that starts a new document would have its new handler overwritten; the local copy
    // also keeps the running function alive meanwhile.
    awaiting_ = false;
    const PrintCompletion completion = std::exchange(completionHandler, [](PrintResult) {});
    completion(result);
}

void EpsonNonFiscalPrinter::onPtrReceive(Epos2Printer*, int code, const Epos2PrinterStatusInfo&, const QString&)
{
    // Done for each result received, even one that no document is waiting for.
    epson.finishPrint();
    // A second or late result stops here, so the overlay and the indicator are not ended twice and
    // no completion runs again.
    if (!awaiting_)
        return;
    // Moving the reference out empties pending_ and so ends the driver's hold on itself. The local
    // one lasts to the end of this method; if it was the last, the driver is destroyed only after
    // the completion has run.
    const auto keepAlive = std::move(pending_);
    NetworkActivityIndicator::end();
    ProgressOverlay::current().hide();
    if (code != 0)
        qCInfo(lcPrinting) << "Receipt printer: not printed, code" << code;
    finishDocument(code == 0 ? PrintResult::Printed : PrintResult::NotPrinted);
}

QString EpsonNonFiscalPrinter::saleText() const
{
    // replace() changes the string in place, so it works on a copy and the printer's own text
    // keeps its line feeds. The text holds what was printed up to this call, so it is taken after
    // the last block.
    QString text = epson.receiptLines;
    return text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
}

// ---- Blocks --------------------------------------------------------------------------------------

void EpsonNonFiscalPrinter::addCartItem(const ShoppingCartItem& item)
{
    const int columns = Printer::columns();
    // A row without barcode data still prints, with an empty name and product code.
    const auto info = item.barcodeInfo ? item.barcodeInfo : std::make_shared<WSBarcodeInfo>();
    const QString label = medicalMark(info->MedicalDevice) + info->Name;
    epson.addTextAlign(0);
    // Three pieces at 10 give a line with the quantity and the unit value, then the item line with
    // 30. A single piece gets the item line alone.
    if (item.Quantity > 1)
        epson.addLine(quantityLine(item.Quantity, item.GrossUnitValue));
    epson.addLine(Printer::formatItemLine(columns, label, vatCode(info->VatId), item.Quantity * item.GrossUnitValue));
    // The item line shows the gross value, so the discount follows as a negative line of its own.
    if (const std::optional<double> discount = rowdiscounts::onSaleDocument(item)) {
        QString discountLabel;
        // Without an effects list the label shows the row's own percentage. With a list the first
        // effect decides, and an empty list leaves the label blank.
        if (!item.Effects) {
            discountLabel = localized(QStringLiteral("Discount")) + QStringLiteral("  ")
                + formatPlainAmount(item.DiscountPercentage) + QLatin1Char('%');
        } else if (!item.Effects->isEmpty()) {
            const auto& effect = item.Effects->first();
            // A null effect gives an empty category and so ends in the last branch; the effect is
            // read again only after "PD%" has matched.
            const QString category = effect ? effect->effectCategory.value_or(QString()) : QString();
            if (category == QLatin1String("PD%"))
                discountLabel = localized(QStringLiteral("Discount")) + QLatin1Char(' ')
                    + formatPlainAmount(effect->rowDiscountPercent) + QLatin1Char('%');
            else if (category == QLatin1String("PPC"))
                discountLabel = localized(QStringLiteral("PriceCut"));
            else
                discountLabel = localized(QStringLiteral("Value"));
        }
        epson.addTextAlign(0);
        epson.addLine(Printer::formatItemLine(columns, discountLabel, QString(), -*discount));
    }
    epson.addLine(info->Product);
}

double EpsonNonFiscalPrinter::addWorkOrderRows(const WorkOrder& order, const std::optional<QString>& parentRowId)
{
    // Without a group id no row is printed and the total is 0.
    if (!parentRowId)
        return 0;
    const int columns = Printer::columns();
    const bool optical = SettingsController::shared().storeSetupSettings()->isOpticalClient;
    const QList<std::shared_ptr<WorkOrderDetail>> sold = order.deliveredSaleRows(*parentRowId);
    // Tree by tree: a glasses row is the title over its components, and each row sold (a
    // component, or a row without any) prints its line and adds its net, in cents.
    Money total;
    for (const auto& row : order.OrderDetail) {
        if (!row)
            continue;
        const QString label = medicalMark(row->MedicalDevice) + row->ProductName.value_or(QString());
        // An unsold row prints a title if it heads the delivered group and is otherwise left out.
        // In neither case does it add to the total.
        if (!sold.contains(row)) {
            if (order.headsDeliveredGroup(*row, *parentRowId))
                epson.addLine(QStringLiteral("*** ") + label);
            continue;
        }
        // Quantity and price lines are for optical stores only. The product code, the discount and
        // the sum below apply to every sold row.
        if (optical) {
            epson.addTextAlign(0);
            if (row->OrderedQuantity > 1)
                epson.addLine(quantityLine(row->OrderedQuantity, row->GrossUnitValueVatIncluded));
            epson.addLine(Printer::formatItemLine(columns, label, vatCode(row->VatId),
                                                  row->OrderedQuantity * row->GrossUnitValueVatIncluded));
        }
        if (row->ProductCode)
            epson.addLine(*row->ProductCode);
        // A missing, zero or negative discount prints no line.
        if (row->DiscountValue && *row->DiscountValue > 0) {
            epson.addTextAlign(0);
            epson.addLine(Printer::formatItemLine(columns, localized(QStringLiteral("Discount")), QString(),
                                                  -*row->DiscountValue));
        }
        // The total takes the row's net value as stored; the discount printed above is not
        // subtracted from it here.
        total += Money::fromAmountOr(row->NetRowValueVatIncluded);
    }
    return total.amount();
}

void EpsonNonFiscalPrinter::addVatLines(const QList<VatDetail>& details)
{
    const int columns = Printer::columns();
    const QString rule = printtext::rule(columns);
    // The heading and both rules are printed even when there are no details.
    epson.addEmptyLine();
    epson.addLine(localized(QStringLiteral("VATDetail")));
    epson.addLine(rule);
    epson.addLine(Printer::formatVatColumns(columns, localized(QStringLiteral("Tax")),
                                            localized(QStringLiteral("VATBase")), localized(QStringLiteral("VAT")),
                                            localized(QStringLiteral("Amount"))));
    for (const VatDetail& detail : details) {
        // The base is the total less the VAT. With a total of 122, a VAT of 22 and a rate of 0.22
        // the columns show 100, then "22%:" with 22, then 122.
        const double vat = detail.vatAmount();
        const double total = detail.totalNetValueVatIncluded;
        epson.addLine(Printer::formatVatColumns(columns, detail.code, formatAmount(total - vat),
                                                formatWholeNumber(detail.vatRate * 100) + QStringLiteral("%:")
                                                    + formatAmount(vat),
                                                formatAmount(total)));
    }
    epson.addLine(rule);
}

void EpsonNonFiscalPrinter::addVatDetails(const ShoppingCart& cart)
{
    addVatLines(VatDetail::collectForCart(cart.vatRows()));
}

void EpsonNonFiscalPrinter::addWorkOrderVatDetails(const WorkOrder& order, const std::optional<QString>& parentRowId)
{
    addVatLines(VatDetail::collectForWorkOrder(order, parentRowId));
}

void EpsonNonFiscalPrinter::sumCartMedicalDevices(const ShoppingCart& cart)
{
    // Set anew on each call, so a total left by an earlier document does not carry over. It must
    // run before addMedicalDeviceFooter(), which reads the field.
    totalMedicalDevicesValue = isItaly() ? medicaldevices::cartTotal(cart, FISCALEXPENSETYPE_AD, FISCALEXPENSETYPE_AA) : 0;
}

void EpsonNonFiscalPrinter::sumWorkOrderMedicalDevices(const WorkOrder& order, const std::optional<QString>& parentRowId)
{
    totalMedicalDevicesValue = isItaly()
        ? medicaldevices::workOrderGroupTotal(order, parentRowId, FISCALEXPENSETYPE_AD, FISCALEXPENSETYPE_AA)
        : 0;
}

void EpsonNonFiscalPrinter::addMedicalDeviceFooter()
{
    // The work-order receipt relies on this test to leave the footer out; the cart receipt makes
    // its own beforehand.
    if (totalMedicalDevicesValue == 0)
        return;
    epson.addLine(QString());
    epson.addLines(printtext::medicalDeviceLines(formatAmount(totalMedicalDevicesValue), printtext::currencyCode()));
}

void EpsonNonFiscalPrinter::addRefundLines(const ShoppingCart& cart)
{
    const int columns = Printer::columns();
    for (const auto& item : cart.cartItems) {
        if (!item)
            continue;
        const auto info = item->barcodeInfo ? item->barcodeInfo : std::make_shared<WSBarcodeInfo>();
        // Signs are dropped so that the lines read as positive amounts: a quantity of -2 at 15
        // prints a quantity line with 2 and 15, then an amount of 30.
        const double quantity = std::fabs(item->Quantity);
        const double unitValue = std::fabs(item->GrossUnitValue);
        epson.addTextAlign(0);
        if (quantity > 1)
            epson.addLine(quantityLine(quantity, unitValue));
        epson.addLine(Printer::formatAmountLine(columns, info->Name, quantity * unitValue));
        if (const std::optional<double> discount = rowdiscounts::onRefund(*item)) {
            epson.addTextAlign(0);
            // Negative against the positive amount above it, as on a sale.
            epson.addLine(Printer::formatAmountLine(columns, localized(QStringLiteral("Discount")) + QLatin1Char(' '),
                                                    -*discount));
        }
        epson.addLine(info->Product);
    }
}

// ---- Sale documents ------------------------------------------------------------------------------

void EpsonNonFiscalPrinter::printShoppingCartReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion)
{
    // A missing cart prints as an empty receipt; its text then goes to this temporary cart.
    if (!cart)
        cart = std::make_shared<ShoppingCart>();
    // Must come before any call on epson: while another document waits, the printer and its
    // collected lines still belong to that one.
    if (!beginDocument(std::move(completion)))
        return;
    const auto setup = SettingsController::shared().storeSetupSettings();
    epson.addLogo(48, 49);
    epson.addCenteredLines(storeTextLines(setup->receiptHeader));
    epson.addTaxHeader();
    for (const auto& item : cart->cartItems) {
        if (item)
            addCartItem(*item);
    }
    epson.addTotalBlock(totalLabel(), cart->payments, cart->netValue, cart->change);
    addVatDetails(*cart);
    epson.addTicketLine();
    epson.addTransactionFiscalCode();
    // The sum is worked out only for optical stores, just before its footer.
    if (setup->isOpticalClient) {
        sumCartMedicalDevices(*cart);
        if (totalMedicalDevicesValue > 0)
            addMedicalDeviceFooter();
    }
    epson.addLeftLines(storeTextLines(setup->receiptFooter));
    epson.addDateLine();
    epson.addBarcode(StateController::shared().receiptBarcode(), code93);
    epson.addClosingAndCut();
    // Stored before endDocument(), whose completion may run at once and start another document,
    // which clears the collected lines. The cart therefore gets its text even when printing fails.
    cart->receiptLines = saleText();
    endDocument();
}

void EpsonNonFiscalPrinter::printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder> workOrder,
                                                      std::optional<QString> parentRowId, PrintCompletion completion)
{
    // Refused before the slot is taken, so a document in progress is not disturbed. Unlike a
    // missing cart, a missing order is not printed as an empty receipt.
    if (!workOrder) {
        if (completion)
            postToMainThread([completion] { completion(PrintResult::NotPrinted); });
        return;
    }
    if (!beginDocument(std::move(completion)))
        return;
    const auto setup = SettingsController::shared().storeSetupSettings();
    epson.addCenteredLines(storeTextLines(setup->receiptHeader));
    epson.addTaxHeader();
    // The total block shows the sum of the rows sold in this group, not a total of the whole
    // order.
    const double total = addWorkOrderRows(*workOrder, parentRowId);
    epson.addTotalBlock(totalLabel(), workOrder->payments, total, workOrder->change);
    addWorkOrderVatDetails(*workOrder, parentRowId);
    epson.addTicketLine();
    // The fiscal code comes from the order's contact here, and a missing or empty one adds no
    // lines.
    if (workOrder->contact && workOrder->contact->FiscalCode && !workOrder->contact->FiscalCode->isEmpty())
        epson.addFiscalCodeLines(*workOrder->contact->FiscalCode);
    if (setup->isOpticalClient) {
        sumWorkOrderMedicalDevices(*workOrder, parentRowId);
        addMedicalDeviceFooter();
    }
    epson.addLeftLines(storeTextLines(setup->receiptFooter));
    epson.addDateLine();
    epson.addBarcode(StateController::shared().receiptBarcode(), code93);
    epson.addClosingAndCut();
    // The sale record is created when missing, so that the text has a place. As with the cart, it
    // is stored before endDocument().
    if (!workOrder->workOrderSale)
        workOrder->workOrderSale = std::make_shared<WorkOrderSale>();
    workOrder->workOrderSale->receiptLines = saleText();
    endDocument();
}

void EpsonNonFiscalPrinter::printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion)
{
    if (!cart)
        cart = std::make_shared<ShoppingCart>();
    if (!beginDocument(std::move(completion)))
        return;
    epson.addCenteredLines(storeTextLines(SettingsController::shared().storeSetupSettings()->receiptHeader));
    epson.addCurrencyHeader();
    // The credit note number is only read here; printing does not advance it.
    epson.addLine(QStringLiteral("PRATICA DI RESO ") + QString::number(StateController::shared().nextCreditNoteNumber));
    addRefundLines(*cart);
    // The money given back, as the lines above count it: the refund cart's total is negative.
    epson.addTotalBlock(totalLabel(), cart->payments, std::fabs(cart->netValue), cart->change);
    epson.addDateLine();
    epson.addBarcode(StateController::shared().receiptBarcode(), code93);
    epson.addClosingAndCut();
    // The refund's text is kept in the same field as a sale's, again before the completion can
    // run.
    cart->receiptLines = saleText();
    endDocument();
}
