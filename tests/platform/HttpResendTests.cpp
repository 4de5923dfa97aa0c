// A request that changes data (a sale, a customer, a card charge asked for with GET) must reach
// the back office at most once, even when the connection drops after the server has read it.
// Only a read is left to the HTTP stack to send again.
#include "FakeHttpServer.h"
#include "TestRegistry.h"

#include "platform/HttpClient.h"

#include <QTest>

using testing_support::FakeHttpServer;
using Reply = FakeHttpServer::Reply;

namespace {
int completionsOf(HttpClient& client, const HttpRequest& request, HttpResponse* response = nullptr)
{
    auto completions = std::make_shared<int>(0);
    auto received = std::make_shared<HttpResponse>();
    client.send(request, [completions, received](const HttpResponse& reply) {
        ++*completions;
        *received = reply;
    });
    (void)QTest::qWaitFor([completions] { return *completions > 0; }, 5000);
    QTest::qWait(200); // a request sent again would reach the server meanwhile
    if (response)
        *response = *received;
    return *completions;
}

int requestsTo(const FakeHttpServer& server, const QByteArray& path)
{
    int count = 0;
    for (const auto& request : server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}
}

class HttpResendTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void droppedChangesAreNotSentAgain_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<bool>("reused"); // sent on a connection kept alive from an earlier answer
        for (const char* method : {"POST", "PATCH", "PUT", "DELETE", "GET"}) {
            for (const bool reused : {false, true}) {
                QTest::addRow("%s with a body, %s connection", method, reused ? "kept-alive" : "new")
                    << QByteArray(method) << true << reused;
            }
        }
        QTest::newRow("POST without a body, new connection") << QByteArray("POST") << false << false;
        QTest::newRow("POST without a body, kept-alive connection") << QByteArray("POST") << false << true;
        // The back office charges a card and uses a voucher with a GET that has no body.
        QTest::newRow("GET without a body, new connection") << QByteArray("GET") << false << false;
        QTest::newRow("GET without a body, kept-alive connection") << QByteArray("GET") << false << true;
    }
    void droppedChangesAreNotSentAgain()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, withBody);
        QFETCH(bool, reused);
        FakeHttpServer server;
        server.on("GET", "/svc/Ping", Reply::json(200, "{}"));
        server.on(method, "/svc/Save", Reply::closeWithoutAnswer());
        HttpClient client;
        if (reused)
            QCOMPARE(completionsOf(client, {.url = server.baseUrl() + "/svc/Ping", .repeatable = true}), 1);

        HttpRequest save{.method = method, .url = server.baseUrl() + "/svc/Save"};
        if (withBody)
            save.body = QByteArrayLiteral("{\"Total\":10}");
        HttpResponse response;
        QCOMPARE(completionsOf(client, save, &response), 1);
        QVERIFY(!response.arrived());
        QCOMPARE(requestsTo(server, "/svc/Save"), 1);
        QCOMPARE(server.requests().last().header("Content-Length"), QByteArray::number(save.body.value_or("").size()));
        if (reused)
            QCOMPARE(server.requests().last().connection, server.requests().first().connection);
    }

    void readsAreStillTriedAgain()
    {
        // Nothing changes on the server: the HTTP stack may try a dropped read again.
        FakeHttpServer server;
        server.on("GET", "/svc/Read", Reply::closeWithoutAnswer());
        HttpClient client;
        HttpResponse response;
        QCOMPARE(completionsOf(client, {.url = server.baseUrl() + "/svc/Read", .repeatable = true}, &response), 1);
        QVERIFY(!response.arrived());
        QVERIFY(requestsTo(server, "/svc/Read") >= 1);
    }

    void changesStillGoThroughAfterTheServerClosedAnIdleConnection()
    {
        FakeHttpServer server;
        server.on("GET", "/svc/Ping", Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"));
        server.on("POST", "/svc/Save", Reply::json(200, "{\"ResultCode\":0}"));
        HttpClient client;
        QCOMPARE(completionsOf(client, {.url = server.baseUrl() + "/svc/Ping", .repeatable = true}), 1);
        HttpResponse response;
        QCOMPARE(completionsOf(client, {.method = "POST", .url = server.baseUrl() + "/svc/Save", .body = "{}"},
                               &response),
                 1);
        QCOMPARE(response.status, std::optional<int>(200));
        QCOMPARE(response.body, QByteArray("{\"ResultCode\":0}"));
        QCOMPARE(requestsTo(server, "/svc/Save"), 1);
        QCOMPARE(server.requests().last().body, QByteArray("{}"));
    }
};

BREVAN_TEST(HttpResendTests)
#include "HttpResendTests.moc"
