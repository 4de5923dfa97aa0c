#pragma once
#include "sim/FakeHttpServer.h"

#include <QObject>

namespace sim {

class BackOffice;

// The simulator's control interface: JSON over HTTP on its own loopback port, for the demo
// and for scripts.
//   GET    /faults    the armed faults
//   POST   /faults    arms one fault ({"path", "fault", "times", "delayMs"}, or {"device",
//                      "fault", "times"} for a printer or the payment terminal) or a list of them
//   DELETE /faults    clears them
//   GET    /sales     the sales saved so far
//   POST   /satispay  a payment waiting at the register ({"CustomerName", "AmountToPay"})
class ControlInterface : public QObject
{
    Q_OBJECT
public:
    // Listens on 127.0.0.1:`port` (0: any free port). `office` must outlive this.
    explicit ControlInterface(BackOffice& office, quint16 port = 0, QObject* parent = nullptr);

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QByteArray baseUrl() const { return server_.baseUrl(); }

private:
    FakeHttpServer::Reply answer(const FakeHttpServer::Request& request);

    BackOffice& office_;
    FakeHttpServer server_;
};

}
