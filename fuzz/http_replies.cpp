// Whole HTTP replies from a peer on the loopback, as they reach our side through the network
// layer: the HTTP client's handling (status, headers, the body and its size limit) and the
// receipt printer's requests. One exchange per input: the first byte picks it (bit 0 clear, a
// back-office GET with a body limit of 4 KB; set, the receipt printer, bit 1 picking its status
// request or a print). The rest is written back, as it is, to the request, and the connection
// closed. What the readers make of the bytes themselves, fed directly, is http_handling's.
#include "FuzzSupport.h"

#include "platform/Epos2Printer.h"
#include "platform/HttpClient.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// The one peer of the run: answers every request with the current reply once its head has
// come, then closes that connection.
class LoopbackPeer : public QObject
{
public:
    LoopbackPeer()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }

    QByteArray reply;

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        if (socket->property("answered").toBool() || !request.contains("\r\n\r\n")) {
            socket->setProperty("request", request);
            return;
        }
        socket->setProperty("answered", true);
        socket->setProperty("request", QVariant());
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
};

LoopbackPeer& peer()
{
    static LoopbackPeer* instance = new LoopbackPeer;
    return *instance;
}

Epos2Printer& printer()
{
    static Epos2Printer* instance = [] {
        // Every wait well inside libFuzzer's time-out: a reply that never ends is the client's
        // own time-out to take, not a hang.
        Epos2Printer::setWaitLimit(std::chrono::milliseconds(300));
        Epos2Printer* made = Epos2Printer::create(0, 0).release();
        made->connect(QStringLiteral("TCP:127.0.0.1:%1").arg(peer().port()), 5000);
        return made;
    }();
    return *instance;
}
}

BREVAN_FUZZ_TARGET
{
    if (size == 0)
        return 0;
    peer().reply = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        Epos2Printer& receiptPrinter = printer();
        if (data[0] & 2) {
            (void)receiptPrinter.getStatus();
        } else {
            receiptPrinter.addText(QStringLiteral("x"));
            (void)receiptPrinter.sendData(5000);
            receiptPrinter.clearCommandBuffer();
        }
    } else {
        HttpRequest request;
        request.url = QStringLiteral("http://127.0.0.1:%1/Ostrela/v4/Stores").arg(peer().port()).toUtf8();
        request.timeout = std::chrono::milliseconds(300);
        request.maximumBodyBytes = 4096;
        QEventLoop loop;
        bool done = false;
        HttpClient::shared().send(request, [&](const HttpResponse& response) {
            if (response.arrived()) {
                (void)response.header("Content-Type");
                (void)response.header("content-length");
            }
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
    }
    // What the exchange left for later (the finished reply, the print's report) goes now, not
    // into the next input.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
