// The XML fiscal printer's replies: the reply, its attributes and additional information,
// the printer status and the error code they carry.
#include "FuzzSupport.h"

#include "printing/epson-fiscal/FiscalReply.h"

BREVAN_FUZZ_TARGET
{
    const FiscalReply reply = FiscalReply::read(fuzzing::bytes(data, size));
    if (!reply.hasResponse())
        return 0;
    (void)reply.replyFiscalReceiptNumber();
    (void)reply.replyZReportNumber();
    const QString code = reply.replyAttribute(QStringLiteral("code"));
    (void)FiscalPrinterError(code);
    (void)FiscalPrinterStatus::decode(reply.replyPrinterStatus());
    for (const char* name : {"fiscalReceiptNumber", "zRepNumber", "printerStatus", "fiscalReceiptAmount", "serialNumber"})
        (void)FiscalReply::integerValue(reply.replyAddInfoText(QString::fromLatin1(name)));
    return 0;
}
