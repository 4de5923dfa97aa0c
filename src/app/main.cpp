#include "platform/Analytics.h"
#include "platform/CredentialStore.h"
#include "platform/NavigationController.h"
#include "platform/Resources.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevan"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    initBrevanResources();
    CredentialStore::installSystemStore();

    Window window;
    // The start-up screens take this place as they arrive; until then an empty screen.
    auto* home = new ViewController;
    home->setTitle(QStringLiteral("Brevan"));
    window.setRootViewController(new NavigationController(home));
    window.show();

    Analytics::start();
    Analytics::logEvent(QStringLiteral("app_start"));
    return app.exec();
}
