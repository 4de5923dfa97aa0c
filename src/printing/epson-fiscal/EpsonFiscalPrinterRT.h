#pragma once
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"

// The driver of the fiscal printers of the RT series. It prints every document as
// EpsonFiscalPrinter does but the refund, which opens with the fixed refund reference line
// and has no credit-note line, cart discounts, barcode, lottery code or transaction line.
class EpsonFiscalPrinterRT : public EpsonFiscalPrinter
{
public:
    // The reference line of every refund; none of its fields comes from the refunded sale.
    static inline const QString refundReference = QStringLiteral("REFUND 9999 9999 20062019 00000000000");

    void printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
};
