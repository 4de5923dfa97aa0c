#pragma once
#include "sim/FakeFiscalPrinter.h"
#include "sim/FakeHttpServer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace sim {

class BackOffice;

// Where the store lets a test stop the app in the middle of a road: at a request to the back
// office or at a print job of the fiscal printer. A point is named by what it is ("POST
// Transaction/SaveShoppingCart", "print FiscalReceipt") and counted from 1 in the order the
// store sees them, so that a run left to finish lists every point a later run can be stopped
// at (points()).
//
// Armed, the wire trips once, on that point: its callback runs there (the test kills the app
// from it), and what it tripped on is never answered.
// - A request: Before it is carried out, or After it (its effect kept, the answer never sent).
// - A print job: Before (it arrived, nothing printed), or After (printed, its answer kept back).
class TripWire : public QObject
{
    Q_OBJECT
public:
    enum class When { Before, After };
    struct Point
    {
        QString name;
        int occurrence = 1;
        bool operator==(const Point&) const = default;
    };
    // Which requests are points, by method and operation (the path after the service's base).
    using IsPoint = std::function<bool(const QByteArray& method, const QString& operation)>;

    // Watches `server` (which `office` answers) and `printer`; both must outlive it. The rule
    // it adds on `server` goes before the office's, so it must come after it.
    TripWire(BackOffice& office, FakeHttpServer& server, FakeFiscalPrinter& printer, IsPoint isPoint,
             QObject* parent = nullptr);

    void arm(const Point& point, When when, std::function<void()> trip);
    void disarm();
    bool tripped() const { return tripped_; }
    // The points seen so far, in order.
    QList<Point> points() const { return points_; }

    // The operation of a back-office path: what follows its service's base ("" for none).
    static QString operationOf(const QByteArray& path);
    static QString printName(FakeFiscalPrinter::Document::Kind kind);

private:
    // Notes a point as it comes; whether the wire trips on it.
    bool reached(const QString& name);
    void fire();

    IsPoint isPoint_;
    QList<Point> points_;
    std::optional<Point> armed_;
    When when_ = When::Before;
    std::function<void()> trip_;
    bool tripped_ = false;
    // A print job it tripped on After: the trip waits until the printer has printed it.
    bool trippingOnPrint_ = false;
};

}
