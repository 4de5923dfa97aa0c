#pragma once
// What the back-office tests share: a fake back office on 127.0.0.1 that the settings point
// at, and a way to wait for a completion.

#include "FakeHttpServer.h"

#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"

#include <QTcpServer>
#include <optional>
#include <QTest>

namespace backoffice_testing {

using testing_support::FakeHttpServer;
using Reply = FakeHttpServer::Reply;

inline const QByteArray odataPath = "/Ostrela/v4/contactsodata/dataservice.svc/";
inline const QByteArray enginePath = "/Ostrela/v4/PromoEngine/api/";
inline const QByteArray terminalPath = "/Ostrela/v4/paymentterminalodata/dataservice.svc/";

// "host:port" of the fake server, as the host setting holds it.
inline QString hostOf(const FakeHttpServer& server)
{
    return QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
}

// A loopback port with nothing listening: connections are refused.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Fresh settings of a till configured for `host` over plain HTTP (store 1, register 1, as the
// settings screen saves them), a fresh shared state with its session.
inline StateController& useBackOffice(const QString& host)
{
    UserDefaults::standard().removeAll();
    UserDefaults::standard().setString(SettingsController::Keys::dataService, host);
    UserDefaults::standard().setFlag(SettingsController::Keys::enableSSL, false);
    UserDefaults::standard().setString(SettingsController::Keys::storeId, DeviceSettings::defaultStoreId);
    UserDefaults::standard().setString(SettingsController::Keys::cashRegister, DeviceSettings::defaultCashRegister);
    return StateController::replaceShared();
}

// A fresh fake back office for one test: the rules of the last test gone (a request that no
// rule answers gets a plain 404), the settings and the shared state pointing at it, and the
// store and cash register settings when given.
inline StateController& useFakeBackOffice(FakeHttpServer& server, const std::optional<QString>& storeId = std::nullopt,
                                          const std::optional<QString>& cashRegister = std::nullopt)
{
    server.clear();
    server.setFallback(Reply::withStatus(404, "no rule for this request", "text/plain"));
    StateController& state = useBackOffice(hostOf(server));
    if (storeId)
        UserDefaults::standard().setString(SettingsController::Keys::storeId, *storeId);
    if (cashRegister)
        UserDefaults::standard().setString(SettingsController::Keys::cashRegister, *cashRegister);
    return state;
}

// Counts the calls of a completion and keeps the last value, with what the overlay and the
// indicator showed while the completion ran. Held by the completion, so a late call after a
// failed test lands here and nowhere else.
template <class T>
struct Outcome : std::enable_shared_from_this<Outcome<T>>
{
    int calls = 0;
    T value{};
    int overlayCountDuringCompletion = -1;
    bool indicatorDuringCompletion = false;

    std::function<void(T)> completion()
    {
        return [self = this->shared_from_this()](T received) {
            ++self->calls;
            self->value = std::move(received);
            self->overlayCountDuringCompletion = ProgressOverlay::current().count();
            self->indicatorDuringCompletion = NetworkActivityIndicator::isVisible();
        };
    }

    // Waits for the first call, then a little longer so that a second call would show. The
    // budget is generous: a dropped connection is noticed (and a GET sent once more by the
    // network stack) only as fast as a loaded machine running the sanitizers allows.
    bool wait(int timeoutMs = 15000)
    {
        const bool called = QTest::qWaitFor([this] { return calls > 0; }, timeoutMs);
        QTest::qWait(20);
        return called;
    }
};

template <class T>
std::shared_ptr<Outcome<T>> outcome()
{
    return std::make_shared<Outcome<T>>();
}

}
