/*
 * Builds the XML pieces shared by the fiscal printer documents and hands out the settings records
 * without ever returning null. A document starts with an envelope head, takes its command block
 * and ends with envelopeTail(), whose closing tags fit both heads. The barcode and display
 * elements come without a line feed, which the caller puts before them.
 */
#include "printing/epson-fiscal/FiscalXml.h"

#include "backoffice/SettingsController.h"
#include "platform/XmlText.h"
#include "printing/PrintTexts.h"
#include "records/StoreSetupRecords.h"

namespace fiscalxml {

std::shared_ptr<StoreSetup_Result> storeSetup()
{
    // The fallback is a new record on each call and is not stored in SettingsController, so values
    // written to it are lost.
    auto setup = SettingsController::shared().storeSetupSettings();
    return setup ? setup : std::make_shared<StoreSetup_Result>();
}

std::shared_ptr<UserValidationResponse> loginReply()
{
    auto reply = SettingsController::shared().userSettings();
    return reply ? reply : std::make_shared<UserValidationResponse>();
}

QString envelopeHead()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s:Envelope xmlns:s=\"") + soapEnvelopeNamespace
        + QStringLiteral("\">\n<s:Body>");
}

QString oneLineEnvelopeHead()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"") + soapEnvelopeNamespace
        + QStringLiteral("\"><s:Body>");
}

QString envelopeTail()
{
    return NEWLINE + QStringLiteral("</s:Body>") + NEWLINE + QStringLiteral("</s:Envelope>");
}

QString barcodeElement(const QString& code)
{
    const auto setup = SettingsController::shared().storeSetupSettings();
    const bool code128 = setup && setup->printerBarcodeType.toUpper() == QLatin1String("CODE128");
    // The code is escaped like every other value: a code made only of letters and digits is
    // written as it is, one from a server cannot end the attribute.
    const QString value = xmltext::escaped(code128 ? QStringLiteral("{A") + code : code);
    // One arg() call fills all the places and does not scan the inserted text, so a code
    // containing "%1" stays as it is.
    return QStringLiteral("<printBarCode  operator=\"1\" position=\"901\" width=\"%1\" height=\"90\" hRIPosition=\"2\" "
                          "hRIFont=\"A\" codeType=\"%2\" code=\"%3\" />")
        .arg(code128 ? QStringLiteral("2") : QStringLiteral("1"),
             code128 ? QStringLiteral("CODE128") : QStringLiteral("CODE39"), value);
}

QString displayTextElement(const QString& text)
{
    return QStringLiteral("<displayText  operator=\"1\" data=\"%1\" />").arg(xmltext::escaped(text));
}

}
