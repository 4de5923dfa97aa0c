#pragma once
// What the login and first-configuration tests share: the fake back office on 127.0.0.1 that
// the settings point at, stand-ins for the screens these two open, and the application's
// shape (the screen in a navigation controller as the slide-out container's main screen).

#include "../backoffice/BackOfficeTestSupport.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"

#include "backoffice/StateController.h"
#include "backoffice/SettingsController.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "ui/SlideMenuController.h"

#include <QPointer>
#include <memory>

namespace login_testing {

// The same fake back office as the back-office tests (one definition, so that a file may use
// both namespaces).
using backoffice_testing::hostOf;
using backoffice_testing::odataPath;
using backoffice_testing::useBackOffice;

// Stands in for the screens opened by identifier (settings, customer list, registration).
class StandInScreen : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(bool isInPreConfigState MEMBER isInPreConfigState)
public:
    bool isInPreConfigState = false;
};

inline void registerStandIns()
{
    for (const char* identifier : {"settingsViewController", "contactsViewController", "CreateStoreViewController"})
        Storyboard::registerScreen<StandInScreen>(QStringLiteral("Main"), QString::fromLatin1(identifier));
}

// A tablet-sized window holding the container with `screen` as its main screen.
class LoginWorld
{
public:
    void show(ViewController* screen)
    {
        auto* navigation = new NavigationController(screen);
        // Kept when replaced, so that a test can still read the screen it drove.
        navigation->setKeptWhenRemoved(true);
        first_ = navigation;
        container_ = SlideMenuController::initWithLeftMenu(navigation, new StandInScreen);
        window_ = testing_support::showInWindow(container_);
        window_->resize(1180, 820);
        testing_support::flushEvents();
    }
    void close()
    {
        window_.reset();
        container_ = nullptr;
        testing_support::flushEvents();
        delete first_.data();
        testing_support::flushEvents();
    }
    SlideMenuController* container() const { return container_; }
    Window* window() const { return window_.get(); }

private:
    std::unique_ptr<Window> window_;
    SlideMenuController* container_ = nullptr;
    QPointer<NavigationController> first_;
};

}
