#pragma once
#include "platform/ViewController.h"

#include <QString>
#include <functional>

// The screens the application can make by name: a registry of factories keyed by storyboard name
// ("Main", "Second", ...) and identifier ("loginViewController").
//
// Each library registers its screens at start-up from one explicit function that main() calls, e.g.
//   void registerShellScreens()
//   {
//       Storyboard::registerScreen<LoginViewController>("Main", "loginViewController");
//   }
// (explicit rather than static initialisers, which a static library may drop).
class Storyboard
{
public:
    using Factory = std::function<ViewController*()>;

    // A later registration under the same name replaces the earlier one.
    static void registerScreen(const QString& storyboard, const QString& identifier, Factory factory);
    template <class Screen>
    static void registerScreen(const QString& storyboard, const QString& identifier)
    {
        registerScreen(storyboard, identifier, [] { return new Screen; });
    }
    static bool isRegistered(const QString& storyboard, const QString& identifier);

    // A new screen, without parent, named after its identifier unless it named itself; null, with
    // one console line naming the identifier, when nothing is registered under it.
    static ViewController* instantiate(const QString& storyboard, const QString& identifier);
    // As above, null also (with a console line) when the screen is not a Screen.
    template <class Screen>
    static Screen* instantiate(const QString& storyboard, const QString& identifier)
    {
        ViewController* screen = instantiate(storyboard, identifier);
        auto* typed = qobject_cast<Screen*>(screen);
        if (screen && !typed)
            wrongClass(screen, Screen::staticMetaObject.className());
        return typed;
    }

private:
    static void wrongClass(ViewController* screen, const char* wanted);
};
