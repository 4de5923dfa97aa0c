#pragma once
#include "platform/ViewController.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class NavigationController;
class QLabel;
class QLineEdit;
class QPushButton;
class UserValidationResponse;

// The sign-in screen: user name (the user's e-mail address) and password. A successful
// sign-in stores the login reply, saves the user for the automatic login of the next start
// and makes the customer list the container's main screen.
class LoginViewController : public ViewController
{
    Q_OBJECT
public:
    // The device setting that holds the password opening the settings screen from an empty
    // user name; kBuiltInSettingsPassword while it is absent.
    static inline const QString settingsPasswordKey = QStringLiteral("ST_SETTINGSPASSWORD");
    static inline const QString kBuiltInSettingsPassword = QStringLiteral("velrunk");
    static QString settingsPassword();

    // The e-mail address of the store registered during this run; the registration screen
    // writes it and the user-name field takes it each time this screen is about to appear.
    static inline std::optional<QString> lastRegisteredEmail;

    explicit LoginViewController(QWidget* parent = nullptr);
    ~LoginViewController() override;

    // Controls (built in viewDidLoad).
    QLineEdit* tfUsername = nullptr;
    QLineEdit* tfPassword = nullptr;
    QPushButton* btSignIn = nullptr;
    QPushButton* btSignUp = nullptr;
    QLabel* lfAppVersion = nullptr;

    // The fields' texts as last copied by updateSignInButton.
    QString userName;
    QString password;
    // The store of the last successful login reply.
    qint64 storeId = -1;
    QString storeCode;
    // The customer list opened by a successful login.
    QPointer<NavigationController> contactsViewController;

    // The sign-in button's title colour: light grey while disabled, white otherwise.
    QColor signInTitleColour() const { return signInTitleColour_; }

    void btSignIn_Click();
    void btSignUp_Click();
    void textFieldDidChange();
    void dismissKeyboard();

    void styleLoginButtons();
    void showAppVersion();
    void appendServiceVersion();
    void updateSignInButton();
    void signIn();
    void applyLoginReply(std::shared_ptr<UserValidationResponse> reply);
    void openContactsScreen();
    void resendConfirmationEmail(std::shared_ptr<UserValidationResponse> reply);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSignInTitleColour(const QColor& colour);
    void showDisabledUserAlert(std::shared_ptr<UserValidationResponse> reply);

    QColor signInTitleColour_;
};
