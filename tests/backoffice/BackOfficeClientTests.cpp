// The request templates and completion kinds of the back-office client, against the fake
// back office on 127.0.0.1.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/JsonBody.h"
#include "platform/UserDefaults.h"
#include "records/GenericResponses.h"
#include "records/StoreSetupRecords.h"

#include <QScopeGuard>
#include <QTest>
#include <QElapsedTimer>

using namespace backoffice_testing;

namespace {
// The ordinary read of these tests: its overlay key makes it show the blocking overlay while it is
// outstanding.
constexpr BackOfficeOperation storesRead{.name = "test stores", .path = "Stores", .overlayKey = "Loading",
                                         .overlayEllipsis = true};
constexpr BackOfficeOperation storeWrite{.name = "test store write", .method = "PATCH", .path = "Stores(7)",
                                         .encoding = UrlText::Encoding::AsBuilt, .overlayKey = "Saving"};
// Has no overlay key, which is what makes an operation quiet.
constexpr BackOfficeOperation quietRead{.name = "test quiet", .path = "Stores"};
// One second keeps the time-out test short while leaving room to tell an early end from a late
// one.
constexpr BackOfficeOperation impatientRead{.name = "test impatient", .path = "Stores", .overlayKey = "Loading",
                                            .timeoutSeconds = 1};

// The second store has no Code, so the lists also cover an entry with a field missing.
const QByteArray twoStores = R"({"odata.metadata":"m","value":[{"StoreId":1,"Code":"001"},{"StoreId":2}]})";
const QByteArray noStores = R"({"odata.metadata":"m","value":[]})";
const QByteArray odataError = R"({"odata.error":{"code":"","message":{"lang":"en-US","value":"Not found"}}})";

// A recognisable list entry to put in the cache beforehand, so that a test can tell a kept list
// from a replaced one.
std::shared_ptr<Store> previousStore()
{
    auto store = std::make_shared<Store>();
    store->code = QStringLiteral("previous");
    return store;
}
}

// Lets the data tables carry the three-way result (true, false, no response) as a column.
Q_DECLARE_METATYPE(std::optional<bool>)

class BackOfficeClientTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;

private Q_SLOTS:
    // Stops here if the fake server could not open its port; otherwise each test would fail for a
    // reason that has nothing to do with the client.
    void initTestCase() { QVERIFY(server_.isListening()); }

    // Starts each test with no routes and no recorded requests, so that requests().first() is the
    // test's own. The back office is set again because a test may have pointed the client
    // elsewhere.
    void init()
    {
        server_.clear();
        useBackOffice(hostOf(server_));
    }

    // The overlay is shared by the whole process. Waiting for its count to reach 0 keeps a late
    // request of one test from disturbing the counts of the next, and fails a test that leaves the
    // overlay up.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    void queriesCarryTheDefaultHeadersAndNoBody()
    {
        server_.on("GET", odataPath + "Stores", Reply::json(200, noStores));
        UrlText url = StateController::address(storesRead);
        // The fixed parts are the query's own syntax and the literal is data. In O'Neil & Co the
        // apostrophe is doubled, as OData strings require, and the ampersand becomes %26, since a
        // bare one would end the filter parameter. Blanks become %20 in both.
        url.fixed(u"?$filter=Name eq '").literal(u"O'Neil & Co").fixed(u"'");
        auto done = outcome<bool>();
        StateController::shared().sendQuery(storesRead, url,
                                            completion::storedListFlag<StoresResponse>(
                                                completion::replacing(&StateController::_stores), done->completion()));
        QVERIFY(done->wait());
        QCOMPARE(server_.requests().size(), 1);
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine,
                 "GET " + odataPath + "Stores?$filter=Name%20eq%20'O''Neil%20%26%20Co' HTTP/1.1");
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // A request without a body may leave the length out or give it as 0; both are accepted.
        QVERIFY(!request.hasHeader("Content-Length") || request.header("Content-Length") == "0");
        QVERIFY(request.body.isEmpty());
    }

    void bodiesAreTheRecordsJsonText()
    {
        server_.on("PATCH", odataPath + "Stores(7)", Reply::withStatus(204));
        Store store;
        // An accented letter, an ampersand and quotation marks show whether the body is sent as
        // UTF-8 JSON and not encoded like an address.
        store.code = QStringLiteral("Niccolò & \"Figli\"");
        const auto text = jsonText(store);
        // The conversion can fail and then gives no text, so this is checked before the value is
        // used below.
        QVERIFY(text);
        auto done = outcome<std::optional<bool>>();
        StateController::shared().sendBody(storeWrite, StateController::address(storeWrite), text,
                                           completion::completeWithStatus(done->completion()));
        QVERIFY(done->wait());
        QCOMPARE(done->value, std::optional<bool>(true));
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, "PATCH " + odataPath + "Stores(7) HTTP/1.1");
        // Compares bytes, so the client must send exactly the text it was given, without
        // reformatting it.
        QCOMPARE(request.body, text->toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }

    // One reply, each list kind: what the completion gets and what the cache keeps.
    void listKindsJudgeTheReply_data()
    {
        // Each row describes one reply and what four completion kinds make of it: the flag for a
        // stored list, the flag for a non-empty stored list, the list itself and the decoded
        // record.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("storedList");
        QTest::addColumn<int>("cachedAfter"); // -1: the previous list stays
        QTest::addColumn<std::optional<bool>>("storedCount");
        QTest::addColumn<int>("listResult"); // -1: null
        QTest::addColumn<bool>("recordDecoded");

        QTest::newRow("list with entries") << Reply::json(200, twoStores) << true << 2 << std::optional<bool>(true)
                                           << 2 << true;
        // An empty list is still a valid answer: it replaces the cache and counts as stored, but
        // the count flag is false. That separates it from a failure, where the flag has no value.
        QTest::newRow("empty list") << Reply::json(200, noStores) << true << 0 << std::optional<bool>(false) << 0
                                    << true;
        // Error objects carry no list, so the cache stays. The record kind still decodes them,
        // because the body is a JSON object and may hold the reason.
        QTest::newRow("OData error object, 404") << Reply::json(404, odataError) << false << -1
                                                 << std::optional<bool>() << -1 << true;
        QTest::newRow("OData error object, 500") << Reply::json(500, odataError) << false << -1
                                                 << std::optional<bool>() << -1 << true;
        // The body alone would pass as a list of two; the status must outweigh it and leave the
        // cache as it was.
        QTest::newRow("a list under an error status") << Reply::json(500, twoStores) << false << -1
                                                      << std::optional<bool>() << -1 << true;
        QTest::newRow("body that is not JSON") << Reply::withStatus(200, "<html>busy</html>", "text/html") << false
                                               << -1 << std::optional<bool>() << -1 << false;
        // Valid JSON, but an array at the top level cannot be read as a record, so it is treated
        // like a body that is not JSON.
        QTest::newRow("JSON that is not an object") << Reply::json(200, "[1,2]") << false << -1
                                                    << std::optional<bool>() << -1 << false;
        QTest::newRow("no body") << Reply::withStatus(200) << false << -1 << std::optional<bool>() << -1 << false;
        QTest::newRow("connection closed without answer") << Reply::closeWithoutAnswer() << false << -1
                                                          << std::optional<bool>() << -1 << false;
    }
    // Sends the same request once for each completion kind and compares each result with its
    // column.
    void listKindsJudgeTheReply()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, storedList);
        QFETCH(int, cachedAfter);
        QFETCH(std::optional<bool>, storedCount);
        QFETCH(int, listResult);
        QFETCH(bool, recordDecoded);
        server_.on("GET", odataPath + "Stores", reply);
        StateController& state = StateController::shared();
        const auto previous = previousStore();

        // A failed comparison inside the lambda leaves only the lambda, but the test is still
        // marked as failed.
        auto checkCache = [&] {
            if (cachedAfter < 0) {
                QCOMPARE(state._stores.size(), 1);
                // Compares the pointers, so the very same store object must still be there and not
                // an equal copy.
                QCOMPARE(state._stores.first(), previous);
            } else {
                QCOMPARE(state._stores.size(), cachedAfter);
            }
        };

        state._stores = {previous};
        auto list = outcome<bool>();
        state.sendQuery(storesRead, StateController::address(storesRead),
                        completion::storedListFlag<StoresResponse>(completion::replacing(&StateController::_stores),
                                                                   list->completion()));
        QVERIFY(list->wait());
        QCOMPARE(list->calls, 1);
        QCOMPARE(list->value, storedList);
        checkCache();

        // Put back before the second kind, because the first may have replaced the list and its
        // effect would hide what this one does.
        state._stores = {previous};
        auto count = outcome<std::optional<bool>>();
        state.sendQuery(storesRead, StateController::address(storesRead),
                        completion::storedCountFlag<StoresResponse>(completion::replacing(&StateController::_stores),
                                                                    count->completion()));
        QVERIFY(count->wait());
        QCOMPARE(count->calls, 1);
        QCOMPARE(count->value, storedCount);
        checkCache();

        auto plain = outcome<std::optional<QList<std::shared_ptr<Store>>>>();
        state.sendQuery(storesRead, StateController::address(storesRead),
                        completion::listResult<StoresResponse>(plain->completion()));
        QVERIFY(plain->wait());
        QCOMPARE(plain->calls, 1);
        // Turns a missing list into -1, so that it differs from an empty list, which gives 0.
        QCOMPARE(plain->value ? int(plain->value->size()) : -1, listResult);

        // The record kind hands this object back when the reply cannot be decoded. The result is
        // therefore never null, and whether it is a different object shows if decoding took place.
        auto starting = std::make_shared<StoresResponse>();
        auto record = outcome<std::shared_ptr<StoresResponse>>();
        state.sendQuery(storesRead, StateController::address(storesRead),
                        completion::recordResult<StoresResponse>(record->completion(), starting));
        QVERIFY(record->wait());
        QCOMPARE(record->calls, 1);
        QVERIFY(record->value);
        QCOMPARE(record->value != starting, recordDecoded);

        // Each completion ran once its request had let the overlay and the indicator go: what
        // it opens takes the user's taps.
        for (int during : {list->overlayCountDuringCompletion, count->overlayCountDuringCompletion,
                           plain->overlayCountDuringCompletion, record->overlayCountDuringCompletion})
            QCOMPARE(during, 0);
        QVERIFY(!list->indicatorDuringCompletion);
        QCOMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(!NetworkActivityIndicator::isVisible());
    }

    // An error reply is never a success, whatever its body claims; why it refused is read.
    void anErrorReplyIsReadForItsRefusalOnly_data()
    {
        // The expected text joins the code and the message of the received record, with none for a
        // missing code and - for a missing message.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received");
        QTest::newRow("success") << Reply::json(200, R"({"ResultCode":0,"ResultMessage":"Saved"})") << "code 0 Saved";
        // A result code of 0 means success, so under an error status it is replaced by the status
        // itself, here 500, while the message is kept.
        QTest::newRow("a success claimed under 500")
            << Reply::json(500, R"({"ResultCode":0,"ResultMessage":"Saved"})") << "code 500 Saved";
        // The code arrives as text here and the status is a redirect; the claim of success is
        // dropped and the record has no code at all.
        QTest::newRow("a success claimed in text under 302") << Reply::json(302, R"({"ResultCode":"0"})")
                                                             << "code none -";
        // A code other than 0 already says that the request was refused, so it is kept and not
        // overwritten with 400.
        QTest::newRow("a refusal under 400 keeps its code and message")
            << Reply::json(400, R"({"ResultCode":3,"ResultMessage":"Too large"})") << "code 3 Too large";
        QTest::newRow("a refusal under 200") << Reply::json(200, R"({"ResultCode":3,"ResultMessage":"Too large"})")
                                             << "code 3 Too large";
        // The reason reaches the record whatever name the body gave it.
        QTest::newRow("a refusal under 400 naming its reason Message")
            << Reply::json(400, R"({"Message":"The request is invalid.","ResultCode":1})") << "code 1 The request is invalid.";
        // The reason sits two levels down, in the message's value, and still has to end up as the
        // record's message.
        QTest::newRow("an OData error's reason") << Reply::json(404, R"({"odata.error":{"message":{"value":"Not found"}}})")
                                                 << "code none Not found";
    }
    void anErrorReplyIsReadForItsRefusalOnly()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        server_.on("GET", odataPath + "Stores", reply);
        auto done = outcome<std::shared_ptr<DefaultResponse>>();
        StateController::shared().sendQuery(storesRead, StateController::address(storesRead),
                                            completion::recordResult<DefaultResponse>(done->completion()));
        QVERIFY(done->wait());
        QVERIFY(done->value);
        // Both placeholders are filled in one call, so a percent sign in a message would not be
        // taken for another placeholder. A mismatch prints code and message together.
        QCOMPARE(QStringLiteral("code %1 %2")
                     .arg(done->value->resultCode ? QString::number(*done->value->resultCode) : QStringLiteral("none"),
                          done->value->resultMessage.value_or(QStringLiteral("-"))),
                 received);
    }

    // The bodies vary but must not matter. Only a missing response gives no value, which callers
    // can tell from a refusal.
    void statusFlagReadsOnlyTheStatus_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("200") << Reply::json(200, "{}") << std::optional<bool>(true);
        QTest::newRow("204") << Reply::withStatus(204) << std::optional<bool>(true);
        // The first status above the 2xx range, so it checks the upper limit of success.
        QTest::newRow("300") << Reply::withStatus(300, "choose") << std::optional<bool>(false);
        QTest::newRow("404 with an OData error") << Reply::json(404, odataError) << std::optional<bool>(false);
        QTest::newRow("500 with no body") << Reply::withStatus(500) << std::optional<bool>(false);
        QTest::newRow("dropped connection") << Reply::closeWithoutAnswer() << std::optional<bool>();
    }
    void statusFlagReadsOnlyTheStatus()
    {
        QFETCH(Reply, reply);
        QFETCH(std::optional<bool>, expected);
        server_.on("PATCH", odataPath + "Stores(7)", reply);
        auto done = outcome<std::optional<bool>>();
        StateController::shared().sendBody(storeWrite, StateController::address(storeWrite), QStringLiteral("{}"),
                                           completion::completeWithStatus(done->completion()));
        // A dropped connection must complete too, or this wait would fail.
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, expected);
        QCOMPARE(done->overlayCountDuringCompletion, 0);
    }

    // Nothing listens on the port, so the connection fails before any status exists. The result
    // must be no value and not false, which would mean that the server had answered with a
    // refusal.
    void refusedConnectionGivesNoResponse()
    {
        StateController& state = useBackOffice(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        auto done = outcome<std::optional<bool>>();
        state.sendBody(storeWrite, StateController::address(storeWrite), QStringLiteral("{}"),
                       completion::completeWithStatus(done->completion()));
        QVERIFY(done->wait());
        QCOMPARE(done->value, std::optional<bool>());
    }

    // The operation's time-out bounds the silence and the whole exchange alike: a server that
    // sends a byte now and then must not keep the blocking overlay up for ever.
    void requestEndsAtTheOperationsTimeout_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("silence") << Reply::neverAnswer();
        // Each pause is shorter than the one-second limit, so a timer restarted by every byte
        // would never fire. The 33 bytes of the reply would take about 13 seconds, far beyond the
        // limit checked below.
        QTest::newRow("a byte every 0.4 s") << Reply::trickle(200, noStores, std::chrono::milliseconds(400));
    }
    void requestEndsAtTheOperationsTimeout()
    {
        QFETCH(Reply, reply);
        server_.on("GET", odataPath + "Stores", reply);
        auto done = outcome<std::optional<QList<std::shared_ptr<Store>>>>();
        QElapsedTimer clock;
        clock.start();
        StateController::shared().sendQuery(impatientRead, StateController::address(impatientRead),
                                            completion::listResult<StoresResponse>(done->completion()));
        // The wait is much longer than the time-out, so a request that ends late fails on the
        // measured time below, which is then printed.
        QVERIFY(done->wait(10'000));
        QVERIFY(!done->value);
        // Slightly under one second, because timers may fire a little early; a request that failed
        // at once would still be caught.
        QVERIFY(clock.elapsed() >= 900);
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ProgressOverlay::current().count(), 0);
    }

    // A reply longer than the setting allows fails as no reply at all, whatever it held.
    void aReplyLongerThanTheSettingIsNoReply_data()
    {
        QTest::addColumn<QVariant>("limit"); // the setting; none: absent
        QTest::addColumn<int>("listResult"); // the list's size; -1: no list
        // The limit is inclusive: a reply of exactly the allowed size passes, and the next row
        // allows one byte less.
        QTest::newRow("within the setting") << QVariant(qint64(twoStores.size())) << 2;
        QTest::newRow("a byte beyond the setting") << QVariant(qint64(twoStores.size() - 1)) << -1;
        QTest::newRow("no setting: the built-in 64 MiB") << QVariant() << 2;
        QTest::newRow("a setting of 0 is none") << QVariant(qint64(0)) << 2;
    }
    void aReplyLongerThanTheSettingIsNoReply()
    {
        QFETCH(QVariant, limit);
        QFETCH(int, listResult);
        const QString key = SettingsController::Keys::maximumReplyBytes;
        // Removes the setting on every way out, including a failed comparison, which returns from
        // the test early. Left behind, the small limit would make later tests lose their replies.
        const auto forget = qScopeGuard([key] { UserDefaults::standard().remove(key); });
        // The row without a limit writes nothing, so it tests an absent setting and not a stored
        // 0.
        if (limit.isValid())
            UserDefaults::standard().setInteger(key, limit.toLongLong());
        // An invalid QVariant converts to 0, so the absent and the zero row both expect the
        // built-in 64 * 1024 * 1024 = 67108864 bytes.
        QCOMPARE(SettingsController::shared().maximumReplyBytes(),
                 limit.toLongLong() > 0 ? limit.toLongLong() : qint64(64 * 1024 * 1024));
        server_.on("GET", odataPath + "Stores", Reply::json(200, twoStores));
        auto done = outcome<std::optional<QList<std::shared_ptr<Store>>>>();
        StateController::shared().sendQuery(storesRead, StateController::address(storesRead),
                                            completion::listResult<StoresResponse>(done->completion()));
        QVERIFY(done->wait());
        QCOMPARE(done->value ? int(done->value->size()) : -1, listResult);
    }

    // A whole number must consist of a number only. The text used here would otherwise become part
    // of the filter and change which stores it selects.
    void malformedIdentifierFailsAtOnceWithoutSending()
    {
        UrlText url = StateController::address(storesRead);
        url.fixed(u"?$filter=StoreId eq ").wholeNumber(u"1 or true");
        auto done = outcome<std::optional<QList<std::shared_ptr<Store>>>>();
        StateController::shared().sendQuery(storesRead, url, completion::listResult<StoresResponse>(done->completion()));
        // The failure must arrive through the event loop, as a real reply does, so callers never
        // find their completion run before sendQuery() has returned.
        QCOMPARE(done->calls, 0); // later, not inside the call
        QVERIFY(done->wait());
        QVERIFY(!done->value);
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        // The address is rejected before anything goes out, so the server sees no request.
        QVERIFY(server_.requests().isEmpty());
    }

    // An absent text is what a failed JSON conversion leaves. The request then ends like one
    // without a response and nothing is sent in its place.
    void bodyJsonCannotExpressFailsWithoutSending()
    {
        auto done = outcome<std::optional<bool>>();
        StateController::shared().sendBody(storeWrite, StateController::address(storeWrite), std::nullopt,
                                           completion::completeWithStatus(done->completion()));
        QVERIFY(done->wait());
        QCOMPARE(done->value, std::optional<bool>());
        QVERIFY(server_.requests().isEmpty());
    }

    void overlayStaysUntilTheLastRequestAndShowsTheLatestText()
    {
        // The two requests differ only in their query, so the routes match the whole target. The
        // delays of 30 and 400 ms make the later request finish first.
        server_.onTarget("GET", odataPath + "Stores?fast", Reply::json(200, noStores).after(std::chrono::milliseconds(30)));
        server_.onTarget("GET", odataPath + "Stores?slow",
                         Reply::json(200, noStores).after(std::chrono::milliseconds(400)));
        StateController& state = StateController::shared();
        auto slow = outcome<bool>();
        auto fast = outcome<bool>();
        const auto store = completion::replacing(&StateController::_stores);
        state.sendQuery(storesRead, StateController::address(storesRead).fixed(u"?slow"),
                        completion::storedListFlag<StoresResponse>(store, slow->completion()));
        // A different overlay text shows which of the two requests the overlay is displaying.
        constexpr BackOfficeOperation other{.name = "test other", .path = "Stores", .overlayKey = "Please wait"};
        state.sendQuery(other, StateController::address(other).fixed(u"?fast"),
                        completion::storedListFlag<StoresResponse>(store, fast->completion()));
        // Checked before the event loop runs, so neither reply can have arrived: both requests
        // count, and the text is that of the one sent last.
        QCOMPARE(ProgressOverlay::current().count(), 2);
        QCOMPARE(ProgressOverlay::current().text(), QStringLiteral("Please wait"));

        QVERIFY(fast->wait());
        // Confirms the intended order; had the slow reply already come, the checks on the
        // remaining overlay would prove nothing.
        QCOMPARE(slow->calls, 0);
        QCOMPARE(ProgressOverlay::current().count(), 1);
        // The indicator, like the overlay, has to stay for the request that is still outstanding.
        QVERIFY(NetworkActivityIndicator::isVisible());
        QVERIFY(slow->wait());
        QCOMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(!NetworkActivityIndicator::isVisible());
    }

    void quietOperationsTouchNeitherOverlayNorIndicator()
    {
        server_.on("GET", odataPath + "Stores", Reply::json(200, noStores));
        auto done = outcome<bool>();
        StateController::shared().sendQuery(quietRead, StateController::address(quietRead),
                                            completion::storedListFlag<StoresResponse>(
                                                completion::replacing(&StateController::_stores), done->completion()));
        // Looked at while the request is still outstanding, which is when an overlay would show.
        // After the reply the count would be 0 for any operation.
        QCOMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(done->wait());
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
    }

    // Replacing the shared controller while a reply is on its way must neither lose the reply nor
    // let it fill the new controller.
    void logoutLeavesTheReplyToTheInstanceThatSentIt()
    {
        server_.on("GET", odataPath + "Stores", Reply::json(200, twoStores).after(std::chrono::milliseconds(200)));
        // A weak pointer lets the test watch the old controller without keeping it alive itself.
        std::weak_ptr<StateController> old = StateController::sharedPointer();
        auto done = outcome<bool>();
        StateController::shared().sendQuery(storesRead, StateController::address(storesRead),
                                            completion::storedListFlag<StoresResponse>(
                                                completion::replacing(&StateController::_stores),
                                                [done, old](bool stored) {
                                                    // The old instance is alive and filled while its completion runs.
                                                    QVERIFY(!old.expired());
                                                    QCOMPARE(old.lock()->_stores.size(), 2);
                                                    done->completion()(stored);
                                                }));
        // The reply is held back for 200 ms, so the replacement happens while the request is
        // outstanding.
        StateController& fresh = StateController::replaceShared();
        // With the shared pointer moved on, the outstanding request is what keeps the old
        // controller alive.
        QVERIFY(!old.expired());

        QVERIFY(done->wait());
        QVERIFY(done->value);
        // The cache is named by a pointer to member, which has to be applied to the controller
        // that sent the request and not to the one shared now.
        QVERIFY(fresh._stores.isEmpty());
        QCOMPARE(ProgressOverlay::current().count(), 0);
        // Nothing holds the old instance once its last reply has run.
        QTRY_VERIFY(old.expired());
    }

    // Setting up the session again, even for the same host, must not cancel what the previous
    // session has under way.
    void replacedSessionFinishesItsRequests()
    {
        server_.on("GET", odataPath + "Stores", Reply::json(200, twoStores).after(std::chrono::milliseconds(200)));
        StateController& state = StateController::shared();
        auto done = outcome<bool>();
        state.sendQuery(storesRead, StateController::address(storesRead),
                        completion::storedListFlag<StoresResponse>(completion::replacing(&StateController::_stores),
                                                                   done->completion()));
        // Called while the delayed reply is still outstanding; the completion must then still
        // report a stored list.
        state.configureSessionManager(hostOf(server_));
        QVERIFY(done->wait());
        QVERIFY(done->value);
        QCOMPARE(ProgressOverlay::current().count(), 0);
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it.
BREVAN_TEST(BackOfficeClientTests)
#include "BackOfficeClientTests.moc"
