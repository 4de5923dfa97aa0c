#pragma once
#include "platform/ViewController.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
struct WriteOutcome;

// Registers the screens of the new-store registration with the storyboard.
void registerRegistrationScreens();

// The screen on which a new store registers itself with the back office: company name, VAT
// code, city, e-mail address, phone and password, then one registration request after a
// confirmation. On success the store and its first user (named by the e-mail address) exist;
// a device without configuration gets a default one pointing at the new store, and the screen
// goes back to the login screen with the address ready as the user name.
//
// Presented modally by the login screen's sign-up button ("CreateStoreViewController").
class HelloViewController : public ViewController
{
    Q_OBJECT
public:
    explicit HelloViewController(QWidget* parent = nullptr);
    ~HelloViewController() override;

    QPointer<QLineEdit> companyNametf;
    QPointer<QLineEdit> vatCodetf;
    QPointer<QLineEdit> citytf;
    QPointer<QLineEdit> emailtf;
    QPointer<QLineEdit> phonetf;
    QPointer<QPushButton> nextButton;
    QPointer<QLineEdit> tfPassword;
    QPointer<QPushButton> btBackToLogin;

    // Copies of the six fields, taken whenever all six hold text.
    std::optional<QString> name;
    std::optional<QString> vatCode;
    std::optional<QString> city;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> password;
    // The new store's id from the registration reply.
    std::optional<qint64> storeId;
    QPointer<ViewController> contactsViewController;

    // The next button's current title colour.
    QColor nextButtonTitleColor() const { return nextTitleColor_; }

    void textFieldDidChange();
    void nextButton_Click();
    void btBackToLogin_Click();
    void dismissKeyboard();

    void styleRegistrationButtons();
    void updateNextButton();
    void confirmRegistration();
    // `again`: the user chose to register again after a lost answer.
    void registerNewStore(bool again = false);
    void applyRegistrationOutcome(const WriteOutcome& outcome);
    // The write road's key of the registration of that address.
    static QString registrationKey(const QString& email);
    void writeDefaultConfiguration();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLineEdit* addField(const QString& objectName, const QString& placeholderKey);
    void setNextTitleColor(const QColor& colour);
    // Back to the login screen: the one that presented this screen, else a new one as the
    // main screen of the slide-out container.
    void returnToLogin();

    QColor nextTitleColor_;
    QWidget* form_ = nullptr;
};
