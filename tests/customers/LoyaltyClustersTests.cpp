// The editors' loyalty card and clusters: the picker's items from the loaded clusters and the
// customer's links, the links the choice makes, their save and its failure, the company's card
// types and when the loyalty customer is updated.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "records/CustomerCompanionRecords.h"
#include "records/LoyaltyRecords.h"
#include "ui/CustomCheckBoxViewController.h"

#include <QPushButton>

using namespace customers_testing;

namespace {
// Only companyCardTypes answers this path, and it also waits for a request on it before looking at
// the card fields.
const QByteArray loyaltyTypesPath = enginePath + "Fidelity/GetFidelityCardTypes";
// updatingTheLoyaltyCustomer reads its outcome from this path: a request recorded here means the
// update was sent, none means it was held back.
const QByteArray loyaltyUpdatePath = enginePath + "Fidelity/UpdateClientFidelity";

// The third cluster has no ContactClusterId, so four loaded clusters give three picker items:
// Sport at 0, Lavoro at 1, VIP at 2. The picker test addresses the items by these positions, so
// the order here matters.
QJsonArray loyaltyClusters()
{
    return {QJsonObject{{"ContactClusterId", 1}, {"Code", "SPO"}, {"Name", "Sport"}},
            QJsonObject{{"ContactClusterId", 2}, {"Code", "LAV"}, {"Name", "Lavoro"}},
            QJsonObject{{"Code", "X"}, {"Name", "Senza id"}},
            QJsonObject{{"ContactClusterId", 3}, {"Code", "VIP"}, {"Name", "VIP"}}};
}

// A link as the customer already has it. The cluster id goes both on the link and on the nested
// cluster, and the external code is made from it: cluster 3 gives "E3". The detail id is set,
// which tells these links from one the editor creates.
std::shared_ptr<ContactClusterDetails> loyaltyLink(qint64 detail, qint64 cluster, const QString& name, bool enabled)
{
    auto link = std::make_shared<ContactClusterDetails>();
    link->contactClusterDetailId = detail;
    link->contactClusterId = cluster;
    link->contactId = QStringLiteral("5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D");
    link->contactExternalCode = QStringLiteral("E%1").arg(cluster);
    link->isEnabled = enabled;
    link->contactCluster = std::make_shared<ContactClusters>();
    link->contactCluster->contactClusterId = cluster;
    link->contactCluster->name = name;
    return link;
}
}

namespace {
const QByteArray loyaltyCardsPath = odataPath + "FidelityCards";

// A stand-in for the enrolment screen of the payments library: keeps what the editor hands over.
class EnrolmentStub : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QObject* fidelityRegistrationViewControllerDelegate MEMBER receiver)
public:
    std::shared_ptr<Contact> contact;
    // Starts null, so finding the editor here later proves that it set itself as the receiver.
    QObject* receiver = nullptr;
};

// Card and type carry the same type id, 4. Only the repository and the virtual flag vary, because
// they decide whether the editor stores the card at once or has it decoded first.
std::shared_ptr<FidelityCard> enrolledCard(const QString& repository, bool isVirtual)
{
    auto card = std::make_shared<FidelityCard>();
    card->cardBarcode = QStringLiteral("2900000000101");
    card->fidelityCardTypeId = 4;
    card->fidelityCardType = std::make_shared<FidelityCardTypes>();
    card->fidelityCardType->fidelityCardTypeId = 4;
    card->fidelityCardType->name = QStringLiteral("Vista Card");
    card->fidelityCardType->repositoryType = repository;
    card->fidelityCardType->isVirtual = isVirtual;
    return card;
}
}

// Each test opens an editor in a new CustomersWorld against the fake server, lets it finish
// loading, drives it through its public members and then compares the requests, the alerts and the
// customer object.
class LoyaltyClustersTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Built again in init and dropped in cleanup, so no screen outlives its test.
    std::unique_ptr<CustomersWorld> world_;
    // One recorder serves all the tests and is emptied in init; its count of saved customers is
    // how a test knows that a save has ended.
    RecordingSaveDelegate delegate_;

    // Works for the person's and the company's editor alike. It waits first for the clusters, then
    // for the progress overlay to go. A timeout does not fail here, since both results are
    // dropped; it shows up in the checks that follow. The same pointer is returned so that opening
    // and waiting fit in one expression.
    template <class Editor>
    Editor* openLoaded(Editor* editor)
    {
        (void)QTest::qWaitFor([editor] { return editor->contactClusters.has_value(); });
        (void)QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; });
        // Lets what is still queued run before the caller reads the fields.
        flushEvents();
        return editor;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCustomerScreens();
        // The enrolment test recognises this stub on top of the navigation after "Register" is
        // tapped, so it has to be registered under the identifier the editor asks for.
        Storyboard::registerScreen<EnrolmentStub>(QStringLiteral("Main"), QStringLiteral("fidelityRegistrationViewController"));
    }

    // Runs before each test and each data row. These are the replies the editors need to open and
    // save; a test adds its own afterwards, before it opens the editor.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_, loyaltyClusters());
        signInStore();
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        server_.on("GET", duplicatesPath, Reply::json(200, listReply({})));
        server_.on("GET", fiscalCodePath, Reply::json(200, R"({"value":"DMCNNA80C45H501O"})"));
        // A matching rule instead of a fixed path, because a customer's PATCH goes to a longer
        // path that only starts with contactsPath. The 204 has no body.
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "PATCH" && request.path.startsWith(contactsPath);
        }, [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
        // The state is shared by the whole process, and updatingTheLoyaltyCustomer leaves a card
        // type in it that the next test must not find.
        StateController::shared()._fidelityCardTypes.clear();
        delegate_.saved.clear();
        AlertRecorder::instance().clear();
        world_ = std::make_unique<CustomersWorld>();
    }

    void cleanup()
    {
        // The screens go before the server is cleared, and the overlay count must then come back
        // to 0, because the next test's openLoaded waits for that same count.
        world_.reset();
        server_.clear();
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void pickerItemsAndTheLinksOfAChoice()
    {
        auto contact = storedCustomer();
        // The start covers three cases at once: Lavoro has a link that is off, VIP has one that is
        // on, and Sport has none.
        contact->contactClusterDetails = QList<std::shared_ptr<ContactClusterDetails>>{
            loyaltyLink(10, 2, QStringLiteral("Lavoro"), false), loyaltyLink(11, 3, QStringLiteral("VIP"), true)};
        EditViewController* editor = openLoaded(world_->openPerson(contact, false, &delegate_));
        // Only enabled links are named, so Lavoro, linked but off, does not appear.
        QCOMPARE(editor->tfClusters->text(), QStringLiteral("VIP"));

        // The cluster without an id is left out; the links' marks and codes come along.
        const ItemList items = editor->clusterPickerItems();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0)->itemName(), QStringLiteral("Sport"));
        QVERIFY(!items.at(0)->isChecked());
        QVERIFY(!items.at(1)->isChecked());
        // The code comes from the customer's link, made by loyaltyLink for cluster 3, not from the
        // loaded cluster, whose own code is "VIP".
        QCOMPARE(items.at(2)->externalCode(), QStringLiteral("E3"));
        QVERIFY(items.at(2)->isChecked());

        // Sport and Lavoro checked, VIP unchecked: Lavoro's link comes back on, Sport gets a new
        // one, VIP's stays, disabled.
        items.at(0)->setChecked(true);
        items.at(0)->setExternalCode(QStringLiteral("S-9"));
        items.at(1)->setChecked(true);
        // The call receives only the checked items. VIP is turned off by being absent from the
        // list, not by its own mark, which is still checked here.
        editor->checkBoxItemsSelected({items.at(0), items.at(1)});
        QVERIFY(editor->hasUnsavedChanges());
        // The selection named Sport first, yet the text starts with Lavoro. That agrees with the
        // links: Lavoro at 0, VIP at 1 skipped as disabled, Sport appended at 2.
        QCOMPARE(editor->tfClusters->text(), QStringLiteral("Lavoro; Sport"));
        const auto& links = *editor->contactClusterDetails;
        QCOMPARE(links.size(), 3);
        QVERIFY(links.at(0)->isEnabled);
        QVERIFY(!links.at(1)->isEnabled);
        // A new link has no id of its own until the back office gives it one; the links that were
        // there keep 10 and 11.
        QCOMPARE(links.at(2)->contactClusterDetailId, std::nullopt);
        QCOMPARE(links.at(2)->contactExternalCode, QStringLiteral("S-9"));
        // The customer's own list is untouched until the server took the links.
        QCOMPARE(contact->contactClusterDetails->size(), 2);

        // The save runs over several requests, so the test waits for the delegate before it reads
        // what was posted.
        editor->validateData();
        QTRY_COMPARE(delegate_.saved.size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(lastRequestTo(server_, clusterLinksPath).body).object();
        QCOMPARE(sent.value("ContactId").toString(), contact->ContactId);
        const QJsonArray sentLinks = sent.value("ContactClusterDetails").toArray();
        QCOMPARE(sentLinks.size(), 3);
        // The default of true makes a missing key fail: the check passes only when the body says
        // false explicitly. A disabled link is sent, not left out.
        QCOMPARE(sentLinks.at(1).toObject().value("IsEnabled").toBool(true), false);
        // With the links accepted, the customer's own list goes from 2 to 3.
        QCOMPARE(contact->contactClusterDetails->size(), 3);

        // Nothing checked: every link off, the text empty.
        editor->checkBoxItemsSelected({});
        QCOMPARE(editor->tfClusters->text(), QString());
        for (const auto& link : *editor->contactClusterDetails)
            QVERIFY(!link->isEnabled);
    }

    // The rows are cards that are stored without being decoded: one from another repository, or a
    // virtual one of the own repository. A physical card of the own repository takes the other
    // course, in ownPhysicalCardNotFoundIsForgotten. The last row has the server refuse the card
    // with 400.
    void enrolmentThenTheCardStored_data()
    {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<bool>("isVirtual");
        QTest::addColumn<int>("cardStatus");
        QTest::newRow("another repository") << "HWS" << false << 201;
        QTest::newRow("own repository, virtual") << "BREVAN" << true << 201;
        QTest::newRow("card not stored") << "HWS" << false << 400;
    }
    // Goes from the button through the question to the enrolment screen, then plays that screen's
    // part by calling fidelityCardRegistered itself. A status below 300 leads to the stored card,
    // any other to the alert.
    void enrolmentThenTheCardStored()
    {
        QFETCH(QString, repository);
        QFETCH(bool, isVirtual);
        QFETCH(int, cardStatus);
        server_.on("POST", loyaltyCardsPath, Reply::withStatus(cardStatus));
        auto contact = storedCustomer();
        EditViewController* editor = openLoaded(world_->openPerson(contact, false, &delegate_));
        QVERIFY(!editor->btRegisterFidelity->isHidden());
        editor->btRegisterFidelity->click();
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("ClientRegistrationRequest"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Register"), localized("Cancel")}));
        QVERIFY(AlertRecorder::instance().tap(localized("Register")));
        // The cast gives null when another screen is on top, which the next line turns into a
        // failure.
        auto* enrolment = qobject_cast<EnrolmentStub*>(world_->top());
        QVERIFY(enrolment);
        QCOMPARE(enrolment->contact, contact);
        QCOMPARE(enrolment->receiver, editor);

        const auto card = enrolledCard(repository, isVirtual);
        editor->fidelityCardRegistered(card);
        // Checked without waiting: the barcode is in the field as soon as the card is handed over,
        // before the server's answer counts.
        QCOMPARE(editor->tfFidelityBarcode->text(), QStringLiteral("2900000000101"));
        if (cardStatus < 300) {
            QTRY_COMPARE(delegate_.saved.size(), 1);
            // Compares pointers: the customer holds the very card that was enrolled, not a copy.
            QCOMPARE(contact->FidelityCard, card);
            const QJsonObject sent = QJsonDocument::fromJson(lastRequestTo(server_, loyaltyCardsPath).body).object();
            QCOMPARE(sent.value("CardBarcode").toString(), QStringLiteral("2900000000101"));
            QCOMPARE(sent.value("ContactId").toString(), contact->ContactId);
        } else {
            // The alert joins the general text and the reason with a line break.
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("FidelityCardNotStored") + "\n" + localized("WriteRefused"));
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
            // The customer is still saved once the alert is closed; only the card stays off the
            // customer.
            QTRY_COMPARE(delegate_.saved.size(), 1);
            QVERIFY(!contact->FidelityCard);
        }
    }

    void ownPhysicalCardNotFoundIsForgotten()
    {
        // This decode answer has a message but no ResultObject, so there is no card to take.
        // updatingTheLoyaltyCustomer shows the answer that does carry one.
        server_.on("POST", decodePath, Reply::json(200, R"({"ResultType":1,"ResultMessage":"Prodotto"})"));
        auto contact = storedCustomer();
        EditViewController* editor = openLoaded(world_->openPerson(contact, false, &delegate_));
        auto* enrolment = new EnrolmentStub;
        // Pushed by hand, as this test skips the button; it lets the check below show that a
        // rejected card leaves the enrolment screen open.
        push(world_->navigation(), enrolment);
        editor->fidelityCardRegistered(enrolledCard(QStringLiteral("BREVAN"), false));
        QTRY_COMPARE(AlertRecorder::instance().last().message, QStringLiteral("Prodotto"));
        QCOMPARE(editor->tfFidelityBarcode->text(), QString());
        QCOMPARE(editor->tfFidelityCardType->text(), QString());
        // The card itself is dropped along with both texts, and no save follows.
        QVERIFY(!editor->fidelityCard);
        QCOMPARE(world_->top(), enrolment);
        QCOMPARE(delegate_.saved.size(), 0);
    }

    void linksNotStoredAreTold()
    {
        // The HTTP status is 200, so the failure is told only by the ResultCode in the body.
        server_.on("POST", clusterLinksPath, Reply::json(200, R"({"ResultCode":2,"ResultMessage":"locked"})"));
        auto contact = storedCustomer();
        EditViewController* editor = openLoaded(world_->openPerson(contact, false, &delegate_));
        editor->validateData();
        // The back office's reason under the text.
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("ClustersNotStored") + QStringLiteral("\nlocked"));
        // The delegate hears nothing while the alert is open: the count is 0 here and becomes 1
        // after OK.
        QCOMPARE(delegate_.saved.size(), 0);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QTRY_COMPARE(delegate_.saved.size(), 1);
        // The refused links never reach the customer, whose list stays unset.
        QVERIFY(!contact->contactClusterDetails);
    }

    // The card fields stay hidden when there is no type, or when the types belong only to HWS, PBK
    // and ECRM. A type of the own repository, or one that names no repository, is enough to show
    // them.
    void companyCardTypes_data()
    {
        QTest::addColumn<QJsonArray>("types");
        QTest::addColumn<bool>("offered");
        QTest::newRow("persons' repositories only")
            << QJsonArray{QJsonObject{{"FidelityCardTypeId", 1}, {"Name", "A"}, {"RepositoryType", "HWS"}},
                          QJsonObject{{"FidelityCardTypeId", 2}, {"Name", "B"}, {"RepositoryType", "PBK"}},
                          QJsonObject{{"FidelityCardTypeId", 3}, {"Name", "C"}, {"RepositoryType", "ECRM"}}}
            << false;
        QTest::newRow("no type") << QJsonArray{} << false;
        QTest::newRow("own repository") << QJsonArray{QJsonObject{{"FidelityCardTypeId", 4}, {"Name", "D"}, {"RepositoryType", "BREVAN"}}}
                                        << true;
        QTest::newRow("repository not named") << QJsonArray{QJsonObject{{"FidelityCardTypeId", 5}, {"Name", "E"}}} << true;
    }
    void companyCardTypes()
    {
        QFETCH(QJsonArray, types);
        QFETCH(bool, offered);
        server_.on("GET", loyaltyTypesPath, Reply::json(200, jsonBytes({{"FidelityCardTypes", types}, {"ResultCode", 0}})));
        // No delegate is passed, since nothing is saved here.
        EditLegalPersonViewController* editor = openLoaded(world_->openCompany(storedCustomer(true), false));
        // openLoaded waits for the clusters and the overlay, not for the card types, so their
        // request is awaited separately.
        QTRY_VERIFY(server_.waitForRequestTo(loyaltyTypesPath).has_value());
        flushEvents();
        // isHidden tells whether the widget itself was hidden, so the result does not depend on
        // whether its window is on screen.
        QCOMPARE(!editor->btRegisterFidelity->isHidden(), offered);
        QCOMPARE(!editor->tfFidelityBarcode->isHidden(), offered);
    }

    // The update needs both a repository that takes it and a loyalty customer id; each of the last
    // two rows removes one of them.
    void updatingTheLoyaltyCustomer_data()
    {
        QTest::addColumn<bool>("canUpdate");
        QTest::addColumn<QString>("customerId");
        QTest::addColumn<bool>("sent");
        QTest::newRow("all there") << true << "FC-77" << true;
        QTest::newRow("repository takes no updates") << false << "FC-77" << false;
        QTest::newRow("no loyalty customer") << true << "" << false;
    }
    void updatingTheLoyaltyCustomer()
    {
        QFETCH(bool, canUpdate);
        QFETCH(QString, customerId);
        QFETCH(bool, sent);
        server_.on("POST", loyaltyUpdatePath, Reply::json(200, R"({"ResultCode":0})"));
        auto type = std::make_shared<FidelityCardTypes>();
        type->fidelityCardTypeId = 9;
        type->name = QStringLiteral("Oro");
        type->repositoryType = QStringLiteral("HWS");
        type->canUpdateCustomer = canUpdate;
        // Filled directly, so the editor can find type 9 without asking for the types.
        StateController::shared()._fidelityCardTypes = {type};
        auto contact = storedCustomer();
        // The card has only the type's id. The pointer check after opening shows that the editor
        // attached the shared type object to it.
        contact->FidelityCard = std::make_shared<FidelityCard>();
        contact->FidelityCard->fidelityCardTypeId = 9;
        contact->FidelityCard->cardBarcode = QStringLiteral("2900000000056");
        contact->fidelityCustomerId = customerId;
        server_.on("POST", decodePath, Reply::json(200, jsonBytes({{"ResultType", 4},
                                                                  {"ResultObject", QJsonObject{{"CardBarcode", "2900000000056"},
                                                                                                {"FidelityCardTypeId", 9}}}})));
        EditViewController* editor = openLoaded(world_->openPerson(contact, false, &delegate_));
        // The type's name is not shown after loading, so the test writes it into the field before
        // saving.
        QCOMPARE(editor->tfFidelityCardType->text(), QString());
        // This customer already has a card; the one in the enrolment test has none and is offered
        // the button.
        QVERIFY(editor->btRegisterFidelity->isHidden());
        QCOMPARE(contact->FidelityCard->fidelityCardType, type);
        editor->tfFidelityCardType->setText(type->name);
        editor->validateData();
        QTRY_COMPARE(delegate_.saved.size(), 1);
        // Read only after the save has ended, so an empty path, meaning no such request, really
        // shows that the update was skipped.
        const FakeHttpServer::Request update = lastRequestTo(server_, loyaltyUpdatePath);
        QCOMPARE(!update.path.isEmpty(), sent);
        if (sent) {
            const QJsonObject body = QJsonDocument::fromJson(update.body).object();
            QCOMPARE(body.value("RepositoryType").toString(), QStringLiteral("HWS"));
            QCOMPARE(body.value("Barcode").toString(), QStringLiteral("2900000000056"));
        }
    }
};

BREVAN_TEST(LoyaltyClustersTests)
#include "LoyaltyClustersTests.moc"
