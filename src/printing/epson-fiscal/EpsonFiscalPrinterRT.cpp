/*
 * Builds the refund document in the RT layout: the fixed reference line, the refunded rows, the
 * loyalty block and one total. The row, loyalty and sending steps are those of the base driver, so
 * a change to them there reaches this layout too.
 */
#include "printing/epson-fiscal/EpsonFiscalPrinterRT.h"

#include "platform/Localization.h"
#include "printing/FiscalGuardRefusal.h"
#include "printing/PrintingLog.h"
#include "printing/epson-fiscal/XMLReceiptFiscalPrinter.h"
#include "sale/ShoppingCart.h"

#include <cmath>

void EpsonFiscalPrinterRT::printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion)
{
    if (refusedByFiscalGuard(completion))
        return;
    if (!cart) {
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    XMLReceiptFiscalPrinter builder;
    int rowIndex = 0;
    int trailerIndex = 0;
    builder.beginRefund();
    builder.addMessage(refundReference, XMLReceiptFiscalPrinter::rowMessage, rowIndex);
    if (!addRefundRows(*cart, builder, rowIndex)) {
        qCWarning(lcPrinting) << "Refund not sent: a row has no product or no fiscal department";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    addRefundLoyaltySection(builder, *cart, trailerIndex);
    // The total goes out positive whichever sign the refund cart's net value has: -25.5 is sent as
    // 25.5.
    builder.addRecTotal(localized(QStringLiteral("Total")), std::fabs(cart->netValue), 0, 0);
    builder.endReceipt();
    sendReceipt(builder, std::move(completion));
}
