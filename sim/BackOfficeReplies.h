#pragma once
// The reply shapes the simulated back office's handlers share.
#include "sim/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <optional>

namespace sim::replies {
using Reply = FakeHttpServer::Reply;

inline Reply json(const QJsonObject& object, int status = 200)
{
    return Reply::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// An OData list: {"odata.metadata": …, "value": [...]}.
inline Reply list(const QString& entity, const QJsonArray& values)
{
    return json({{QStringLiteral("odata.metadata"),
                  QStringLiteral("/Ostrela/v4/contactsodata/dataservice.svc/$metadata#") + entity},
                 {QStringLiteral("value"), values}});
}

inline Reply value(const QJsonValue& single)
{
    return json({{QStringLiteral("odata.metadata"), QStringLiteral("/Ostrela/v4/contactsodata/dataservice.svc/$metadata")},
                 {QStringLiteral("value"), single}});
}

// One A4 page of text lines, as the back office prints its documents (BackOfficeOrderReports.cpp).
QByteArray pagePdf(const QString& title, const QStringList& lines);

// The answer of the services that hand out a document: its bytes in Base64, or the reason
// there are none.
inline Reply documentReply(const QByteArray& bytes)
{
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ErrorMessage"), QString()},
                 {QStringLiteral("Document"), QString::fromLatin1(bytes.toBase64())}});
}

inline Reply documentRefusal(int code, const QString& reason)
{
    return json({{QStringLiteral("ResultCode"), code}, {QStringLiteral("ErrorMessage"), reason},
                 {QStringLiteral("Document"), QString()}});
}

inline Reply badRequest(const QString& message)
{
    return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), message}}, 400);
}

// The OData service's refusal of a query it cannot read or an entity it cannot take: its error
// object, with 400 unless told.
inline Reply odataRefusal(const QString& message, int status = 400)
{
    return json({{QStringLiteral("odata.error"),
                  QJsonObject{{QStringLiteral("code"), QString()},
                              {QStringLiteral("message"), QJsonObject{{QStringLiteral("lang"), QStringLiteral("en-US")},
                                                                      {QStringLiteral("value"), message}}}}}},
                status);
}

// The engine's refusal of a body that does not bind to its record: nothing is carried out.
inline Reply bodyRefusal(const QString& message)
{
    return json({{QStringLiteral("Message"), QStringLiteral("The request is invalid.")},
                 {QStringLiteral("ResultCode"), 1},
                 {QStringLiteral("ResultMessage"), QStringLiteral("The request is invalid: ") + message}},
                400);
}

// What the app's product and receipt records read as decimal text.
inline const QSet<QString> productAmounts{QStringLiteral("SalePrice"), QStringLiteral("Discount"), QStringLiteral("VatRate"),
                                   QStringLiteral("WOVatRate")};
inline const QSet<QString> receiptAmounts{QStringLiteral("Amount"), QStringLiteral("TotalAmount"), QStringLiteral("DiscountValue"),
                                   QStringLiteral("GrossUnitValueVatIncluded"), QStringLiteral("NetRowValueVatIncluded"),
                                   QStringLiteral("NetUnitValueVatIncluded"), QStringLiteral("NetRowValueVatExcluded"),
                                   QStringLiteral("TotalDiscountValue")};


// A text value between single quotes, with its doubled quotes: 'it''s' → it's.
inline QString unquoted(const QString& text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        return text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return text;
}

inline QDateTime localTime(const QString& text)
{
    const QDateTime time = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (time.isValid())
        return time;
    return QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
}

inline bool sameId(const QJsonValue& a, const QString& b)
{
    return a.toString().compare(b, Qt::CaseInsensitive) == 0;
}

}
