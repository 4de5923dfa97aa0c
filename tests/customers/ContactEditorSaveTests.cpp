// Saving a customer from either editor against the fake back office: the chain of requests in
// its order and byte for byte, the loyalty-code check, the duplicate search in the store and at
// the head office, the write and its failures, the after-save steps with the welcome voucher,
// and the end of the save with and without a delegate.
#include "CustomersTestSupport.h"
#include "LookupFaults.h"
#include "TestRegistry.h"

#include "customers/ContactWrites.h"
#include "platform/BarButtonItem.h"
#include "platform/DatePicker.h"
#include "platform/NavigationItem.h"
#include "platform/SegmentedControl.h"

#include <QApplication>
#include <QScopeGuard>
#include <QToolButton>
#include <QUrlQuery>

using namespace customers_testing;

namespace {
// Typed into the form by fillNewPerson() and also answered by the fake fiscal-code service set up
// in init(). Typed and served value agree, so the fiscal-code step lets the save go on; change one
// and the other has to follow.
const QString savedFiscalCode = QStringLiteral("DMCNNA80C45H501O");

// The form of a new person as the staff fill it in.
void fillNewPerson(EditViewController* editor)
{
    editor->firstName->setText(QStringLiteral("Anna"));
    // The apostrophe exercises the quoting of text values: the fiscal-code request is expected to
    // carry it doubled inside the quotes, as LastName='D''Amico'.
    editor->lastName->setText(QStringLiteral("D'Amico"));
    editor->gender->setSelectedSegmentIndex(EditViewController::kFemaleSegment);
    // Picker and text field are both filled here and have to name the same day. The text is day
    // first, so 05/03/1980 is 5 March, which the request is expected to send as
    // datetime'1980-03-05'.
    editor->birthDatePicker->setDate(QDate(1980, 3, 5));
    editor->birthDate->setText(QStringLiteral("05/03/1980"));
    editor->birthCity->setText(QStringLiteral("Roma"));
    editor->fiscalCode->setText(savedFiscalCode);
    // The plus sign has to reach the server as %2B, since a bare plus in a query can be read as a
    // space. The blank in the mobile number below is likewise expected as %20.
    editor->email->setText(QStringLiteral("a+b@mail.example"));
    editor->mobile->setText(QStringLiteral("333 1234567"));
    editor->streetName->setText(QStringLiteral("Via Manin"));
}

// Builds the voucher service's answer. With an empty code the VoucherCode key is left out
// altogether instead of being sent as an empty string, which is how the rows "to be made, but no
// code" and the retry test get a voucher that is due but was not produced.
QJsonObject voucherReply(bool should, const QString& code, bool mailed, bool texted)
{
    QJsonObject reply{{"IsContactValid", true}, {"ShouldGenerateVoucher", should}, {"IsEmailSent", mailed}, {"IsSMSSent", texted}};
    if (!code.isEmpty())
        reply.insert("VoucherCode", code);
    return reply;
}
}

// Qt Test runs the private slots as tests, once per row where a slot has a partner ending in
// _data, with init() before and cleanup() after each run. A test first changes the replies or the
// store setup it cares about, then calls open(), then saveAndSettle(), and finally compares the
// requests the server saw, the alerts recorded and the contacts handed to the delegate. Setup has
// to come before open(), because open() wipes the recorded requests as its last step.
class ContactEditorSaveTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Holds the window and the navigation stack of the running test. Each open() replaces it, and
    // cleanup() drops it before anything else, so pointers to editors taken from an earlier open()
    // must not be used afterwards.
    std::unique_ptr<CustomersWorld> world_;
    // Lives as long as the test object, so it outlasts the editors that receive its address. Its
    // list of saved contacts therefore carries over from run to run unless init() empties it.
    RecordingSaveDelegate delegate_;
    // The two duplicate-search replies are read at the moment a request arrives, through the
    // handler installed in init(). Assigning a new value is enough to change the next answer, even
    // in the middle of a test; no handler has to be registered again.
    Reply storeDuplicates_;
    Reply headOfficeDuplicates_;

    // The customer the test's editor saves: what the write road keeps of it goes with the test.
    std::shared_ptr<Contact> opened_;

    // Brings an editor to the state a user finds it in and returns it. The stack ends up as root,
    // opener, editor, three screens, which the tests on going back count on. The receiver is the
    // recording delegate or null, and a null one selects the other ending of the save: screens are
    // popped and, for a person, the registration mail is sent.
    ContactEditorViewController* open(bool company, std::shared_ptr<Contact> contact, bool isNew, bool withDelegate)
    {
        // Kept before anything is saved so that cleanup() can clear what the write road stores
        // under this contact's key, also when a test stops early on a failed comparison. A second
        // open() in the same test overwrites it, so just the last contact is cleared.
        opened_ = contact;
        world_ = std::make_unique<CustomersWorld>();
        // The editor over a screen of its own, as the customer list pushes it.
        push(world_->navigation(), new ViewController);
        // The delegate is lent as a plain pointer; this object keeps it.
        QObject* receiver = withDelegate ? &delegate_ : nullptr;
        ContactEditorViewController* editor =
            company ? static_cast<ContactEditorViewController*>(world_->openCompany(contact, isNew, receiver))
                    : world_->openPerson(contact, isNew, receiver);
        (void)QTest::qWaitFor([] { return StateController::shared().countries().has_value(); });
        (void)QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; });
        // The waits above let the start-up reads finish, and clearing the log comes last so that
        // those reads do not show up in it. The lists compared by the tests then begin with the
        // first request of the save. Clearing drops the log but keeps the handlers, which the
        // tests register before calling open().
        flushEvents();
        server_.clear();
        return editor;
    }

    // Saves and waits until the back office has nothing more to do.
    void saveAndSettle(ContactEditorViewController* editor)
    {
        // validateData() only starts the chain; its requests are answered through the event loop,
        // so nothing may be asserted until settle() has returned.
        editor->validateData();
        settle();
    }

    // Waits for the progress overlay to go away, as the sign that the chain has ended or stopped
    // at an alert. A failed wait makes the macro return from this helper alone by default, so the
    // calling test carries on and may report further failures after it.
    void settle()
    {
        // The first pause gives the save time to put up its overlay: without it the count could
        // still be 0 from before and the wait would end at once. The pause after the wait lets
        // late work, such as a screen being popped, take place before the events are flushed.
        QTest::qWait(100);
        QTRY_COMPARE_WITH_TIMEOUT(ProgressOverlay::current().count(), 0, 15000);
        QTest::qWait(50);
        flushEvents();
    }

    // Gives the raw query string of each duplicate search in the order sent. Nothing is decoded,
    // so %2B and %20 are compared as they travelled. For a target without a question mark
    // indexOf() gives -1, and -1 + 1 = 0 keeps the whole target instead of failing.
    QStringList duplicateQueries() const
    {
        QStringList queries;
        for (const auto& request : server_.requests()) {
            if (request.path == duplicatesPath)
                queries << QString::fromLatin1(request.target.mid(request.target.indexOf('?') + 1));
        }
        return queries;
    }

private Q_SLOTS:
    // Runs once, before the first test; the editors opened by the tests depend on the screens
    // being registered.
    void initTestCase() { registerCustomerScreens(); }

    // Sets up a back office in which everything succeeds: no duplicates, a number, a created or
    // updated contact, a voucher, a valid card. A test then overrides just the reply it is about,
    // and the handler registered last has to win over the one from here. These handlers are put
    // back before every data row.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_);
        // The generator id is what makes the editor ask for a welcome voucher. With it left unset,
        // as in the first row of theWelcomeVoucher(), no voucher request is expected.
        signInStore([](StoreSetup_Result& setup) { setup.welcomeVoucherGeneratorId = QStringLiteral("7"); });
        // A fixed clock makes the signing time predictable: the first test expects exactly
        // 2026-03-10T10:15:30 as PrivacySignTime. cleanup() takes the source away again, since the
        // clock is shared with other tests.
        Clock::setSource([] { return testNow; });
        delegate_.saved.clear();
        AlertRecorder::instance().clear();
        storeDuplicates_ = Reply::json(200, listReply({}));
        headOfficeDuplicates_ = Reply::json(200, listReply({}));
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        server_.on("GET", fiscalCodePath, Reply::json(200, jsonBytes({{"value", savedFiscalCode}})));
        // Both searches go to the same path and differ in one parameter, so a single handler tells
        // them apart by searchOnCentralDB=true in the target and falls back to the store's reply
        // for anything else.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == duplicatesPath; },
                          [this](const FakeHttpServer::Request& request) {
                              return request.target.contains("searchOnCentralDB=true") ? headOfficeDuplicates_
                                                                                       : storeDuplicates_;
                          });
        // ResultCode carries the number itself: 5012 here is expected later as the NumericId of
        // the created contact.
        server_.on("GET", progressivePath, Reply::json(200, R"({"ResultCode":5012,"ResultMessage":"OK"})"));
        server_.on("POST", contactsPath, Reply::withStatus(201));
        // Matched by prefix because an update names the contact in the path, as in
        // Contacts(guid'...'), while a create is posted to the bare path above.
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "PATCH" && request.path.startsWith(contactsPath);
        }, [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
        server_.on("POST", voucherPath, Reply::json(200, jsonBytes(voucherReply(true, "BENV-001", true, true))));
        server_.on("POST", registrationPath, Reply::json(200, "\"sent\""));
        server_.on("POST", decodePath,
                   Reply::json(200, R"({"ResultType":4,"ResultCode":"0","ResultMessage":"OK","ResultObject":{"CardBarcode":"2900000000018","FidelityCardTypeId":1}})"));
    }

    // Also runs after a test that failed halfway, so each step has to cope with a test that never
    // reached open(). The screens go first, so that no editor is still alive while the records of
    // its contact and the clock are taken away.
    void cleanup()
    {
        world_.reset();
        // The write road is one shared object that outlives the test, and it remembers what
        // happened to a contact's writes. Stored customers come back under the same id, so a
        // record left behind by one test could change the requests of the next.
        if (opened_)
            WriteRoad::shared().forget(contactwrites::key(*opened_));
        opened_.reset();
        Clock::setSource(nullptr);
        // An overlay still counted here would make settle() in the next test wait for something it
        // did not start; it is reported with the test that left it.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    // The longest road through the save: a new person, the head office search switched on, a
    // voucher due and no delegate. No loyalty code is typed, which is why the expected list has no
    // DecodeBarcode request.
    void aNewPersonGoesThroughTheWholeChain()
    {
        // Signing in again starts from a fresh setup, so the generator id from init() has to be
        // repeated here along with the head office flag; leaving it out would drop the voucher
        // request from the chain.
        signInStore([](StoreSetup_Result& setup) {
            setup.welcomeVoucherGeneratorId = QStringLiteral("7");
            setup.isSearchContactOnHQEnabled = true;
        });
        auto contact = std::make_shared<Contact>();
        // Guarded pointers, because this save ends by popping both screens. They turn null when
        // the objects are destroyed, where plain pointers would dangle in the last checks.
        QPointer<EditViewController> editor = qobject_cast<EditViewController*>(open(false, contact, true, false));
        // Index 1 of the stack root, opener, editor is the plain screen pushed by open().
        QPointer<ViewController> opener = world_->navigation()->viewControllers().at(1);
        fillNewPerson(editor);
        saveAndSettle(editor);
        // The order matters as much as the set: both searches come before a number is taken, so a
        // duplicate does not use one up, and the voucher and the mail come after the contact
        // exists.
        QCOMPARE(askedPaths(server_),
                 (QStringList{"GET GetFiscalCode", "GET SearchContactDuplicates", "GET SearchContactDuplicates",
                              "GET GetContactsNextProgressiveAndIncrement", "POST Contacts",
                              "POST ContactCluster/SaveContactClusterDetails",
                              "POST Contacts/TryGenerateWelcomeVoucherForContact", "POST EmailRegistration/sendEmail"}));
        QCOMPARE(lastRequestTo(server_, fiscalCodePath).target,
                 fiscalCodePath + "?FirstName='Anna'&LastName='D''Amico'&BirthCity='Roma'&Gender='F'"
                                  "&BirthDate=datetime'1980-03-05'");
        // The part both searches share. A person being created for the first time sends no
        // contactId, and the VAT code and loyalty card, which are not filled in, are left out
        // instead of being sent empty.
        const QString pieces = QStringLiteral("&fiscalCode='DMCNNA80C45H501O'&email='a%2Bb@mail.example'"
                                              "&mobile='333%201234567'&countryId=1&isLegalPerson=false");
        QCOMPARE(duplicateQueries(),
                 (QStringList{"storeId=1&cashRegister=1&searchOnCentralDB=false" + pieces,
                              "storeId=1&cashRegister=1&searchOnCentralDB=true" + pieces}));
        // The id is made by the application before the create and must be the one sent, since the
        // later requests and a possible retry refer to the contact by it. The number is the 5012
        // served by init().
        const QJsonObject created = QJsonDocument::fromJson(lastRequestTo(server_, contactsPath).body).object();
        QCOMPARE(created.value("ContactId").toString(), contact->ContactId);
        QCOMPARE(created.value("NumericId").toInteger(), 5012);
        QCOMPARE(created.value("CreateStoreId").toInteger(), 1);
        QCOMPARE(created.value("FirstName").toString(), QStringLiteral("Anna"));
        QCOMPARE(created.value("FiscalCode").toString(), savedFiscalCode);
        QCOMPARE(created.value("Gender").toString(), QStringLiteral("F"));
        QCOMPARE(created.value("PrivacySignTime").toString(), QStringLiteral("2026-03-10T10:15:30"));
        const QJsonObject voucher = QJsonDocument::fromJson(lastRequestTo(server_, voucherPath).body).object();
        QCOMPARE(voucher.value("ContactId").toString(), contact->ContactId);
        QCOMPARE(voucher.value("StoreId").toInteger(), 1);
        QCOMPARE(voucher.value("CashRegister").toInteger(), 1);
        QCOMPARE(lastRequestTo(server_, registrationPath).target, registrationPath + "?email=a%2Bb@mail.example");
        QCOMPARE(AlertRecorder::instance().count(), 0);
        // Back twice: the editor and the screen that opened it.
        QVERIFY(!opener || world_->navigation()->topViewController() != opener);
        // Three screens less the editor and its opener leave the root alone.
        QCOMPARE(world_->navigation()->viewControllers().size(), 1);
        // Popping a screen may leave its deletion to the event loop, so the events are flushed
        // before the guarded pointer is expected to be null. A pointer still set would mean that
        // something keeps the editor alive after the save.
        flushEvents();
        QVERIFY(!editor);
    }

    // The counterpart of the new person: a company sends no fiscal-code request, an existing
    // contact takes no new number and is sent as PATCH, and no voucher is asked for. The head
    // office flag is not set by init(), so a single search is expected.
    void anExistingCompanyIsUpdated()
    {
        const auto contact = storedCustomer(true);
        ContactEditorViewController* editor = open(true, contact, false, true);
        // A typed loyalty code adds the DecodeBarcode request at the head of the chain and the
        // fidelityCard piece to the duplicate search.
        editor->tfFidelityBarcode->setText(QStringLiteral("2900000000018"));
        saveAndSettle(editor);
        QCOMPARE(askedPaths(server_), (QStringList{"POST DecodeBarcode/DecodeBarcode", "GET SearchContactDuplicates",
                                                   "PATCH Contacts(guid'5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D')",
                                                   "POST ContactCluster/SaveContactClusterDetails"}));
        // For a stored customer the search carries its own contactId, ahead of the other pieces.
        // The expected string is in three literals joined by the compiler; the split falls inside
        // the id.
        QCOMPARE(duplicateQueries(),
                 QStringList{"storeId=1&cashRegister=1&searchOnCentralDB=false&contactId=guid'5A1E0C2D-3B4F-4A6B-8C7D-"
                             "9E0F1A2B3C4D'&fiscalCode='01234567890'&vatCode='01234567890'&fidelityCard='2900000000018'"
                             "&email='anna@mail.example'&mobile='%2B39%20333%201234567'&countryId=1&isLegalPerson=true"});
        const QJsonObject decode = QJsonDocument::fromJson(lastRequestTo(server_, decodePath).body).object();
        QCOMPARE(decode.value("Barcode").toString(), QStringLiteral("2900000000018"));
        QCOMPARE(decode.value("Filter").toObject(),
                 (QJsonObject{{"AllowDownloadContactOnProcessFidelity", true}, {"AllowProcessFidelityAfterContact", true},
                              {"AllowProcessContactAfterFidelity", true}}));
        QCOMPARE(delegate_.saved.size(), 1);
        // Compares shared pointers, so the delegate has to receive the very object that was
        // opened, not an equal copy.
        QCOMPARE(delegate_.saved.first(), contact);
        QCOMPARE(world_->top(), editor);
    }

    // The first save turns the editor from creating to updating by clearing isNew. The second must
    // then use PATCH with the same id, take no further number and skip the voucher; a flag left
    // set would create the customer twice.
    void aSecondSaveFromTheSameScreenUpdates()
    {
        auto contact = std::make_shared<Contact>();
        auto* editor = qobject_cast<EditViewController*>(open(false, contact, true, true));
        fillNewPerson(editor);
        // The voucher service answers that none is due, so the first save runs to its end without
        // an alert holding up the queue.
        server_.on("POST", voucherPath, Reply::json(200, jsonBytes(voucherReply(false, {}, false, false))));
        saveAndSettle(editor);
        QVERIFY(!editor->isNew);
        QCOMPARE(delegate_.saved.size(), 1);
        server_.clear();
        saveAndSettle(editor);
        QCOMPARE(delegate_.saved.size(), 2);
        QCOMPARE(askedPaths(server_), (QStringList{"GET GetFiscalCode", "GET SearchContactDuplicates",
                                                   "PATCH Contacts(guid'" + contact->ContactId + "')",
                                                   "POST ContactCluster/SaveContactClusterDetails"}));
        // The id now appears in the search, unlike in the first save of a new person. It lies
        // directly before fiscalCode, which the joined text checks along with the value.
        QVERIFY(duplicateQueries().first().contains("&contactId=guid'" + contact->ContactId + "'&fiscalCode="));
    }

    // A create carried out whose answer was lost: the retry (with a value typed since) names the
    // customer's own id in the duplicate search, looks the customer up by its id and, found,
    // updates it under its first number; the after-save steps run once, at the end.
    void aCreateWhoseAnswerWasLostIsLookedUpBeforeTheRetry_data()
    {
        QTest::addColumn<int>("lookedUp"); // the look-up's status
        QTest::addColumn<QStringList>("retry"); // the retry's requests; ID stands for the customer's id
        QTest::addColumn<QString>("outcome"); // "saved", or the alert
        // The requests common to all three rows. Asking for the next number is absent on purpose
        // of the test: the first attempt already took 5012, and the retry has to keep it.
        const QStringList checks{"GET GetFiscalCode", "GET SearchContactDuplicates", "GET Contacts(guid'ID')"};
        const QStringList steps{"POST ContactCluster/SaveContactClusterDetails", "POST Contacts/TryGenerateWelcomeVoucherForContact"};
        QTest::newRow("filed: updated with the values typed since")
            << 200 << checks + QStringList{"PATCH Contacts(guid'ID')"} + steps << "saved";
        QTest::newRow("not filed: created under its first number") << 404 << checks + QStringList{"POST Contacts"} + steps
                                                                   << "saved";
        QTest::newRow("cannot be told: nothing is sent") << 500 << checks
                                                         << "No network connection!: Check your internet settings and try again";
    }
    void aCreateWhoseAnswerWasLostIsLookedUpBeforeTheRetry()
    {
        QFETCH(int, lookedUp);
        QFETCH(QStringList, retry);
        QFETCH(QString, outcome);
        auto contact = std::make_shared<Contact>();
        const QString id = contact->ContactId;
        // The counter is shared with the handler by value, because the handler stays registered on
        // the server after this function returns; a captured reference to a local would then
        // dangle.
        auto creates = std::make_shared<int>(0);
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "POST" && request.path == contactsPath; },
                          [creates](const FakeHttpServer::Request&) {
                              // The first create is received and its connection closed without a
                              // reply, so the count goes to 1; the second, in the row where the
                              // look-up finds nobody, gets 201.
                              return ++*creates == 1 ? Reply::closeWithoutAnswer() : Reply::withStatus(201);
                          });
        // The opening bracket separates a look-up of one contact, Contacts(guid'...'), from other
        // reads whose path merely begins with the same word.
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "GET" && request.path.startsWith(contactsPath + "(");
        }, [lookedUp, id](const FakeHttpServer::Request&) {
            return lookedUp == 200 ? Reply::json(200, jsonBytes({{"ContactId", id}, {"NumericId", 5012}}))
                                   : Reply::json(lookedUp, "{}");
        });
        auto* editor = qobject_cast<EditViewController*>(open(false, contact, true, true));
        fillNewPerson(editor);
        saveAndSettle(editor);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        // After a lost answer the editor must still count as creating and the delegate must hear
        // nothing. The empty method is how lastRequestTo() shows that no such request was sent:
        // the after-save steps have not begun.
        QVERIFY(editor->isNew);
        QCOMPARE(delegate_.saved.size(), 0);
        QVERIFY(lastRequestTo(server_, voucherPath).method.isEmpty());
        // The number is kept on the contact although the save did not succeed, which is what lets
        // the retry send the same one.
        QCOMPARE(contact->NumericId, 5012);

        server_.clear();
        AlertRecorder::instance().clear();
        // A change made between the two attempts. The write of the retry is later checked for this
        // address, so resending the first body unchanged would fail the test.
        editor->email->setText(QStringLiteral("anna.nuova@mail.example"));
        saveAndSettle(editor);
        // Replaces the placeholder in the fetched copy of the row. The match is case-sensitive,
        // and the capital letters ID occur in the expected requests just where the placeholder
        // stands.
        QCOMPARE(askedPaths(server_), retry.replaceInStrings(QStringLiteral("ID"), id));
        QVERIFY(duplicateQueries().first().contains("&contactId=guid'" + id + "'&fiscalCode="));
        if (outcome != QLatin1String("saved")) {
            QCOMPARE(AlertRecorder::instance().last().title + QStringLiteral(": ") + AlertRecorder::instance().last().message,
                     outcome);
            QVERIFY(editor->isNew);
            QCOMPARE(delegate_.saved.size(), 0);
            return;
        }
        QCOMPARE(AlertRecorder::instance().count(), 0);
        // Index 3 is the write in both rows that get here: 0 is the fiscal code, 1 the duplicate
        // search, 2 the look-up, and then comes the PATCH or the POST.
        const QJsonObject written = QJsonDocument::fromJson(server_.requests().at(3).body).object();
        QCOMPARE(written.value("ContactId").toString(), id);
        QCOMPARE(written.value("NumericId").toInteger(), 5012);
        QCOMPARE(written.value("Email").toString(), QStringLiteral("anna.nuova@mail.example"));
        QVERIFY(!editor->isNew);
        QCOMPARE(delegate_.saved.size(), 1);
        // Saved: Save waits for the next change.
        QVERIFY(!editor->hasUnsavedChanges());
    }

    void theDuplicateSearch_data()
    {
        QTest::addColumn<bool>("headOffice");
        QTest::addColumn<bool>("cardTyped");
        QTest::addColumn<Reply>("store");
        QTest::addColumn<Reply>("central");
        QTest::addColumn<int>("searches");
        QTest::addColumn<QString>("outcome"); // "saved", or the alert's message
        const Reply none = Reply::json(200, listReply({}));
        const Reply two = Reply::json(200, listReply({QJsonObject{{"FirstName", "Mario"}, {"LastName", "Rossi"}, {"DuplicateKey", "Email"}},
                                                      QJsonObject{{"FirstName", "Ugo"}, {"LastName", "Neri"}, {"DuplicateKey", "Mobile"}}}));
        // With an empty last name and no DuplicateKey the alert is expected to read "Mario (same
        // ).", so the blank between the names is dropped while the brackets stay.
        const Reply keyless = Reply::json(200, listReply({QJsonObject{{"FirstName", "Mario"}, {"LastName", ""}}}));
        const Reply failed = Reply::json(500, "{}");
        const Reply noList = Reply::json(200, R"({"odata.metadata":"m"})");
        const QString exists = QStringLiteral("This customer already exists: Mario Rossi (same Email).");
        const QString storeFailed = localized(QStringLiteral("CouldNotValidateTheContact"));
        // The head office reply holds two hits although its search is switched off. If it were
        // asked all the same, the save would stop and the row would fail.
        QTest::newRow("nobody in the store, no head office") << false << false << none << two << 1 << "saved";
        QTest::newRow("two in the store: the first is named") << false << false << two << none << 1 << exists;
        QTest::newRow("a hit without a key") << false << false << keyless << none << 1
                                             << QStringLiteral("This customer already exists: Mario (same ).");
        // In the three rows of a failing store the head office is switched on, yet one search is
        // expected: without a valid answer from the store the chain stops there.
        QTest::newRow("the store's search fails") << true << false << failed << none << 1 << storeFailed;
        QTest::newRow("the store answers without a list") << true << false << noList << none << 1 << storeFailed;
        QTest::newRow("the store does not answer") << true << false << Reply::neverAnswer() << none << 1 << storeFailed;
        QTest::newRow("nobody anywhere") << true << false << none << none << 2 << "saved";
        QTest::newRow("two at the head office") << true << false << none << two << 2 << exists;
        // A head office that fails is tolerated when no loyalty code was typed, and stops the save
        // when one was, as the two rows after this show. A reply without a list counts as a
        // failure, not as "nobody found".
        QTest::newRow("the head office fails: the store's search is enough") << true << false << none << failed << 2 << "saved";
        QTest::newRow("the head office fails with a loyalty code typed")
            << true << true << none << failed << 2 << localized(QStringLiteral("CouldNotValidateFidelityCardOnHQ"));
        QTest::newRow("the head office answers without a list, a code typed")
            << true << true << none << noList << 2 << localized(QStringLiteral("CouldNotValidateFidelityCardOnHQ"));
    }
    void theDuplicateSearch()
    {
        QFETCH(bool, headOffice);
        QFETCH(bool, cardTyped);
        QFETCH(Reply, store);
        QFETCH(Reply, central);
        QFETCH(int, searches);
        QFETCH(QString, outcome);
        // A store that does not answer is given up after a while of silence.
        StateController::setTimeoutLimit(std::chrono::milliseconds(1500));
        // A guard instead of a plain call at the end, because a failed comparison returns from the
        // function early and the short limit would otherwise stay in force for the tests that
        // follow.
        const auto restore = qScopeGuard([] { StateController::setTimeoutLimit(std::nullopt); });
        signInStore([headOffice](StoreSetup_Result& setup) { setup.isSearchContactOnHQEnabled = headOffice; });
        storeDuplicates_ = store;
        headOfficeDuplicates_ = central;
        ContactEditorViewController* editor = open(false, storedCustomer(), false, true);
        if (cardTyped)
            editor->tfFidelityBarcode->setText(QStringLiteral("2900000000018"));
        saveAndSettle(editor);
        // Each search is sent once, also one whose connection dropped.
        QCOMPARE(duplicateQueries().size(), searches);
        // On success the delegate is called once and no alert appears, also in the row where the
        // head office failed and was passed over.
        if (outcome == QLatin1String("saved")) {
            QCOMPARE(delegate_.saved.size(), 1);
            QCOMPARE(AlertRecorder::instance().count(), 0);
            return;
        }
        QCOMPARE(delegate_.saved.size(), 0);
        QVERIFY(lastRequestTo(server_, contactsPath).method.isEmpty());
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message, outcome);
        QCOMPARE(AlertRecorder::instance().last().actionTitles, QStringList{"OK"});
    }

    void theLoyaltyCodeIsCheckedFirst_data()
    {
        QTest::addColumn<Reply>("decoded");
        QTest::addColumn<QString>("alert"); // empty: saved
        // The outcome hangs on ResultType, not on ResultMessage: type 4 with a card passes, while
        // type 1 with the message OK does not. For a refusal the decoder's message is shown,
        // except that OK would tell the user nothing and gives way to a fixed text.
        QTest::newRow("a card: the save goes on")
            << Reply::json(200, R"({"ResultType":4,"ResultMessage":"OK","ResultObject":{"CardBarcode":"29"}})") << "";
        QTest::newRow("no card, the decoder's message")
            << Reply::json(200, R"({"ResultType":0,"ResultMessage":"Carta bloccata"})") << "Carta bloccata";
        QTest::newRow("no card, OK")
            << Reply::json(200, R"({"ResultType":1,"ResultMessage":"OK","ResultObject":{"Code":"MON1"}})")
            << "Could not find fidelity card in database.";
        // Not looked up, which says nothing of the card: the connection is named.
        QTest::newRow("the decoder fails") << Reply::json(500, "{}") << kNotLookedUp;
        // Status 200 alone is not taken as an answer: a body that cannot be read as JSON ends like
        // a failed request.
        QTest::newRow("an undecodable body") << Reply::withStatus(200, "<html>", "text/html") << kNotLookedUp;
        // Each shared look-up fault becomes a row of its own with the same expected alert.
        for (const auto& [name, reply] : lookupFaults())
            QTest::newRow(name) << reply << kNotLookedUp;
    }
    void theLoyaltyCodeIsCheckedFirst()
    {
        QFETCH(Reply, decoded);
        QFETCH(QString, alert);
        server_.on("POST", decodePath, decoded);
        // A company is used because it sends no fiscal-code request, so the card check is the
        // first request of the save and can be compared as such.
        ContactEditorViewController* editor = open(true, storedCustomer(true), false, true);
        editor->tfFidelityBarcode->setText(QStringLiteral("2900000000018"));
        saveAndSettle(editor);
        QCOMPARE(askedPaths(server_).first(), QStringLiteral("POST DecodeBarcode/DecodeBarcode"));
        if (alert.isEmpty()) {
            QCOMPARE(delegate_.saved.size(), 1);
            return;
        }
        // One request in all: a card that is refused or could not be looked up stops the chain
        // before the duplicate search and the write.
        QCOMPARE(askedPaths(server_).size(), 1);
        QCOMPARE(AlertRecorder::instance().last().title + QStringLiteral(": ") + AlertRecorder::instance().last().message,
                 (alert == kNotLookedUp ? kNotLookedUpTitle : QStringLiteral("Brevan")) + QStringLiteral(": ") + alert);
    }

    // A second tap on Save while the first save's checks wait for a read starts nothing: one
    // read of the stage, one update. A check that stops the save (its alert) gives Save back,
    // and the next tap saves once.
    void aSecondTapDuringTheChecksAddsNoSave_data()
    {
        QTest::addColumn<QString>("stage"); // the read held when the second tap comes
        QTest::addColumn<bool>("stops"); // its answer stops the save
        QTest::newRow("the fiscal code") << "fiscal code" << false;
        QTest::newRow("the card check") << "card" << false;
        QTest::newRow("the card check, no card") << "card" << true;
        QTest::newRow("the store's search") << "store" << false;
        QTest::newRow("the store's search fails") << "store" << true;
        QTest::newRow("the head office's search") << "head office" << false;
    }
    void aSecondTapDuringTheChecksAddsNoSave()
    {
        QFETCH(QString, stage);
        QFETCH(bool, stops);
        // Needed for the head office rows; without the flag that read would not be sent and
        // nothing would be held.
        signInStore([](StoreSetup_Result& setup) { setup.isSearchContactOnHQEnabled = true; });
        const Reply card = Reply::json(200, R"({"ResultType":4,"ResultMessage":"OK","ResultObject":{"CardBarcode":"29"}})");
        const Reply none = Reply::json(200, listReply({}));
        // The reply for the tested stage: a good one, or for a row that stops the save a refusal
        // of the card or a status 500 for a search. The fiscal code has no stopping row, so the
        // flag is not looked at there.
        Reply held = stage == QLatin1String("fiscal code")
                         ? Reply::json(200, jsonBytes({{"value", savedFiscalCode}}))
                         : stage == QLatin1String("card") ? (stops ? Reply::json(200, R"({"ResultType":0,"ResultMessage":"Carta bloccata"})") : card)
                                                          : (stops ? Reply::json(500, "{}") : none);
        // A held reply is kept back by the server until releaseHeld() is called, which keeps the
        // first save waiting at a known point while the second tap comes.
        held.hold();
        // Puts a reply on the stage under test. It is used twice: with the held reply before the
        // editor opens and, in the stopping rows, with a good one before the last tap.
        const auto answerStage = [&](const Reply& reply) {
            if (stage == QLatin1String("fiscal code"))
                server_.on("GET", fiscalCodePath, reply);
            else if (stage == QLatin1String("card"))
                server_.on("POST", decodePath, reply);
            else if (stage == QLatin1String("store"))
                storeDuplicates_ = reply;
            else
                headOfficeDuplicates_ = reply;
        };
        // The card's good reply is set before answerStage(), so that in the card rows the held
        // reply replaces it. In the opposite order the good one would win and nothing would be
        // held.
        server_.on("POST", decodePath, card);
        answerStage(held);
        auto* editor = qobject_cast<EditViewController*>(open(false, storedCustomer(), false, true));
        QVERIFY(editor);
        // Every check of the chain has its read: the birth data, a loyalty code.
        editor->gender->setSelectedSegmentIndex(EditViewController::kFemaleSegment);
        editor->birthDatePicker->setDate(QDate(1980, 3, 5));
        editor->birthDate->setText(QStringLiteral("05/03/1980"));
        editor->birthCity->setText(QStringLiteral("Roma"));
        editor->tfFidelityBarcode->setText(QStringLiteral("2900000000018"));
        // Text is typed by key presses into the focused field, as a user would do it, so that the
        // editor registers an unsaved change. tapSave() below clicks just a button that is visible
        // and enabled.
        QApplication::setActiveWindow(world_->window());
        editor->notes->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(editor->notes, QStringLiteral(" Nota"));
        QVERIFY(editor->hasUnsavedChanges());
        // Clicks the first usable Save button and reports whether there was one, so a disabled or
        // hidden button fails the test at the tap itself instead of later as a missing update.
        const auto tapSave = [this] {
            for (QToolButton* button : world_->window()->findChildren<QToolButton*>(QStringLiteral("save"))) {
                if (button->isVisible() && button->isEnabled()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return true;
                }
            }
            return false;
        };
        const auto updates = [this] {
            return int(std::count_if(server_.requests().cbegin(), server_.requests().cend(), [](const auto& request) {
                return request.method == "PATCH" && request.path.startsWith(contactsPath);
            }));
        };

        QVERIFY(tapSave());
        // Waits until the first save really hangs on the held read; tapping sooner would test a
        // different moment of the chain.
        QTRY_COMPARE(server_.heldCount(), 1);
        // The button is still expected to be enabled here, so what keeps a second save from
        // starting is the save itself, not a greyed-out button.
        QVERIFY(tapSave());
        // Time for a second save, had it started, to reach the same read. The count staying at 1
        // shows that it did not.
        QTest::qWait(400);
        QCOMPARE(server_.heldCount(), 1);
        // The held read answered (and any a second save would have held after it).
        for (int i = 0; i < 4 && server_.heldCount() > 0; ++i) {
            // Index 0 each time, since an answered request leaves the list and the next one moves
            // up. The loop ends as soon as nothing is held and gives up after four rounds.
            QVERIFY(server_.releaseHeld(0));
            QTest::qWait(400);
        }
        settle();
        if (stops) {
            QCOMPARE(updates(), 0);
            QCOMPARE(AlertRecorder::instance().count(), 1);
            // The stage now gives a good answer, so the next tap can go through. Choosing between
            // card and empty list is enough, as the fiscal code does not occur among the stopping
            // rows.
            answerStage(stage == QLatin1String("card") ? card : none);
            QVERIFY(tapSave());
            settle();
        }
        QCOMPARE(updates(), 1);
        QCOMPARE(delegate_.saved.size(), 1);
        // Still one alert in the stopping rows: the repeated save must not add another.
        QCOMPARE(AlertRecorder::instance().count(), stops ? 1 : 0);
    }

    void theWrite_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<Reply>("progressive");
        QTest::addColumn<Reply>("written");
        QTest::addColumn<QString>("outcome"); // "saved N" (its NumericId, or none), or the alert's title: message
        QTest::addColumn<bool>("sent");
        // A number different from the 5012 of init() and from the 5007 of the stored customer, so
        // the result "saved 42" can come from this reply alone.
        const Reply number = Reply::json(200, R"({"ResultCode":42})");
        QTest::newRow("new: created with its number") << true << number << Reply::withStatus(201) << "saved 42" << true;
        // A message without a ResultCode is a refusal and stops the save before the POST. With
        // neither of the two, or with a failed request, the contact is still created and its
        // number stays unset.
        QTest::newRow("new: the number refused with a message")
            << true << Reply::json(200, R"({"ResultMessage":"Numerazione esaurita"})") << Reply::withStatus(201)
            << "Not allowed: Numerazione esaurita" << false;
        QTest::newRow("new: a reply with neither: created without a number")
            << true << Reply::json(200, "{}") << Reply::withStatus(201) << "saved none" << true;
        QTest::newRow("new: the number's request fails: created without a number")
            << true << Reply::json(500, "{}") << Reply::withStatus(201) << "saved none" << true;
        QTest::newRow("new: refused")
            << true << number << Reply::json(400, "{}")
            << "Oops, something went wrong: The contact cannot be added for the moment, try again later." << true;
        // The text in the server's error body takes the place of the general sentence, under the
        // same title.
        QTest::newRow("new: refused with a reason, told")
            << true << number << Reply::json(400, R"({"odata.error":{"message":{"value":"Codice fiscale non valido"}}})")
            << "Oops, something went wrong: Codice fiscale non valido" << true;
        // A server error is no refusal: the contact may have been added.
        QTest::newRow("new: HTTP 500")
            << true << number << Reply::json(500, "{}")
            << "No network connection!: Check your internet settings and try again" << true;
        QTest::newRow("new: no answer") << true << number << Reply::closeWithoutAnswer()
                                        << "No network connection!: Check your internet settings and try again" << true;
        // An update leaves the number alone: 5007 is the one the stored customer came with, and
        // the 42 on offer must not be taken.
        QTest::newRow("existing: updated") << false << number << Reply::withStatus(204) << "saved 5007" << true;
        QTest::newRow("existing: refused")
            << false << number << Reply::json(409, "{}")
            << "Oops, something went wrong: The contact cannot be modified for the moment, try again later." << true;
        QTest::newRow("existing: no answer") << false << number << Reply::closeWithoutAnswer()
                                             << "No network connection!: Check your internet settings and try again" << true;
    }
    void theWrite()
    {
        QFETCH(bool, isNew);
        QFETCH(Reply, progressive);
        QFETCH(Reply, written);
        QFETCH(QString, outcome);
        QFETCH(bool, sent);
        server_.on("GET", progressivePath, progressive);
        server_.on("POST", contactsPath, written);
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "PATCH" && request.path.startsWith(contactsPath);
        }, [written](const FakeHttpServer::Request&) { return written; });
        auto contact = storedCustomer(true);
        // A new contact is made from a stored company with its number removed. The form is then
        // filled already, and as a company it needs no fiscal-code request.
        if (isNew)
            contact->NumericId.reset();
        ContactEditorViewController* editor = open(true, contact, isNew, true);
        saveAndSettle(editor);
        // The prefix also covers Contacts/TryGenerateWelcomeVoucherForContact, which is a POST.
        // The check holds because a company's step list has no voucher; with a person it could
        // count a voucher request as a write.
        const bool wrote = std::any_of(server_.requests().cbegin(), server_.requests().cend(), [](const auto& request) {
            return request.path.startsWith(contactsPath) && (request.method == "POST" || request.method == "PATCH");
        });
        QCOMPARE(wrote, sent);
        if (outcome.startsWith(QLatin1String("saved"))) {
            QCOMPARE(delegate_.saved.size(), 1);
            QVERIFY(!editor->isNew);
            QCOMPARE(QStringLiteral("saved ") + (contact->NumericId ? QString::number(*contact->NumericId) : QStringLiteral("none")),
                     outcome);
            return;
        }
        QCOMPARE(delegate_.saved.size(), 0);
        // A failed create leaves the editor creating and a failed update leaves it updating, so
        // the next tap takes the right road.
        QCOMPARE(editor->isNew, isNew);
        QCOMPARE(AlertRecorder::instance().last().title + QStringLiteral(": ") + AlertRecorder::instance().last().message,
                 outcome);
        // The user's input stays in the form.
        QCOMPARE(editor->firstName->text(), QStringLiteral("Ottica D'Amico srl"));
    }

    void theWelcomeVoucher_data()
    {
        QTest::addColumn<QString>("generator");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("alert"); // title: message [actions]; empty when none
        QTest::addColumn<int>("requests");
        const auto reply = [](bool should, const QString& code, bool mailed, bool texted) {
            return Reply::json(200, jsonBytes(voucherReply(should, code, mailed, texted)));
        };
        QTest::newRow("no generator: not asked") << "" << reply(true, "B1", true, true) << "" << 0;
        QTest::newRow("none for this customer") << "7" << reply(false, "", false, false) << "" << 1;
        QTest::newRow("made and sent both ways") << "7" << reply(true, "B1", true, true) << "" << 1;
        // Two blanks before the bracket: the message itself ends in one, and the test adds another
        // when it joins the actions. When both ways fail, the two texts come in a single alert,
        // e-mail first.
        QTest::newRow("made, the e-mail not sent")
            << "7" << reply(true, "B1", false, true)
            << "Warning: The welcome voucher could not be sent by e-mail to a+b@mail.example.  [OK]" << 1;
        QTest::newRow("made, neither sent: both texts, one after the other")
            << "7" << reply(true, "B1", false, false)
            << "Warning: The welcome voucher could not be sent by e-mail to a+b@mail.example. The welcome voucher could "
               "not be sent by text message to 333 1234567.  [OK]"
            << 1;
        // A voucher that is due but has no code counts as a failure even though both sending flags
        // are true; it offers Retry, where a voucher made but not sent offers just OK.
        QTest::newRow("to be made, but no code") << "7" << reply(true, "", true, true)
                                                 << "Warning: " + localized("GenerateVoucherError") + " [Retry, Cancel]" << 1;
        // Each failure with its own reason, never taken for a customer without a voucher.
        QTest::newRow("refused without a reason")
            << "7" << Reply::json(400, "{}")
            << "Warning: " + localized("WelcomeVoucherRefused").arg(localized("WriteRefused")) + " [Retry, Cancel]" << 1;
        QTest::newRow("refused with the store's reason")
            << "7" << Reply::json(400, R"({"ResultCode":1,"ErrorMessage":"Generatore non attivo"})")
            << "Warning: " + localized("WelcomeVoucherRefused").arg("Generatore non attivo") + " [Retry, Cancel]" << 1;
        QTest::newRow("no answer: it may have been generated")
            << "7" << Reply::closeWithoutAnswer()
            << "Warning: " + localized("WelcomeVoucherMayHaveBeenGenerated") + " [Retry, Cancel]" << 1;
    }
    void theWelcomeVoucher()
    {
        QFETCH(QString, generator);
        QFETCH(Reply, reply);
        QFETCH(QString, alert);
        QFETCH(int, requests);
        // With an empty row value the id stays unset instead of becoming an empty string. The
        // fresh setup does not carry over the 7 from init().
        signInStore([generator](StoreSetup_Result& setup) {
            if (!generator.isEmpty())
                setup.welcomeVoucherGeneratorId = generator;
        });
        server_.on("POST", voucherPath, reply);
        auto* editor = qobject_cast<EditViewController*>(open(false, std::make_shared<Contact>(), true, true));
        fillNewPerson(editor);
        saveAndSettle(editor);
        QCOMPARE(askedPaths(server_).count(QStringLiteral("POST Contacts/TryGenerateWelcomeVoucherForContact")), requests);
        if (alert.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().count(), 0);
            QCOMPARE(delegate_.saved.size(), 1);
            // Once the service has answered, the wish for a voucher must be cleared. Without a
            // generator no question was asked, so the flag may keep its value.
            QVERIFY(!editor->shouldGenerateVoucher || generator.isEmpty());
            return;
        }
        const AlertRecorder::Entry shown = AlertRecorder::instance().last();
        QCOMPARE(shown.title + QStringLiteral(": ") + shown.message + QStringLiteral(" [") + shown.actionTitles.join(", ")
                     + QStringLiteral("]"),
                 alert);
        // The queue waits for the answer, its remaining steps kept.
        QCOMPARE(delegate_.saved.size(), 0);
        // The step list of a person has five names; save_fidelity, save_cluster_detail and
        // welcome_voucher have been taken off by now, which leaves these two. They must wait for
        // the user, as must the call to the delegate.
        QCOMPARE(editor->jobs, (QStringList{"reports", "updateClientFidelity"}));
        // The last action is OK or Cancel, depending on the row. Either one gives up on the
        // voucher and lets the queue run on, so the save still ends well: the contact itself was
        // already written.
        QVERIFY(AlertRecorder::instance().tap(shown.actionTitles.last()));
        settle();
        QCOMPARE(delegate_.saved.size(), 1);
        QVERIFY(editor->jobs.isEmpty());
        QVERIFY(!editor->shouldGenerateVoucher);
    }

    void retryAsksForTheVoucherAgainAndCancelEndsIt()
    {
        // Each attempt gets the same answer, due but without a code, so Retry leads back to the
        // same alert and Cancel can be tried after it.
        server_.on("POST", voucherPath, Reply::json(200, jsonBytes(voucherReply(true, {}, true, true))));
        auto* editor = qobject_cast<EditViewController*>(open(false, std::make_shared<Contact>(), true, true));
        fillNewPerson(editor);
        saveAndSettle(editor);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Retry")));
        settle();
        QCOMPARE(askedPaths(server_).count(QStringLiteral("POST Contacts/TryGenerateWelcomeVoucherForContact")), 2);
        // The wish for a voucher survives a failed retry. It ends with Cancel, after which the
        // delegate is called and a later save asks for none.
        QVERIFY(editor->shouldGenerateVoucher);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Cancel")));
        settle();
        QCOMPARE(delegate_.saved.size(), 1);
        // A second save asks for no voucher.
        server_.clear();
        saveAndSettle(editor);
        QCOMPARE(delegate_.saved.size(), 2);
        QCOMPARE(askedPaths(server_).count(QStringLiteral("POST Contacts/TryGenerateWelcomeVoucherForContact")), 0);
    }

    void theEndOfTheSave_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<bool>("withDelegate");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("screensLeft"); // of the root, the opener and the editor
        QTest::addColumn<QString>("registration"); // the request's target, or the alert shown
        QTest::newRow("person, with a delegate: handed over, nothing else") << false << true << "anna@mail.example" << 3 << "";
        QTest::newRow("person: the registration mail, back twice")
            << false << false << "anna@mail.example" << 1 << "?email=anna@mail.example";
        // The mail address is missing, so no registration can be sent. The screens are popped all
        // the same, and the alert has to come from the screen left on top, since the editor is
        // gone by then.
        QTest::newRow("person without an e-mail: said on the screen that stays")
            << false << false << "" << 1 << "alert Please be good spot";
        QTest::newRow("company, with a delegate") << true << true << "anna@mail.example" << 3 << "";
        QTest::newRow("company: back once, no mail") << true << false << "anna@mail.example" << 2 << "";
    }
    void theEndOfTheSave()
    {
        QFETCH(bool, company);
        QFETCH(bool, withDelegate);
        QFETCH(QString, email);
        QFETCH(int, screensLeft);
        QFETCH(QString, registration);
        auto contact = storedCustomer(company);
        contact->Email = email;
        ContactEditorViewController* editor = open(company, contact, false, withDelegate);
        // Confirms the starting stack, on which the expected numbers rest: 3 means nothing was
        // popped, 2 the editor alone, 1 the editor and its opener.
        QCOMPARE(world_->navigation()->viewControllers().size(), 3);
        saveAndSettle(editor);
        QCOMPARE(delegate_.saved.size(), withDelegate ? 1 : 0);
        QCOMPARE(world_->navigation()->viewControllers().size(), screensLeft);
        // Empty when no registration was sent, which is what the rows with a delegate, the company
        // rows and the one without an address expect.
        const QByteArray sent = lastRequestTo(server_, registrationPath).target;
        if (registration.startsWith(QLatin1String("?")))
            QCOMPARE(sent, registrationPath + registration.toUtf8());
        else
            QVERIFY(sent.isEmpty());
        if (registration.startsWith(QLatin1String("alert "))) {
            // The word "alert" and its blank are 6 characters, so mid(6) leaves the message
            // itself.
            QCOMPARE(AlertRecorder::instance().last().message, registration.mid(6));
            QCOMPARE(AlertRecorder::instance().last().from.data(), world_->top());
        }
    }

    void thePersonalDataThatGoThroughTheConsentForm_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing") << "" << "" << false;
        // A changed fiscal code must not count as changed personal data here, although it is typed
        // in the same form.
        QTest::newRow("the fiscal code is not among them") << "fiscalCode" << "XXX" << false;
        // The names double as row titles and as the object names by which the test finds the
        // fields. A renamed field would make findChild() return null, so both have to change
        // together.
        for (const char* field : {"firstName", "lastName", "email", "mobile", "streetName", "streetNo"})
            QTest::newRow(field) << field << "changed" << true;
    }
    void thePersonalDataThatGoThroughTheConsentForm()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, changed);
        ContactEditorViewController* editor = open(false, storedCustomer(), false, true);
        if (!field.isEmpty())
            editor->findChild<QLineEdit*>(field)->setText(text);
        QCOMPARE(editor->hasPersonalDataChanged(), changed);
    }

    // A stored customer without an e-mail shows an empty field, yet the comparison sets the absent
    // value against the empty text and reports a change. The form counts as changed before anybody
    // has typed; storing an empty string instead of no value would turn this around.
    void aMissingValueDiffersFromAnEmptyField()
    {
        auto contact = storedCustomer();
        contact->Email.reset();
        ContactEditorViewController* editor = open(false, contact, false, true);
        QCOMPARE(editor->email->text(), QString());
        QVERIFY(editor->hasPersonalDataChanged());
    }

    void theStepListsOfTheTwoEditors()
    {
        ContactEditorViewController* person = open(false, storedCustomer(), false, true);
        QCOMPARE(person->stepList(),
                 (QStringList{"save_fidelity", "save_cluster_detail", "welcome_voucher", "reports", "updateClientFidelity"}));
        // Opening the company replaces the world in which the person's editor lived, so the person
        // pointer is not used from here on.
        ContactEditorViewController* company = open(true, storedCustomer(true), false, true);
        QCOMPARE(company->stepList(), (QStringList{"save_fidelity", "save_cluster_detail", "reports"}));
        // Every write puts the whole list back; each step takes one name and goes on once.
        company->jobs = {QStringLiteral("reports")};
        // One leftover name is in the queue when the save starts. If the write added its list to
        // it, reports would run twice; an empty queue and a single call to the delegate show that
        // the list was replaced and worked off once.
        saveAndSettle(company);
        QVERIFY(company->jobs.isEmpty());
        QCOMPARE(delegate_.saved.size(), 1);
    }
};

// Registers the class for the test run. The include after it is needed because a class with
// Q_OBJECT is defined in a source file: it brings in the generated meta-object code, through which
// the test slots are found by name.
BREVAN_TEST(ContactEditorSaveTests)
#include "ContactEditorSaveTests.moc"
