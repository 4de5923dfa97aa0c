#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

// Back-office addresses, assembled fragment by fragment so that each is encoded for what it
// is: the fixed text of the address template, or a value that came from outside (typed by a
// user, read from a record or a setting).
//
//   UrlText url(UrlText::Encoding::WholeUrl);
//   url.fixed(odataBaseUrl).fixed(u"Stores?$orderby=Name&$filter=substringof('")
//      .literal(searchText).fixed(u"',Name)");
//   if (!url.isValid()) …   // an identifier did not have its form
//   request.url = url.encoded();
//
// Values are encoded as query components whatever the template's encoding, so that "&",
// "=", "+" and "#" in them cannot add parameters or cut the address; the fixed text keeps
// the encoding of its template: percent-encoded with the URL-query set (WholeUrl) or sent as
// built (AsBuilt).
class UrlText
{
public:
    enum class Encoding { WholeUrl, AsBuilt };

    explicit UrlText(Encoding encoding = Encoding::WholeUrl);

    // Text of the address template (bases, paths, OData options).
    UrlText& fixed(QStringView text);
    // A free value (an e-mail address, a code, a search text outside quotes).
    UrlText& value(QStringView text);
    // The text between the quotes of an OData text literal: every single quote doubled.
    UrlText& literal(QStringView text);
    // A number position: the text must read as a whole number (optional sign, ASCII digits,
    // 64 bits) and goes in as it is; anything else makes the address invalid.
    UrlText& wholeNumber(QStringView text);
    UrlText& wholeNumber(qint64 number);
    // A number that may be missing, such as a setting that did not read: none makes the
    // address invalid.
    UrlText& wholeNumber(std::optional<qint64> number);
    // A GUID position (guid'…' literals, keys in paths): the text must be the 36-character
    // hyphenated form and goes in as it is; anything else makes the address invalid.
    UrlText& guid(QStringView text);
    UrlText& guid(const QUuid& id);
    // A decimal position: the number as decimalText (records/NumberText.h) writes it; NaN or
    // an infinity makes the address invalid.
    UrlText& decimal(double number);
    // Bytes already encoded for a query by the caller.
    UrlText& encodedBytes(const QByteArray& bytes);

    // False once a number, decimal or GUID position got text of another form.
    bool isValid() const { return valid_; }
    QByteArray encoded() const { return bytes_; }

    // ---- The encodings ----------------------------------------------------------------
    // Percent-encoding with the URL-query set: ASCII letters and digits and
    // - . _ ~ ! $ & ' ( ) * + , ; = : @ / ? stay; everything else becomes the %XX escapes
    // of its UTF-8 bytes.
    static QByteArray encodeUrlQuery(QStringView text);
    // As encodeUrlQuery, but "&", "=" and "+" are escaped too: a query component.
    static QByteArray encodeQueryComponent(QStringView text);
    // Only ASCII letters and digits stay; everything else is escaped.
    static QByteArray encodeAlphanumeric(QStringView text);
    // Every single quote doubled: the content of an OData text literal.
    static QString doubledQuotes(QStringView text);

    // A GUID as the back office reads it: upper case, hyphens, no braces.
    static QString guidText(const QUuid& id);
    static bool isGuidText(QStringView text);

private:
    Encoding encoding_;
    QByteArray bytes_;
    bool valid_ = true;
};
