#pragma once
#include "payments/FidelityRegistrationViewControllerDelegate.h"

#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"
#include "ui/ScannerViewControllerDelegate.h"
#include "ui/UITextFieldDropDown.h"

#include <QList>
#include <QPointer>
#include <memory>

class BarButtonItem;
class Contact;
class FidelityCardTypes;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class RegisterClientFidelityResponse;
struct WriteOutcome;
namespace loyaltywrites {
struct EnrolmentFound;
}

// Gives a customer a loyalty card: a card type (the default one preselected, or found by the
// prefix of a typed or scanned barcode), a physical card with its barcode or a virtual one that
// the loyalty repository issues. Saving enrols the customer in the type's repository through
// the back office when the type asks for it (after checking that the customer record holds what
// that repository needs), or hands the card straight back. The card goes to the delegate.
//
// Made by identifier ("Main", "fidelityRegistrationViewController") by the customer editors,
// which set before pushing it (also by property):
//   contact                                     std::shared_ptr<Contact>, the customer
//   fidelityRegistrationViewControllerDelegate  QObject*, a FidelityRegistrationViewControllerDelegate
class FidelityRegistrationViewController : public ViewController,
                                           public UITextFieldDropDownDelegate,
                                           public ScannerViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QObject* fidelityRegistrationViewControllerDelegate READ delegateObject WRITE setDelegateObject)
public:
    // Repositories that keep cards of persons only.
    static bool isPersonsOnlyRepository(const std::optional<QString>& repositoryType);

    explicit FidelityRegistrationViewController(QWidget* parent = nullptr);
    ~FidelityRegistrationViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLabel> ivFidelityCard;
    QPointer<QLabel> lfCardType;
    QPointer<UITextFieldDropDown> tfCardType;
    // Segment 0 physical card, segment 1 virtual card.
    QPointer<QTabBar> scCardType;
    QPointer<QLabel> lfBarcode;
    QPointer<QLineEdit> tfBarcode;
    QPointer<QPushButton> btScanBarcode;
    BarButtonItem* saveButton() const { return saveButton_; }

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<Contact> contact;
    DelegatePointer<FidelityRegistrationViewControllerDelegate> fidelityRegistrationViewControllerDelegate;
    std::shared_ptr<FidelityCard> fidelityCard;
    QList<std::shared_ptr<FidelityCardTypes>> fidelityCardTypes;

    bool isVirtualSelected() const;

    // ---- Operations -------------------------------------------------------------------------
    void prepareCard();
    void prepareCardTypes();
    void cardTypeSelected(const std::shared_ptr<IDropDownItem>& item);
    void applyCardKind();
    void detectCardType(const QString& text);
    void showCardTypeList();
    void hideCardTypeList();
    void saveFidelityCard();
    bool validateCard();
    bool checkCustomerData();
    void registerPhysicalCard();
    void requestVirtualCard();
    void handleRegistrationReply(const std::shared_ptr<RegisterClientFidelityResponse>& reply);
    // Enrols the customer (a virtual card or the physical one typed). A lost answer is told as
    // such; the next Save reads the customer's record and keeps a card found there, or asks
    // the staff before enrolling again (`again`: they chose to).
    void enrol(bool virtualCard, bool again);
    void enrolmentAnswered(const WriteOutcome& outcome, const loyaltywrites::EnrolmentFound& found, bool virtualCard);
    void keepFoundCard(const loyaltywrites::EnrolmentFound& found);

    void dropDownItemSelected(const std::shared_ptr<IDropDownItem>& item) override;
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* delegateObject() const { return delegateObject_; }
    void setDelegateObject(QObject* object);

    BarButtonItem* saveButton_ = nullptr;
    QPointer<QObject> delegateObject_;
};
