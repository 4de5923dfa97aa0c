/*
 * Turns the JSON text of an e-invoicing QR code into an EIContact and back. Decoding parses the
 * text with Qt, then walks the nested objects through an EIReader, which stops at the first key
 * that doesn't fit and passes on the reason; the result is a whole record or none. Encoding works
 * from the innermost object outwards and joins the text by hand to fix the key order. Both
 * directions have to name the same keys, or a record written here can't be read back.
 */
#include "customers/EIContact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

namespace {
// Reads the listed keys of one object; the first missing or mistyped key makes it fail.
class EIReader
{
public:
    explicit EIReader(QString* error)
        : error_(error)
    {
    }

    // Writes `into` only on success. A JSON null counts as mistyped, while an empty string is
    // accepted, so a required key may still carry no value.
    bool text(const QJsonObject& object, const char* path, const char* key, QString& into)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return fail(QStringLiteral("the key \"%1\" is missing").arg(where(path, key)));
        if (!value.isString())
            return fail(QStringLiteral("\"%1\" is not a string").arg(where(path, key)));
        into = value.toString();
        return true;
    }

    bool object(const QJsonObject& parent, const char* path, const char* key, QJsonObject& into)
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined())
            return fail(QStringLiteral("the key \"%1\" is missing").arg(where(path, key)));
        if (!value.isObject())
            return fail(QStringLiteral("\"%1\" is not an object").arg(where(path, key)));
        into = value.toObject();
        return true;
    }

    bool fail(const QString& message)
    {
        // The caller may pass no place for the reason, which is decode's default; the result is
        // false either way.
        if (error_)
            *error_ = message;
        return false;
    }

private:
    // The full path of a key for the message: "anag.domFisc" and "cap" give "anag.domFisc.cap", an
    // empty path gives the key alone.
    static QString where(const char* path, const char* key)
    {
        return *path ? QLatin1String(path) + QLatin1Char('.') + QLatin1String(key) : QLatin1String(key);
    }

    QString* error_;
};

// A JSON string literal of `text`.
QByteArray eiLiteral(const QString& text)
{
    // Qt does the quoting and escaping: the text a"b becomes ["a\"b"] as an array, and cutting the
    // first and last byte, the brackets, leaves "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Values must be JSON already and keys must need no escaping, as both are copied in unchanged.
// QJsonObject is no substitute: it sorts its keys and would put "SDI" before "anag".
QByteArray eiObject(const QList<QPair<const char*, QByteArray>>& members)
{
    QByteArray out = "{";
    for (qsizetype n = 0; n < members.size(); ++n) {
        if (n > 0)
            out += ',';
        out += '"' + QByteArray(members.at(n).first) + "\":" + members.at(n).second;
    }
    return out + '}';
}
}

std::optional<EIContact> EIContact::decode(const QByteArray& json, QString* error)
{
    EIReader read(error);
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        read.fail(parse.errorString());
        return std::nullopt;
    }
    // Valid JSON may also be an array at the top, which has no keys to read.
    if (!document.isObject()) {
        read.fail(QStringLiteral("the text is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject top = document.object();
    EIContact contact;
    QJsonObject anag;
    QJsonObject address;
    QJsonObject sdi;
    // The order matters: each object has to be read before the texts inside it, and && ends the
    // chain at the first failure, so `error` names that one.
    const bool ok = read.object(top, "", "anag", anag) && read.text(anag, "anag", "cf", contact.anag.cf)
                 && read.text(anag, "anag", "denom", contact.anag.denom)
                 && read.object(anag, "anag", "domFisc", address)
                 && read.text(address, "anag.domFisc", "cap", contact.anag.domFisc.cap)
                 && read.text(address, "anag.domFisc", "com", contact.anag.domFisc.com)
                 && read.text(address, "anag.domFisc", "ind", contact.anag.domFisc.ind)
                 && read.text(address, "anag.domFisc", "naz", contact.anag.domFisc.naz)
                 && read.text(address, "anag.domFisc", "prov", contact.anag.domFisc.prov)
                 && read.text(anag, "anag", "naz", contact.anag.naz) && read.text(anag, "anag", "piva", contact.anag.piva)
                 && read.text(top, "", "dtGenQr", contact.dtGenQr) && read.object(top, "", "SDI", sdi)
                 && read.text(sdi, "SDI", "cod", contact.SDI.cod) && read.text(sdi, "SDI", "pec", contact.SDI.pec);
    if (!ok)
        return std::nullopt;
    return contact;
}

DomFisc::StreetAndNumber DomFisc::streetAndNumber() const
{
    const QStringList words = ind.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    StreetAndNumber split;
    // "Via Roma 12" gives the street "Via Roma " and the number "12". A single word goes to the
    // number and leaves the street empty.
    for (qsizetype n = 0; n + 1 < words.size(); ++n)
        split.street += words.at(n) + QLatin1Char(' ');
    if (!words.isEmpty())
        split.number = words.last();
    return split;
}

QByteArray EIContact::encode() const
{
    const DomFisc& address = anag.domFisc;
    const QByteArray domFisc = eiObject({{"cap", eiLiteral(address.cap)},
                                         {"com", eiLiteral(address.com)},
                                         {"ind", eiLiteral(address.ind)},
                                         {"naz", eiLiteral(address.naz)},
                                         {"prov", eiLiteral(address.prov)}});
    const QByteArray registry = eiObject({{"cf", eiLiteral(anag.cf)},
                                          {"denom", eiLiteral(anag.denom)},
                                          {"domFisc", domFisc},
                                          {"naz", eiLiteral(anag.naz)},
                                          {"piva", eiLiteral(anag.piva)}});
    const QByteArray sdi = eiObject({{"cod", eiLiteral(SDI.cod)}, {"pec", eiLiteral(SDI.pec)}});
    return eiObject({{"anag", registry}, {"dtGenQr", eiLiteral(dtGenQr)}, {"SDI", sdi}});
}
