#pragma once
// What the documents screen tests share: a fresh fake back office per test (store 12, cash
// register 3, a login in euros), the screen under test pushed over a stand-in root in a
// navigation controller on a window, stand-ins for the screens of other areas, and replies.

#include "../sale/CartScreenTestSupport.h"

#include "documents/DocumentsScreens.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/NavigationItem.h"
#include "ui/MenuCartScreen.h"

#include <QTimer>

namespace documents_testing {

using namespace cart_testing;

inline const QString receiptGuid = QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
inline const QString customerGuid = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
// 13 December 2026, 16:45 local time.
inline const QDateTime documentsNow(QDate(2026, 12, 13), QTime(16, 45));

// The identifiers of other areas' screens that these screens open.
inline const QStringList documentStubIdentifiers{
    QStringLiteral("TransactionStatusViewController"),
    QStringLiteral("addDocumentViewController"),
};

inline QByteArray listReply(const QJsonArray& rows)
{
    return QJsonDocument(QJsonObject{{"odata.metadata", "x"}, {"value", rows}}).toJson(QJsonDocument::Compact);
}

inline QJsonObject customerJson(const QString& first = QStringLiteral("Anna"), const QString& last = QStringLiteral("Neri"),
                                const QString& email = QStringLiteral("anna@example.com"))
{
    QJsonObject contact{{"ContactId", customerGuid}, {"FirstName", first}, {"LastName", last}};
    if (!email.isNull())
        contact.insert("Email", email);
    return contact;
}

// The cart screen that the main menu keeps: a class of its own, as the real one has.
class MenuCartStub : public StubScreen
{
    Q_OBJECT
public:
    MenuCartStub()
        : StubScreen(QStringLiteral("menuCart"))
    {
    }
};

class DocumentsTestBase : public QObject
{
    Q_OBJECT
protected:
    std::unique_ptr<FakeHttpServer> server_;
    FakeEngine engine_;
    std::unique_ptr<Window> window_;
    QPointer<NavigationController> navigation_;
    QPointer<StubScreen> root_;
    QPointer<MenuCartStub> menuCart_;

    AlertRecorder& alerts() { return AlertRecorder::instance(); }

    static void registerDocumentTestScreens()
    {
        installSaleServices();
        registerDocumentScreens();
        for (const QString& identifier : documentStubIdentifiers)
            Storyboard::registerScreen(QStringLiteral("Main"), identifier,
                                       [identifier] { return new StubScreen(identifier); });
    }

    void setUpDocuments()
    {
        server_ = std::make_unique<FakeHttpServer>();
        QVERIFY(server_->isListening());
        useFakeBackOffice(*server_, QStringLiteral("12"), QStringLiteral("3"));
        engine_ = FakeEngine();
        engine_.install(*server_);
        logInWithEuros();
        SettingsController::shared().setStoreSetupSettings(std::make_shared<StoreSetup_Result>());
        Localization::setLanguage(QStringLiteral("en"));
        Clock::setSource([] { return documentsNow; });
        alerts().clear();
        menuCart_ = new MenuCartStub;
        MenuCartScreen::setSource([cart = menuCart_] { return cart.data(); });
    }

    void tearDownDocuments()
    {
        window_.reset();
        if (menuCart_)
            delete menuCart_.data();
        MenuCartScreen::setSource(nullptr);
        flushEvents();
        Clock::setSource(nullptr);
        SettingsController::shared().setUserSettings(nullptr);
        SettingsController::shared().setStoreSetupSettings(nullptr);
    }

    // `screen` pushed over a stand-in root on a 1024 x 768 window, its first loads answered.
    void showScreen(ViewController* screen)
    {
        QVERIFY(screen);
        root_ = new StubScreen(QStringLiteral("root"));
        navigation_ = new NavigationController(root_);
        window_ = showInWindow(navigation_);
        window_->resize(1024, 768);
        push(navigation_, screen);
        settle();
    }

    template <class Screen>
    Screen* make(const QString& identifier)
    {
        return Storyboard::instantiate<Screen>(QStringLiteral("Main"), identifier);
    }

    // Waits until no request is out and what came back has been handled.
    void settle()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ProgressOverlay::current().count(), 0, 10000);
        QTest::qWait(20);
        flushEvents();
    }

    ViewController* topScreen() const { return navigation_ ? navigation_->topViewController() : nullptr; }

    QList<FakeHttpServer::Request> requestsTo(const QByteArray& path) const
    {
        QList<FakeHttpServer::Request> found;
        for (const auto& request : server_->requests()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }

    // The decoded query of a request ("$filter=..." with its blanks and quotes).
    static QString queryOf(const FakeHttpServer::Request& request)
    {
        const qsizetype mark = request.target.indexOf('?');
        return mark < 0 ? QString() : QUrl::fromPercentEncoding(request.target.mid(mark + 1));
    }

    // Fires a screen's delayed single-shot timer as if its time had come.
    static void fire(QTimer* timer)
    {
        QVERIFY(timer && timer->isActive());
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
};

}
