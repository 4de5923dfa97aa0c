// The new-store registration screen against the fake back office on 127.0.0.1.
#include "AlertRecorder.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteRoad.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Theme.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "shell/HelloViewController.h"
#include "shell/LoginViewController.h"
#include "ui/Orientation.h"
#include "ui/SlideMenuController.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using testing_support::AlertRecorder;
using testing_support::FakeHttpServer;
using Reply = FakeHttpServer::Reply;
using Keys = SettingsController::Keys;

namespace {
// registrationPath and the expected request line are both built by appending the function name to
// this, so the slash at the end must stay.
const QByteArray helloOdataPath = "/Ostrela/v4/contactsodata/dataservice.svc/";
const QByteArray registrationPath = helloOdataPath + "RegisterNewUser";
// A reply naming the new user, with the further members in `more` (",\"StoreId\":42").
QByteArray userReply(const QByteArray& more)
{
    // `more` is spliced in as it stands before the closing brace, so it has to start with a comma
    // or be empty; userReply("") gives an object with UserId alone.
    return QByteArray("{\"UserId\":\"0f8fad5b-d9cb-469f-a165-70867728950e\"") + more + '}';
}

// The login screen that presents the registration.
class LoginStandIn : public ViewController
{
    Q_OBJECT
};

// Looked up at each call and not kept in a constant, so the text follows the language set at that
// moment.
QString cannotSave()
{
    return localized(QStringLiteral("Cannot save your information.")) + QLatin1Char('\n')
           + localized(QStringLiteral("Please try again later."));
}
}

// The server and the settings directory serve the whole class, while init() and cleanup() build
// and destroy the window and its screens around each test and each data row. Most tests first tell
// the server how to answer, then drive the form through registerStore() and wait with QTRY_
// macros, because the reply arrives through the event loop.
class HelloViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Holds the one settings file that the tests share; init() empties it, so nothing saved by one
    // test is seen by the next.
    QTemporaryDir dir_;
    std::unique_ptr<Window> window_;
    // Both screens are watched by QPointer because the code under test may destroy them; the
    // pointer then turns null instead of dangling, and isPresented() counts on that.
    QPointer<LoginStandIn> login_;
    QPointer<HelloViewController> screen_;

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    AlertRecorder& alerts() { return AlertRecorder::instance(); }

    // The device as configured by hand: the fake back office over plain HTTP, store 7.
    void configureDevice()
    {
        UserDefaults::standard().setString(Keys::dataService, host());
        UserDefaults::standard().setFlag(Keys::enableSSL, false);
        // Store 7 and cash register 3 differ from the 42 in the replies and the 1 of the default
        // configuration, so a check can tell a kept value from an overwritten one.
        UserDefaults::standard().setString(Keys::storeId, QStringLiteral("7"));
        UserDefaults::standard().setString(Keys::cashRegister, QStringLiteral("3"));
    }

    // The order is a contract: fill() pairs texts with fields by position, so each list of texts
    // runs company name, VAT code, city, e-mail, phone, password.
    QList<QLineEdit*> fields() const
    {
        return {screen_->companyNametf, screen_->vatCodetf, screen_->citytf,
                screen_->emailtf,       screen_->phonetf,   screen_->tfPassword};
    }

    // Types over a field's text as a user would (a keyboard's text, accents included); an empty
    // text erases it.
    static void type(QLineEdit* field, const QString& text)
    {
        // With the old text selected, typing replaces it and a single Backspace removes it all. In
        // a field that is already empty, Backspace changes nothing.
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
            return;
        }
        // One key event carries the whole string, so letters such as "ì" need no key of their own.
        // The line edit takes it as user input and emits textEdited, which setText() would not do.
        // sendEvent() delivers it before returning, so the event can live on the stack.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(field, &typed);
    }

    // value(i) yields an empty string past the end of the list, so a list that is too short erases
    // the remaining fields.
    void fill(const QStringList& texts)
    {
        const QList<QLineEdit*> all = fields();
        for (int i = 0; i < all.size(); ++i)
            type(all[i], texts.value(i));
    }

    // Fills the form, taps next and confirms; true once the request has reached the server.
    bool registerStore(const QStringList& texts)
    {
        // The server's rule must be in place before this is called, since the request goes out in
        // here. Each failing step returns false at once, so the caller's QVERIFY stops the test
        // there and does not go on to wait for a reply that cannot come.
        fill(texts);
        if (!testing_support::clickButton(screen_, QStringLiteral("nextButton")))
            return false;
        if (!alerts().tap(localized(QStringLiteral("Yes"))))
            return false;
        // Only what the reply brings is left to read: the answer may come while waiting.
        alerts().clear();
        return server_.waitForRequests(1);
    }

    // A destroyed screen counts as not presented, as does one presented by something other than
    // login_, so waiting for !isPresented() covers both ways of closing.
    bool isPresented() const { return screen_ && screen_->presentingViewController() == login_; }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here keeps Qt Test from running any test of the class, so the tests need not
        // check the server or the directory again.
        QVERIFY(server_.isListening());
        QVERIFY(dir_.isValid());
        testing_support::installUiTestSeams();
        // Has to come before init(), which instantiates the registration screen from the
        // storyboard by its identifier.
        registerRegistrationScreens();
    }

    void init()
    {
        server_.clear();
        // A request that no rule matches gets a 404 with a telling text, so a wrong path shows up
        // as a refusal and not as a silent wait.
        server_.setFallback(Reply::withStatus(404, "no rule for this request", "text/plain"));
        // The file is chosen before anything is written, so that removeAll() and configureDevice()
        // work on the temporary file.
        UserDefaults::useFile(dir_.filePath(QStringLiteral("settings.ini")));
        UserDefaults::standard().removeAll();
        configureDevice();
        StateController::replaceShared();
        // This is a static member and outlives the screens; left set, it would make the checks for
        // "none" fail after a test that registered successfully.
        LoginViewController::lastRegisteredEmail.reset();
        alerts().clear();

        login_ = new LoginStandIn;
        window_ = testing_support::showInWindow(login_);
        window_->resize(1180, 820);
        screen_ = Storyboard::instantiate<HelloViewController>(QStringLiteral("Main"),
                                                               QStringLiteral("CreateStoreViewController"));
        QVERIFY(screen_);
        // Presented without animation, so the next line can check the result at once.
        login_->present(screen_, false);
        QVERIFY(isPresented());
    }

    void cleanup()
    {
        // Polls until no progress overlay is left, and only then takes the window down. A count
        // still open would otherwise reach into the next test, as the overlay is reached through a
        // static call and not through the screen.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        window_.reset();
        testing_support::flushEvents();
        // Each test registers the address anew.
        WriteRoad::shared().forget(HelloViewController::registrationKey(QStringLiteral("anna@shop.it")));
    }

    void nextButtonWaitsForAllSixFields_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("enabled");

        const QStringList all{"Ottica", "IT01", "Roma", "a@b.it", "061", "pw"};
        QTest::newRow("all six") << all << true;
        QTest::newRow("nothing typed") << QStringList{"", "", "", "", "", ""} << false;
        // Makes the rows "field 1 empty" to "field 6 empty", each with the other five texts in
        // place, so that every field is shown to matter by itself.
        for (int empty = 0; empty < all.size(); ++empty) {
            QStringList texts = all;
            texts[empty].clear();
            QTest::addRow("field %d empty", empty + 1) << texts << false;
        }
        // The texts are not trimmed before the check: a single space in each field is enough to
        // enable the button.
        QTest::newRow("only blanks count as text") << QStringList{" ", " ", " ", " ", " ", " "} << true;
    }
    void nextButtonWaitsForAllSixFields()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, enabled);
        QVERIFY(!screen_->nextButton->isEnabled());
        fill(texts);
        QCOMPARE(screen_->nextButton->isEnabled(), enabled);
        QCOMPARE(screen_->nextButtonTitleColor(),
                 enabled ? QColor(Qt::white) : Theme::disabledTitle);
        // The screen copies the texts into its members only while all six fields hold something.
        // In the rows with a gap that moment never comes, so password stays unset even when it was
        // typed.
        QCOMPARE(screen_->password.has_value(), enabled);
    }

    void emptyingAFieldKeepsTheLastCopies()
    {
        fill({"Ottica", "IT01", "Roma", "a@b.it", "061", "pw"});
        // With the form complete, this edit refreshes the copies, so city becomes "Milano".
        // Erasing the field then disables the button but leaves the copies as they were, which is
        // why "Milano" is still expected although the field is empty.
        type(screen_->citytf, QStringLiteral("Milano"));
        type(screen_->citytf, QString());
        QVERIFY(!screen_->nextButton->isEnabled());
        QCOMPARE(screen_->city.value_or(QString()), QStringLiteral("Milano"));
        QCOMPARE(screen_->email.value_or(QString()), QStringLiteral("a@b.it"));
    }

    void onlyEditsCountNotTextSetByTheProgram()
    {
        // setText() emits textChanged but not textEdited, so six filled fields still leave the
        // button disabled and the copies unset.
        for (QLineEdit* field : fields())
            field->setText(QStringLiteral("set"));
        QVERIFY(!screen_->nextButton->isEnabled());
        QVERIFY(!screen_->name);
        // A single real keystroke makes the screen read all six fields, including the five that
        // were only set by the program: name becomes "set". The cursor stands at the end after
        // setText(), so the password becomes "set!".
        QTest::keyClicks(screen_->tfPassword, QStringLiteral("!"));
        QVERIFY(screen_->nextButton->isEnabled());
        QCOMPARE(screen_->name, std::optional<QString>(QStringLiteral("set")));
        QCOMPARE(screen_->password, std::optional<QString>(QStringLiteral("set!")));
    }

    void answeringNoSendsNothing()
    {
        fill({"Ottica", "IT01", "Roma", "a@b.it", "061", "pw"});
        QVERIFY(testing_support::clickButton(screen_, QStringLiteral("nextButton")));
        const auto confirmation = alerts().last();
        QCOMPARE(confirmation.title, QStringLiteral("Brevan"));
        QCOMPARE(confirmation.message, localized(QStringLiteral("emailValidation")));
        QCOMPARE(confirmation.actionTitles, (QStringList{localized("Yes"), localized("No")}));
        QVERIFY(alerts().tap(localized(QStringLiteral("No"))));
        // Nothing signals that a request was not sent, so the test gives one time to arrive before
        // it counts zero.
        QTest::qWait(100);
        QCOMPARE(server_.requests().size(), 0);
        QVERIFY(isPresented());
        QCOMPARE(screen_->companyNametf->text(), QStringLiteral("Ottica"));
    }

    void sendsTheTypedTextsSafelyAndNeverStoresThePassword()
    {
        server_.on("GET", registrationPath, Reply::json(200, userReply(",\"StoreId\":42")));
        // The texts are chosen for the characters that have a meaning in a URL or in a quoted
        // OData string: the apostrophe, "&", "#", "+", "=", the space and an accented letter.
        QVERIFY(registerStore({"Ottica dell'Arco & Figli", "IT01'x", "Forlì", "x+y@shop.it", "+39 06#1",
                               "Se'cret&Tel=1"}));
        const auto request = server_.requests().first();
        // Within a value an apostrophe is doubled and the rest is percent-encoded as UTF-8:
        // "Forlì" becomes Forl%C3%AC, "+39 06#1" becomes %2B39%2006%231. The password
        // "Se'cret&Tel=1" becomes Se''cret%26Tel%3D1, so its "&Tel=" stays part of the password
        // and does not start a second Tel parameter.
        QCOMPARE(request.requestLine,
                 "GET " + helloOdataPath
                     + "RegisterNewUser?Name='Ottica%20dell''Arco%20%26%20Figli'&VatCode='IT01''x'&City='Forl%C3%AC'"
                       "&Email='x%2By@shop.it'&Tel='%2B39%2006%231'&Password='Se''cret%26Tel%3D1'&WsDataSource='http://"
                     + host().toLatin1() + "/Ostrela/v4/contactsodata/' HTTP/1.1");
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // Waits for the screen to close, so that whatever a successful registration saves has been
        // saved before the file is read.
        QTRY_VERIFY(!isPresented());

        // Writes pending settings out first; without it the file could lack the latest values and
        // the check below would pass for the wrong reason.
        UserDefaults::standard().sync();
        QFile file(dir_.filePath(QStringLiteral("settings.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // Searches for the part after the apostrophe, so the password is found whichever way the
        // apostrophe itself might be written in the file.
        QVERIFY(!saved.contains("cret"));
    }

    void handlesEachKindOfReply_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("configured");    // the device holds a configuration when the reply comes
        QTest::addColumn<QStringList>("messages"); // the alerts' messages, in order
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("savedStoreId"); // "ST_STOREID" afterwards; empty: none

        // The address is filled into the message here, so it has to be the same one that the test
        // function types into the form.
        const QString exists = localized(QStringLiteral("usernameExist")).arg(QStringLiteral("anna@shop.it"));
        const QByteArray created = userReply(",\"StoreId\":42");
        // No answer: the registration may have been received.
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << true
                                   << QStringList{localized("RegistrationMayHaveBeenReceived")} << false << "7";
        // A server's error page is no refusal: it may have been received too.
        QTest::newRow("an error page") << Reply::withStatus(500, "<html>down</html>", "text/html") << true
                                       << QStringList{localized("RegistrationMayHaveBeenReceived")} << false << "7";
        QTest::newRow("refused by status") << Reply::withStatus(400, "<html>bad request</html>", "text/html") << true
                                           << QStringList{cannotSave() + "\n" + localized("WriteRefused")} << false << "7";
        QTest::newRow("the address is already a user")
            << Reply::json(200, "{\"UserId\":null,\"StoreId\":null}") << true << QStringList{exists} << false << "7";
        // Two alerts are expected, in this order: the server's own explanation, then the message
        // that the address exists.
        QTest::newRow("the server explains a refusal")
            << Reply::json(200, "{\"UserId\":null,\"ResponseMessage\":\"Partita IVA già registrata\"}") << true
            << QStringList{"Partita IVA già registrata", exists} << false << "7";
        // Here the reply has no UserId member at all; that is treated like a null one, and
        // ResultMessage is shown just as ResponseMessage is.
        QTest::newRow("refused by a result code with its reason")
            << Reply::json(200, "{\"ResultCode\":1,\"ResultMessage\":\"Servizio sospeso\"}") << true
            << QStringList{"Servizio sospeso", exists} << false << "7";
        QTest::newRow("created on a configured device") << Reply::json(200, created) << true << QStringList{} << true
                                                        << "7";
        // Same reply as in the row before, but the settings are empty when it arrives, so the
        // reply's store 42 is saved; the configured device keeps its 7.
        QTest::newRow("created on an unconfigured device")
            << Reply::json(200, created) << false << QStringList{} << true << "42";
        QTest::newRow("created with a message")
            << Reply::json(200, userReply(",\"StoreId\":42,\"ResponseMessage\":\"Benvenuto\""))
            << true << QStringList{"Benvenuto"} << true << "7";
        // With neither a configuration nor a StoreId in the reply there is no store to save. The
        // registration still succeeds and the screen closes.
        QTest::newRow("created without a store id on an unconfigured device")
            << Reply::json(200, userReply("")) << false << QStringList{} << true
            << QString();
    }
    void handlesEachKindOfReply()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, configured);
        QFETCH(QStringList, messages);
        QFETCH(bool, closes);
        QFETCH(QString, savedStoreId);

        // The address is read from the settings when the request leaves; an unconfigured device
        // is one whose settings are empty when the reply comes back.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == registrationPath; },
                          [reply, configured](const FakeHttpServer::Request&) {
                              // Runs after the request has been sent and before the reply goes
                              // back, which is the moment that decides whether the device counts
                              // as configured. The lambda captures by value because the server
                              // keeps it beyond this scope.
                              if (!configured)
                                  UserDefaults::standard().removeAll();
                              return reply;
                          });
        QVERIFY(registerStore({"Ottica Anna", "IT01", "Roma", "anna@shop.it", "061", "pw"}));

        // A closing screen is waited for by its disappearance, since its rows may expect no alert
        // at all; the others are waited for by the number of alerts.
        if (closes)
            QTRY_VERIFY(!isPresented());
        else
            QTRY_VERIFY(alerts().count() == messages.size());
        // Leaves time for one alert too many to appear, which the comparison of the whole list
        // would then catch.
        QTest::qWait(50);
        QStringList shown;
        for (const auto& alert : alerts().alerts()) {
            QCOMPARE(alert.title, QStringLiteral("Brevan"));
            // A screen that closes takes its alerts with it: the login screen shows them.
            if (closes)
                QCOMPARE(alert.from.data(), static_cast<QWidget*>(login_.data()));
            shown << alert.message;
        }
        QCOMPARE(shown, messages);
        // "none" stands for an unset value on both sides, so a row that does not close also proves
        // that no address was handed to the login screen.
        QCOMPARE(LoginViewController::lastRegisteredEmail.value_or(QStringLiteral("none")), closes ? QStringLiteral("anna@shop.it") : QStringLiteral("none"));
        QCOMPARE(UserDefaults::standard().string(Keys::storeId).value_or(QString()), savedStoreId);
        if (!closes) {
            QVERIFY(isPresented());
            QCOMPARE(screen_->emailtf->text(), QStringLiteral("anna@shop.it"));
            QCOMPARE(alerts().last().isNotice(), messages.first() == cannotSave());
        }
    }

    // After a lost answer the registration may have been received: the user is asked before it
    // goes again, and the lost answer's own alert offers it too.
    void aLostRegistrationGoesAgainOnlyWhenTheUserSaysSo()
    {
        server_.on("GET", registrationPath, Reply::closeWithoutAnswer());
        QVERIFY(registerStore({"Ottica Anna", "IT01", "Roma", "anna@shop.it", "061", "pw"}));
        QTRY_COMPARE(alerts().count(), 1);
        QCOMPARE(alerts().last().message, localized("RegistrationMayHaveBeenReceived"));
        // The count is taken from the server and not assumed, and the checks below compare against
        // it: unchanged after Cancel, one more after the user agrees.
        const qsizetype sent = server_.requests().size();
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("RegisterAgain"), localized("Cancel")}));
        QVERIFY(alerts().tap(localized("Cancel")));

        // registerStore() is not used for this try: after "Yes" comes a second question in place
        // of a request, so its wait for the server would not fit.
        QVERIFY(testing_support::clickButton(screen_, QStringLiteral("nextButton")));
        QVERIFY(alerts().tap(localized(QStringLiteral("Yes"))));
        // The question may come up only after the event loop has run, so it is polled for before
        // its text is read.
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("RegistrationSendAgainQuestion"));
        QVERIFY(alerts().tap(localized("Cancel")));
        QTest::qWait(100);
        QCOMPARE(server_.requests().size(), sent);

        // From here the server answers with success, but the lost attempt is still remembered, so
        // the question comes up once more before anything is sent.
        server_.on("GET", registrationPath, Reply::json(200, userReply(",\"StoreId\":42")));
        QVERIFY(testing_support::clickButton(screen_, QStringLiteral("nextButton")));
        QVERIFY(alerts().tap(localized(QStringLiteral("Yes"))));
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("RegistrationSendAgainQuestion"));
        QVERIFY(alerts().tap(localized("RegisterAgain")));
        QTRY_VERIFY(!isPresented());
        QCOMPARE(server_.requests().size(), sent + 1);
    }

    void anUnconfiguredDeviceGetsTheDefaultConfiguration()
    {
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == registrationPath; },
                          [](const FakeHttpServer::Request&) {
                              // The request has already used the fake server's address, so wiping
                              // the settings now cannot misdirect it; the screen finds them empty
                              // when the reply arrives.
                              UserDefaults::standard().removeAll();
                              return Reply::json(200, userReply(",\"StoreId\":42"));
                          });
        QVERIFY(registerStore({"Ottica Anna", "IT01", "Roma", "anna@shop.it", "061", "pw"}));
        QTRY_VERIFY(!isPresented());
        UserDefaults& settings = UserDefaults::standard();
        QCOMPARE(settings.string(Keys::dataService).value_or(QString()), QStringLiteral("localhost"));
        QCOMPARE(settings.string(Keys::fiscalPrinter).value_or(QString()), QStringLiteral("192.168.1.100"));
        QCOMPARE(settings.string(Keys::storeId).value_or(QString()), QStringLiteral("42"));
        QCOMPARE(settings.string(Keys::cashRegister).value_or(QString()), QStringLiteral("1"));
        QVERIFY(settings.contains(Keys::enablePrinter));
        // The fallback passed in is true, so false can only come from a stored value. In the same
        // way the -1 below sets a missing printer type apart from a stored 0.
        QVERIFY(!settings.flag(Keys::enablePrinter, true));
        QCOMPARE(settings.integer(Keys::printerType).value_or(-1), qint64(0));
        QVERIFY(!settings.contains(Keys::loggedInUserPassword));
    }

    void aConfiguredDeviceKeepsItsSettings()
    {
        // Differs from the default printer address, so an overwritten setting would be noticed.
        // The printer type is left unset for the same purpose: if it exists afterwards, the
        // defaults were applied.
        UserDefaults::standard().setString(Keys::fiscalPrinter, QStringLiteral("10.0.0.5"));
        server_.on("GET", registrationPath, Reply::json(200, userReply(",\"StoreId\":42")));
        QVERIFY(registerStore({"Ottica Anna", "IT01", "Roma", "anna@shop.it", "061", "pw"}));
        QTRY_VERIFY(!isPresented());
        QCOMPARE(UserDefaults::standard().string(Keys::dataService).value_or(QString()), host());
        QCOMPARE(UserDefaults::standard().string(Keys::fiscalPrinter).value_or(QString()), QStringLiteral("10.0.0.5"));
        QCOMPARE(UserDefaults::standard().string(Keys::cashRegister).value_or(QString()), QStringLiteral("3"));
        QVERIFY(!UserDefaults::standard().contains(Keys::printerType));
    }

    void returnTapsAndClearingEndEditing()
    {
        // A widget gets keyboard focus only in an active window; where the platform grants none,
        // the test is skipped below and not failed.
        window_->activateWindow();
        QLineEdit* city = screen_->citytf;
        // Used before each of the three ways to end editing, because each one takes the focus away
        // again.
        const auto focusCity = [&] {
            city->setFocus();
            return QTest::qWaitFor([&] { return city->hasFocus(); }, 1000);
        };
        if (!focusCity())
            QSKIP("no keyboard focus on this platform");
        QTest::keyClick(city, Qt::Key_Return);
        QVERIFY(!city->hasFocus());
        QVERIFY(focusCity());
        // A point near the corner of the screen itself, away from the city field, stands for a tap
        // on the background.
        QTest::mouseClick(screen_, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!city->hasFocus());
        QVERIFY(focusCity());
        // The line edit shows its clear button only while it holds text, so there must be
        // something to clear before the click.
        city->setText(QStringLiteral("Roma"));
        auto* clearButton = city->findChild<QToolButton*>();
        QVERIFY(clearButton);
        QTest::mouseClick(clearButton, Qt::LeftButton);
        QVERIFY(city->text().isEmpty());
        QVERIFY(!city->hasFocus());
    }

    void backToLoginRegistersNothing()
    {
        // The form is complete, so the absence of a request is due to the way back and not to a
        // disabled next button.
        fill({"Ottica", "IT01", "Roma", "a@b.it", "061", "pw"});
        QVERIFY(testing_support::clickButton(screen_, QStringLiteral("btBackToLogin")));
        QTRY_VERIFY(!isPresented());
        QTest::qWait(50);
        QCOMPARE(server_.requests().size(), 0);
        QVERIFY(!LoginViewController::lastRegisteredEmail);
    }

    // Shown as the container's main screen instead of presented: back to login puts a new login
    // screen there, in a navigation controller of its own like every main screen.
    void backToLoginWithoutAPresenterReplacesTheMainScreen()
    {
        Storyboard::registerScreen<LoginStandIn>(QStringLiteral("Main"), QStringLiteral("loginViewController"));
        auto* registration = Storyboard::instantiate<HelloViewController>(QStringLiteral("Main"),
                                                                          QStringLiteral("CreateStoreViewController"));
        auto* container = SlideMenuController::initWithLeftMenu(new NavigationController(registration), new ViewController);
        // A window of its own, destroyed at the end of this function; the screen that init()
        // presented stays untouched in window_.
        auto window = testing_support::showInWindow(container);
        QVERIFY(testing_support::clickButton(registration, QStringLiteral("btBackToLogin")));
        auto* main = qobject_cast<NavigationController*>(container->mainViewController());
        QVERIFY(main);
        QVERIFY(qobject_cast<LoginStandIn*>(main->topViewController()));
        // A single controller on the stack shows that the login screen replaced the registration
        // and was not pushed on top of it.
        QCOMPARE(main->viewControllers().size(), 1);
    }

    void looksLikeATabletScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void looksLikeATabletScreen()
    {
        using namespace testing_support;
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // Restores English on every way out, including the early return of a failed check, so the
        // following tests compare against the texts they expect.
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        // The screen from init() was built before the language changed, so it is dismissed and a
        // new one built in the language under test.
        screen_->dismiss(false);
        screen_ = Storyboard::instantiate<HelloViewController>(QStringLiteral("Main"),
                                                               QStringLiteral("CreateStoreViewController"));
        login_->present(screen_, false);

        Window* window = window_.get();
        // Taken before the form is filled: this image shows the disabled button, the second one
        // the enabled button, and the title colour is compared between the two.
        const QImage empty = grabToImage(window, QStringLiteral("registration-empty-") + language);
        fill({"Ottica dell'Arco", "IT01234567890", "Forlì", "anna@shop.it", "+39 06 1234567", "secret"});
        const QImage filled = grabToImage(window, QStringLiteral("registration-") + language);
        // The next button: brand-coloured; its title grey while it cannot be used, white after.
        QPushButton* next = screen_->nextButton;
        // Inside the rounded corners, which show the white card around the button.
        const QRect nextArea = areaIn(filled, window, next).adjusted(6, 4, -6, -4);
        QVERIFY(isNear(colourIn(filled, window, next, QPoint(6, next->height() / 2)), Theme::brand));
        // No near-white pixel while the button is disabled, more than 30 once it is enabled. The
        // area was measured in the filled image and serves both, as the button keeps its place.
        QCOMPARE(countNear(empty, nextArea, Qt::white, 20), 0);
        QVERIFY(countNear(filled, nextArea, Qt::white, 20) > 30);
        // Back to login: white, with the brand's border and title.
        QPushButton* back = screen_->btBackToLogin;
        QVERIFY(isNear(colourIn(filled, window, back, QPoint(8, 8)), Qt::white));
        // Column 0 lies on the border, where the brand colour is expected with a tolerance of 12,
        // while the point (8, 8) lies inside it on the white face.
        QVERIFY(isNear(colourIn(filled, window, back, QPoint(0, back->height() / 2)), Theme::brand, 12));
        QCOMPARE(screen_->btBackToLogin->text(), localized(QStringLiteral("backToLogin")));
        QVERIFY(screen_->nextButton->isEnabled());
        QCOMPARE(screen_->tfPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(Orientation::declaredBy(screen_), InterfaceOrientations(InterfaceOrientation::Portrait));
    }
};

// The moc include after this is needed because the Q_OBJECT classes are defined in this source
// file and not in a header.
BREVAN_TEST(HelloViewControllerTests)
#include "HelloViewControllerTests.moc"
