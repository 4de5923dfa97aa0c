// Faults on demand: armed in-process or through the control interface, each applies to the
// requests its pattern matches, once or always, and carries the request out or not as its
// kind says.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"
#include "records/ClinicalStatus.h"
#include "records/PromotionRecords.h"
#include "sim/ControlInterface.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrl>
#include <QtTest>

using namespace sim_testing;
using sim::Fault;

namespace {
// Leaves the method unset, so the fault goes by path alone until the caller narrows it, as
// aFaultOfOneMethodLeavesTheOthers does with POST. With the default delay of 0, a fault that slows
// or refuses does so without added waiting.
Fault fault(const QString& pattern, Fault::Kind kind, bool once, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    Fault armed;
    armed.pattern = pattern;
    armed.kind = kind;
    armed.once = once;
    armed.delay = delay;
    return armed;
}

// True only when the completion came and carried true. A call that ran out of time and one that
// failed both read as false, so a test expecting false cannot tell them apart.
bool serviceVersion(StateController& state)
{
    auto answered = outcome<bool>();
    state.getServiceVersion(answered->completion());
    return answered->wait() && answered->value;
}

// A sale of 9.50 in cash, each under a number of its own: the store files a number once a day.
std::shared_ptr<TransactionResponse> save(StateController& state)
{
    // Static, so the count runs on through every test and data row of the process. A second save()
    // is therefore a new sale, not a resend of the first: with the same number the store would not
    // file it again, and the retry counts below would fail.
    static qint64 number = 0;
    auto cart = std::make_shared<PromoShoppingCart>();
    cart->storeId = 1;
    cart->cashRegister = 1;
    cart->transactionNumber = ++number;
    cart->transactionSign = 1;
    auto item = std::make_shared<PromoCartItem>();
    item->productCode = QStringLiteral("SOLU0001");
    // Unit value, row value and cash are all 9.5, so the sale is paid exactly and a failure comes
    // from the armed fault, not from the cart.
    item->originalUnitValueVatIncluded = 9.5;
    item->netRowValueVatIncluded = 9.5;
    cart->items.append(item);
    auto cash = std::make_shared<Payment>();
    cash->paymentTypeId = 1;
    cash->amount = 9.5;
    cart->payments.append(cash);
    auto saved = outcome<std::shared_ptr<TransactionResponse>>();
    state.saveShoppingCart(cart, saved->completion());
    // Null stands for a completion that did not come, so callers check the pointer before they
    // read resultCode.
    return saved->wait() ? saved->value : nullptr;
}

// One exchange with the control interface: status and body.
std::pair<int, QJsonDocument> control(QNetworkAccessManager& network, const QByteArray& method, const QByteArray& url,
                                      const QByteArray& body = {})
{
    QNetworkRequest request{QUrl(QString::fromLatin1(url))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    // The wait runs this thread's event loop, which the control interface needs in order to
    // answer. After 5 seconds the status is 0, which matches neither the 200 nor the 400 the tests
    // ask for; the reply then stays with its manager, its parent.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return {0, {}};
    // The deletion waits for the event loop, so the reply can still be read in the return below.
    reply->deleteLater();
    // A body that is not JSON gives a null document without failing, so a test that needs the body
    // checks the status first.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll())};
}
}

// Every test, and every data row, builds its own SimulatedStore, so armed faults and saved sales
// do not carry over from one to the next. Just the transaction number in save() runs on.
class FaultScriptTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appliesOnceOrAlways_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("once");
        // One expected answer for each request, in order. {false, true, true} is a fault spent by
        // the first of three requests; {false, false, false} is one that stays armed.
        QTest::addColumn<QList<bool>>("answered");
        QTest::newRow("500 once") << int(Fault::Kind::ServerError) << true << QList<bool>{false, true, true};
        QTest::newRow("500 always") << int(Fault::Kind::ServerError) << false << QList<bool>{false, false, false};
        QTest::newRow("undecodable once") << int(Fault::Kind::Undecodable) << true << QList<bool>{false, true, true};
        // Slow holds the answer back but does not spoil it, so all three requests still succeed.
        QTest::newRow("slow always") << int(Fault::Kind::Slow) << false << QList<bool>{true, true, true};
    }

    void appliesOnceOrAlways()
    {
        QFETCH(int, kind);
        QFETCH(bool, once);
        QFETCH(QList<bool>, answered);
        SimulatedStore store;
        StateController& state = store.connect();
        // The 50 ms go with every row, not just the slow one; the expected answers do not depend
        // on them.
        store.office->faults().add(fault(QStringLiteral("*/GetVersion"), Fault::Kind(kind), once, std::chrono::milliseconds(50)));
        // Each request is waited for before the next is sent, so a fault armed once can only meet
        // the first.
        for (qsizetype i = 0; i < answered.size(); ++i)
            QCOMPARE(serviceVersion(state), answered[i]);
        // Other paths are not touched.
        store.office->faults().add(fault(QStringLiteral("*/GetVersion"), Fault::Kind::ServerError, false));
        // The fault was armed afresh above because a "once" row has already spent its own. Payment
        // types must load while it is still in force.
        auto payments = outcome<bool>();
        state.loadPaymentTypes(payments->completion());
        QVERIFY(payments->wait());
        QVERIFY(payments->value);
    }

    void slowAnswerComesLate()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        store.office->faults().add(fault(QStringLiteral("*/GetVersion"), Fault::Kind::Slow, true, std::chrono::milliseconds(400)));
        // Started after connect(), so the time spent connecting cannot make up the 400 ms. Only
        // the lower bound is checked, which keeps a busy machine from failing the test.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(serviceVersion(state));
        QVERIFY(clock.elapsed() >= 400);
    }

    // A dropped connection tells the app nothing was saved; only "after" kept the sale.
    void droppedConnectionBeforeOrAfterTheSave_data()
    {
        QTest::addColumn<int>("kind");
        // Sales the store holds after the failed attempt: 0 when the fault came instead of the
        // save, 1 when the save was carried out and only its answer was lost or spoiled.
        QTest::addColumn<int>("kept");
        QTest::newRow("before") << int(Fault::Kind::DropBefore) << 0;
        QTest::newRow("after") << int(Fault::Kind::DropAfter) << 1;
        QTest::newRow("undecodable answer") << int(Fault::Kind::Undecodable) << 1;
        QTest::newRow("server error") << int(Fault::Kind::ServerError) << 0;
        QTest::newRow("refused by its result code") << int(Fault::Kind::RefusedByCode) << 0;
        QTest::newRow("refused by status, no ErrorMessage") << int(Fault::Kind::RefusedByStatus) << 0;
        QTest::newRow("refused after it was carried out") << int(Fault::Kind::RefusedAfter) << 1;
        QTest::newRow("a gateway's 502 page after it was carried out") << int(Fault::Kind::GatewayPage) << 1;
        QTest::newRow("a gateway's 504 after it was carried out") << int(Fault::Kind::GatewayTimeout) << 1;
    }

    void droppedConnectionBeforeOrAfterTheSave()
    {
        QFETCH(int, kind);
        QFETCH(int, kept);
        SimulatedStore store;
        StateController& state = store.connect();
        store.office->faults().add(fault(QStringLiteral("*/Transaction/SaveShoppingCart"), Fault::Kind(kind), true));
        const auto failed = save(state);
        // Even a dropped connection gives the app a response object; the failure shows in its
        // non-zero resultCode, not in a null pointer.
        QVERIFY(failed);
        QVERIFY(failed->resultCode != 0);
        // Read from the store itself, because the app's answer is a failure in every row and
        // cannot show whether the sale was kept.
        QCOMPARE(store.office->savedSales().size(), kept);
        // The fault was used up: the retry saves.
        const auto retried = save(state);
        QVERIFY(retried);
        QCOMPARE(retried->resultCode, 0);
        // The retry has a number of its own, so it adds to what was kept: "before" ends with 0 + 1
        // = 1 sale, "after" with 1 + 1 = 2.
        QCOMPARE(store.office->savedSales().size(), kept + 1);
    }

    // A refusal comes as late as asked (so that it can come after its screen has gone), and
    // reads as the service's: a result code of failure with its message, under 200 or 400.
    void aRefusalComesAsLateAsAsked_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // An empty message means that the text is not checked: this row asks only for a failing
        // result code.
        QTest::newRow("500") << int(Fault::Kind::ServerError) << QString();
        QTest::newRow("refused by code") << int(Fault::Kind::RefusedByCode) << "Refused by the store (simulated)";
        QTest::newRow("refused by status") << int(Fault::Kind::RefusedByStatus) << "The request is invalid (simulated)";
    }
    void aRefusalComesAsLateAsAsked()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        SimulatedStore store;
        StateController& state = store.connect();
        store.office->faults().add(fault(QStringLiteral("*/Transaction/SaveShoppingCart"), Fault::Kind(kind), true,
                                         std::chrono::milliseconds(400)));
        QElapsedTimer clock;
        clock.start();
        const auto refused = save(state);
        QVERIFY(clock.elapsed() >= 400);
        QVERIFY(refused);
        QVERIFY(refused->resultCode != 0);
        if (!message.isEmpty())
            QCOMPARE(refused->resultMessage, message);
        // None of the three kinds carries the request out, so the delay must not let the sale
        // through either.
        QVERIFY(store.office->savedSales().isEmpty());
        // Armed through the control interface, the delay is listed as given.
        sim::ControlInterface controlInterface(*store.office);
        QNetworkAccessManager network;
        const auto [status, listed] = control(network, "POST", controlInterface.baseUrl() + "/faults",
                                              R"({"path":"*/SaveProductContainerAndDetails","fault":"refuse-status","delayMs":300})");
        QCOMPARE(status, 200);
        // save() spent the fault armed earlier, so the single one left is the one just posted. A
        // count of 2 would mean the first was still armed.
        QCOMPARE(store.office->faults().faults().size(), 1);
        QCOMPARE(store.office->faults().faults().first().toJson().value(QLatin1String("delayMs")).toInteger(), 300);
    }

    // A fault limited to a method leaves the other methods of its path alone: the highest
    // prescription number is read, the prescription's create refused.
    void aFaultOfOneMethodLeavesTheOthers()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        Fault refusal = fault(QStringLiteral("*/ClinicalStatus"), Fault::Kind::RefusedByStatus, true);
        // Must be set before add(), or the read below could meet the refusal and spend it.
        refusal.method = QStringLiteral("POST");
        store.office->faults().add(refusal);
        auto last = outcome<std::optional<qint64>>();
        state.getLastClinicalStatusNumber(last->completion());
        QVERIFY(last->wait());
        QVERIFY(last->value);
        // Still armed: a request of another method on the same path does not use up a fault armed
        // once.
        QCOMPARE(store.office->faults().faults().size(), 1);
        auto status = std::make_shared<ClinicalStatus>();
        // The contact is taken from the store's own data, its third customer, so the create names
        // someone the store knows.
        status->ContactId = store.office->data().customers().at(2).toObject().value("ContactId").toString();
        // The number follows the last one read: after 7 comes 8. The optional was checked above,
        // so reading it here is sound.
        status->ClinicalStatusNumber = *last->value + 1;
        auto created = outcome<WriteOutcome>();
        state.createClinicalStatus(status, created->completion());
        QVERIFY(created->wait());
        QCOMPARE(created->value.describe(), QStringLiteral("refused 400: The request is invalid (simulated)"));
        QVERIFY(store.office->faults().faults().isEmpty());

        // Through the control interface: a method of HTTP's, listed as given.
        sim::ControlInterface controlInterface(*store.office);
        QNetworkAccessManager network;
        const QByteArray faults = controlInterface.baseUrl() + "/faults";
        // FETCH is not an HTTP method, so the fault is refused with 400 and not armed. That is why
        // first() below finds the POST fault.
        QCOMPARE(control(network, "POST", faults, R"({"path":"*/Contacts","method":"FETCH","fault":"500"})").first, 400);
        QCOMPARE(control(network, "POST", faults, R"({"path":"*/Contacts","method":"POST","fault":"drop-after"})").first, 200);
        QCOMPARE(store.office->faults().faults().first().toJson().value(QLatin1String("method")).toString(),
                 QStringLiteral("POST"));
    }

    void noAnswerKeepsSilent()
    {
        SimulatedStore store;
        store.office->faults().add(fault(QStringLiteral("*/GetVersion"), Fault::Kind::NoAnswer, true));
        QNetworkAccessManager network;
        QNetworkRequest request{QUrl(QString::fromLatin1(store.server.baseUrl())
                                     + QStringLiteral("/Ostrela/v4/contactsodata/dataservice.svc/GetVersion"))};
        // Much shorter than the 5 seconds waited below, so it is this timeout that ends the
        // request and not the test's own limit.
        request.setTransferTimeout(300);
        QNetworkReply* reply = network.get(request);
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
        // Qt reports an expired transfer timeout as a cancelled operation. A connection closed by
        // the server would give another error, so this tells silence from a drop.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        reply->deleteLater();
    }

    void controlInterfaceArmsAndClears()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        sim::ControlInterface controlInterface(*store.office);
        QNetworkAccessManager network;
        const QByteArray faults = controlInterface.baseUrl() + "/faults";

        // Unreadable faults are refused whole.
        QCOMPARE(control(network, "POST", faults, R"({"path":"*/GetVersion","fault":"melt"})").first, 400);
        // The first entry is good and the second lacks its path. The check for an empty list below
        // shows that the good one was not armed on its own.
        QCOMPARE(control(network, "POST", faults, R"([{"path":"*/GetVersion","fault":"500"},{"fault":"500"}])").first, 400);
        QCOMPARE(control(network, "POST", faults, "not json").first, 400);
        QVERIFY(store.office->faults().faults().isEmpty());

        // The trailing star lets one pattern match any path whose last part begins with GetNext,
        // the next transaction number's among them, while GetVersion stays outside it.
        QCOMPARE(control(network, "POST", faults, R"({"path":"*/GetNext*","fault":"500","times":"always"})").first, 200);
        const auto [status, listed] = control(network, "GET", faults);
        QCOMPARE(status, 200);
        QCOMPARE(listed.array().size(), 1);
        QCOMPARE(listed.array().first().toObject().value(QLatin1String("times")).toString(), QStringLiteral("always"));

        auto number = outcome<bool>();
        state.getNextTransactionNumber(number->completion());
        QVERIFY(number->wait());
        QVERIFY(!number->value);
        QVERIFY(serviceVersion(state));

        // A fault armed "always" is not used up by requests, so it takes this DELETE before the
        // same call can succeed.
        QCOMPARE(control(network, "DELETE", faults).first, 200);
        auto again = outcome<bool>();
        state.getNextTransactionNumber(again->completion());
        QVERIFY(again->wait());
        QVERIFY(again->value);

        QCOMPARE(control(network, "POST", controlInterface.baseUrl() + "/satispay",
                         R"({"CustomerName":"Noemi Ferrandi","AmountToPay":12.5})").first, 200);
        // The 3 counts the payment just posted along with those the store's data starts with, so
        // it has to change when that data does.
        QCOMPARE(store.office->data().satispayPayments().size(), 3);
    }

    // The command-line script speaks the same interface with nothing but bash.
    void commandLineScriptArmsAndClears()
    {
        SimulatedStore store;
        sim::ControlInterface controlInterface(*store.office);
        // The script takes a port, not a URL, so the port is cut out of the interface's base
        // address.
        const QString port = QString::number(QUrl(QString::fromUtf8(controlInterface.baseUrl())).port());
        const auto run = [&port](const QStringList& arguments) {
            QProcess script;
            script.start(QStringLiteral("bash"),
                         QStringList{QStringLiteral(BREVAN_SOURCE_DIR "/sim/store-control"), QStringLiteral("--port"), port}
                             + arguments);
            // The interface answers on this thread's event loop: wait without blocking it.
            if (!QTest::qWaitFor([&script] { return script.state() == QProcess::NotRunning; }, 10000))
                script.kill();
            // An abnormal end gives -1, which no check for success accepts. The checks for a
            // refusal ask only for a non-zero code, so they accept it too.
            return std::pair{script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1,
                             QString::fromUtf8(script.readAllStandardOutput())};
        };

        QCOMPARE(run({"device", "fiscal-printer", "paper-end", "once"}).first, 0);
        QCOMPARE(run({"fault", "*/GetVersion", "500", "always"}).first, 0);
        // Device faults and path faults share one list, so one of each makes 2.
        QCOMPARE(store.office->faults().faults().size(), 2);
        // Refused by the interface or by the script itself: nothing armed.
        QVERIFY(run({"device", "toaster", "paper-end"}).first != 0);
        QVERIFY(run({"fault", "*/GetVersion", "500", "twice"}).first != 0);
        // Unchanged at 2, so neither refused command armed something before it failed.
        QCOMPARE(store.office->faults().faults().size(), 2);
        QVERIFY(run({"faults"}).second.contains(QStringLiteral("paper-end")));
        // Clears the device fault together with the path fault, as the empty list below shows.
        QCOMPARE(run({"clear"}).first, 0);
        QVERIFY(store.office->faults().faults().isEmpty());
    }
};

// The Q_OBJECT class is declared in this .cpp, so its moc output has to be included after it, or
// the test would not link.
BREVAN_TEST(FaultScriptTests)
#include "FaultScriptTests.moc"
