#include "platform/CredentialStore.h"
#include "platform/MemoryTuning.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "platform/Window.h"

#include <QApplication>
#include <cstdio>

#ifdef BREVAN_HAS_SHELL
#include "platform/CardPaymentService.h"
#include "shell/AppDelegate.h"
#include "shell/HelloViewController.h"
#include "shell/HelpScreens.h"
#include "shell/LoginScreens.h"
#include "shell/MenuScreens.h"
#include "shell/SettingsScreens.h"
#include "ui/ActivityView.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScannerViewController.h"
#ifdef BREVAN_HAS_SALE
#include "sale/SaleServices.h"
#endif
#ifdef BREVAN_HAS_PRINTING
#include "printing/PrintingServices.h"
#endif
#ifdef BREVAN_HAS_PAYMENTS
#include "payments/PaymentsScreens.h"
#endif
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
    registerMenuScreens();
    registerLoginScreens();
    registerSettingsScreens();
    registerHelpScreens();
    registerRegistrationScreens();
    registerPopupSelectorScreens();
    registerScannerScreens();
#ifdef BREVAN_HAS_SALE
    // Before the shared state is first used: its first cart comes from the sale library.
    installSaleServices();
    registerSaleScreens();
#endif
#ifdef BREVAN_HAS_PRINTING
    // Before the first login builds the printer driver from the settings.
    installPrintingServices();
#endif
#ifdef BREVAN_HAS_PAYMENTS
    registerPaymentScreens();
#endif
    // Requests and screens count on one progress overlay from the first request on.
    ActivityView::install();
    AppDelegate::setCardPaymentSetup([](const QString& apiKey) { CardPaymentService::setup(apiKey); });
    AppDelegate delegate(&window);
    delegate.didFinishLaunching();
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
