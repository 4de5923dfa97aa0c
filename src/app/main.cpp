/*
 * Brings the application up in a fixed order: the optional profile folder first, then Qt, the
 * resources, the credential store and the window. With BREVAN_HAS_SHELL the registered screens run
 * under an AppDelegate that is told of launch, background and quit; without it a bare titled page
 * is shown. Either way the event loop's result becomes the exit code.
 */
#include "platform/CredentialStore.h"
#include "platform/MemoryTuning.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "platform/Window.h"

#include <QApplication>
#include <cstdio>

#ifdef BREVAN_HAS_SHELL
#include "AppScreens.h"
#include "shell/AppDelegate.h"
#else
#include "platform/Analytics.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#endif

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    // A profile folder keeps this run apart from the user's settings, data and keychain.
    const std::optional<QString> profile = Profile::requested(argc, argv);
    // Settled before QApplication exists, so a refused folder ends the run with code 2 and no
    // window.
    if (profile && !Profile::use(*profile)) {
        std::fprintf(stderr, "brevan: cannot use the profile folder \"%s\" (give a folder that can be made and written)\n",
                     qPrintable(*profile));
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevan"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    initBrevanResources();
    if (!profile)
        CredentialStore::installSystemStore();

    Window window;
#ifdef BREVAN_HAS_SHELL
    installAppScreens();
    AppDelegate delegate(&window);
    delegate.didFinishLaunching();
    // The delegate is also the context object, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState state) {
        if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
            delegate.didEnterBackground();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.willTerminate(); });
    return app.exec();
#else
    auto* home = new ViewController;
    home->setTitle(QStringLiteral("Brevan"));
    window.setRootViewController(new NavigationController(home));
    window.show();
    Analytics::start();
    Analytics::logEvent(QStringLiteral("app_start"));
    return app.exec();
#endif
}
