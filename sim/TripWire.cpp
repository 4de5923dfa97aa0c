/*
 * Counts the requests and print jobs that pass through a simulated store and stops the app at one
 * chosen point. The constructor hooks into the server and the printer, and both hooks hand a name
 * to reached(), which records the point and tells whether it is the armed one. On a match fire()
 * runs the callback, either at once or, for a print job tripped on After, when the printer signals
 * that it has printed.
 */
#include "sim/TripWire.h"
#include "sim/BackOffice.h"

namespace sim {

TripWire::TripWire(BackOffice& office, FakeHttpServer& server, FakeFiscalPrinter& printer, IsPoint isPoint,
                   QObject* parent)
    : QObject(parent)
    , isPoint_(std::move(isPoint))
{
    // The matcher counts each point as it comes: the server asks the newest rule first, once a
    // request.
    server.onRequest(
        [this](const FakeHttpServer::Request& request) {
            // A path under none of the known bases gives an empty operation and is neither counted
            // nor tripped on. The same goes for requests the isPoint rule turns down.
            const QString operation = operationOf(request.path);
            if (operation.isEmpty() || !isPoint_ || !isPoint_(request.method, operation))
                return false;
            return reached(QString::fromLatin1(request.method) + QLatin1Char(' ') + operation);
        },
        [this, &office](const FakeHttpServer::Request& request) {
            // On After the office carries out the request here and its reply is dropped, so the
            // effect stays while the app never hears of it.
            if (when_ == When::After)
                office.answer(request);
            fire();
            return FakeHttpServer::Reply::neverAnswer();
        });
    printer.onPrintJob = [this](const FakeFiscalPrinter::Document& job) -> std::optional<FakeFiscalPrinter::Answer> {
        if (!reached(QStringLiteral("print ") + printName(job.kind)))
            return std::nullopt;
        if (when_ == When::Before) {
            fire();
            return FakeFiscalPrinter::Answer::NoAnswer;
        }
        // The job is not printed yet at this moment, so the trip is only noted here and left to
        // the printed signal below.
        trippingOnPrint_ = true;
        return FakeFiscalPrinter::Answer::Held;
    };
    connect(&printer, &FakeFiscalPrinter::printed, this, [this] {
        // The flag is cleared before fire() runs, so printed signals for other jobs do not run the
        // callback again.
        if (std::exchange(trippingOnPrint_, false))
            fire();
    });
}

void TripWire::arm(const Point& point, When when, std::function<void()> trip)
{
    // Points already seen are not forgotten: occurrences count from the construction of the wire,
    // not from this call.
    armed_ = point;
    when_ = when;
    trip_ = std::move(trip);
    tripped_ = false;
}

void TripWire::disarm()
{
    armed_.reset();
    trip_ = nullptr;
}

bool TripWire::reached(const QString& name)
{
    // With "print Refund" already in the list twice, the next one becomes occurrence 3. Points are
    // recorded whether or not the wire is armed, which keeps the numbering the same between a
    // listing run and an armed one.
    int occurrence = 1;
    for (const Point& seen : std::as_const(points_))
        occurrence += seen.name == name ? 1 : 0;
    const Point point{name, occurrence};
    points_.append(point);
    return !tripped_ && armed_ && *armed_ == point;
}

void TripWire::fire()
{
    // Set before the callback runs, so a point reached from within it cannot trip the wire a
    // second time.
    tripped_ = true;
    if (trip_)
        trip_();
}

QString TripWire::operationOf(const QByteArray& path)
{
    // Decoded first, so that an escaped character in the path does not keep a base or a point's
    // name from matching.
    const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(path));
    for (const QStringView base : {BackOffice::odataBase, BackOffice::engineBase, BackOffice::terminalBase}) {
        if (text.startsWith(base))
            return text.mid(base.size());
    }
    return {};
}

QString TripWire::printName(FakeFiscalPrinter::Document::Kind kind)
{
    using Kind = FakeFiscalPrinter::Document::Kind;
    switch (kind) {
    case Kind::FiscalReceipt:
        return QStringLiteral("FiscalReceipt");
    case Kind::Refund:
        return QStringLiteral("Refund");
    case Kind::NonFiscal:
        return QStringLiteral("NonFiscal");
    case Kind::ZReport:
        return QStringLiteral("ZReport");
    case Kind::Command:
        return QStringLiteral("Command");
    case Kind::Display:
        return QStringLiteral("Display");
    }
    return {};
}

}
