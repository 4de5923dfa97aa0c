#pragma once
// What the simulator's tests share: a simulated back office that the app's settings point at,
// and a wait for a completion (the back-office tests' own).
#include "../backoffice/BackOfficeTestSupport.h"

#include "backoffice/SettingsController.h"
#include "sim/BackOffice.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <memory>

namespace sim_testing {

using backoffice_testing::outcome;
using sim::BackOffice;
using sim::FakeHttpServer;

// One request straight to the back office, as the server hands it over.
inline FakeHttpServer::Reply askOffice(BackOffice& office, const QByteArray& method, const QByteArray& target,
                                       const QByteArray& body = {})
{
    FakeHttpServer::Request request;
    request.method = method;
    request.target = target;
    request.path = target.left(target.indexOf('?') >= 0 ? target.indexOf('?') : target.size());
    request.body = body;
    return office.answer(request);
}

// A reply's body as the JSON object it holds (empty for none).
inline QJsonObject replyObject(const FakeHttpServer::Reply& reply)
{
    return QJsonDocument::fromJson(reply.body).object();
}

// The demo store's data, made once for the whole binary: making it takes most of a test's time
// under the sanitizers. Each back office gets a copy of its own (its values are copied on write).
inline const sim::StoreData& madeStoreData()
{
    static const sim::StoreData data;
    return data;
}

// A fresh simulated store for one test, the shared state and its settings (store 1, register
// 1, the payment terminal's service on the same host) pointing at it.
struct SimulatedStore
{
    FakeHttpServer server;
    std::unique_ptr<BackOffice> office = std::make_unique<BackOffice>(server, madeStoreData());

    StateController& connect()
    {
        StateController& state = backoffice_testing::useFakeBackOffice(server, QStringLiteral("1"), QStringLiteral("1"));
        UserDefaults::standard().setString(SettingsController::Keys::wsTerminalIp, backoffice_testing::hostOf(server));
        UserDefaults::standard().setString(SettingsController::Keys::terminalIp, QStringLiteral("127.0.0.1"));
        UserDefaults::standard().setString(SettingsController::Keys::terminalPort, QStringLiteral("9100"));
        UserDefaults::standard().setString(SettingsController::Keys::terminalId, QStringLiteral("T0001"));
        return state;
    }
};

}
