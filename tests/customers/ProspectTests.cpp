// The prospect screen: its checks in order, the post and the e-mail that follows, and the
// answers that keep the form.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "customers/ProspectViewController.h"
#include "platform/Switch.h"

#include <QPlainTextEdit>

using namespace customers_testing;

namespace {
// Fills in the prospect form, calls addNewProspect and compares the requests a fake server
// received and the alerts shown with what is expected. A failed check must stop the save before
// any request; a post that is accepted leads to an e-mail and an empty form, while a refused or
// lost answer keeps what was typed. init gives each case a new world and screen but no answers for
// the posts, so a case that sends something sets its own.
const QByteArray prospectsPath = odataPath + "Prospects";
const QByteArray prospectMailPath = enginePath + "Email";
}

class ProspectTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;
    // A plain pointer to the screen pushed on the world's navigation; it is good only between init
    // and cleanup.
    ProspectViewController* screen_ = nullptr;

    // Leaves the phone and the notes alone, so they are sent empty.
    void fill(const QString& first, const QString& last, const QString& email, bool consent)
    {
        screen_->tfFirstName->setText(first);
        screen_->tfLastName->setText(last);
        screen_->tfEmail->setText(email);
        screen_->swAuthSensitiveData->setOn(consent);
    }

    // Gives one entry for each request to exactly this path, whatever its method. A GET has no
    // body and adds an empty object, so the size still counts requests.
    QList<QJsonObject> bodiesTo(const QByteArray& path) const
    {
        QList<QJsonObject> bodies;
        for (const auto& request : server_.requests()) {
            if (request.path == path)
                bodies << QJsonDocument::fromJson(request.body).object();
        }
        return bodies;
    }

private Q_SLOTS:
    void initTestCase() { registerCustomerScreens(); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        signInStore();
        AlertRecorder::instance().clear();
        world_ = std::make_unique<CustomersWorld>();
        screen_ = Storyboard::instantiate<ProspectViewController>(QStringLiteral("Main"), QStringLiteral("prospectViewController"));
        push(world_->navigation(), screen_);
    }

    void cleanup()
    {
        // The screen goes with its world before the server forgets its answers.
        world_.reset();
        server_.clear();
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void theChecksInOrder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<QString>("told");
        // Joined to a field's name, so the first row expects "First Name" followed by " is
        // required!" in the current language.
        const QString required = QStringLiteral(" ") + localized("is required!");
        // Every check would fail here, yet only the first may be told. The later rows each pass
        // the checks before their own, which fixes the order: first name, last name, e-mail, its
        // form, consent.
        QTest::newRow("all empty") << "" << "" << "" << false << localized("First Name") + required;
        QTest::newRow("no last name") << "Anna" << "" << "a@b.it" << true << localized("Last Name") + required;
        QTest::newRow("no e-mail") << "Anna" << "Neri" << "" << true << localized("Email") + required;
        // The part after the last dot needs more than one letter, and the next row shows that a
        // digit there is refused too.
        QTest::newRow("one-letter domain") << "Anna" << "Neri" << "anna@mail.i" << true << localized("Email address invalid");
        QTest::newRow("digit in domain") << "Anna" << "Neri" << "anna@mail.i9" << true << localized("Email address invalid");
        QTest::newRow("no consent") << "Anna" << "Neri" << "anna@mail.it" << false << localized("SensitiveDataReq");
    }
    void theChecksInOrder()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, email);
        QFETCH(bool, consent);
        QFETCH(QString, told);
        fill(first, last, email, consent);
        screen_->addNewProspect();
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message, told);
        // Lets queued work run, so that a request sent late would still be noticed.
        flushEvents();
        QVERIFY(server_.requests().isEmpty());
    }

    void savedThenMailedAndTheFormEmptied()
    {
        server_.on("POST", prospectsPath, Reply::withStatus(201));
        // The prospect is accepted but ResultCode 1 makes the e-mail fail, which brings up the
        // Retry alert.
        server_.on("POST", prospectMailPath, Reply::json(200, R"({"ResultCode":1})"));
        fill(QStringLiteral("Anna"), QStringLiteral("Neri"), QStringLiteral("anna@mail.it"), true);
        screen_->addNewProspect();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        const QJsonObject prospect = bodiesTo(prospectsPath).value(0);
        QCOMPARE(prospect.value("FirstName").toString(), QStringLiteral("Anna"));
        // "x" comes back when the key is missing or is not a string, so this proves that an empty
        // text was really sent.
        QCOMPARE(prospect.value("Tel").toString("x"), QString());
        QCOMPARE(prospect.value("Notes").toString("x"), QString());
        QCOMPARE(prospect.value("AuthSensitiveData").toBool(), true);
        // The id is made by the screen before the post; a text that is no valid id would give a
        // null QUuid.
        QVERIFY(!QUuid(prospect.value("ProspectsId").toString()).isNull());
        // The form is emptied once the prospect is saved, even though the mail failed, so the
        // retry cannot take the address from the field.
        QCOMPARE(screen_->tfFirstName->text(), QString());
        QVERIFY(!screen_->swAuthSensitiveData->isOn());

        // The e-mail failed: a retry goes to the saved prospect's address.
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        // Set again for the same path, this answer takes over from the failing one.
        server_.on("POST", prospectMailPath, Reply::json(200, R"({"ResultCode":0})"));
        QVERIFY(AlertRecorder::instance().tap(localized("Retry")));
        // Two mails in all: the failed one and the retry.
        QTRY_COMPARE(bodiesTo(prospectMailPath).size(), 2);
        for (const QJsonObject& mail : bodiesTo(prospectMailPath)) {
            QCOMPARE(mail.value("Email").toString(), QStringLiteral("anna@mail.it"));
            QCOMPARE(mail.value("ReportType").toString(), QStringLiteral("EMAIL_PRS"));
        }
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("The email was sent successfully!"));
    }

    void answersThatKeepTheForm_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 400 << localized("Oops, something went wrong")
                                 << localized("The contact cannot be added for the moment, try again later.") + "\n"
                                        + localized("WriteRefused");
        QTest::newRow("no answer") << 0 << QStringLiteral("Brevan") << localized("ProspectAnswerLost");
    }
    void answersThatKeepTheForm()
    {
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // Status 0 in the data row stands for a connection closed without an answer.
        server_.on("POST", prospectsPath, status ? Reply::withStatus(status) : Reply::closeWithoutAnswer());
        fill(QStringLiteral("Anna"), QStringLiteral("Neri"), QStringLiteral("anna@mail.it"), true);
        screen_->addNewProspect();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, title);
        QCOMPARE(AlertRecorder::instance().last().message, message);
        QCOMPARE(screen_->tfFirstName->text(), QStringLiteral("Anna"));
        // No mail may go out for a prospect that is not known to be saved.
        QVERIFY(bodiesTo(prospectMailPath).isEmpty());
    }

    // A Save after a lost answer is the same prospect: looked up by its id first, found it is
    // not posted again; not found it goes again under the same id. Either way one mail.
    void aSaveAfterALostAnswerLooksTheProspectUpByItsId_data()
    {
        QTest::addColumn<bool>("filed");
        QTest::newRow("it was filed") << true;
        QTest::newRow("it was not") << false;
    }
    void aSaveAfterALostAnswerLooksTheProspectUpByItsId()
    {
        QFETCH(bool, filed);
        server_.on("POST", prospectsPath, Reply::closeWithoutAnswer());
        server_.on("POST", prospectMailPath, Reply::json(200, R"({"ResultCode":0})"));
        fill(QStringLiteral("Anna"), QStringLiteral("Neri"), QStringLiteral("anna@mail.it"), true);
        screen_->addNewProspect();
        // The alert marks the end of the first try; the id is read and the answers are changed
        // only after it.
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        const QString id = bodiesTo(prospectsPath).value(0).value("ProspectsId").toString();
        // The key is written upper case and without braces, whatever form the id had in the body.
        const QByteArray byKey = odataPath + "Prospects(guid'" + QUuid::fromString(id).toString(QUuid::WithoutBraces).toUpper().toLatin1() + "')";
        // Can be set only now, because the id is not known before the first post.
        server_.on("GET", byKey, filed ? Reply::json(200, QJsonDocument(QJsonObject{{"ProspectsId", id}}).toJson())
                                       : Reply::json(404, R"({"odata.error":{"message":{"value":"not found"}}})"));
        server_.on("POST", prospectsPath, Reply::withStatus(201));
        screen_->addNewProspect();
        QTRY_COMPARE(bodiesTo(prospectMailPath).size(), 1);
        QCOMPARE(bodiesTo(byKey).size(), 1);
        // The lost post counts as well: 1 if the lookup found the prospect, 2 if it had to be sent
        // again.
        QCOMPARE(bodiesTo(prospectsPath).size(), filed ? 1 : 2);
        for (const QJsonObject& prospect : bodiesTo(prospectsPath))
            QCOMPARE(prospect.value("ProspectsId").toString(), id);
        QTRY_COMPARE(screen_->tfFirstName->text(), QString());
    }
};

BREVAN_TEST(ProspectTests)
#include "ProspectTests.moc"
