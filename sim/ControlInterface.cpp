/*
 * Lets a client steer the simulated back office over HTTP: arm, list and clear faults, read the
 * saved sales and add a payment. The constructor registers one handler that takes every request
 * and hands it to answer, which chooses by path and method and acts directly on the office it was
 * given. That office is held by reference, so it has to outlive this object. A request that no
 * branch answers falls through to a 404 listing the known ones.
 */
#include "sim/ControlInterface.h"

#include "sim/BackOffice.h"
#include "sim/JsonValues.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sim {
namespace {
using Reply = FakeHttpServer::Reply;

// A value that is neither an array nor an object is sent as an empty object, since toObject gives
// one for other types.
Reply json(const QJsonValue& value, int status = 200)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return Reply::json(status, document.toJson(QJsonDocument::Indented));
}

Reply refused(const QString& why)
{
    return json(QJsonObject{{QStringLiteral("error"), why}}, 400);
}
}

ControlInterface::ControlInterface(BackOffice& office, quint16 port, QObject* parent)
    : QObject(parent)
    , office_(office)
{
    server_.setRecording(false);
    // Port 0 means no port was asked for, and listenOn is then not called here.
    if (port != 0)
        server_.listenOn(port);
    server_.onRequest([](const FakeHttpServer::Request&) { return true; },
                      [this](const FakeHttpServer::Request& request) { return answer(request); });
}

FakeHttpServer::Reply ControlInterface::answer(const FakeHttpServer::Request& request)
{
    const QByteArray& path = request.path;
    // Another method on this path, such as PUT, matches none of the inner branches and ends at the
    // 404 below.
    if (path == "/faults") {
        if (request.method == "GET") {
            QJsonArray armed;
            for (const Fault& fault : office_.faults().faults())
                armed.append(fault.toJson());
            return json(armed);
        }
        if (request.method == "DELETE") {
            office_.faults().clear();
            return json(QJsonObject{{QStringLiteral("cleared"), true}});
        }
        if (request.method == "POST") {
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            // A single fault may be sent without an array and is wrapped into one, so that the
            // loop below handles both forms. For a body that is not JSON this gives one empty
            // object, which the next check discards.
            const QJsonArray given = document.isArray() ? document.array() : QJsonArray{document.object()};
            if (!document.isArray() && !document.isObject())
                return refused(QStringLiteral("the body is not JSON"));
            // The faults are all parsed before the first is armed, so if the second of three is
            // wrong, the request is refused and none of them takes effect.
            QList<Fault> faults;
            for (const QJsonValue& value : given) {
                const auto fault = Fault::fromJson(value.toObject());
                if (!fault)
                    return refused(QStringLiteral("a fault needs \"path\", \"fault\" (500, undecodable, no-answer, slow, "
                                                  "drop-before, drop-after, refuse-code, refuse-status, refuse-after, gateway-502, "
                                                  "gateway-504), \"times\" (once, always), "
                                                  "\"delayMs\" (0-60000); "
                                                  "or \"device\" (fiscal-printer, web-ecr, receipt-printer: offline, paper-end, "
                                                  "cover-open; payment-terminal: refused, protocol-error, whole-pan), \"fault\", \"times\""));
                faults.append(*fault);
            }
            for (const Fault& fault : std::as_const(faults))
                office_.faults().add(fault);
            // This counts the faults of this request, not all that are armed; an empty array
            // answers 0.
            return json(QJsonObject{{QStringLiteral("armed"), faults.size()}});
        }
    }
    if (path == "/sales" && request.method == "GET")
        return json(office_.savedSales());
    if (path == "/satispay" && request.method == "POST") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const auto amount = numberOf(body.value(QLatin1String("AmountToPay")));
        const QString name = body.value(QLatin1String("CustomerName")).toString().left(80);
        // Zero is refused and 100000 is still accepted. The name has already been cut to 80
        // characters, so a long one is shortened, not refused.
        if (!amount || *amount <= 0 || *amount > 100000 || name.isEmpty())
            return refused(QStringLiteral("a payment needs \"CustomerName\" and \"AmountToPay\" (0-100000)"));
        const QString id = office_.addSatispayPayment(name, *amount);
        // An empty id is how the office reports that the payment was not kept. That is answered
        // with 500, apart from the 400 for a bad request.
        if (id.isEmpty())
            return json(QJsonObject{{QStringLiteral("error"), QStringLiteral("the store could not keep the payment")}}, 500);
        return json(QJsonObject{{QStringLiteral("Id"), id}});
    }
    return json(QJsonObject{{QStringLiteral("error"), QStringLiteral("unknown request")},
                            {QStringLiteral("requests"),
                             QJsonArray{QStringLiteral("GET /faults"), QStringLiteral("POST /faults"),
                                        QStringLiteral("DELETE /faults"), QStringLiteral("GET /sales"),
                                        QStringLiteral("POST /satispay")}}},
                404);
}

}
