/*
 * Drives a FakeHttpServer over a plain QTcpSocket, so that the exact bytes sent and received are
 * under the test's control. One test writes two requests by hand and checks both what the server
 * recorded and the order of its answers. The other is run once per data row and checks which of
 * several overlapping rules gives the answer. In both, the rules are set before the socket
 * connects, and the waits run the event loop that the server and the socket share.
 */
#include "FakeHttpServer.h"
#include "TestRegistry.h"

#include <QTcpSocket>
#include <QTest>

using testing_support::FakeHttpServer;
using Reply = FakeHttpServer::Reply;

class FakeHttpServerTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Requests pipelined on one connection, split across writes, one of them chunked and
    // the first answered late: each is recorded whole, and the answers keep their order.
    void recordsPipelinedRequestsAndAnswersInOrder()
    {
        FakeHttpServer server;
        server.on("POST", "/a", Reply::withStatus(201, "first").after(std::chrono::milliseconds(100)));
        server.onTarget("GET", "/b?x=1", Reply::withStatus(200, "second"));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(socket.waitForConnected(2000));
        // Content-Length announces 5 bytes but this write ends after "hel"; the missing "lo" comes
        // at the head of the next write, directly followed by the second request.
        socket.write("POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhel");
        // Running the event loop here sends the first part on its own, so that the body really
        // arrives in two pieces.
        QTest::qWait(50);
        socket.write("loGET /b?x=1 HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");

        QVERIFY(server.waitForRequests(2));
        const QList<FakeHttpServer::Request> requests = server.requests();
        QCOMPARE(requests.at(0).requestLine, QByteArray("POST /a HTTP/1.1"));
        QCOMPARE(requests.at(0).body, QByteArray("hello"));
        QCOMPARE(requests.at(1).path, QByteArray("/b"));
        QCOMPARE(requests.at(1).target, QByteArray("/b?x=1"));
        QCOMPARE(requests.at(1).body, QByteArray("abcde"));
        QCOMPARE(requests.at(1).connection, requests.at(0).connection);

        QByteArray answers;
        QVERIFY(QTest::qWaitFor([&] {
            // Each readAll empties the socket, so the pieces are gathered until the second answer
            // shows up.
            answers += socket.readAll();
            return answers.contains("second");
        }));
        QVERIFY(answers.startsWith("HTTP/1.1 201 Created\r\n"));
        // The GET has no delay while the POST waits 100 ms, so answers sent as soon as they were
        // ready would come the other way round.
        QVERIFY(answers.indexOf("first") < answers.indexOf("HTTP/1.1 200 OK\r\n"));
    }

    void answersFromTheLatestMatchingRule_data()
    {
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QByteArray>("answer");

        QTest::newRow("path rule, query ignored") << QByteArray("GET /x?$top=1 HTTP/1.1") << QByteArray("path, later");
        QTest::newRow("whole-target rule") << QByteArray("GET /x?id=7 HTTP/1.1") << QByteArray("target");
        QTest::newRow("predicate rule") << QByteArray("DELETE /anything HTTP/1.1") << QByteArray("predicate");
        QTest::newRow("other method falls back") << QByteArray("PUT /x HTTP/1.1") << QByteArray("fallback");
    }

    void answersFromTheLatestMatchingRule()
    {
        QFETCH(QByteArray, requestLine);
        QFETCH(QByteArray, answer);

        FakeHttpServer server;
        server.on("GET", "/x", Reply::withStatus(200, "path, earlier"));
        server.on("GET", "/x", Reply::withStatus(200, "path, later"));
        server.onTarget("GET", "/x?id=7", Reply::withStatus(200, "target"));
        server.onRequest([](const FakeHttpServer::Request& request) { return request.method == "DELETE"; },
                         [](const FakeHttpServer::Request&) { return Reply::withStatus(202, "predicate"); });
        server.setFallback(Reply::withStatus(404, "fallback"));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(requestLine + "\r\nHost: h\r\nConnection: close\r\n\r\n");
        QByteArray received;
        QVERIFY(QTest::qWaitFor([&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || received.endsWith(answer);
        }));
        // With the blank line in front, the body must be the expected answer and nothing more.
        QVERIFY2(received.endsWith("\r\n\r\n" + answer), received.constData());
    }
};

BREVAN_TEST(FakeHttpServerTests)
#include "FakeHttpServerTests.moc"
