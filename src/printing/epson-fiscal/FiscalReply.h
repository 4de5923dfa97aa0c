#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// One answer of the fiscal printer, read in one pass. The printer answers a SOAP envelope:
// soapenv:Envelope / soapenv:Body / response (attributes "success", "code", …) / addInfo
// (children fiscalReceiptNumber, zRepNumber, printerStatus, fpStatus, responseData, rtType,
// cpuRel, …). Names are matched as written, prefixes included: an envelope under another
// prefix has no response.
//
// Only a well-formed document of valid UTF-8, at most 1 MiB long and without a document type
// declaration anywhere in it is read; anything else (no answer, an HTML page, a truncated envelope) reads as
// an answer without response, whose readers give their empty values.
class FiscalReply
{
public:
    static constexpr qsizetype maxSize = 1024 * 1024;

    static FiscalReply read(const QByteArray& body);

    bool hasResponse() const { return hasResponse_; }
    // The response's attribute; empty when the response or the attribute is missing.
    QString replyAttribute(const QString& name) const;
    // The text of addInfo's child of that name; none when missing.
    std::optional<QString> replyAddInfoText(const QString& name) const;
    // printerStatus, else fpStatus, else empty.
    QString replyPrinterStatus() const;
    qint64 replyFiscalReceiptNumber() const;
    qint64 replyZReportNumber() const;

    // A decimal integer with an optional sign and nothing else, within 64 bits; else 0.
    static qint64 integerValue(const std::optional<QString>& text);

private:
    bool hasResponse_ = false;
    QHash<QString, QString> attributes_;
    QHash<QString, QString> addInfo_;
};

// The printer's status from its five status characters (the third is not looked at). Each
// condition found adds its localised text and a line feed to `msg`. A text shorter than five
// characters is no status.
class FiscalPrinterStatus
{
public:
    static std::optional<FiscalPrinterStatus> decode(const QString& statusText);

    QString code;
    QString msg;
    bool isPrinterStateIdle = true;
    bool isPaperRollNearEnd = false;
    bool reqPrinterReset = false;
    // A receipt, slip or document is open (its fourth character), or a report is under way
    // (its fifth): the takings counters may not have taken in what is being printed yet.
    bool documentOpen = false;
};

// A refusal's error code and the text the user is shown: "<text> (<Error code>: <code>)".
class FiscalPrinterError
{
public:
    explicit FiscalPrinterError(const QString& code);

    QString code;
    QString msg;

    // The text key of a code: the code itself, "InvalidXMLMessage" or "ErrorNotDecoded".
    static QString textKey(const QString& code);
};
