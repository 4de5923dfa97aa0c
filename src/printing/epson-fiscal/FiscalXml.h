#pragma once
// The frame every fiscal printer document shares: the XML declaration and the SOAP envelope
// around one command block.

#include <QString>
#include <memory>

class StoreSetup_Result;
class UserValidationResponse;

namespace fiscalxml {

// The store setup and the login reply the documents read; empty ones before the first login,
// so that a document never meets a missing record.
std::shared_ptr<StoreSetup_Result> storeSetup();
std::shared_ptr<UserValidationResponse> loginReply();

inline const QString NEWLINE = QStringLiteral("\n");
inline const QString soapEnvelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Up to and including "<s:Body>", one line each.
QString envelopeHead();
// The same on one line.
QString oneLineEnvelopeHead();
// A line feed, "</s:Body>", a line feed, "</s:Envelope>" (no line feed after it).
QString envelopeTail();

// printBarCode of `code`: CODE128 (width 2, "{A" before the code) when the store's barcode
// type reads "CODE128" in any case, else CODE39 (width 1).
QString barcodeElement(const QString& code);
// displayText of `text` (escaped).
QString displayTextElement(const QString& text);

}
