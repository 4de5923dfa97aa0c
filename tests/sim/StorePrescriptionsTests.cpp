// The simulated store's prescriptions read requests as strictly as the back office: what it
// refuses, and what it keeps of a created and an updated prescription, through the app's own
// calls where the app can make them.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/ClinicalStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace sim_testing;

namespace {
// The rest is appended exactly as given, so the caller must already have escaped it, as with %20
// for the spaces in a query.
QByteArray prescriptionsPath(const char* rest)
{
    return QByteArray("/Ostrela/v4/contactsodata/dataservice.svc/") + rest;
}

// A complete body for the cases below to spoil in one place each. ClinicalStatusNumber is a JSON
// number while the sphere is text, and the left sphere is sent as null and not left out.
QJsonObject newPrescription(const QString& contactId)
{
    return {{"ClinicalStatusId", "6F9619FF-8B86-D011-B42D-00C04FC96401"},
            {"ClinicalStatusNumber", 51},
            {"StoreId", 1},
            {"ContactId", contactId},
            {"CreateTime", "2026-03-01T10:00:00"},
            {"ExpiryDate", "2028-03-01T10:00:00"},
            {"PrescriptionType", "GL"},
            {"R_DIST_SPHERE", "-1.50"},
            {"L_DIST_SPHERE", QJsonValue::Null}};
}
}

class StorePrescriptionsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The four POST rows have their fault in the body and the two PATCH rows in the target.
    void refusedRequestsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        // These words must match those the test compares with; a word it does not know leaves the
        // body as it was.
        QTest::addColumn<QString>("change"); // what is wrong with the body
        QTest::addColumn<int>("status");
        QTest::newRow("a customer written") << QByteArray("POST") << prescriptionsPath("ClinicalStatus") << "Contacts" << 400;
        QTest::newRow("a number as text") << QByteArray("POST") << prescriptionsPath("ClinicalStatus") << "number" << 400;
        QTest::newRow("no id") << QByteArray("POST") << prescriptionsPath("ClinicalStatus") << "id" << 400;
        QTest::newRow("another store") << QByteArray("POST") << prescriptionsPath("ClinicalStatus") << "store" << 400;
        QTest::newRow("an unknown prescription")
            << QByteArray("PATCH") << prescriptionsPath("ClinicalStatus(guid'6F9619FF-8B86-D011-B42D-00C04FC96401')") << ""
            << 404;
        // The id is the one of the row above, but quoted without the guid prefix. That makes the
        // key malformed, which is 400, where a well-formed key that finds nothing is 404.
        QTest::newRow("a key that is no guid")
            << QByteArray("PATCH") << prescriptionsPath("ClinicalStatus('6F9619FF-8B86-D011-B42D-00C04FC96401')") << "" << 400;
    }
    // Each row starts from the same body and a new store, so the status can only come from the one
    // change or from the target.
    void refusedRequestsChangeNothing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QString, change);
        QFETCH(int, status);
        SimulatedStore store;
        const QString contactId = store.office->data().customers().at(2).toObject().value("ContactId").toString();
        QJsonObject body = newPrescription(contactId);
        // The nested customer is the very one ContactId names, so it is the writing of a customer
        // along with the prescription that is refused, not a mismatch between the two.
        if (change == "Contacts")
            body.insert("Contacts", QJsonObject{{"ContactId", contactId}});
        else if (change == "number")
            body.insert("ClinicalStatusNumber", "51");
        else if (change == "id")
            body.remove("ClinicalStatusId");
        else if (change == "store")
            body.insert("StoreId", 99);
        // The request goes straight to the office and not through the StateController, which lets
        // the test choose the method, target and body freely.
        const auto reply = askOffice(*store.office, method, target, QJsonDocument(body).toJson());
        QCOMPARE(reply.status, status);
        // The status alone would not show that nothing was kept, so the list of saved
        // prescriptions is checked as well.
        QVERIFY(store.office->savedClinicalStatuses().isEmpty());
    }

    void listsAndPagesAsTheServiceDoes()
    {
        SimulatedStore store;
        // An order by a member the type lacks is refused; without a filter, every store's are read.
        QCOMPARE(askOffice(*store.office, "GET", prescriptionsPath("ClinicalStatus?$filter=StoreId%20eq%201&$orderby=Name"))
                     .status,
                 400);
        QCOMPARE(askOffice(*store.office, "GET", prescriptionsPath("ClinicalStatus?$orderby=CreateTime%20desc")).status, 200);
        StateController& state = store.connect();
        auto first = outcome<std::optional<bool>>();
        // No contact and no prescription type narrow this read; 20 is the size of the page and 0
        // the number skipped.
        state.loadClinicalStatuses(std::nullopt, std::nullopt, 20, 0, first->completion());
        QVERIFY(first->wait());
        QCOMPARE(first->value, std::optional<bool>(true));
        QCOMPARE(state._clinicalStatus.size(), 20);
        auto next = outcome<std::optional<bool>>();
        // Skips 40 although only 20 are loaded, so numbers 20 to 39 are never read. The page is
        // added to the list: 20 from before and the 10 that remain make 30.
        state.loadClinicalStatuses(std::nullopt, std::nullopt, 20, 40, next->completion());
        QVERIFY(next->wait());
        QCOMPARE(state._clinicalStatus.size(), 30); // 50 in the store: the last 10 after 40
        // Each page must run newest first. Index 19 ends the first page and 20 begins the second,
        // so the pair that meets at 20 is exempt.
        for (qsizetype i = 1; i < state._clinicalStatus.size(); ++i)
            QVERIFY(state._clinicalStatus.at(i - 1)->CreateTime >= state._clinicalStatus.at(i)->CreateTime || i == 20);
        auto last = outcome<std::optional<qint64>>();
        state.getLastClinicalStatusNumber(last->completion());
        QVERIFY(last->wait());
        QCOMPARE(last->value, std::optional<qint64>(50));
    }

    // Takes one prescription through its life: not found, created, found, refused when created
    // again, updated, and read back in the customer's list.
    void createdAndUpdatedAreKept()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const QJsonObject customer = store.office->data().customers().at(2).toObject();
        // The same object goes through every call, so all of them use its one ClinicalStatusId.
        // That is what makes the second create a duplicate.
        auto status = std::make_shared<ClinicalStatus>();
        status->ContactId = customer.value("ContactId").toString();
        status->ClinicalStatusNumber = 51;
        status->PrescriptionType = QStringLiteral("CL");
        status->R_DIST_RB = QStringLiteral("8.6");
        auto before = outcome<std::optional<bool>>();
        state.findClinicalStatus(status->ClinicalStatusId, before->completion());
        QVERIFY(before->wait());
        // False is an answer, that there is no such prescription; a failed request would leave the
        // optional empty and not pass.
        QCOMPARE(before->value, std::optional<bool>(false));
        auto created = outcome<WriteOutcome>();
        state.createClinicalStatus(status, created->completion());
        QVERIFY(created->wait());
        // Comparing the description and not just success means a failing test prints the reason
        // for the refusal.
        QCOMPARE(created->value.describe(), QStringLiteral("done"));
        auto found = outcome<std::optional<bool>>();
        state.findClinicalStatus(status->ClinicalStatusId, found->completion());
        QVERIFY(found->wait());
        QCOMPARE(found->value, std::optional<bool>(true));
        auto again = outcome<WriteOutcome>();
        state.createClinicalStatus(status, again->completion());
        QVERIFY(again->wait());
        QCOMPARE(again->value.describe(), QStringLiteral("refused 409: A ClinicalStatus with this key exists.")); // the same key twice

        status->R_DIST_RB = QStringLiteral("8.8");
        // A fixed time, so that its text in the saved JSON can be compared exactly further down.
        status->ModifyTime = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        auto updated = outcome<WriteOutcome>();
        state.updateClinicalStatus(status, updated->completion());
        QVERIFY(updated->wait());
        QCOMPARE(updated->value.describe(), QStringLiteral("done"));
        const QJsonArray saved = store.office->savedClinicalStatuses();
        // One entry for the create and one for the update, in that order; the refused duplicate
        // between them left none. Index 1 is therefore the update.
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(1).toObject().value("R_DIST_RB").toString(), QStringLiteral("8.8"));
        QCOMPARE(saved.at(1).toObject().value("ModifyTime").toString(), QStringLiteral("2026-03-02T09:00:00"));
        // The number was not changed, yet it must be in the update as a JSON number: toInteger
        // gives 0 for text.
        QCOMPARE(saved.at(1).toObject().value("ClinicalStatusNumber").toInteger(), 51);

        auto listed = outcome<std::optional<bool>>();
        // Narrowed to this customer and type, and starting at 0, the list must hold a single
        // entry: the update changed the prescription and did not add a second. This relies on the
        // customer having no other of type CL.
        state.loadClinicalStatuses(status->ContactId, QStringLiteral("CL"), 100, 0, listed->completion());
        QVERIFY(listed->wait());
        QCOMPARE(state._clinicalStatus.size(), 1);
        QCOMPARE(state._clinicalStatus.first()->R_DIST_RB, std::optional<QString>("8.8"));
        QVERIFY(state._clinicalStatus.first()->Contact);
    }
};

BREVAN_TEST(StorePrescriptionsTests)
#include "StorePrescriptionsTests.moc"
