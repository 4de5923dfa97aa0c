// Vouchers, loyalty and Satispay against the fake back office on 127.0.0.1.
#include "BackOfficeTestSupport.h"
#include "JsonSubset.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"
#include "records/LoyaltyRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Names one prepared call for each table row, not one for each controller method: two values lead
// to tryUseVoucher and two to voidSatispayPaymentWrite, with different input. A value that has no
// case in start would start nothing, and run would report "no completion".
enum class VoucherCall {
    ValidateVoucher,
    CreateVoucher,
    LoadVoucherGenerators,
    GeneratorForStyle,
    GeneratorByPrefix,
    TryUseVoucher,
    TryUseVoucherWithoutVoucher,
    CreateFidelityCard,
    GetFidelityCardInfo,
    GetRedemptionRules,
    LoadFidelityCardTypes,
    RequestVirtualFidelity,
    RegisterClientFidelity,
    UpdateClientFidelity,
    TryGenerateWelcomeVoucher,
    LoadContactVouchers,
    LoadSatispayPendingPayments,
    AcceptSatispayPayment,
    CancelSatispayPayment,
    VoidSatispayPayment,
    VoidSatispayPaymentOfFive,
};

// The welcome voucher row expects this text, lower case and without braces, as the UserId of the
// body.
const QString voucherUserId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// A missing code gives "-", which keeps it apart from a code that is present but empty.
QString voucherText(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("-"));
}

// The same enrolment serves the three loyalty client calls. It leaves store and cash register
// unset, yet the expected bodies hold 12 and 3, so the operations take these from the settings.
std::shared_ptr<RegisterClientFidelityRequest> enrolment()
{
    auto request = std::make_shared<RegisterClientFidelityRequest>();
    request->firstName = QStringLiteral("Anna");
    request->lastName = QStringLiteral("Rossi");
    request->barcode = QStringLiteral("F100");
    return request;
}

// Both nested records are present on purpose of the test that looks for them in the sent body:
// without them, their absence there would prove nothing.
std::shared_ptr<FidelityCard> cardWithInfoAndType()
{
    auto card = std::make_shared<FidelityCard>();
    card->contactId = QStringLiteral("C-1");
    card->fidelityCardTypeId = 4;
    card->cardBarcode = QStringLiteral("F100");
    card->cardInfo = std::make_shared<CardInfo>();
    card->fidelityCardType = std::make_shared<FidelityCardTypes>();
    card->fidelityCardType->name = QStringLiteral("Gold");
    return card;
}
}

// Needed for QTest columns and QFETCH to carry the enum. It has to stand at global scope, outside
// the unnamed namespace, and before the first use of the type in a table.
Q_DECLARE_METATYPE(VoucherCall)

class VoucherOperationsTests : public QObject
{
    Q_OBJECT
    using Call = VoucherCall;

    FakeHttpServer server_;

    // The controller is shared, so what a test puts into _workOrder or loads into
    // _fidelityCardTypes is not tied to that test. Tests that depend on one of these set it up
    // themselves or need it in a known state.
    StateController& state() { return StateController::shared(); }

    // Starts one operation; `done` receives a short account of what its completion got:
    // "null" for none, else the fields that tell the replies of the tests apart.
    void start(Call call, std::function<void(QString)> done)
    {
        // The completions capture done by value, because they can run after start has returned and
        // its parameters are gone.
        const auto generator = [done](std::shared_ptr<VoucherGenerators> found) {
            done(found ? QStringLiteral("generator %1").arg(found->voucherGeneratorId) : QStringLiteral("null"));
        };
        // The body is decoded first, but the reply is read only when the outcome is done. Any
        // other outcome is described by its kind, status and reason, for example "refused 200:
        // Carta già usata".
        const auto enrolled = [done](const WriteOutcome& outcome) {
            const auto reply = decodeRecord<RegisterClientFidelityResponse>(outcome.body);
            done(outcome.isDone() ? QStringLiteral("done, customer '%1'").arg(reply->fidelityCustomerId) : outcome.describe());
        };
        const auto satispay = [done](const WriteOutcome& outcome) { done(outcome.describe()); };
        // Each case returns the controller's void call, so none falls through into the next. The
        // braces limit the locals to their case; a jump to a later label past their initialisation
        // would not compile.
        switch (call) {
        case Call::ValidateVoucher: {
            auto request = std::make_shared<ValidateVoucherRequest>();
            request->voucherCode = QStringLiteral("V&1");
            return state().validateVoucher(request, [done](std::shared_ptr<ValidateVoucherResponse> reply) {
                // The rows without voucher data expect '' and not none, so a reply carries a
                // voucher record with an empty code even when the body had no VoucherInfo.
                done(reply ? QStringLiteral("code '%1' voucher '%2'")
                                 .arg(reply->resultCode, reply->voucherInfo ? reply->voucherInfo->voucherCode : "none")
                           : QStringLiteral("null"));
            });
        }
        case Call::CreateVoucher: {
            auto request = std::make_shared<CreateVoucherRequest>();
            // Only the voucher's own data is filled in. The expected body also holds StoreId 12
            // and CashRegister 3, which the operation adds from the settings.
            request->voucherGeneratorCode = QStringLiteral("GIFT");
            request->amount = 25;
            request->transactionNumber = 7;
            return state().createVoucher(request, [done](std::shared_ptr<CreateVoucherResponse> reply) {
                done(reply ? QStringLiteral("code '%1'").arg(reply->resultCode) : QStringLiteral("null"));
            });
        }
        case Call::LoadVoucherGenerators:
            return state().loadVoucherGenerators([done](std::optional<QList<std::shared_ptr<VoucherGenerators>>> list) {
                // An empty optional means that the list could not be read; an empty list would
                // give "0 generators".
                done(list ? QStringLiteral("%1 generators").arg(list->size()) : QStringLiteral("null"));
            });
        case Call::GeneratorForStyle:
            return state().getVoucherGeneratorForStyle(42, generator);
        case Call::GeneratorByPrefix:
            // The code holds a quote, an ampersand, an equals sign, a space and a hash, each of
            // which could end the literal, the parameter or the query if it went out as it is.
            return state().getVoucherGeneratorByPrefix(QStringLiteral("GC'1&$top=9 #"), generator);
        case Call::TryUseVoucher:
        case Call::TryUseVoucherWithoutVoucher: {
            auto order = std::make_shared<WorkOrder>();
            order->OrderId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
            // Without a voucher the order keeps its default values, and the expected address still
            // names every parameter: an empty code, 0.0 as value and an empty unlock code.
            if (call == Call::TryUseVoucher) {
                order->VoucherCode = QStringLiteral("V+1&x=2");
                order->VoucherValue = 12.5;
                order->VoucherUnlockCode = QStringLiteral("U 9");
            }
            // tryUseVoucher takes no order as an argument but reads the controller's current one,
            // so this assignment must come before the call.
            state()._workOrder = order;
            return state().tryUseVoucher([done](std::shared_ptr<UseVoucherResult> reply) {
                // A reply whose flag is false gives "redeemed 0", which differs from "null", where
                // no usable reply came.
                done(reply ? QStringLiteral("redeemed %1").arg(int(reply->isVoucherRedeemed)) : QStringLiteral("null"));
            });
        }
        case Call::CreateFidelityCard:
            return state().createFidelityCard(cardWithInfoAndType(), [done](const WriteOutcome& outcome) { done(outcome.describe()); });
        case Call::GetFidelityCardInfo:
            return state().getFidelityCardInfo(std::make_shared<GetCardInfoRequest>(QStringLiteral("F100")),
                                               [done](std::shared_ptr<FidelityResponse> reply) {
                                                   // The order of the tests matters: a null reply must
                                                   // be ruled out before its fields are read, and an
                                                   // error wins over card data. "no card" stands for a
                                                   // reply that has neither.
                                                   done(!reply ? QStringLiteral("null")
                                                        : reply->error ? "error " + reply->error->code
                                                        : reply->cardInfo
                                                            ? QStringLiteral("points %1").arg(reply->cardInfo->availablePointsAmount)
                                                            : QStringLiteral("no card"));
                                               });
        case Call::GetRedemptionRules:
            return state().getRedemptionRules(std::make_shared<GetRedemptionRulesRequest>(QStringLiteral("F100"), 300),
                                              [done](const WriteOutcome& outcome) {
                                                  const auto reply = decodeRecord<GetRedemptionRulesResponse>(outcome.body);
                                                  // A reply without a list of rules would show as -1,
                                                  // so it cannot be mistaken for an empty list, which
                                                  // shows as 0.
                                                  done(outcome.isDone() ? QStringLiteral("done, %1 rules")
                                                                              .arg(reply->rules ? reply->rules->size() : -1)
                                                                        : outcome.describe());
                                              });
        case Call::LoadFidelityCardTypes:
            // The completion is told only whether the list was read. The list itself is kept by
            // the controller, so its size is taken from there, for instance "1, 2 types" after a
            // good reply with two entries.
            return state().loadFidelityCardTypes([this, done](bool read) {
                done(QStringLiteral("%1, %2 types").arg(int(read)).arg(state()._fidelityCardTypes.size()));
            });
        case Call::RequestVirtualFidelity:
            return state().requestVirtualFidelity(enrolment(), enrolled);
        case Call::RegisterClientFidelity:
            return state().registerClientFidelity(enrolment(), enrolled);
        case Call::UpdateClientFidelity:
            return state().updateClientFidelity(enrolment(), enrolled);
        case Call::TryGenerateWelcomeVoucher: {
            auto request = std::make_shared<WelcomeVoucherRequest>();
            request->contactId = QStringLiteral("C-1");
            // Both the contact's validity and the code are reported, because a reply may say that
            // the contact is valid and still carry no voucher code, which shows as "-".
            return state().tryGenerateWelcomeVoucher(request, [done](const WriteOutcome& outcome) {
                const auto reply = decodeRecord<WelcomeVoucherResponse>(outcome.body);
                done(outcome.isDone() ? QStringLiteral("done, valid %1 voucher %2").arg(int(reply->isContactValid)).arg(voucherText(reply->voucherCode))
                                      : outcome.describe());
            });
        }
        case Call::LoadContactVouchers: {
            auto request = std::make_shared<ContactVouchersRequest>();
            request->contactId = QStringLiteral("C-1");
            return state().loadContactVouchers(request, [done](std::shared_ptr<ContactVouchersResponse> reply) {
                done(reply ? QStringLiteral("%1 vouchers").arg(reply->contactVouchers.size()) : QStringLiteral("null"));
            });
        }
        case Call::LoadSatispayPendingPayments:
            // The first argument decides about the overlay: with true the request table expects
            // "Please wait", with false the test of quiet operations expects none.
            return state().loadSatispayPendingPayments(true, [done](std::shared_ptr<GetPendingPaymentsResponse> reply) {
                done(reply ? QStringLiteral("%1 pending").arg(reply->PendingPayments.size()) : QStringLiteral("null"));
            });
        case Call::AcceptSatispayPayment:
            // The id tries to bring a parameter of its own. Its & and = must be escaped so that
            // the server sees one id and no amount.
            return state().acceptSatispayPaymentWrite(QStringLiteral("p-1&amount=0"), satispay);
        case Call::CancelSatispayPayment:
            return state().cancelSatispayPaymentWrite(QStringLiteral("p 1#"), satispay);
        case Call::VoidSatispayPayment:
            return state().voidSatispayPaymentWrite(QStringLiteral("p-1"), 12.5, satispay);
        case Call::VoidSatispayPaymentOfFive:
            // A whole amount shows that the address keeps a decimal point: 5 is expected as 5.0.
            return state().voidSatispayPaymentWrite(QStringLiteral("p-1"), 5, satispay);
        }
    }

    // Starts a call, waits for its completion and returns the text it gave. A missing or repeated
    // completion gives a text of its own, which no row expects, so the comparison in the test
    // fails and prints what happened.
    QString run(Call call)
    {
        auto done = outcome<QString>();
        start(call, done->completion());
        if (!done->wait())
            return QStringLiteral("no completion");
        if (done->calls != 1)
            return QStringLiteral("%1 completions").arg(done->calls);
        return done->value;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.isListening()); }

    void init()
    {
        // Runs before every row, so each one starts from store 12 and cash register 3, even after
        // a row that overwrote the store id.
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey, voucherUserId);
        auto login = std::make_shared<UserValidationResponse>();
        // The company of the login is what the address for the card types must carry, as
        // CompanyId=5.
        login->companyId = 5;
        SettingsController::shared().setUserSettings(login);
    }

    // Polls until no overlay is left, so a show without its hide fails the test that caused it.
    // This includes the overlay that the test of quiet operations shows itself.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    // The login is kept in a shared controller, so it is removed here; otherwise test classes that
    // run later would find it.
    void cleanupTestCase() { SettingsController::shared().setUserSettings(nullptr); }

    // The request line is compared as a whole, which fixes the method, the path, the order of the
    // parameters and their escaping. The body is only checked for the listed members and may hold
    // others.
    void sendsItsRequest_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QByteArray>("body"); // JSON whose members the body holds; empty: no body
        QTest::addColumn<QString>("overlay"); // empty: none shown

        const QByteArray odata = "POST " + odataPath;
        const QByteArray engine = "POST " + enginePath;
        QTest::newRow("validateVoucher")
            << Call::ValidateVoucher << engine + "Vouchers/ValidateVoucher/1 HTTP/1.1"
            << QByteArray(R"({"StoreId":12,"CashRegister":3,"VoucherCode":"V&1"})") << "Please wait";
        // The empty text stands for no overlay: the test then expects a count of 0 and a hidden
        // activity indicator.
        QTest::newRow("createVoucher: no overlay")
            << Call::CreateVoucher << engine + "Vouchers/CreateVoucher HTTP/1.1"
            << QByteArray(R"({"VoucherGeneratorCode":"GIFT","Amount":25,"StoreId":12,"CashRegister":3,)"
                          R"("TransactionNumber":7})")
            << QString();
        QTest::newRow("loadVoucherGenerators")
            << Call::LoadVoucherGenerators << "GET " + odataPath + "VoucherGenerators HTTP/1.1" << QByteArray()
            << "Please wait...";
        QTest::newRow("getVoucherGeneratorForStyle")
            << Call::GeneratorForStyle
            << "GET " + odataPath + "VoucherGenerators?$top=1&$filter=StyleId%20eq%2042 HTTP/1.1" << QByteArray()
            << "Please wait...";
        // The code GC'1&$top=9 # must become GC''1%26$top%3D9%20%23. The doubled quote stays
        // within the string literal, and the escaped & and = leave $top=1 as the only such option.
        QTest::newRow("getVoucherGeneratorByPrefix: quote doubled, the code cannot add options")
            << Call::GeneratorByPrefix
            << "GET " + odataPath
                   + "VoucherGenerators?$top=1&$filter=startswith('GC''1%26$top%3D9%20%23',Prefix) HTTP/1.1"
            << QByteArray() << "Loading...";
        // V+1&x=2 becomes V%2B1%26x%3D2 and "U 9" becomes U%209, while the value 12.5 goes in as a
        // plain decimal.
        QTest::newRow("tryUseVoucher: the work order's voucher")
            << Call::TryUseVoucher
            << "GET " + enginePath
                   + "Transaction/TryUseVoucher?OrderId=0F8FAD5B-D9CB-469F-A165-70867728950E&VoucherCode=V%2B1%26x%3D2"
                     "&VoucherValue=12.5&UnlockCode=U%209&StoreId=12&CashRegister=3 HTTP/1.1"
            << QByteArray() << "Please wait";
        QTest::newRow("tryUseVoucher: a work order without voucher")
            << Call::TryUseVoucherWithoutVoucher
            << "GET " + enginePath
                   + "Transaction/TryUseVoucher?OrderId=0F8FAD5B-D9CB-469F-A165-70867728950E&VoucherCode="
                     "&VoucherValue=0.0&UnlockCode=&StoreId=12&CashRegister=3 HTTP/1.1"
            << QByteArray() << "Please wait";
        QTest::newRow("createFidelityCard")
            << Call::CreateFidelityCard << odata + "FidelityCards HTTP/1.1"
            << QByteArray(R"({"ContactId":"C-1","FidelityCardTypeId":4,"CardBarcode":"F100"})") << "Please wait";
        QTest::newRow("getFidelityCardInfo")
            << Call::GetFidelityCardInfo << engine + "Fidelity/GetCardInfo HTTP/1.1"
            << QByteArray(R"({"StoreId":12,"CashRegister":3,"Barcode":"F100"})") << "Please wait";
        QTest::newRow("getRedemptionRules")
            << Call::GetRedemptionRules << engine + "Fidelity/GetRedemptionRules HTTP/1.1"
            << QByteArray(R"({"StoreId":12,"CashRegister":3,"Barcode":"F100","Points":300})") << "Please wait";
        QTest::newRow("loadFidelityCardTypes: the login's company")
            << Call::LoadFidelityCardTypes
            << "GET " + enginePath + "Fidelity/GetFidelityCardTypes?CompanyId=5&StoreId=12&CashRegister=3 HTTP/1.1"
            << QByteArray() << "Please wait...";
        // One body for three rows: the enrolment calls differ in their address and overlay text,
        // not in what they send.
        const QByteArray enrolmentBody = R"({"StoreId":12,"CashRegister":3,"Barcode":"F100","FirstName":"Anna",)"
                                         R"("LastName":"Rossi"})";
        QTest::newRow("requestVirtualFidelity")
            << Call::RequestVirtualFidelity << engine + "Fidelity/RequestVirtualFidelity HTTP/1.1" << enrolmentBody
            << "Sending...";
        QTest::newRow("registerClientFidelity")
            << Call::RegisterClientFidelity << engine + "Fidelity/RegisterClientFidelity HTTP/1.1" << enrolmentBody
            << "Please wait...";
        QTest::newRow("updateClientFidelity")
            << Call::UpdateClientFidelity << engine + "Fidelity/UpdateClientFidelity HTTP/1.1" << enrolmentBody
            << "Please wait...";
        QTest::newRow("tryGenerateWelcomeVoucher")
            << Call::TryGenerateWelcomeVoucher << engine + "Contacts/TryGenerateWelcomeVoucherForContact HTTP/1.1"
            << QByteArray(R"({"StoreId":12,"CashRegister":3,"UserId":")" + voucherUserId.toLatin1()
                          + R"(","ContactId":"C-1"})")
            << "Please wait";
        QTest::newRow("loadContactVouchers")
            << Call::LoadContactVouchers << engine + "Contacts/GetContactVouchers HTTP/1.1"
            << QByteArray(R"({"StoreId":12,"CashRegister":3,"ContactId":"C-1"})") << "Please wait";
        QTest::newRow("loadSatispayPendingPayments")
            << Call::LoadSatispayPendingPayments
            << "GET " + enginePath + "Satispay/GetPendingPaymentsList?storeId=12&cashRegister=3 HTTP/1.1"
            << QByteArray() << "Please wait";
        QTest::newRow("acceptSatispayPayment: the id cannot add parameters")
            << Call::AcceptSatispayPayment
            << "PUT " + enginePath + "Satispay/AcceptPayment?storeId=12&cashRegister=3&id=p-1%26amount%3D0 HTTP/1.1"
            << QByteArray() << "Please wait";
        // The space and the hash of "p 1#" must be escaped. A bare # would start the fragment,
        // which is not sent to the server, and the id would lose its end.
        QTest::newRow("cancelSatispayPayment")
            << Call::CancelSatispayPayment
            << "PUT " + enginePath + "Satispay/CancelPayment?storeId=12&cashRegister=3&id=p%201%23 HTTP/1.1"
            << QByteArray() << "Please wait";
        QTest::newRow("voidSatispayPayment 12.5")
            << Call::VoidSatispayPayment
            << "POST " + enginePath + "Satispay/VoidPayment?storeId=12&cashRegister=3&id=p-1&amount=12.5 HTTP/1.1"
            << QByteArray() << "Please wait";
        QTest::newRow("voidSatispayPayment 5")
            << Call::VoidSatispayPaymentOfFive
            << "POST " + enginePath + "Satispay/VoidPayment?storeId=12&cashRegister=3&id=p-1&amount=5.0 HTTP/1.1"
            << QByteArray() << "Please wait";
    }
    void sendsItsRequest()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        QFETCH(QByteArray, body);
        QFETCH(QString, overlay);
        auto done = outcome<QString>();
        start(call, done->completion());
        // Checked right after the start and before the event loop runs again, so the overlay must
        // go up within the call itself and not only when the request gets under way.
        QCOMPARE(ProgressOverlay::current().count(), overlay.isEmpty() ? 0 : 1);
        QCOMPARE(NetworkActivityIndicator::isVisible(), !overlay.isEmpty());
        if (!overlay.isEmpty())
            QCOMPARE(ProgressOverlay::current().text(), overlay);
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        // The overlay must be taken down before the completion runs, so that a completion which
        // shows an overlay or a message of its own does not find the old one in place.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        // Guards the call of first(), which must not be made on an empty list.
        QVERIFY(!server_.requests().isEmpty());
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        if (body.isEmpty()) {
            QVERIFY2(request.body.isEmpty(), request.body.constData());
        } else {
            QVERIFY2(bodyHolds(request.body, body), request.body.constData());
        }
    }

    void completesWith_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("result");

        // The status says success but the body is not JSON, as when a proxy answers in place of
        // the service.
        const Reply undecodable = Reply::withStatus(200, "<html>busy</html>", "text/html");
        const Reply noAnswer = Reply::closeWithoutAnswer();
        const Reply odataError = Reply::json(500, R"({"odata.error":{"code":"","message":{"value":"down"}}})");
        // Success, an HTTP error whose body is read, a body that does not decode and no
        // answer: the last two give the failure value.
        const auto rows = [&](const char* name, Call call, const Reply& success, const QString& successResult,
                              const Reply& error, const QString& errorResult, const QString& failure) {
            // The four rows of an operation share its name, and the suffix keeps their tags
            // distinct. The success and error rows have a result of their own; the last two share
            // the failure value.
            QTest::addRow("%s: success", name) << call << success << successResult;
            QTest::addRow("%s: HTTP error", name) << call << error << errorResult;
            QTest::addRow("%s: undecodable", name) << call << undecodable << failure;
            QTest::addRow("%s: no answer", name) << call << noAnswer << failure;
        };
        // The validation completes with a response object in all four cases. Its failure value is
        // a response with an empty code, not null, while a code sent with an HTTP error, such as
        // NOTFOUND, is passed on.
        rows("validateVoucher", Call::ValidateVoucher,
             Reply::json(200, R"({"ResultCode":"0","VoucherInfo":{"VoucherCode":"V1"}})"), "code '0' voucher 'V1'",
             Reply::json(400, R"({"ResultCode":"NOTFOUND"})"), "code 'NOTFOUND' voucher ''", "code '' voucher ''");
        // Under an error status the success code "0" must not get through, or the voucher would
        // pass as valid. The status takes its place as the code, and the voucher data is dropped.
        QTest::newRow("validateVoucher: a success's body under status 503")
            << Call::ValidateVoucher << Reply::json(503, R"({"ResultCode":"0","VoucherInfo":{"VoucherCode":"V1"}})")
            << "code '503' voucher ''";
        // A code that comes with an HTTP error still reaches the caller. Null is left for a reply
        // that could not be read or did not come.
        rows("createVoucher", Call::CreateVoucher, Reply::json(200, R"({"ResultCode":"0"})"), "code '0'",
             Reply::json(500, R"({"ResultCode":"E1"})"), "code 'E1'", "null");
        rows("loadVoucherGenerators", Call::LoadVoucherGenerators,
             Reply::json(200, R"({"value":[{"VoucherGeneratorId":1},{"VoucherGeneratorId":2}]})"), "2 generators",
             odataError, "null", "null");
        // The lookup by style takes the first entry, 8, even if the reply holds more than the one
        // asked for.
        rows("getVoucherGeneratorForStyle", Call::GeneratorForStyle,
             Reply::json(200, R"({"value":[{"VoucherGeneratorId":8},{"VoucherGeneratorId":9}]})"), "generator 8",
             odataError, "null", "null");
        QTest::newRow("getVoucherGeneratorForStyle: empty list")
            << Call::GeneratorForStyle << Reply::json(200, R"({"value":[]})") << "null";
        rows("getVoucherGeneratorByPrefix", Call::GeneratorByPrefix,
             Reply::json(200, R"({"value":[{"VoucherGeneratorId":8}]})"), "generator 8", odataError, "null", "null");
        QTest::newRow("getVoucherGeneratorByPrefix: no prefix matches")
            << Call::GeneratorByPrefix << Reply::json(200, R"({"value":[]})") << "null";
        // Unlike the lookup by style, two matches give null: the prefix has to lead to a single
        // generator, and the first one is not picked on its own.
        QTest::newRow("getVoucherGeneratorByPrefix: two match")
            << Call::GeneratorByPrefix
            << Reply::json(200, R"({"value":[{"VoucherGeneratorId":8},{"VoucherGeneratorId":9}]})") << "null";
        // The error body is valid JSON without the flag, so it decodes to a result that is not
        // redeemed. The caller gets null only when there is nothing to decode.
        rows("tryUseVoucher", Call::TryUseVoucher, Reply::json(200, R"({"IsVoucherRedeemed":true})"), "redeemed 1",
             Reply::json(500, R"({"Message":"error"})"), "redeemed 0", "null");
        // An entity write: the status says it all, never the body.
        QTest::newRow("createFidelityCard: 201") << Call::CreateFidelityCard << Reply::withStatus(201) << "done";
        // A 400 is a refusal. The error object is empty, so no reason follows the status in the
        // text.
        QTest::newRow("createFidelityCard: 400") << Call::CreateFidelityCard
                                                 << Reply::json(400, R"({"odata.error":{}})") << "refused 400";
        QTest::newRow("createFidelityCard: 200 with a body that does not decode")
            << Call::CreateFidelityCard << undecodable << "done";
        // Without an answer the caller cannot know whether the card was created, so the outcome is
        // "lost" and not "refused".
        QTest::newRow("createFidelityCard: no answer") << Call::CreateFidelityCard << noAnswer << "lost";
        // The error object of a 500 reply is decoded and handed on, so the caller can show its
        // code.
        rows("getFidelityCardInfo", Call::GetFidelityCardInfo,
             Reply::json(200, R"({"CardInfo":{"AvailablePointsAmount":120}})"), "points 120",
             Reply::json(500, R"({"Error":{"Code":"E7"}})"), "error E7", "null");
        // A 500 gives "lost 500" although the body names a reason, since a server error does not
        // tell whether the request was carried out. With no readable answer there is no status to
        // show either.
        rows("getRedemptionRules", Call::GetRedemptionRules,
             Reply::json(200, R"({"ResultCode":0,"Rules":[{"RequiredPoints":100,"RedemptionValue":5}]})"),
             "done, 1 rules", Reply::json(500, R"({"ErrorMessage":"no card"})"), "lost 500", "lost");
        // A refusal without a reason is never a list of rules.
        QTest::newRow("getRedemptionRules: a code of failure without a reason")
            << Call::GetRedemptionRules << Reply::json(200, R"({"ResultCode":2})") << "refused 200";
        // A missing code does not count as a failure when the list is there, even if that list is
        // empty.
        QTest::newRow("getRedemptionRules: rules without a code")
            << Call::GetRedemptionRules << Reply::json(200, R"({"Rules":[]})") << "done, 0 rules";
        rows("requestVirtualFidelity", Call::RequestVirtualFidelity,
             Reply::json(200, R"({"ResultCode":0,"FidelityCustomerId":"FC1"})"), "done, customer 'FC1'",
             Reply::json(500, R"({"ResultCode":3})"), "lost 500", "lost");
        rows("registerClientFidelity", Call::RegisterClientFidelity,
             Reply::json(200, R"({"ResultCode":0,"FidelityCustomerId":"FC1"})"), "done, customer 'FC1'",
             Reply::json(500, R"({"ResultCode":3})"), "lost 500", "lost");
        // An enrolment refused by its code keeps every reason of the reply; one answered
        // without the loyalty customer may or may not have been carried out.
        QTest::newRow("registerClientFidelity: refused by its code with a result message")
            << Call::RegisterClientFidelity << Reply::json(200, R"({"ResultCode":1,"ResultMessage":"Carta già usata"})")
            << "refused 200: Carta già usata";
        QTest::newRow("registerClientFidelity: an empty record")
            << Call::RegisterClientFidelity << Reply::json(200, R"({"ResultCode":0,"FidelityCustomerId":""})") << "lost";
        rows("updateClientFidelity", Call::UpdateClientFidelity,
             Reply::json(200, R"({"ResultCode":0,"FidelityCustomerId":"FC1"})"), "done, customer 'FC1'",
             Reply::json(500, R"({"ResultCode":3})"), "lost 500", "lost");
        // A 400 is a refusal, and the ErrorMessage of its body becomes the reason after the colon.
        // Compare the enrolments above, where a 500 gives "lost 500".
        rows("tryGenerateWelcomeVoucher", Call::TryGenerateWelcomeVoucher,
             Reply::json(200, R"({"IsContactValid":true,"VoucherCode":"W1"})"), "done, valid 1 voucher W1",
             Reply::json(400, R"({"ResultCode":1,"ErrorMessage":"Generatore non attivo"})"),
             "refused 400: Generatore non attivo", "lost");
        // Every failure gives a response with an empty list and not null, so a caller cannot tell
        // it from a contact who has no vouchers.
        rows("loadContactVouchers", Call::LoadContactVouchers,
             Reply::json(200, R"({"ContactVouchers":[{"ContactId":"C-1","VoucherCode":"W1"}]})"), "1 vouchers",
             Reply::json(500, R"({"Message":"error"})"), "0 vouchers", "0 vouchers");
        // An HTTP error with a JSON body gives a reply with an empty list, whereas a body that
        // does not decode, or no answer, gives null.
        rows("loadSatispayPendingPayments", Call::LoadSatispayPendingPayments,
             Reply::json(200, R"({"ResultCode":0,"satispayPayments":[{"id":"p-1"},{"id":"p-2"}]})"), "2 pending",
             Reply::json(500, R"({"ResultCode":1})"), "0 pending", "null");
        rows("acceptSatispayPayment", Call::AcceptSatispayPayment, Reply::json(200, R"({"ResultCode":0})"), "done",
             Reply::json(500, R"({"ResultCode":2})"), "lost 500", "lost");
        rows("cancelSatispayPayment", Call::CancelSatispayPayment, Reply::json(200, R"({"ResultCode":0})"), "done",
             Reply::json(500, R"({"ResultCode":2})"), "lost 500", "lost");
        rows("voidSatispayPayment", Call::VoidSatispayPayment, Reply::json(200, R"({"ResultCode":0})"), "done",
             Reply::json(500, R"({"ResultCode":2})"), "lost 500", "lost");
    }
    void completesWith()
    {
        QFETCH(Call, call);
        QFETCH(Reply, reply);
        QFETCH(QString, result);
        // The reply has to be in place before the call starts, because run returns only after the
        // completion.
        server_.setFallback(reply);
        QCOMPARE(run(call), result);
    }

    // The steps build on each other and must keep their order. The first load leaves two entries,
    // so each failure that follows can show, with "0, 2 types", that the list was neither replaced
    // nor cleared.
    void fidelityCardTypesAreReplacedOnlyByAList()
    {
        server_.setFallback(Reply::json(200, R"({"ResultCode":0,"FidelityCardTypes":[{"Name":"Gold"},{"Name":"Blue"}]})"));
        QCOMPARE(run(Call::LoadFidelityCardTypes), QStringLiteral("1, 2 types"));
        QCOMPARE(state()._fidelityCardTypes.first()->name, QStringLiteral("Gold"));

        // A failure leaves the list.
        server_.setFallback(Reply::withStatus(502, "bad gateway", "text/plain"));
        QCOMPARE(run(Call::LoadFidelityCardTypes), QStringLiteral("0, 2 types"));
        server_.setFallback(Reply::closeWithoutAnswer());
        QCOMPARE(run(Call::LoadFidelityCardTypes), QStringLiteral("0, 2 types"));

        // An error object, or a reply without its list, leaves it too.
        server_.setFallback(Reply::json(500, R"({"ResultCode":1,"ErrorMessage":"no types"})"));
        QCOMPARE(run(Call::LoadFidelityCardTypes), QStringLiteral("0, 2 types"));
        // The same empty list under status 200 clears the entries in the last step; under a 500 it
        // is ignored, so the status decides before the content does.
        server_.setFallback(Reply::json(500, R"({"ResultCode":1,"FidelityCardTypes":[]})"));
        QCOMPARE(run(Call::LoadFidelityCardTypes), QStringLiteral("0, 2 types"));
        server_.setFallback(Reply::json(200, R"({"ResultCode":0})"));
        QCOMPARE(run(Call::LoadFidelityCardTypes), QStringLiteral("0, 2 types"));

        // An empty list empties it.
        server_.setFallback(Reply::json(200, R"({"ResultCode":0,"FidelityCardTypes":[]})"));
        QCOMPARE(run(Call::LoadFidelityCardTypes), QStringLiteral("1, 0 types"));
    }

    void fidelityCardIsSentWithoutItsNestedRecords()
    {
        server_.setFallback(Reply::withStatus(201));
        auto card = cardWithInfoAndType();
        auto done = outcome<WriteOutcome>();
        state().createFidelityCard(card, done->completion());
        QVERIFY(done->wait());
        // A "done" outcome means that the server answered, so a request has been recorded before
        // first() is called.
        QCOMPARE(done->value.describe(), QStringLiteral("done"));
        const QJsonObject sent = QJsonDocument::fromJson(server_.requests().first().body).object();
        // A body that is not a JSON object would parse to an empty object, and the two checks
        // below would then pass without proving anything.
        QVERIFY(!sent.isEmpty());
        QVERIFY(!sent.contains("CardInfo"));
        QVERIFY(!sent.contains("FidelityCardTypes"));
        // The nested records are left out of the body only. The caller's card is shared with the
        // operation and must keep both of them after the call.
        QVERIFY(card->cardInfo);
        QVERIFY(card->fidelityCardType);
        QCOMPARE(card->fidelityCardType->name, QStringLiteral("Gold"));
    }

    // What the overlay is not given is not taken back: someone else's overlay stays.
    void quietOperationsLeaveOthersOverlayAlone_data()
    {
        QTest::addColumn<bool>("createVoucher");
        QTest::addColumn<Reply>("reply");
        QTest::newRow("createVoucher answered") << true << Reply::json(200, R"({"ResultCode":"0"})");
        QTest::newRow("createVoucher without answer") << true << Reply::closeWithoutAnswer();
        QTest::newRow("quiet Satispay list answered") << false << Reply::json(200, R"({"ResultCode":0})");
        QTest::newRow("quiet Satispay list without answer") << false << Reply::closeWithoutAnswer();
    }
    void quietOperationsLeaveOthersOverlayAlone()
    {
        QFETCH(bool, createVoucher);
        QFETCH(Reply, reply);
        server_.setFallback(reply);
        // This overlay stands for one that belongs to another operation. From here on the count
        // must stay at 1: a 2 would mean that the quiet call showed its own, a 0 that it hid this
        // one.
        ProgressOverlay::current().show(QStringLiteral("someone else's"));
        auto done = outcome<bool>();
        if (createVoucher) {
            // The reply itself does not matter here. The wrapper passes true to the recorder,
            // which notes the overlay count and the indicator at the moment of completion.
            state().createVoucher(std::make_shared<CreateVoucherRequest>(),
                                  [done](std::shared_ptr<CreateVoucherResponse>) { done->completion()(true); });
        } else {
            state().loadSatispayPendingPayments(false, [done](std::shared_ptr<GetPendingPaymentsResponse>) {
                done->completion()(true);
            });
        }
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QCOMPARE(ProgressOverlay::current().text(), QStringLiteral("someone else's"));
        QVERIFY(!NetworkActivityIndicator::isVisible());
        QVERIFY(done->wait());
        QCOMPARE(done->overlayCountDuringCompletion, 1);
        QVERIFY(!done->indicatorDuringCompletion);
        // Lets the event loop run a little longer, so that a hide which comes after the completion
        // would still show in the next check.
        QTest::qWait(20);
        QCOMPARE(ProgressOverlay::current().count(), 1);
        // Balances the show at the start of the test; without it, cleanup would wait for a count
        // of 0 and fail.
        ProgressOverlay::current().hide();
    }

    void whatCannotBeSentCompletesAtOnce_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("result");
        // Put into an address unchecked, this store id would add a second cashRegister parameter.
        // It starts with a valid number, so the whole text has to be checked and not just its
        // beginning.
        const QString injected = QStringLiteral("12&cashRegister=9");
        QTest::newRow("validateVoucher, store id not a number") << Call::ValidateVoucher << injected
                                                                << "code '' voucher ''";
        QTest::newRow("getFidelityCardInfo, store id not a number") << Call::GetFidelityCardInfo << injected << "null";
        QTest::newRow("registerClientFidelity, store id not a number")
            << Call::RegisterClientFidelity << injected << "unsent";
        QTest::newRow("loadContactVouchers, store id not a number") << Call::LoadContactVouchers << injected
                                                                    << "0 vouchers";
        QTest::newRow("tryUseVoucher, store id not a number") << Call::TryUseVoucher << injected << "null";
        // The second number is the size of the list in the shared controller, so entries left
        // there by an earlier load could show up here. The test that replaces the list ends by
        // emptying it.
        QTest::newRow("loadFidelityCardTypes, store id not a number")
            << Call::LoadFidelityCardTypes << injected << "0, 0 types";
        QTest::newRow("acceptSatispayPayment, store id not a number") << Call::AcceptSatispayPayment << injected
                                                                      << "unsent";
    }
    void whatCannotBeSentCompletesAtOnce()
    {
        QFETCH(Call, call);
        QFETCH(QString, storeId);
        QFETCH(QString, result);
        // Overwrites the store id that init has just set. Reads give the same value as for a
        // missing answer, while writes give "unsent" and not "lost": here it is certain that
        // nothing was carried out.
        UserDefaults::standard().setString(Keys::storeId, storeId);
        QCOMPARE(run(call), result);
        QVERIFY(server_.requests().isEmpty());
    }

    // No address or body carries NaN or an infinity: the request is not sent and its caller
    // gets the failure value.
    void amountsThatAreNotFiniteAreNotSent()
    {
        auto order = std::make_shared<WorkOrder>();
        order->OrderId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
        // NaN would go into the address as VoucherValue. The order has no voucher code, which
        // alone does not stop a request, as the row for a work order without voucher shows.
        order->VoucherValue = std::numeric_limits<double>::quiet_NaN();
        state()._workOrder = order;
        auto used = outcome<std::shared_ptr<UseVoucherResult>>();
        state().tryUseVoucher(used->completion());

        auto voided = outcome<WriteOutcome>();
        // Here the amount is an infinity in the address; the gift card below tries NaN in a JSON
        // body, which has no way to write such a number.
        state().voidSatispayPaymentWrite(QStringLiteral("p-1"), std::numeric_limits<double>::infinity(), voided->completion());

        auto request = std::make_shared<CreateVoucherRequest>();
        request->voucherGeneratorCode = QStringLiteral("GIFT");
        request->amount = std::numeric_limits<double>::quiet_NaN();
        auto created = outcome<std::shared_ptr<CreateVoucherResponse>>();
        state().createVoucher(request, created->completion());

        // The three calls are started before any of them is waited for, and each has its own
        // recorder, so their order of completion does not matter.
        QVERIFY(used->wait() && voided->wait() && created->wait());
        QVERIFY(!used->value);
        // A write reports the kind of failure, whereas the other two operations have only a null
        // result to give.
        QCOMPARE(voided->value.kind, WriteOutcome::Kind::Unsent);
        QVERIFY(!created->value);
        QVERIFY(server_.requests().isEmpty());
    }

    void tryUseVoucherWithoutWorkOrderSendsNothing()
    {
        // Cleared explicitly, because other tests leave their work order in the shared controller.
        // With none, tryUseVoucher must still call its completion, with null, so that a waiting
        // caller is not left hanging.
        state()._workOrder = nullptr;
        auto done = outcome<std::shared_ptr<UseVoucherResult>>();
        state().tryUseVoucher(done->completion());
        QVERIFY(done->wait());
        QVERIFY(!done->value);
        QVERIFY(server_.requests().isEmpty());
    }
};

BREVAN_TEST(VoucherOperationsTests)
#include "VoucherOperationsTests.moc"
