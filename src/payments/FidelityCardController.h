#pragma once
#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

struct WriteOutcome;
class BarButtonItem;
class Contact;
class ContactVoucher;
class ContactVouchersResponse;
class FidelityCard;
class FidelityCardControllerDelegate;
class FidelityResponse;
class GetRedemptionRulesResponse;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class RedemptionRule;
class WelcomeVoucherResponse;

// The loyalty panel of the sale: the points of the customer's card (available, blocked,
// total), spending available points through the redemption rules the back office offers, the
// customer's vouchers (one chosen goes to the cart), the welcome voucher of a customer
// registered today, and Apply, which writes the chosen points and their value into the current
// cart and reprices it. Leaving without Apply changes nothing.
//
// Made by identifier ("Main", "fidelityCardController") by the cart screen, which sets by
// property before pushing it:
//   fidelityCard  std::shared_ptr<FidelityCard>, the cart's card
//   contact       std::shared_ptr<Contact>, the cart's customer
//   delegate      QObject*, a FidelityCardControllerDelegate (the cart screen)
class FidelityCardController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<FidelityCard> fidelityCard MEMBER fidelityCard)
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegateObject)
public:
    // The code of the panel's own welcome-voucher entry.
    static inline const QString kWelcomeVoucherCode = QStringLiteral("GEN");
    static constexpr int kRowHeight = 50;

    explicit FidelityCardController(QWidget* parent = nullptr);
    ~FidelityCardController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QFrame> fidelityView;
    QPointer<QLabel> lfPoints;
    QPointer<QLabel> lbAvailablePoints;
    QPointer<QLabel> lbBlockedPoints;
    QPointer<QLabel> lbTotalPoints;
    QPointer<QLabel> lbType;
    QPointer<QPushButton> btUsePoints;
    QPointer<QListWidget> tlRedemptionRules;
    QPointer<QLabel> lbUsedPoints;
    QPointer<QPushButton> btCancel;
    BarButtonItem* btApply = nullptr;
    QPointer<QFrame> voucherView;
    QPointer<QLabel> lfVouchers;
    QPointer<QListWidget> tvVouchers;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<FidelityCard> fidelityCard;
    std::shared_ptr<Contact> contact;
    double purchaseValue = 0;
    qint64 availablePoints = 0;
    std::optional<qint64> usedPoints;
    std::optional<double> pointsDiscount;
    QList<std::shared_ptr<RedemptionRule>> rules;
    QList<std::shared_ptr<ContactVoucher>> vouchers;
    DelegatePointer<FidelityCardControllerDelegate> delegate;

    // ---- Operations -------------------------------------------------------------------------
    void reloadVouchers();
    void setUpAppearance();
    void resetPointLabels();
    void loadRedemptionRules();
    int rowHeight(const QListWidget* table, int row) const;
    QWidget* cellForRow(const QListWidget* table, int row) const;
    void rowSelected(const QListWidget* table, int row);
    void generateWelcomeVoucher();
    void cancelPoints();
    void applyPoints();

    // Whether a rule may be chosen now: it costs points and is worth money, there are enough
    // available points beyond those chosen, and its value (in cents) is within what points may
    // still pay.
    bool isRuleEnabled(const RedemptionRule& rule) const;
    // Whether the welcome-voucher entry is offered.
    bool offersWelcomeVoucher() const;

protected:
    void viewDidLoad() override;

private:
    QObject* delegateObject() const { return delegateObject_; }
    void setDelegateObject(QObject* object);

    void cardInfoAnswered(const std::shared_ptr<FidelityResponse>& reply);
    void rulesAnswered(const WriteOutcome& outcome);
    void vouchersAnswered(const std::shared_ptr<ContactVouchersResponse>& reply);
    void welcomeVoucherAnswered(const WriteOutcome& outcome);
    void closeAfterCartUpdate();
    void reloadTable(QListWidget* table, int count);
    void showUsePointsButton();

    QPointer<QObject> delegateObject_;
    bool applying_ = false;
};
