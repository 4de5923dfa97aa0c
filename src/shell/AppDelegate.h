#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class UserValidationResponse;
#include "platform/ViewController.h"
#include "platform/Window.h"

// The application's start: chooses the first screen, logs the saved user in again, checks the
// server's version and installs the slide-out container with the main menu in the window. A
// device never configured starts on its first configuration; a configured one whose store id
// or cash register does not read starts on Settings, told so, and logs nobody in.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(Window* window, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Where the card-payment kit is set up with its key (the payments library sets it).
    static void setCardPaymentSetup(std::function<void(const QString& apiKey)> setup);

    bool didFinishLaunching();
    void didEnterBackground();
    void willTerminate();

    void showFirstScreen();
    static bool isConfigurationMissing();
    void installSlideMenu(ViewController* main, ViewController* customerList);
    // A configured till whose store id or register (`key`) does not read: told, and Settings
    // opens over the login screen on that field.
    void openSettingsOnUnreadable(const QString& key);
    void applyAutoLoginReply(std::shared_ptr<UserValidationResponse> reply, const QString& password);
    void finishAutoLogin(bool success);
    static void warnIfVersionIncompatible(ViewController* screen);
    static bool isWebServiceVersionCompatible();
    static bool isWebServiceVersionCompatible(const QString& applicationVersion, const QString& serverVersion);
    static void logEnteredBackground();
    static void logWillTerminate();

    Window* window() const { return window_; }
    ViewController* chosenScreen() const { return chosen_; }
    bool autoLoginSucceeded() const { return autoLoginSucceeded_; }

private:
    QPointer<Window> window_;
    QPointer<ViewController> loginScreen_;
    QPointer<ViewController> customerList_;
    QPointer<ViewController> splashScreen_;
    QPointer<ViewController> firstConfigurationScreen_;
    QPointer<ViewController> chosen_;
    QString autoLoginUser_;
    bool autoLoginSucceeded_ = false;
};
