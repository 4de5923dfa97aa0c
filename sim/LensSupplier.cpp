/*
 * Plays a lens supplier's SOAP 1.2 order service on the fake HTTP server. The constructor turns
 * the store's work orders into lens orders and registers the handler for the service's path. Each
 * request is checked, its envelope read into an operation and named values, and passed to the
 * login or the order list. A client must log in first: the session id it gets is kept and has to
 * come back with the list request. Whatever does not pass is answered with a SOAP fault.
 */
#include "sim/LensSupplier.h"

#include "sim/StoreData.h"

#include <QJsonObject>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace sim {

namespace {

const QString lensSoapNamespace = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString lensOrderNamespace = QStringLiteral("urn:SilentOrder");

FakeHttpServer::Reply lensSoapReply(int status, const QByteArray& body)
{
    return FakeHttpServer::Reply::withStatus(status, body, "application/soap+xml; charset=utf-8");
}

// The declaration, the envelope and its body opened; the prefixes as the service writes them.
void startLensEnvelope(QXmlStreamWriter& xml)
{
    xml.writeStartDocument();
    // Declared before the first element, so both prefixes land on the Envelope. Otherwise the
    // writer would make up prefixes of its own.
    xml.writeNamespace(lensSoapNamespace, QStringLiteral("env"));
    xml.writeNamespace(lensOrderNamespace, QStringLiteral("ns1"));
    xml.writeStartElement(lensSoapNamespace, QStringLiteral("Envelope"));
    // Envelope and Body stay open for the caller to fill; its writeEndDocument() closes them.
    xml.writeStartElement(lensSoapNamespace, QStringLiteral("Body"));
}

// Builds the one error answer used for every refusal, always with status 500; the reason text
// alone tells the cases apart.
FakeHttpServer::Reply lensSoapFault(const QString& reason)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    startLensEnvelope(xml);
    xml.writeStartElement(lensSoapNamespace, QStringLiteral("Fault"));
    xml.writeStartElement(lensSoapNamespace, QStringLiteral("Code"));
    // The "env:" here is plain text that the writer does not check, so it must agree with the
    // prefix declared in startLensEnvelope().
    xml.writeTextElement(lensSoapNamespace, QStringLiteral("Value"), QStringLiteral("env:Sender"));
    xml.writeEndElement();
    xml.writeStartElement(lensSoapNamespace, QStringLiteral("Reason"));
    xml.writeTextElement(lensSoapNamespace, QStringLiteral("Text"), reason);
    xml.writeEndDocument();
    return lensSoapReply(500, body);
}

// The operation of an envelope ("login", "getTrackAndTraceList") and its values by element
// name; none when the envelope is not one the service reads.
std::optional<std::pair<QString, QHash<QString, QString>>> readLensEnvelope(const QByteArray& body, QString* fault)
{
    // Depth counts the open elements: 1 is the Envelope, 2 the Body, 3 the operation and 4 its
    // values. Every return without a result sets the fault text first, which the caller sends on.
    QXmlStreamReader xml(body);
    xml.setEntityExpansionLimit(0);
    int depth = 0;
    QString operation;
    QHash<QString, QString> values;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Entities are declared in a DTD, so refusing it, together with the expansion limit of 0,
        // keeps a body from growing through them.
        if (token == QXmlStreamReader::DTD) {
            *fault = QStringLiteral("DTDs are not allowed");
            return std::nullopt;
        }
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const bool soap = xml.namespaceUri() == lensSoapNamespace;
            // The Body must be the element at depth 2, so an envelope that carries a SOAP Header
            // is refused as well.
            if ((depth == 1 && !(soap && xml.name() == QLatin1String("Envelope")))
                || (depth == 2 && !(soap && xml.name() == QLatin1String("Body")))) {
                *fault = QStringLiteral("Not a SOAP 1.2 envelope");
                return std::nullopt;
            }
            if (depth == 3) {
                if (xml.namespaceUri() != lensOrderNamespace) {
                    *fault = QStringLiteral("Unknown operation");
                    return std::nullopt;
                }
                operation = xml.name().toString();
            }
            if (depth == 4) {
                // The name is copied because xml.name() is only a view into the reader, which
                // moves on with the next call. Values are kept by local name, whatever their
                // namespace.
                const QString name = xml.name().toString();
                const QString text = xml.readElementText();
                // readElementText() has already read the end tag, so the loop gets no EndElement
                // for this element and the depth is lowered here. A child element inside a value
                // raises a reader error, which ends the loop and is reported below.
                --depth;
                if (values.contains(name)) {
                    *fault = QStringLiteral("Element %1 given twice").arg(name);
                    return std::nullopt;
                }
                values.insert(name, text);
            }
            if (depth > 4) {
                *fault = QStringLiteral("Unexpected element");
                return std::nullopt;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A malformed or cut-off body ends the loop with an error set. An empty Body reads without
    // one, so the missing operation is tested too.
    if (xml.hasError() || operation.isEmpty()) {
        *fault = QStringLiteral("The envelope does not read: ") + xml.errorString();
        return std::nullopt;
    }
    return std::make_pair(operation, values);
}

}

// Takes the login data and the orders from the store here, so the store data is needed only during
// construction.
LensSupplier::LensSupplier(FakeHttpServer& server, const StoreData& data, QObject* parent) : QObject(parent)
{
    const QJsonObject setup = data.setup();
    securityKey_ = setup.value(QLatin1String("SecurityKey")).toString();
    customerNumber_ = setup.value(QLatin1String("CustomerNumber")).toString();
    loginName_ = setup.value(QLatin1String("LoginName")).toString();
    loginPassword_ = setup.value(QLatin1String("LoginPassword")).toString();
    // One lens order per glasses order in the works, for its header row's customer.
    int number = 0;
    for (const QJsonValue& value : data.workOrders()) {
        const QJsonObject order = value.toObject();
        // States 2 to 4 pass. A missing or non-numeric state reads as 0 and is skipped.
        const qint64 state = order.value(QLatin1String("SaleState")).toInteger();
        if (state < 2 || state > 4)
            continue;
        // Counts only the orders kept, so the values derived from it below are the same on every
        // run with the same store data.
        ++number;
        // An order whose customer is not found stays in the list, with an empty commission1.
        const auto customer = data.customerById(order.value(QLatin1String("CreateContactId")).toString());
        const QString name = customer ? customer->value(QLatin1String("LastName")).toString() + QLatin1Char(' ')
                                            + customer->value(QLatin1String("FirstName")).toString()
                                      : QString();
        const QString created = order.value(QLatin1String("CreateTime")).toString().left(10);
        // Runs through seven values from -2.25 to 2.25 in steps of 0.75. The first order gets (1 -
        // 3) * 0.75 = -1.50 on the right and -1.75 on the left.
        const double sphere = (number % 7 - 3) * 0.75;
        // Every value is text, as trackAndTrace() needs. The remainders vary the orders: every
        // third is STOCK, every fourth has an empty station name. Axes stay within 0 to 175, the
        // left one nine steps of 5 ahead and wrapping: order 1 has 5 and 50, order 30 has 150 and
        // 15.
        QJsonObject item{{QStringLiteral("customerNumber"), customerNumber_},
                         {QStringLiteral("orderNumber"), QStringLiteral("LS%1").arg(240000 + number)},
                         {QStringLiteral("orderType"), number % 3 == 0 ? QStringLiteral("STOCK") : QStringLiteral("RX")},
                         {QStringLiteral("stationName"), number % 4 == 0 ? QString() : QStringLiteral("Milano Nord")},
                         {QStringLiteral("logisticStation"), QStringLiteral("MI01")},
                         {QStringLiteral("commission1"), name},
                         {QStringLiteral("commission2"), QStringLiteral("WO %1").arg(order.value(QLatin1String("OrderNumber")).toInteger())},
                         {QStringLiteral("mets"), QStringLiteral("false")},
                         {QStringLiteral("help"), QStringLiteral("false")},
                         {QStringLiteral("right_lens"), QStringLiteral("Progressiva 1.6 HMC")},
                         {QStringLiteral("right_color"), QStringLiteral("clear")},
                         {QStringLiteral("right_coating"), QStringLiteral("AR")},
                         {QStringLiteral("right_sphere"), QString::number(sphere, 'f', 2)},
                         {QStringLiteral("right_cylinder"), QStringLiteral("-0.50")},
                         {QStringLiteral("right_axis"), QString::number(5 * (number % 36))},
                         {QStringLiteral("right_addition"), QStringLiteral("2.00")},
                         {QStringLiteral("left_lens"), QStringLiteral("Progressiva 1.6 HMC")},
                         {QStringLiteral("left_color"), QStringLiteral("clear")},
                         {QStringLiteral("left_coating"), QStringLiteral("AR")},
                         {QStringLiteral("left_sphere"), QString::number(sphere - 0.25, 'f', 2)},
                         {QStringLiteral("left_cylinder"), QStringLiteral("0.00")},
                         {QStringLiteral("left_axis"), QString::number(5 * ((number + 9) % 36))},
                         {QStringLiteral("left_addition"), QStringLiteral("2.00")},
                         {QStringLiteral("dezezivu_station_code"), QString::number(100 + number % 5)}};
        // A missing key leaves the element out of the answer, while an empty value, like the
        // station name's, is sent as an empty element.
        if (!created.isEmpty())
            item.insert(QStringLiteral("orderDate"), created);
        // Only every second order has a delivery date, so a client meets both cases.
        if (number % 2 == 0)
            item.insert(QStringLiteral("deliveryDate"), order.value(QLatin1String("DeliveryDate")).toString().left(10));
        orders_.append(item);
    }
    // Matches on the path alone, so a wrong method or query still reaches answer() and gets a SOAP
    // fault. The handler captures this object, which must therefore live as long as the server may
    // call it.
    server.onRequest([](const FakeHttpServer::Request& request) { return request.path == path.toUtf8(); },
                     [this](const FakeHttpServer::Request& request) { return answer(request); });
}

FakeHttpServer::Reply LensSupplier::answer(const FakeHttpServer::Request& request)
{
    // The target includes the query, which must be exactly "?wsdl".
    if (request.method != "POST" || request.target != path.toUtf8() + "?wsdl")
        return lensSoapFault(QStringLiteral("Only POST to %1?wsdl").arg(path));
    // Only the start is compared, so parameters such as a charset may follow.
    if (!request.header("Content-Type").startsWith("application/soap+xml"))
        return lensSoapFault(QStringLiteral("The content type must be application/soap+xml"));
    QString fault;
    const auto envelope = readLensEnvelope(request.body, &fault);
    if (!envelope)
        return lensSoapFault(fault);
    if (envelope->first == QLatin1String("login"))
        return login(envelope->second);
    if (envelope->first == QLatin1String("getTrackAndTraceList"))
        return trackAndTrace(envelope->second);
    return lensSoapFault(QStringLiteral("Unknown operation ") + envelope->first);
}

FakeHttpServer::Reply LensSupplier::login(const QHash<QString, QString>& values)
{
    // value() gives an empty string for a missing element. The count of five settles it: with all
    // five matching, nothing may be missing or added.
    if (values.value(QStringLiteral("secKey")) != securityKey_ || values.value(QStringLiteral("countryCode")) != QLatin1String("it")
        || values.value(QStringLiteral("customerNumber")) != customerNumber_ || values.value(QStringLiteral("loginName")) != loginName_
        || values.value(QStringLiteral("loginPassword")) != loginPassword_ || values.size() != 5)
        return lensSoapFault(QStringLiteral("Invalid login"));
    // Only accepted logins are counted.
    ++logins_;
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Each login adds an id and takes none away, so a later login leaves earlier sessions usable.
    sessions_.insert(session);
    QByteArray body;
    QXmlStreamWriter xml(&body);
    startLensEnvelope(xml);
    xml.writeStartElement(lensOrderNamespace, QStringLiteral("loginResponse"));
    // Written without a namespace, unlike the loginResponse around it.
    xml.writeTextElement(QStringLiteral("sessionIdent"), session);
    xml.writeEndDocument();
    return lensSoapReply(200, body);
}

FakeHttpServer::Reply LensSupplier::trackAndTrace(const QHash<QString, QString>& values)
{
    // The session id must come from an earlier login. The count of three refuses missing or extra
    // elements, as in login().
    if (values.value(QStringLiteral("secKey")) != securityKey_ || !sessions_.contains(values.value(QStringLiteral("sessionIdent")))
        || values.value(QStringLiteral("maxCount")) != QLatin1String("0") || values.size() != 3)
        return lensSoapFault(QStringLiteral("Invalid session"));
    QByteArray body;
    QXmlStreamWriter xml(&body);
    startLensEnvelope(xml);
    xml.writeStartElement(lensOrderNamespace, QStringLiteral("getTrackAndTraceListResponse"));
    xml.writeStartElement(QStringLiteral("getTrackAndTraceListResult"));
    xml.writeStartElement(QStringLiteral("list"));
    // Sets the order of the elements, since QJsonObject would give its keys sorted. A field added
    // to the orders is not sent until it is listed here.
    static const char* const fields[] = {
        "customerNumber", "orderNumber", "orderDate", "orderType", "stationName", "logisticStation", "deliveryDate",
        "commission1", "commission2", "mets", "help", "right_lens", "right_color", "right_coating", "right_sphere",
        "right_cylinder", "right_axis", "right_addition", "left_lens", "left_color", "left_coating", "left_sphere",
        "left_cylinder", "left_axis", "left_addition", "dezezivu_station_code"};
    for (const QJsonValue& value : std::as_const(orders_)) {
        const QJsonObject order = value.toObject();
        xml.writeStartElement(QStringLiteral("item"));
        for (const char* field : fields) {
            // toString() gives an empty string for anything but a string, so a number stored in an
            // order would be sent as an empty element.
            if (order.contains(QLatin1String(field)))
                xml.writeTextElement(QLatin1String(field), order.value(QLatin1String(field)).toString());
        }
        xml.writeEndElement();
    }
    // Closes everything still open, from the list out to the Envelope.
    xml.writeEndDocument();
    return lensSoapReply(200, body);
}

}
