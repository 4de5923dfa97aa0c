/*
 * Runs HttpClient against a FakeHttpServer in the same process and checks what goes out, what
 * comes back and how an exchange ends. A test scripts the server's rules, sends a request and lets
 * the event loop run until the completion has been called. The completion stores the response, and
 * the checks then compare it with the script and with the requests the server recorded. Most
 * failures are told by a response without a status, an error text and exactly one completion.
 * Settings shared by the whole process, such as the message handler, the freed-memory handler and
 * the default TLS configuration, are put back by guards, so that one row does not change the next.
 */
#include "FakeHttpServer.h"
#include "TestRegistry.h"

#include "platform/HttpClient.h"
#include "platform/MemoryTuning.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTest>
#include <QThread>

using testing_support::FakeHttpServer;
using Reply = FakeHttpServer::Reply;

namespace {
// Starts with no completion and an empty response, so a request that never completes is told apart
// from one that completed without an answer.
struct Outcome
{
    int completions = 0;
    HttpResponse response;
};

// Waits for the completion; a second completion would show up in `completions`.
std::shared_ptr<Outcome> exchange(HttpClient& client, const HttpRequest& request, int waitMs = 5000)
{
    // The callback holds a share of its own, so a completion that comes after the wait has given
    // up still writes to a living object.
    auto outcome = std::make_shared<Outcome>();
    client.send(request, [outcome](const HttpResponse& response) {
        ++outcome->completions;
        outcome->response = response;
    });
    // The callers look at `completions`, so a missing completion fails there.
    (void)QTest::qWaitFor([&outcome] { return outcome->completions > 0; }, waitMs);
    // Keeps the event loop running a little longer, as a second completion could otherwise arrive
    // unseen after the first.
    QTest::qWait(20);
    return outcome;
}

// Collects every console line while alive, to show what a request wrote there.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        // The lines outlive each capture, so those of an earlier row are dropped before this one
        // starts.
        lines().clear();
        // The message handler is a plain function pointer and its lambda can capture nothing,
        // which is why the lines live in a static list.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            lines().append(message);
        });
    }
    // Qt Test receives messages through a handler too; putting the previous one back lets
    // ignoreMessage work again in later tests.
    ~ConsoleCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        // One list serves the whole process, so captures must not overlap, and a caller copies the
        // lines before another capture clears them.
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

quint16 closedPort()
{
    // Listening on port 0 makes the system choose a free port. Once the probe is closed nothing
    // listens there, so a connection to that number is refused at once and does not wait for a
    // time-out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
}

class HttpClientTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendsTheRequestByteForByte_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        // Kept apart from the body column because a request with an empty body and one with no
        // body go out differently.
        QTest::addColumn<bool>("hasBody");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("authorization");

        // The uneven blanks, the line breaks and the raw UTF-8 bytes would all be changed by a
        // client that parsed the JSON and wrote it anew.
        const QByteArray json = "{\n  \"FirstName\" : \"Niccol\xc3\xb2\",\n  \"Note\" : \"a & b = 'c'\"\n}";
        // The target mixes escapes such as %20 and %23 with bare quotes, a plus and dollar signs.
        // Decoding it and encoding it again could change any of these, and the request line is
        // compared as a whole.
        QTest::newRow("GET, OData query with quotes and escapes")
            << QByteArray("GET")
            << QByteArray("/Ostrela/v4/contactsodata/dataservice.svc/Contacts?$filter=StoreId%20eq%2012%20and%20"
                          "substringof('D''Amico%20%23%25+x',LastName)&$orderby=LastName&$top=50&$skip=0")
            << false << QByteArray() << QByteArray("application/json") << QByteArray();
        QTest::newRow("GET by key with guid and datetime literals")
            << QByteArray("GET")
            << QByteArray("/Ostrela/v4/contactsodata/dataservice.svc/Contacts(guid'0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9')"
                          "/ClinicalStatuses?$filter=Date%20ge%20datetime'2024-03-05T00:00:00'%20and%20Note%20eq%20'caff%C3%A8'")
            << false << QByteArray() << QByteArray("application/json") << QByteArray();
        QTest::newRow("POST with a JSON body")
            << QByteArray("POST") << QByteArray("/Ostrela/v4/contactsodata/dataservice.svc/Contacts") << true << json
            << QByteArray("application/json") << QByteArray();
        QTest::newRow("GET with a body")
            << QByteArray("GET") << QByteArray("/Ostrela/v4/PromoEngine/api/PromoEngine/Calculate") << true << json
            << QByteArray("application/json") << QByteArray();
        QTest::newRow("DELETE with a body")
            << QByteArray("DELETE")
            << QByteArray("/Ostrela/v4/contactsodata/dataservice.svc/Appointments(guid'0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9')")
            << true << json << QByteArray("application/json") << QByteArray();
        QTest::newRow("PATCH with a JSON body")
            << QByteArray("PATCH")
            << QByteArray("/Ostrela/v4/contactsodata/dataservice.svc/Contacts(guid'0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9')")
            << true << json << QByteArray("application/json") << QByteArray();
        // An empty body is still a body: the server must see a Content-Length of 0, where a GET
        // without a body must carry no such header.
        QTest::newRow("POST with an empty body")
            << QByteArray("POST") << QByteArray("/ecrwec/init") << true << QByteArray() << QByteArray("application/json")
            << QByteArray();
        QTest::newRow("POST of an XML document with a query in the URL")
            << QByteArray("POST") << QByteArray("/cgi-bin/epos/service.cgi?devid=local_printer&timeout=3000") << true
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s:Envelope/>") << QByteArray("text/xml")
            << QByteArray();
        // The content holds escapes in both cases, %2C next to %0d%0a, and a bare quote, so
        // encoding the form a second time or evening out the case would show.
        QTest::newRow("POST of a form with Basic authorization")
            << QByteArray("POST") << QByteArray("/ecrwec/cmd/batch") << true
            << QByteArray("file=batch.txt&content=VEND+REP%3D1%2C+PRE%3D5.00%2C+DES%3D'X'%0d%0aALLEG+FINE%0d%0a&async=false")
            << QByteArray("application/x-www-form-urlencoded") << QByteArray("Basic ZGl0cm9uOnDDoHNz");
    }

    void sendsTheRequestByteForByte()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(bool, hasBody);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, authorization);

        FakeHttpServer server;
        HttpClient client;
        HttpRequest request{.method = method, .url = server.baseUrl() + target};
        // The GETs here are reads: one not marked so goes out with a Content-Length (HttpResendTests).
        request.repeatable = method == "GET";
        request.setHeader("Accept", "application/json");
        request.setHeader("Content-Type", contentType);
        // The user and the password are fixed here while the row holds the complete header
        // expected, so a change to one needs a change to the other. In the other rows the server
        // must see no value for this header.
        if (!authorization.isEmpty())
            request.setBasicAuthorization(QStringLiteral("ditron"), QStringLiteral("p\u00e0ss"));
        // The body is assigned only for the rows that have one, even when it is empty; leaving it
        // unset is what makes the request one without a body.
        if (hasBody)
            request.body = body;

        const auto outcome = exchange(client, request);
        QCOMPARE(outcome->response.status, std::optional<int>(404)); // nothing scripted
        QCOMPARE(server.requests().size(), 1);
        const FakeHttpServer::Request received = server.requests().first();
        // The request line is compared as the server received it, so a target altered on the way
        // fails here even if it still means the same.
        QCOMPARE(received.requestLine, method + ' ' + target + " HTTP/1.1");
        QCOMPARE(received.header("Accept"), QByteArray("application/json"));
        QCOMPARE(received.header("Content-Type"), contentType);
        QCOMPARE(received.header("Authorization"), authorization);
        QCOMPARE(received.body, body);
        if (hasBody)
            QCOMPARE(received.header("Content-Length"), QByteArray::number(body.size()));
        else
            QVERIFY(!received.hasHeader("Content-Length") && !received.hasHeader("Transfer-Encoding"));
    }

    void deliversTheScriptedAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("headerName");
        QTest::addColumn<QByteArray>("headerValue");

        QTest::newRow("200 with an OData list")
            << 200 << QByteArray(R"({"odata.metadata":"m","value":[{"Code":"10"}]})") << QByteArray("X-Total") << QByteArray("1");
        QTest::newRow("204 without a body") << 204 << QByteArray() << QByteArray("X-Request") << QByteArray("7");
        QTest::newRow("302 is handed over, not followed")
            << 302 << QByteArray("moved") << QByteArray("Location") << QByteArray("/elsewhere");
        QTest::newRow("401 with a challenge")
            << 401 << QByteArray("denied") << QByteArray("WWW-Authenticate") << QByteArray("Basic realm=\"ecr\"");
        QTest::newRow("404 with an OData error object")
            << 404 << QByteArray(R"({"odata.error":{"code":"","message":{"lang":"en-US","value":"Not found"}}})")
            << QByteArray("Content-Type") << QByteArray("application/json");
        QTest::newRow("500 with a text") << 500 << QByteArray("boom") << QByteArray("Retry-After") << QByteArray("5");
    }

    void deliversTheScriptedAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, headerName);
        QFETCH(QByteArray, headerValue);

        FakeHttpServer server;
        // The rule names the path alone, and the query of the request below does not keep it from
        // matching.
        server.on("GET", "/svc/Things", Reply::withStatus(status, body).header(headerName, headerValue));
        HttpClient client;
        bool onMainThread = false;
        auto outcome = std::make_shared<Outcome>();
        client.send({.url = server.baseUrl() + "/svc/Things?$top=1"}, [&onMainThread, outcome](const HttpResponse& response) {
            // The thread can be observed only from inside the completion, so this test sends by
            // itself and does not use exchange.
            onMainThread = QThread::currentThread() == qApp->thread();
            ++outcome->completions;
            outcome->response = response;
        });
        QTRY_COMPARE(outcome->completions, 1);

        QVERIFY(onMainThread);
        QCOMPARE(outcome->response.status, std::optional<int>(status));
        QCOMPARE(outcome->response.body, body);
        // The name is asked for in lower case whatever the server wrote: "X-Total" is looked up as
        // "x-total".
        QCOMPARE(outcome->response.header(headerName.toLower()), headerValue);
        // From status 400 on, an error text comes along with the status and the body; a 302 leaves
        // it empty, as it is an answer handed to the caller.
        QCOMPARE(outcome->response.error.isEmpty(), status < 400);
        // A redirect that was followed, or a request sent again, would appear as a second one.
        QCOMPARE(server.requests().size(), 1);
    }

    // Every way of getting no (whole) response completes once with no status. The URL's
    // query and the Authorization header carry a secret that must reach neither the
    // error text nor the console.
    void failuresCompleteOnceWithNoResponse_data()
    {
        QTest::addColumn<Reply>("reply");
        // Empty stands for the fake server's own address; any other value is used in its place,
        // and the scripted reply then plays no part.
        QTest::addColumn<QByteArray>("url");
        // A URL turned down before anything is sent writes one line to the console, while failures
        // of the network are told through the error text alone.
        QTest::addColumn<int>("consoleLines");

        const QByteArray refused = "http://127.0.0.1:" + QByteArray::number(closedPort());
        QTest::newRow("no answer within the time-out") << Reply::neverAnswer() << QByteArray() << 0;
        QTest::newRow("connection refused") << Reply() << refused << 0;
        QTest::newRow("closed without an answer") << Reply::closeWithoutAnswer() << QByteArray() << 0;
        // The header announces 100 bytes and only 10 follow. The part that did arrive must not be
        // handed over as if it were the whole body.
        QTest::newRow("body cut short")
            << Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"value\":[") << QByteArray() << 0;
        // "%zz" is not a percent escape, as z is no hex digit.
        QTest::newRow("URL not valid") << Reply() << QByteArray("http://127.0.0.1:1/a%zz") << 1;
        QTest::newRow("not a web URL") << Reply() << QByteArray("file://localhost/etc/hostname") << 1;
    }

    void failuresCompleteOnceWithNoResponse()
    {
        QFETCH(Reply, reply);
        QFETCH(QByteArray, url);
        QFETCH(int, consoleLines);

        FakeHttpServer server;
        server.on("GET", "/svc/Login", reply);
        HttpClient client;
        // The secret is added to the URL of each row, so the rows with a bad address are tested
        // for leaks as well.
        HttpRequest request{.url = (url.isEmpty() ? server.baseUrl() + "/svc/Login" : url) + "?password=s3cret",
                            .timeout = std::chrono::milliseconds(300)};
        request.setBasicAuthorization(QStringLiteral("user"), QStringLiteral("s3cret"));

        QElapsedTimer elapsed;
        elapsed.start();
        std::shared_ptr<Outcome> outcome;
        QStringList console;
        {
            // The capture covers the exchange alone and its lines are copied before it ends, so
            // messages from the checks below go to the usual handler.
            ConsoleCapture capture;
            outcome = exchange(client, request);
            console = ConsoleCapture::lines();
        }

        QCOMPARE(outcome->completions, 1);
        QVERIFY(!outcome->response.arrived());
        QVERIFY(outcome->response.body.isEmpty());
        QVERIFY(outcome->response.headers.isEmpty());
        QVERIFY(!outcome->response.error.isEmpty());
        QVERIFY2(!outcome->response.error.contains(QLatin1String("s3cret")), qPrintable(outcome->response.error));
        // The request's own time-out is 300 ms while exchange would wait for 5 seconds, so this
        // shows that the client ended the request by itself.
        QVERIFY(elapsed.elapsed() < 3000);
        QCOMPARE(console.size(), consoleLines);
        for (const QString& line : std::as_const(console)) {
            QVERIFY2(!line.contains(QLatin1String("s3cret")) && !line.contains(QLatin1String("dXNlcjpzM2NyZXQ=")),
                     qPrintable(line));
            // The line must still tell which address was meant, in the form redactedUrl gives it.
            // The rows with an empty url expect no line, so they do not get here.
            QVERIFY2(line.contains(HttpClient::redactedUrl(url)), qPrintable(line));
        }
        QCOMPARE(client.outstandingRequests(), 0);
    }

    // A body longer than the request takes is cut off as it comes, announced or not, and the
    // request ends as one that got no response.
    void aBodyBeyondTheRequestsLimitIsNoResponse_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("taken");
        const QByteArray body(5000, 'x');
        // The limit itself is still allowed: 5000 bytes pass with a limit of 5000, and a limit of
        // 4999 refuses the same body.
        QTest::newRow("announced, within") << Reply::withStatus(200, body) << qint64(5000) << true;
        QTest::newRow("announced, a byte beyond") << Reply::withStatus(200, body) << qint64(4999) << false;
        // 8 << 20 is 8388608 bytes against a limit of 1000.
        QTest::newRow("announced far beyond, never read") << Reply::withStatus(200, QByteArray(8 << 20, 'x')) << qint64(1000)
                                                          << false;
        // Without a Content-Length the client learns the size only by counting what comes in, so a
        // check of the header alone would let this through.
        QTest::newRow("unannounced, until the connection closes")
            << Reply::raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body) << qint64(1000) << false;
        // At one byte each millisecond the limit of 100 is passed after about a tenth of a second,
        // long before the 5000 bytes are through.
        QTest::newRow("trickled") << Reply::trickle(200, body, std::chrono::milliseconds(1)) << qint64(100) << false;
    }
    void aBodyBeyondTheRequestsLimitIsNoResponse()
    {
        QFETCH(Reply, reply);
        QFETCH(qint64, limit);
        QFETCH(bool, taken);
        FakeHttpServer server;
        server.on("GET", "/svc/List", reply);
        HttpClient client;
        const HttpRequest request{.url = server.baseUrl() + "/svc/List", .maximumBodyBytes = limit};
        QElapsedTimer elapsed;
        elapsed.start();
        const auto outcome = exchange(client, request);
        QCOMPARE(outcome->completions, 1);
        QCOMPARE(outcome->response.arrived(), taken);
        if (taken) {
            // Holds because the row that is taken has a body exactly as long as its limit; another
            // such row must keep the two equal or carry its own size.
            QCOMPARE(outcome->response.body.size(), limit);
            return;
        }
        QVERIFY(outcome->response.body.isEmpty());
        QVERIFY2(outcome->response.error.endsWith(QStringLiteral("the reply is longer than %1 bytes").arg(limit)),
                 qPrintable(outcome->response.error));
        // The trickle alone would take five seconds.
        QVERIFY(elapsed.elapsed() < 3000);
    }

    // After a very large reply the memory its reading freed goes back to the system, once the
    // completion has run; an ordinary reply leaves the heap as it is.
    void aVeryLargeReplyHandsFreedMemoryBack_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("handedBack");
        QTest::newRow("an ordinary reply") << qint64(100'000) << 0;
        // One byte less than largeReplyBytes must leave the handler uncalled and the exact size
        // must call it once, so the threshold itself counts as large.
        QTest::newRow("just below a large one") << HttpClient::largeReplyBytes - 1 << 0;
        QTest::newRow("a large one") << HttpClient::largeReplyBytes << 1;
    }
    void aVeryLargeReplyHandsFreedMemoryBack()
    {
        QFETCH(qint64, size);
        QFETCH(int, handedBack);
        int calls = 0;
        bool completed = false;
        bool beforeCompletion = false;
        setFreedMemoryHandler([&] {
            ++calls;
            // Once set, the flag stays set: a single call made before the completion is remembered
            // even if later calls come in the right order.
            beforeCompletion = beforeCompletion || !completed;
        });
        // The handler refers to local variables of this function, so it has to be taken out on
        // each way of leaving, a failed check included. Declared after them, the guard runs before
        // they are gone.
        const auto restore = qScopeGuard([] { setFreedMemoryHandler({}); });
        FakeHttpServer server;
        server.on("GET", "/svc/Catalogue", Reply::withStatus(200, QByteArray(size, 'x')));
        HttpClient client;
        client.send(HttpRequest{.url = server.baseUrl() + "/svc/Catalogue"}, [&](const HttpResponse& response) {
            // When this check fails it returns from the lambda alone. `completed` then stays
            // false, and the test ends at the wait below.
            QCOMPARE(response.body.size(), size);
            completed = true;
        });
        QTRY_VERIFY(completed);
        // The memory is handed back after the completion, so the event loop needs a moment more; a
        // call too many would show up in that time as well.
        QTest::qWait(20);
        QCOMPARE(calls, handedBack);
        QVERIFY(!beforeCompletion);
    }

    void cancelCompletesLaterWithNoResponse()
    {
        FakeHttpServer server;
        server.on("GET", "/slow", Reply::neverAnswer());
        HttpClient client;
        int completions = 0;
        // Starts with a value, so finding it empty later proves that the completion wrote a
        // response without a status.
        std::optional<int> status = 0;
        const HttpClient::RequestId id = client.send({.url = server.baseUrl() + "/slow"}, [&](const HttpResponse& response) {
            ++completions;
            status = response.status;
        });
        // Cancelling only once the server has the request makes sure that an exchange already
        // under way is cancelled.
        QVERIFY(server.waitForRequests(1));

        client.cancel(id);
        // No event has been handled since the cancel, so a count above 0 would mean that cancel
        // called the completion itself, while its caller was still in the middle of its work.
        QCOMPARE(completions, 0);
        QTRY_COMPARE(completions, 1);
        QVERIFY(!status.has_value());
        // The request is already finished, so its id must now be ignored and the completion not
        // called again.
        client.cancel(id);
        QTest::qWait(20);
        QCOMPARE(completions, 1);
    }

    // As the application goes away every client stops its network first: a request still
    // outstanding is dropped without a completion, and one sent afterwards fails at once.
    void aReleasedClientDropsWhatIsOutstandingAndSendsNothingMore()
    {
        FakeHttpServer server;
        server.on("GET", "/slow", Reply::neverAnswer());
        // This address would answer with 200, so a missing status below can come only from the
        // released client.
        server.on("GET", "/later", Reply::json(200, "{}"));
        HttpClient client;
        int dropped = 0;
        client.send({.url = server.baseUrl() + "/slow"}, [&dropped](const HttpResponse&) { ++dropped; });
        QVERIFY(server.waitForRequests(1));

        client.releaseNetwork();
        // The count must be 0 at once, before the event loop runs again.
        QCOMPARE(client.outstandingRequests(), 0);
        const auto later = exchange(client, {.url = server.baseUrl() + "/later"});
        QCOMPARE(later->completions, 1);
        QVERIFY(!later->response.status.has_value());
        // The one request recorded is the first; the later one never reached the server.
        QCOMPARE(server.requests().size(), 1);
        // Checked last on purpose: the exchange above has kept the event loop running, so a
        // completion that was merely late would have been counted by now.
        QCOMPARE(dropped, 0);
    }

    // A server that keeps sending a byte at a time never lets the silence run out: the
    // whole exchange has a deadline of its own, the same length unless one is given.
    void tricklingServerIsCutOffAtTheDeadline_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("deadlineMs"); // 0: as the time-out
        QTest::addColumn<int>("endsAfterMs");
        // With a deadline of 0 the time-out of 1000 ms serves as the deadline too.
        QTest::newRow("deadline as long as the time-out") << 1000 << 0 << 1000;
        // The deadline must win over the longer time-out: the exchange ends after 1200 ms and not
        // after 5000.
        QTest::newRow("a shorter deadline of its own") << 5000 << 1200 << 1200;
    }
    void tricklingServerIsCutOffAtTheDeadline()
    {
        QFETCH(int, timeoutMs);
        QFETCH(int, deadlineMs);
        QFETCH(int, endsAfterMs);
        FakeHttpServer server;
        // A byte every 400 ms stays below both time-outs, so silence never ends the exchange. The
        // 100 bytes would take about 40 seconds, far beyond either deadline.
        server.on("GET", "/slow", Reply::trickle(200, QByteArray(100, 'x'), std::chrono::milliseconds(400)));
        HttpClient client;
        QElapsedTimer elapsed;
        elapsed.start();
        const auto outcome = exchange(client, {.url = server.baseUrl() + "/slow",
                                               .timeout = std::chrono::milliseconds(timeoutMs),
                                               .deadline = std::chrono::milliseconds(deadlineMs)},
                                      endsAfterMs + 3000);
        QCOMPARE(outcome->completions, 1);
        QVERIFY(!outcome->response.arrived());
        QVERIFY(outcome->response.body.isEmpty());
        // The bounds leave room for a timer that fires slightly early and for a slow machine: the
        // second row passes from 1150 ms up to 2699 ms. The wait above lasts longer than the upper
        // bound, so an end that comes too late is still measured.
        QVERIFY2(elapsed.elapsed() >= endsAfterMs - 50 && elapsed.elapsed() < endsAfterMs + 1500,
                 qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(outcome->response.error.contains(QLatin1String("not finished within")),
                 qPrintable(outcome->response.error));
        QCOMPARE(client.outstandingRequests(), 0);
    }

    // A pinned fingerprint is the whole trust in a server: its certificate is accepted
    // though self-signed or made for another name (a back office reached by its address),
    // and any other certificate is refused, one that verifies included.
    void tlsServerIsAcceptedOnlyThroughItsPin_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("authorityTrusted");
        QTest::addColumn<QString>("pinnedHost");
        QTest::addColumn<QString>("pin");
        // What pinCertificate returns, looked at only in the rows that name a host to pin. A pin
        // can be taken and still lead to a refusal, when it belongs to another certificate or
        // another host.
        QTest::addColumn<bool>("pinTaken");
        QTest::addColumn<bool>("answered");

        const QString localhost = QStringLiteral("localhost");
        const QString otherName = QStringLiteral("other-name");
        const QString signed_ = QStringLiteral("authority-signed");
        const QString fingerprint = FakeHttpServer::certificateFingerprint();
        // The same fingerprint in its other spelling, without colons and in small letters; both
        // must lead to the same pin.
        const QString plainLower = QString(fingerprint).remove(QLatin1Char(':')).toLower();
        // Has the length and the digits of a real fingerprint, so it is taken as a pin and fails
        // only when it is compared with the certificate.
        const QString another(64, QLatin1Char('a'));
        QTest::newRow("no pin") << localhost << false << QString() << QString() << false << false;
        QTest::newRow("pin as upper-case pairs with colons")
            << localhost << false << "127.0.0.1" << fingerprint << true << true;
        QTest::newRow("pin as plain lower-case hex") << localhost << false << "127.0.0.1" << plainLower << true << true;
        // The port is not part of what is pinned: 8443 is given here, while the request goes to
        // the port in the server's baseUrl.
        QTest::newRow("pin given with a port") << localhost << false << "127.0.0.1:8443" << fingerprint << true << true;
        QTest::newRow("another certificate's fingerprint")
            << localhost << false << "127.0.0.1" << another << true << false;
        QTest::newRow("pin for another host") << localhost << false << "localhost" << fingerprint << true << false;
        // Cut to 20 characters the fingerprint is turned down when it is set, so the host stays
        // without a pin and its self-signed certificate is refused.
        QTest::newRow("pin too short") << localhost << false << "127.0.0.1" << fingerprint.left(20) << false << false;
        QTest::newRow("made for another name, pinned")
            << otherName << false << "127.0.0.1" << FakeHttpServer::certificateFingerprint(otherName) << true << true;
        QTest::newRow("made for another name, not pinned")
            << otherName << false << QString() << QString() << false << false;
        // Without a pin the usual verification decides, so a certificate signed by a trusted
        // authority is accepted.
        QTest::newRow("verifies, not pinned") << signed_ << true << QString() << QString() << false << true;
        QTest::newRow("verifies, pinned") << signed_ << true << "127.0.0.1"
                                          << FakeHttpServer::certificateFingerprint(signed_) << true << true;
        // The same certificate as in the two rows above, still valid for the authority, but the
        // pin names a different one and the pin decides.
        QTest::newRow("verifies, another pinned") << signed_ << true << "127.0.0.1" << fingerprint << true << false;
    }

    void tlsServerIsAcceptedOnlyThroughItsPin()
    {
        QFETCH(QString, certificate);
        QFETCH(bool, authorityTrusted);
        QFETCH(QString, pinnedHost);
        QFETCH(QString, pin);
        QFETCH(bool, pinTaken);
        QFETCH(bool, answered);

        // The test authority stands for a public one: only while this row runs.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        // The default configuration belongs to the whole process, and a failed check leaves the
        // function early; the guard puts the saved one back in that case too.
        const auto restore = qScopeGuard([&saved] { QSslConfiguration::setDefaultConfiguration(saved); });
        if (authorityTrusted) {
            QSslConfiguration trusting = saved;
            trusting.addCaCertificate(FakeHttpServer::authorityCertificate());
            QSslConfiguration::setDefaultConfiguration(trusting);
        }

        FakeHttpServer server(FakeHttpServer::Transport::Tls);
        server.presentCertificate(certificate);
        server.on("POST", "/cgi-bin/fpmate.cgi", Reply::withStatus(200, "<response success=\"true\"/>", "text/xml"));
        HttpClient client;
        if (!pinnedHost.isEmpty())
            QCOMPARE(client.pinCertificate(pinnedHost, pin), pinTaken);
        // A refusal names the fingerprint on the console, for whoever sets up the pin.
        const QString presented = FakeHttpServer::certificateFingerprint(certificate);
        // The expected message has to be announced before the request is sent. Qt Test also fails
        // the row if the message never comes, so this checks that the refusal was written.
        if (!answered) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("certificate of 127\\.0\\.0\\.1 refused .* ")
                                                                  + QRegularExpression::escape(presented)));
        }

        // Sending is a function of its own because an accepted server is asked twice, through the
        // same client.
        const auto send = [&client, &server] {
            return exchange(client, {.method = "POST", .url = server.baseUrl() + "/cgi-bin/fpmate.cgi", .body = "<s/>"});
        };
        const auto outcome = send();
        QCOMPARE(outcome->completions, 1);
        QCOMPARE(outcome->response.arrived(), answered);
        // Nothing reaches a refused server.
        QCOMPARE(server.requests().size(), answered ? 1 : 0);
        if (answered) {
            QCOMPARE(outcome->response.body, QByteArray("<response success=\"true\"/>"));
            QCOMPARE(server.requests().first().body, QByteArray("<s/>"));
            // A connection kept open is trusted no more than a new one.
            QCOMPARE(send()->response.arrived(), true);
        } else {
            // The caller gets the fingerprint in the error text as well, not just on the console.
            QVERIFY2(outcome->response.error.contains(presented), qPrintable(outcome->response.error));
        }
    }
};

BREVAN_TEST(HttpClientTests)
#include "HttpClientTests.moc"
