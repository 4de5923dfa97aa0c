// The fiscal printer's receipts: the cart receipt, the receipt of a work-order group and the
// refund, with the sections they share.
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"
#include "printing/FiscalGuardRefusal.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "printing/MedicalDevices.h"
#include "printing/PrintTexts.h"
#include "printing/PrintingLog.h"
#include "printing/RowDiscounts.h"
#include "printing/epson-fiscal/FiscalXml.h"
#include "printing/epson-fiscal/XMLReceiptFiscalPrinter.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/LoyaltyRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include <algorithm>
#include <cmath>

using printtext::commandAmount;
using printtext::maskedCode;
using printtext::medicalMark;
using printtext::pointsLine;
using printtext::rule;
using printtext::storeTextLines;
using printtext::TicketLine;
using printtext::ticketLine;

namespace {
// Row messages and trailer messages are counted apart: a call with rowMessage takes rowIndex, one
// with trailerMessage takes trailerIndex. Both counters start at 0 in the method that builds the
// document and pass by reference through the sections, so each section goes on from where the last
// one left them.
constexpr int rowMessage = XMLReceiptFiscalPrinter::rowMessage;
constexpr int trailerMessage = XMLReceiptFiscalPrinter::trailerMessage;

using fiscalxml::storeSetup;
using fiscalxml::loginReply;

// Missing and empty text count the same. A true result also means the optional holds a value,
// which callers rely on when they dereference it right after.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// The lottery code goes on the receipt in place of the customer's fiscal code: only a code
// that the lottery command can hold, so that the receipt always carries one of the two.
bool lotteryApplies(const StateController& state)
{
    // hasText() has to stay first, because the length test dereferences the optional.
    return hasText(state.lotteryCode) && state.lotteryCode->size() <= XMLReceiptFiscalPrinter::maxLotteryCodeLength
        && state.isLotteryEnabled();
}

// The whole part of an amount as points; 0 for one that is no count of points.
qint64 wholePoints(double amount)
{
    // The finite test and the bound come before the cast because converting a double that does not
    // fit a qint64 is undefined. The fraction is cut towards zero: 12.9 gives 12, -12.9 gives -12,
    // and NaN or 1e15 gives 0.
    return std::isfinite(amount) && std::fabs(amount) < 1e15 ? qint64(std::trunc(amount)) : 0;
}

bool isVintorStore()
{
    // The comparison ignores case but needs the whole name, exclamation mark included.
    return storeSetup()->clientName.toUpper() == QLatin1String("VINTOR!");
}

bool isGiftCard(const VoucherInfo& voucher)
{
    // A voucher without a generator is no gift card. After a true result the generator can be read
    // without another null check, as addCartLoyaltySection() does.
    return voucher.generator && voucher.generator->categoryCode == VoucherCategory::GFT;
}

// The description of a row's discount, after what gave it.
QString rowDiscountDescription(const ShoppingCartItem& row)
{
    // Without an effects list the discount is described by the row's own percentage. With a list
    // that is empty the description is empty too, and addCartRows() still writes the adjustment.
    if (!row.Effects)
        return localized(QStringLiteral("Discount")) + QStringLiteral("  ") + commandAmount(row.DiscountPercentage)
            + QLatin1Char('%');
    if (row.Effects->isEmpty())
        return QString();
    // The first effect alone names the discount, however many the row has. A null first entry
    // leaves the category empty and so ends at "Value"; the percentage below is read only once the
    // category has matched, which proves the effect exists.
    const auto& effect = row.Effects->first();
    const QString category = effect ? effect->effectCategory.value_or(QString()) : QString();
    if (category == QLatin1String("PD%"))
        return commandAmount(effect->rowDiscountPercent) + QLatin1Char('%');
    if (category == QLatin1String("PPC"))
        return localized(QStringLiteral("PriceCut"));
    return localized(QStringLiteral("Value"));
}

// The department of the first VAT entry of the row's VAT; none when the list, the entry or
// its department is missing.
std::optional<qint64> departmentForVat(const std::optional<qint64>& vatId)
{
    const auto& vats = StateController::shared().countryVats();
    if (!vats || vats->isEmpty())
        return std::nullopt;
    // The search ends at the first entry with this VAT id. If that entry has no department the
    // answer is none, even if a later entry for the same id has one, and the work-order receipt is
    // then refused.
    for (const auto& entry : *vats) {
        if (entry && entry->vatId == vatId)
            return entry->fiscalPrinterDepartment;
    }
    return std::nullopt;
}

void addTrailerTransactionLines(XMLReceiptFiscalPrinter& builder, TicketLine style, int& trailerIndex)
{
    builder.addRecMessage(QString(), trailerMessage, trailerIndex);
    builder.addRecMessage(ticketLine(style), trailerMessage, trailerIndex);
    builder.addRecMessage(QString(), trailerMessage, trailerIndex);
}
}

// ---- Cart receipt --------------------------------------------------------------------------

void EpsonFiscalPrinter::printShoppingCartReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion)
{
    // The guard runs before anything is built. It gets the completion without a move, because the
    // same completion is still needed below when the job may go on.
    if (refusedByFiscalGuard(completion))
        return;
    // A missing cart and a cart that cannot be written take the same way out, so the log message
    // below lists every reason together.
    const std::optional<QString> document = cart ? cartReceiptDocument(*cart) : std::nullopt;
    if (!document) {
        qCWarning(lcPrinting) << "Receipt not sent: no cart, no row, a row has no product or no fiscal department, "
                                 "or an amount is not a number";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    // cartReceiptDocument() has already tested amountsWritable(), so the text goes straight to
    // sendPrintJob() and not through sendReceipt().
    logDocument(*document);
    sendPrintJob(*document, std::move(completion));
}

// Besides returning the XML, this overwrites totalMedicalDevicesValue when the medical-device
// section applies. In other cases the member keeps the value of an earlier receipt, which does no
// harm as long as the footer is written only after a fresh assignment.
std::optional<QString> EpsonFiscalPrinter::cartReceiptDocument(const ShoppingCart& cart)
{
    StateController& state = StateController::shared();
    const auto setup = storeSetup();
    XMLReceiptFiscalPrinter builder;
    int rowIndex = 0;
    int trailerIndex = 0;
    builder.beginFiscalReceipt();
    if (!addCartRows(cart, builder, rowIndex))
        return std::nullopt;
    // Cart discounts come after the last row, since they apply to the sum of the rows, and before
    // the payments that settle what remains.
    builder.addSubtotalDiscounts(cart);
    builder.addRecMessage(QString(), rowMessage, rowIndex);
    builder.addBarcode(state.receiptBarcode());
    // One answer steers the lottery command here and the medical section below.
    // addCartFiscalCode() asks lotteryApplies() again, so the lottery fields of the shared state
    // must not change while the document is built, or the receipt could carry both codes or
    // neither.
    const bool lottery = lotteryApplies(state);
    if (lottery)
        builder.addLotteryCode(*state.lotteryCode);
    builder.addPaymentTotals(cart.payments, 0);
    addTrailerTransactionLines(builder, TicketLine::Sale, trailerIndex);
    addCartLoyaltySection(builder, cart, trailerIndex);
    addCartFiscalCode(builder, trailerIndex);
    addCartGiftCards(builder, cart, trailerIndex);
    // The health-system lines go with a receipt that shows the customer's fiscal code. When the
    // lottery code has taken its place, they are left out as well.
    if (setup->isOpticalClient && hasText(state.contactFiscalCodeForTransaction) && !lottery) {
        addHealthSystemOptOut(builder, cart.allowSendToHealthInsurance, trailerIndex);
        // The member must be set before the next call, which takes its amount from there and not
        // from an argument.
        totalMedicalDevicesValue = medicaldevices::cartTotal(cart, FISCALEXPENSETYPE_AD, FISCALEXPENSETYPE_AA);
        addMedicalDeviceFooter(builder, trailerIndex);
    }
    builder.addRecMessageLines(storeTextLines(setup->receiptFooter), trailerMessage, trailerIndex);
    builder.addDisplayText(localized(QStringLiteral("Thank You!")));
    builder.endReceipt();
    // The check stands at the end because the builder takes in amounts up to the medical footer;
    // tested any earlier, it would miss a bad one that follows.
    if (!builder.amountsWritable())
        return std::nullopt;
    return builder.xml;
}

bool EpsonFiscalPrinter::addCartRows(const ShoppingCart& cart, XMLReceiptFiscalPrinter& builder, int& rowIndex)
{
    // A receipt that sells nothing totals nothing: every payment on it would be change.
    if (cart.cartItems.isEmpty())
        return false;
    for (const auto& row : cart.cartItems) {
        // Each row is tested before any of it is written, but the rows before it are already in
        // the builder: with a bad second row out of three, the first has been added. The caller
        // has to drop the builder on false.
        if (!row || !row->barcodeInfo || !row->barcodeInfo->FiscalPrinterDepartment)
            return false;
        const WSBarcodeInfo& product = *row->barcodeInfo;
        // Quantity and price keep their sign here, unlike in addRefundRows().
        builder.addRecItem(medicalMark(product.MedicalDevice) + product.Name, row->Quantity, row->GrossUnitValue,
                           *product.FiscalPrinterDepartment);
        // The adjustment directly follows the item it belongs to, ahead of the product's message
        // line. A row for which rowdiscounts gives no value gets no adjustment.
        if (const std::optional<double> discount = rowdiscounts::onSaleDocument(*row))
            builder.addItemAdjustment(rowDiscountDescription(*row), 0, *discount);
        builder.addRecMessage(product.Product, rowMessage, rowIndex);
    }
    return true;
}

void EpsonFiscalPrinter::addLoyaltyBlock(XMLReceiptFiscalPrinter& builder, const std::shared_ptr<FidelityCard>& card,
                                         bool pointsBlock, qint64 pointsEarned, int& trailerIndex) const
{
    // Without a card nothing is written, not even the closing empty line. With a card, its masked
    // code is printed in any case, while the points need both pointsBlock and cardInfo.
    if (!card)
        return;
    const auto setup = storeSetup();
    builder.addRecMessage(rule(35), trailerMessage, trailerIndex);
    builder.addRecMessage(localized(QStringLiteral("CARD")) + QStringLiteral(": ") + maskedCode(card->cardBarcode),
                          trailerMessage, trailerIndex);
    if (pointsBlock && card->cardInfo) {
        builder.addRecMessage(rule(35), trailerMessage, trailerIndex);
        // The previous balance is optional by store setting; the points earned are printed either
        // way, even when they are 0.
        if (setup->ECRMPrintPreviousPointsBalance)
            builder.addRecMessage(pointsLine(localized(QStringLiteral("Saldo Punti Precedente")),
                                             card->cardInfo->availablePointsAmount),
                                  trailerMessage, trailerIndex);
        builder.addRecMessage(pointsLine(localized(QStringLiteral("Punti maturati")), pointsEarned), trailerMessage,
                              trailerIndex);
        if (!setup->ECRMFidelityMessage.isEmpty())
            builder.addRecMessageLines(storeTextLines(setup->ECRMFidelityMessage), trailerMessage, trailerIndex);
        builder.addRecMessage(rule(35), trailerMessage, trailerIndex);
    }
    builder.addRecMessage(QString(), trailerMessage, trailerIndex);
}

void EpsonFiscalPrinter::addCartLoyaltySection(XMLReceiptFiscalPrinter& builder, const ShoppingCart& cart,
                                               int& trailerIndex)
{
    qint64 earned = cart.fidelityPoints();
    // In this store the amount of each FIN gift card is taken off one point per whole currency
    // unit. With 120 points and a card payment of 30.80, 90 remain. The cut to whole points is
    // made per payment: two payments of 10.60 take off 20, not 21.
    if (isVintorStore()) {
        // Points are not earned on what gift cards paid.
        for (const auto& payment : cart.payments) {
            const auto& voucher = payment ? payment->voucherInfo : nullptr;
            if (voucher && isGiftCard(*voucher) && voucher->generator->voucherType == VoucherType::FIN)
                earned -= wholePoints(voucher->amount);
        }
    }
    // A cart may have a card without a contact; it then gets the card line but no points.
    addLoyaltyBlock(builder, cart.fidelityCard, cart.contact != nullptr, earned, trailerIndex);
}

void EpsonFiscalPrinter::addWorkOrderLoyaltySection(XMLReceiptFiscalPrinter& builder, const WorkOrder& order,
                                                    int& trailerIndex)
{
    // The card is reached through the contact, so an order without one writes no block. A card
    // found here implies a contact, which is why the points part is requested with a plain true,
    // under the same condition the cart receipt tests.
    const auto card = order.contact ? order.contact->FidelityCard : nullptr;
    addLoyaltyBlock(builder, card, true, order.fidelityPoints(), trailerIndex);
}

void EpsonFiscalPrinter::addFiscalCodeBlock(XMLReceiptFiscalPrinter& builder, const std::optional<QString>& fiscalCode,
                                            int& trailerIndex) const
{
    // Returning here also skips the empty line after the code, so a receipt with a lottery code
    // shows no gap.
    if (lotteryApplies(StateController::shared()) || !hasText(fiscalCode))
        return;
    builder.addRecMessageLines(printtext::fiscalCodeLines(*fiscalCode), trailerMessage, trailerIndex);
    builder.addRecMessage(QString(), trailerMessage, trailerIndex);
}

void EpsonFiscalPrinter::addCartFiscalCode(XMLReceiptFiscalPrinter& builder, int& trailerIndex)
{
    // The cart receipt takes the fiscal code from the shared state, while the work-order receipt
    // takes it from the order's contact. The medical-device condition of each receipt tests the
    // same source as its fiscal code lines, and the two have to stay in step.
    addFiscalCodeBlock(builder, StateController::shared().contactFiscalCodeForTransaction, trailerIndex);
}

void EpsonFiscalPrinter::addWorkOrderFiscalCode(XMLReceiptFiscalPrinter& builder, const WorkOrder& order,
                                                int& trailerIndex)
{
    addFiscalCodeBlock(builder, order.contact ? order.contact->FiscalCode : std::nullopt, trailerIndex);
}

void EpsonFiscalPrinter::addGiftCardBlock(XMLReceiptFiscalPrinter& builder,
                                          const QList<std::shared_ptr<Payment>>& payments, int& trailerIndex) const
{
    // Remembers whether a card was printed, so that one empty line closes the whole list and a
    // receipt without gift cards gets none.
    bool written = false;
    for (const auto& payment : payments) {
        const auto& voucher = payment ? payment->voucherInfo : nullptr;
        // Only redeemed gift cards are listed on receipts. voucherCardLines() can also describe a
        // card being created, but such a payment is passed over here. A payment that is null or
        // has no voucher is skipped too.
        if (!voucher || !isGiftCard(*voucher) || voucher->voucherAction != VoucherStates::Redemption)
            continue;
        builder.addRecMessageLines(voucherCardLines(*voucher), trailerMessage, trailerIndex);
        written = true;
    }
    if (written)
        builder.addRecMessage(QString(), trailerMessage, trailerIndex);
}

void EpsonFiscalPrinter::addCartGiftCards(XMLReceiptFiscalPrinter& builder, const ShoppingCart& cart,
                                          int& trailerIndex)
{
    addGiftCardBlock(builder, cart.payments, trailerIndex);
}

void EpsonFiscalPrinter::addWorkOrderGiftCards(XMLReceiptFiscalPrinter& builder, const WorkOrder& order,
                                               int& trailerIndex)
{
    // An order without a sale gives an empty list, for which addGiftCardBlock() writes nothing.
    addGiftCardBlock(builder, order.workOrderSale ? order.workOrderSale->payments : QList<std::shared_ptr<Payment>>(),
                     trailerIndex);
}

QStringList EpsonFiscalPrinter::voucherCardLines(const VoucherInfo& voucher)
{
    const QString currency = loginReply()->currencyId;
    // The two-argument arg() fills both places of the translated text in one pass, currency first
    // and amount second, so a translation has to keep two place markers in that order.
    const auto amountLine = [&currency](const char* key, double amount) {
        return localized(QString::fromLatin1(key)).arg(currency, formatAmount(amount));
    };
    QStringList lines{QStringLiteral("\n"), rule(26, u'*'),
                      localized(QStringLiteral("VoucherCardInfo")).arg(maskedCode(voucher.voucherCode))};
    // Stays empty for an action other than redemption or creation. Such a voucher gets neither
    // amount lines nor a type line, just the frame, the masked code and whatever transaction
    // details it has.
    QString transactionType;
    if (voucher.voucherAction == VoucherStates::Redemption) {
        // What is left is computed here and not read from the voucher: an initial amount of 100
        // with 30 used prints 70.
        lines << amountLine("VoucherInitialAmount", voucher.initialAmount)
              << amountLine("VoucherCreditUsed", voucher.amount)
              << amountLine("VoucherCreditLeft", voucher.initialAmount - voucher.amount);
        transactionType = localized(QStringLiteral("VoucherRedemption"));
    } else if (voucher.voucherAction == VoucherStates::Creation) {
        lines << amountLine("VoucherInitialAmount", 0) << amountLine("VoucherCreditLoaded", voucher.amount)
              << amountLine("VoucherCreditLeft", voucher.initialAmount + voucher.amount);
        transactionType = localized(QStringLiteral("VoucherActivation"));
    }
    if (!voucher.transactionNumber.isEmpty())
        lines << localized(QStringLiteral("VoucherTransactionNumber")).arg(voucher.transactionNumber);
    if (!transactionType.isEmpty())
        lines << localized(QStringLiteral("VoucherTransactionType")).arg(transactionType.toUpper());
    // The status text has a place for the code and one for the message, so it is printed only when
    // both are known.
    if (!voucher.resultCode.isEmpty() && !voucher.resultMessage.isEmpty())
        lines << localized(QStringLiteral("VoucherTransactionStatus"))
                     .arg(voucher.resultCode.toUpper(), voucher.resultMessage.toUpper());
    lines << rule(26, u'*');
    return lines;
}

void EpsonFiscalPrinter::addHealthSystemOptOut(XMLReceiptFiscalPrinter& builder, const std::optional<bool>& allowSend,
                                               int& trailerIndex) const
{
    // allowSend has three states. A missing value compares unequal to false, so it returns here
    // just as true does, and only an explicit refusal prints the notice. Writing this as
    // !allowSend would reverse that, since it tests for a missing value.
    if (allowSend != false || loginReply()->countryCode != QLatin1String("ITA"))
        return;
    // The wording is fixed Italian and does not pass through localized(), because the notice is
    // printed for the country code ITA alone.
    builder.addRecMessageLines({QStringLiteral("\n"), QStringLiteral("Il paziente si oppone alla"),
                                QStringLiteral("trasmissione al Sistema TS ai sensi"),
                                QStringLiteral("dell'art.3 del DM 31-7-2015")},
                               trailerMessage, trailerIndex);
}

// acceptAmount() has to come first in the test, since it lets the builder note a value that is no
// number. With the comparison alone, NaN would just skip the footer and the receipt would still go
// out. A value of 45.5 prints the footer, 0 prints nothing.
void EpsonFiscalPrinter::addMedicalDeviceFooter(XMLReceiptFiscalPrinter& builder, int& trailerIndex)
{
    // A deductible value of 0 or less has nothing to declare; one that is no number keeps the
    // document from being sent.
    if (!builder.acceptAmount(totalMedicalDevicesValue) || !(totalMedicalDevicesValue > 0))
        return;
    builder.addRecMessageLines(QStringList{QStringLiteral("\n")}
                                   + printtext::medicalDeviceLines(formatAmount(totalMedicalDevicesValue),
                                                                   loginReply()->currencyId),
                               trailerMessage, trailerIndex);
}

// ---- Work-order receipt --------------------------------------------------------------------

void EpsonFiscalPrinter::groupTotal(const WorkOrder& order, const std::optional<QString>& parentRowId)
{
    // The result is left in the member and not returned, because addMedicalDeviceFooter() reads it
    // there; call this first.
    totalMedicalDevicesValue =
        medicaldevices::workOrderGroupTotal(order, parentRowId, FISCALEXPENSETYPE_AD, FISCALEXPENSETYPE_AA);
}

void EpsonFiscalPrinter::printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder> workOrder,
                                                   std::optional<QString> parentRowId, PrintCompletion completion)
{
    if (refusedByFiscalGuard(completion))
        return;
    if (!workOrder) {
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    const WorkOrder& order = *workOrder;
    StateController& state = StateController::shared();
    const auto setup = storeSetup();
    XMLReceiptFiscalPrinter builder;
    int rowIndex = 0;
    int trailerIndex = 0;
    builder.beginFiscalReceipt();
    if (parentRowId) {
        for (const auto& row : order.OrderDetail) {
            if (!row)
                continue;
            // The department is looked up before the group is tested, so one row without it stops
            // the receipt whichever group that row is in.
            const std::optional<qint64> department = departmentForVat(row->VatId);
            if (!department) {
                qCWarning(lcPrinting) << "Work-order receipt not sent: no fiscal department for a row's VAT";
                completeLater(std::move(completion), PrintResult::NotPrinted);
                return;
            }
            // This writes to the order itself: the const reference does not protect rows held by
            // shared pointer. The department stays on the row after printing, and rows handled
            // before a refusal keep theirs.
            row->FiscalPrinterDepartment = department;
            const QString name = medicalMark(row->MedicalDevice) + row->ProductName.value_or(QString());
            // Shared by the two branches that sell a row. It captures the row, name and department
            // of this pass by reference, so it must not outlive the loop body. A discount that is
            // missing, 0 or negative writes no adjustment.
            const auto saleLine = [&] {
                builder.addRecItem(name, row->OrderedQuantity, row->GrossUnitValueVatIncluded, *department);
                if (row->DiscountValue && *row->DiscountValue > 0)
                    builder.addItemAdjustment(localized(QStringLiteral("Discount")), 0, *row->DiscountValue);
            };
            if (order.headsDeliveredGroup(*row, *parentRowId)) {
                // A header is a row without a parent, in an optical store, that at least one other
                // row names as its parent. It becomes a text line without a price, and the rows
                // under it carry the amounts. If row 7 is the parent of rows 8 and 9, row 7 prints
                // as "*** " and its name; with no such rows it is sold as an item itself.
                const bool glassesHeader = !row->ParentOrderDetailId && setup->isOpticalClient
                    && std::any_of(order.OrderDetail.cbegin(), order.OrderDetail.cend(), [&row](const auto& other) {
                           return other && other->ParentOrderDetailId == row->OrderDetailId;
                       });
                if (glassesHeader)
                    builder.addRecMessage(QStringLiteral("*** ") + name, rowMessage, rowIndex);
                else
                    saleLine();
            } else if (order.underDeliveredGroup(*row, *parentRowId)) {
                saleLine();
                // The product code follows only the rows under the head; the head itself prints
                // none. Rows of other groups match neither branch and leave no trace on the
                // receipt.
                if (row->ProductCode)
                    builder.addRecMessage(*row->ProductCode, rowMessage, rowIndex);
            }
        }
    }
    builder.addRecMessage(QString(), rowMessage, rowIndex);
    const bool lottery = lotteryApplies(state);
    if (lottery)
        builder.addLotteryCode(*state.lotteryCode);
    builder.addPaymentTotals(order.payments, 0);
    addTrailerTransactionLines(builder, TicketLine::WorkOrder, trailerIndex);
    addWorkOrderLoyaltySection(builder, order, trailerIndex);
    addWorkOrderFiscalCode(builder, order, trailerIndex);
    addWorkOrderGiftCards(builder, order, trailerIndex);
    // The order's contact is tested before its fiscal code is read, and a receipt with a lottery
    // code gets none of these lines, as on the cart receipt.
    if (setup->isOpticalClient && order.contact && hasText(order.contact->FiscalCode) && !lottery) {
        addHealthSystemOptOut(builder, order.AllowSendToHealthInsurance, trailerIndex);
        // Must run before the footer, which prints the value this stores.
        groupTotal(order, parentRowId);
        addMedicalDeviceFooter(builder, trailerIndex);
    }
    builder.addRecMessageLines(storeTextLines(setup->receiptFooter), trailerMessage, trailerIndex);
    // The barcode is added after the footer here, whereas the cart receipt adds it before the
    // payments.
    builder.addBarcode(state.receiptBarcode());
    builder.addDisplayText(localized(QStringLiteral("Thank You!")));
    builder.endReceipt();
    sendReceipt(builder, std::move(completion));
}

void EpsonFiscalPrinter::sendReceipt(const XMLReceiptFiscalPrinter& builder, PrintCompletion completion)
{
    // Last gate for the work-order receipt and both refund layouts, which do not test their
    // amounts themselves. It works because the document is complete by now, so every amount has
    // passed through the builder.
    if (!builder.amountsWritable()) {
        qCWarning(lcPrinting) << "Fiscal document not sent: an amount, price or quantity is not a number";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    logDocument(builder.xml);
    sendPrintJob(builder.xml, std::move(completion));
}

// ---- Refund --------------------------------------------------------------------------------

bool EpsonFiscalPrinter::addRefundRows(const ShoppingCart& cart, XMLReceiptFiscalPrinter& builder, int& rowIndex)
{
    for (const auto& row : cart.cartItems) {
        // The caller must discard the builder on false, as with addCartRows(): earlier rows are
        // already in it.
        if (!row || !row->barcodeInfo || !row->barcodeInfo->FiscalPrinterDepartment)
            return false;
        const WSBarcodeInfo& product = *row->barcodeInfo;
        // Signs are dropped from quantity and price separately, so a row of -2 at 15.5 is written
        // as 2 at 15.5. That the money goes back is said by the refund command, not by a minus
        // sign.
        builder.addRecRefund(product.Name, std::fabs(row->Quantity), std::fabs(row->GrossUnitValue),
                             *product.FiscalPrinterDepartment);
        // Refunds have their own discount rule, onRefund(), and a plain label in place of the
        // effect description used on sales.
        if (const std::optional<double> discount = rowdiscounts::onRefund(*row))
            builder.addItemAdjustment(localized(QStringLiteral("Discount")) + QLatin1Char(' '), 0, *discount);
        builder.addRecMessage(product.Product, rowMessage, rowIndex);
    }
    return true;
}

void EpsonFiscalPrinter::addRefundLoyaltySection(XMLReceiptFiscalPrinter& builder, const ShoppingCart& cart,
                                                 int& trailerIndex)
{
    // All three are needed, since the balance is read from cardInfo. Unlike the sale's loyalty
    // block, this one prints no card line, so nothing appears when the points are unknown.
    if (!cart.contact || !cart.fidelityCard || !cart.fidelityCard->cardInfo)
        return;
    const auto setup = storeSetup();
    builder.addRecMessage(rule(35), trailerMessage, trailerIndex);
    if (setup->ECRMPrintPreviousPointsBalance)
        builder.addRecMessage(pointsLine(localized(QStringLiteral("Saldo Punti Precedente")),
                                         cart.fidelityCard->cardInfo->availablePointsAmount),
                              trailerMessage, trailerIndex);
    // The points a refund takes back, whichever sign the refund cart's total has.
    const qint64 takenBack = cart.fidelityPoints();
    // The result is never above 0: 40 and -40 both print as -40, and 0 stays 0.
    builder.addRecMessage(pointsLine(localized(QStringLiteral("Punti maturati")), takenBack < 0 ? takenBack : -takenBack),
                          trailerMessage, trailerIndex);
    if (!setup->ECRMFidelityMessage.isEmpty())
        builder.addRecMessageLines(storeTextLines(setup->ECRMFidelityMessage), trailerMessage, trailerIndex);
    builder.addRecMessage(rule(35), trailerMessage, trailerIndex);
}

void EpsonFiscalPrinter::printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion)
{
    if (refusedByFiscalGuard(completion))
        return;
    if (!cart) {
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    StateController& state = StateController::shared();
    XMLReceiptFiscalPrinter builder;
    int rowIndex = 0;
    int trailerIndex = 0;
    builder.beginRefund();
    // The credit-note number is read here and not advanced, so printing the same refund again
    // before the state changes shows the same number.
    builder.addRecMessage(QStringLiteral("PRATICA DI RESO ") + QString::number(state.nextCreditNoteNumber), rowMessage,
                          rowIndex);
    if (!addRefundRows(*cart, builder, rowIndex)) {
        qCWarning(lcPrinting) << "Refund not sent: a row has no product or no fiscal department";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    builder.addSubtotalDiscounts(*cart);
    builder.addRecMessage(QString(), rowMessage, rowIndex);
    builder.addBarcode(state.receiptBarcode());
    if (lotteryApplies(state))
        builder.addLotteryCode(*state.lotteryCode);
    // The total is the net value without its sign, matching the positive rows above. It has to
    // follow the discounts and precede the trailer lines.
    builder.addRecTotal(localized(QStringLiteral("Total")), std::fabs(cart->netValue), 0, 0);
    builder.addRecMessage(QString(), trailerMessage, trailerIndex);
    addRefundLoyaltySection(builder, *cart, trailerIndex);
    builder.addRecMessage(QString(), trailerMessage, trailerIndex);
    builder.addRecMessage(ticketLine(), trailerMessage, trailerIndex);
    builder.endReceipt();
    sendReceipt(builder, std::move(completion));
}
