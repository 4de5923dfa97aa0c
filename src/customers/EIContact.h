#pragma once
// The company data an e-invoicing QR code carries, as JSON: every key listed is required and
// holds a string (or the nested object), keys are matched exactly, other keys are ignored.

#include <QByteArray>
#include <QString>
#include <optional>

// "domFisc": the registered address.
class DomFisc
{
public:
    QString cap;
    QString com;
    // Street and house number, the number last.
    QString ind;
    QString naz;
    QString prov;

    // "ind" as the form takes it: the number is the last word, the street every word before it
    // followed by one blank; an address without words gives two empty texts.
    struct StreetAndNumber
    {
        QString street;
        QString number;
    };
    StreetAndNumber streetAndNumber() const;
};

// "anag": the company's registry data.
class Anag
{
public:
    QString cf;
    QString denom;
    DomFisc domFisc;
    QString naz;
    QString piva;
};

// "SDI": where the company receives its electronic invoices.
class Sdi
{
public:
    QString cod;
    QString pec;
};

class EIContact
{
public:
    Anag anag;
    QString dtGenQr;
    Sdi SDI;

    // The record of a QR code's text; nothing, with the reason in `error`, when the text is not
    // such an object.
    static std::optional<EIContact> decode(const QByteArray& json, QString* error = nullptr);
    // The JSON text, keys in the order of the records' fields.
    QByteArray encode() const;
};
