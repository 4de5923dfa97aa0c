/*
 * Checks the registry that makes screens from a storyboard name and an identifier. Registration
 * goes through static functions and is not undone, so the tests use pairs that do not clash and
 * can run in any order. Failed lookups are checked by both their null result and their warning.
 */
#include "TestRegistry.h"

#include "platform/Storyboard.h"
#include "platform/NavigationController.h"

#include <QTest>

namespace {
// Q_OBJECT gives the class its own meta-object, which qobject_cast needs to tell it from a plain
// ViewController.
class LoginViewController : public ViewController
{
    Q_OBJECT
};
}

class StoryboardTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aRegisteredIdentifierMakesANewScreen()
    {
        Storyboard::registerScreen<LoginViewController>(QStringLiteral("Main"), QStringLiteral("loginViewController"));
        QVERIFY(Storyboard::isRegistered(QStringLiteral("Main"), QStringLiteral("loginViewController")));
        QVERIFY(!Storyboard::isRegistered(QStringLiteral("Second"), QStringLiteral("loginViewController")));

        // The new screen has no parent, so the caller owns it. Both screens are alive when
        // compared, so different pointers do mean two objects.
        std::unique_ptr<ViewController> first(Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("loginViewController")));
        std::unique_ptr<ViewController> second(Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("loginViewController")));
        QVERIFY(qobject_cast<LoginViewController*>(first.get()));
        QVERIFY(first != second);
        QCOMPARE(first->storyboardName(), QStringLiteral("Main"));
        QCOMPARE(first->storyboardIdentifier(), QStringLiteral("loginViewController"));
        QCOMPARE(first->objectName(), QStringLiteral("loginViewController"));
        QVERIFY(!first->parent());
    }

    void anUnknownIdentifierGivesNullAndOneConsoleLine()
    {
        // Has to come before the call that warns; Qt Test fails the test if the announced message
        // never arrives.
        QTest::ignoreMessage(QtWarningMsg, "Storyboard Main: no screen with identifier \"noSuchViewController\"");
        QCOMPARE(Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("noSuchViewController")), nullptr);
    }

    void aTypedInstantiationChecksTheClass()
    {
        // This form takes a function that makes the screen, where the first test names the class
        // as a template argument.
        Storyboard::registerScreen(QStringLiteral("Second"), QStringLiteral("navigation"), [] { return new NavigationController; });
        QTest::ignoreMessage(QtWarningMsg,
                             "Storyboard Second: screen \"navigation\" is a NavigationController, not a LoginViewController");
        QCOMPARE(Storyboard::instantiate<LoginViewController>(QStringLiteral("Second"), QStringLiteral("navigation")), nullptr);
        // The same pair asked for with the right class succeeds, so the null above came from the
        // class and not from a missing registration.
        std::unique_ptr<NavigationController> navigation(
            Storyboard::instantiate<NavigationController>(QStringLiteral("Second"), QStringLiteral("navigation")));
        QVERIFY(navigation);
    }
};

BREVAN_TEST(StoryboardTests)
#include "StoryboardTests.moc"
