// A store-id setting that is not a whole number: one rule for every request that carries the
// store, in its body or in its address. Nothing is sent and the operation completes with its
// failure value, as when no answer came.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/ClinicalStatus.h"
#include "records/ContainerRecords.h"
#include "records/DocumentRecords.h"
#include "records/GenericResponses.h"
#include "records/PrescriberRecords.h"
#include "records/ProductEditorRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"

#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
using Said = std::function<void(QString)>;

const QUuid realId = QUuid::fromString(QStringLiteral("{0a000000-0000-4000-8000-00000000000a}"));

// Gives a flag as text, so that one QString column in the table can hold the expected result of
// every operation.
QString storeFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An empty optional gives "none" and so stays apart from an answer of false. The inner call picks
// the bool overload, because *value is a plain bool.
QString storeFlag(const std::optional<bool>& value)
{
    return value ? storeFlag(*value) : QStringLiteral("none");
}

// Tells only whether a reply object arrived; its contents are not looked at.
template <class Result>
QString found(const std::shared_ptr<Result>& result)
{
    return result ? QStringLiteral("reply") : QStringLiteral("null");
}

// The operations whose store used to go out as 0, 1, -1 or not at all. Each request is made
// after the setting has been spoilt, as a screen would make it.
void start(StateController& state, const QString& name, const Said& said)
{
    // The name must match the operation column of the table letter for letter. A name that fits no
    // branch starts nothing and never calls said, so the waiting test fails.
    if (name == "sendEmail") {
        state.sendEmail(EmailRequest::init(QStringLiteral("a@b.it"), QStringLiteral("EMAIL_INV")),
                        [said](const WriteOutcome& outcome) { said(outcome.describe()); });
    } else if (name == "sendWorkOrderEmail") {
        state.sendWorkOrderEmail(std::make_shared<EmailWORequest>(QStringLiteral("O1"), QStringLiteral("R1")),
                                 [said](const WriteOutcome& outcome) { said(outcome.describe()); });
    } else if (name == "getWorkOrderReport") {
        auto request = std::make_shared<WorkOrderReportRequest>();
        // With a real order id, a null id cannot be the reason why nothing is sent. The store is
        // not set here.
        request->orderId = realId;
        // The result is read without a null check: a report that cannot be sent still completes
        // with a result object, whose code the rows expect to be -1.
        state.getWorkOrderReport(request, [said](auto result) { said(QString::number(result->resultCode)); });
    } else if (name == "getConformityReport") {
        auto request = ConformityReportRequest::init();
        request->orderDetailId = realId;
        state.getConformityReport(request, [said](auto result) { said(QString::number(result->resultCode)); });
    } else if (name == "createClinicalStatus") {
        state.createClinicalStatus(std::make_shared<ClinicalStatus>(),
                                   [said](const WriteOutcome& outcome) { said(outcome.describe()); });
    } else if (name == "saveAttachments") {
        state.saveAttachments(std::make_shared<Attachment>(), [said](const WriteOutcome& outcome) { said(outcome.describe()); });
    } else if (name == "saveCustomProduct") {
        state.saveCustomProduct(std::make_shared<CustomProduct>(),
                                [said](const WriteOutcome& outcome) { said(outcome.describe()); });
    } else if (name == "saveProductContainer") {
        state.saveProductContainer(std::make_shared<ProductContainer>(),
                                   [said](const WriteOutcome& outcome) { said(outcome.describe()); });
    } else if (name == "createVoucher") {
        state.createVoucher(std::make_shared<CreateVoucherRequest>(), [said](auto reply) { said(found(reply)); });
    } else if (name == "getNextProgressive") {
        state.getNextProgressive(QStringLiteral("ProductCode"), [said](std::optional<qint64> number) {
            said(number ? QString::number(*number) : QStringLiteral("none"));
        });
    } else if (name == "loadStyleInfoByCode") {
        // Inside this lambda found is the optional parameter, which hides the helper of the same
        // name.
        state.loadStyleInfoByCode(QStringLiteral("RB3025"), [said](std::optional<bool> found) { said(storeFlag(found)); });
    } else if (name == "work order repricing") {
        // Repricing starts from a work order and not from the controller, so state is not used in
        // this branch.
        auto order = std::make_shared<WorkOrder>();
        auto row = std::make_shared<WorkOrderDetail>();
        row->RowType = QStringLiteral("OTH");
        order->OrderDetail = {row};
        // The completion captures order as well, which keeps the work order alive after start has
        // returned.
        order->recalculate(true, [said, order](bool priced) { said(storeFlag(priced)); });
    }
}
}

// Runs one table of operations against a fake server that would answer with success. Since init
// spoils the store id before each row, a row passes only if the operation completes with its
// failure text and the server has seen no request.
class StoreSettingTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.isListening()); }

    void init()
    {
        // "12a" begins with digits, so a reader that stopped at the first bad character would take
        // it for store 12. It has to be refused as a whole.
        useFakeBackOffice(server_, QStringLiteral("12a"));
        // Whatever got through would be answered as a success.
        server_.setFallback(Reply::json(200, R"({"ResultCode":0,"value":[{"Code":"RB3025"}]})"));
        // The user id is well formed, which leaves the store id as the spoilt setting.
        UserDefaults::standard().setString(Keys::loggedInUserId, realId.toString(QUuid::WithoutBraces));
    }

    // Polls until no overlay is left, so an operation that gives up early must still take back the
    // overlay it showed.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    void requestWithTheStoreIsNotSent_data()
    {
        // The failure text depends on what the completion receives: "unsent" from a write outcome,
        // "-1" from a report's code, "null" for a missing reply, "none" for an empty optional and
        // "false" from repricing.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("failure");
        QTest::newRow("e-mail (store 0 in the body)") << "sendEmail" << "unsent";
        QTest::newRow("work-order e-mail (store 0 in the body)") << "sendWorkOrderEmail" << "unsent";
        QTest::newRow("work-order report (store 0 in the body)") << "getWorkOrderReport" << "-1";
        QTest::newRow("conformity report (store 0 in the body)") << "getConformityReport" << "-1";
        QTest::newRow("new prescription (store 1 in the body)") << "createClinicalStatus" << "unsent";
        QTest::newRow("attachment (no store in the body)") << "saveAttachments" << "unsent";
        QTest::newRow("new product (no store in the body)") << "saveCustomProduct" << "unsent";
        QTest::newRow("product container (no store in the body)") << "saveProductContainer" << "unsent";
        QTest::newRow("gift card (store -1 in the body)") << "createVoucher" << "null";
        QTest::newRow("work-order repricing (no store in the cart)") << "work order repricing" << "false";
        QTest::newRow("next progressive (store 0 in the address)") << "getNextProgressive" << "none";
        QTest::newRow("product lookup (store 0 in the address)") << "loadStyleInfoByCode" << "none";
    }
    void requestWithTheStoreIsNotSent()
    {
        QFETCH(QString, operation);
        QFETCH(QString, failure);
        auto done = outcome<QString>();
        start(StateController::shared(), operation, done->completion());
        QVERIFY(done->wait());
        // One completion is expected: a failure reported twice would make this 2.
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, failure);
        QVERIFY(server_.requests().isEmpty());
    }
};

// The moc include that follows is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code compiled within that same file.
BREVAN_TEST(StoreSettingTests)
#include "StoreSettingTests.moc"
