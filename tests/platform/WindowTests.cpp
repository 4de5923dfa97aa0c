#include "GuiTestHelpers.h"
#include "RecordingScreen.h"
#include "TestRegistry.h"

#include "platform/Window.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace testing_support;

class WindowTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theWindowIsTheTabletsSizeAndStyled()
    {
        Window window;
        QCOMPARE(window.size(), QSize(1180, 820));
        QCOMPARE(window.windowTitle(), QStringLiteral("Brevan"));
        QVERIFY(qApp->styleSheet().contains(QLatin1String("#navigationBar")));
    }

    void theRootAppearsWithTheWindowAndAReplacedRootGoes()
    {
        QStringList log;
        Window window;
        auto* splash = new RecordingScreen(QStringLiteral("Splash"), &log);
        window.setRootViewController(splash);
        QCOMPARE(log, (QStringList{"Splash didLoad"})); // no appearance before the window shows
        window.show();
        QCOMPARE(log, (QStringList{"Splash didLoad", "Splash willAppear", "Splash didAppear"}));
        QCOMPARE(splash->geometry(), window.rect());

        log.clear();
        QPointer<ViewController> old(splash);
        auto* login = new RecordingScreen(QStringLiteral("Login"), &log);
        window.setRootViewController(login);
        QCOMPARE(log, (QStringList{"Login didLoad", "Splash willDisappear", "Login willAppear", "Splash didDisappear",
                                   "Login didAppear"}));
        QCOMPARE(window.rootViewController(), login);
        flushEvents();
        QVERIFY(old.isNull());

        log.clear();
        window.hide();
        QCOMPARE(log, (QStringList{"Login willDisappear", "Login didDisappear"}));
    }

    void aScreenShownOnItsOwnAppearsToo()
    {
        QStringList log;
        RecordingScreen screen(QStringLiteral("Alone"), &log);
        screen.show();
        QCOMPARE(log, (QStringList{"Alone didLoad", "Alone willAppear", "Alone didAppear"}));
    }
};

BREVAN_TEST(WindowTests)
#include "WindowTests.moc"
