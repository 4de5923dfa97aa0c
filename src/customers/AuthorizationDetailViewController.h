#pragma once
#include "platform/ViewController.h"
#include "ui/SignatureWriterViewController.h"

#include <QPointer>
#include <memory>

class AuthorizationRequest;
class BarButtonItem;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class Switch;

// Receives a request signed on the consent screen (the customer editors).
class AuthorizationRequestDelegate
{
public:
    virtual ~AuthorizationRequestDelegate() = default;
    virtual void authorizationSaved(std::shared_ptr<AuthorizationRequest> request) = 0;
};

// The consent screen ("Main", "authorizationDetailViewController"): the four consents of the
// request with the store's texts (a consent the store hides is left out and stays refused), the
// required ones checked, then the signature. Signed, the request goes to the delegate when there
// is one, else to the back office; back then to the request list.
//
// Callers set `authorizationRequest` and, to get the signed request back, `delegate`.
class AuthorizationDetailViewController : public ViewController, public SignatureDelegate
{
    Q_OBJECT
public:
    explicit AuthorizationDetailViewController(QWidget* parent = nullptr);
    ~AuthorizationDetailViewController() override;

    // One consent's outlets, in the order marketing notifications, marketing analysis, sensitive
    // data, third parties.
    struct Consent
    {
        QPointer<QWidget> stackView;
        QPointer<QWidget> box;
        QPointer<QLabel> label;
        QPointer<QPlainTextEdit> textView;
        QPointer<Switch> control;
    };
    Consent svAuthMarketingNotifications, svAuthMarketingAnalysis, svAuthSensitiveData, svAuthThirdPartiesAnalysis;
    BarButtonItem* nextButton = nullptr;

    std::shared_ptr<AuthorizationRequest> authorizationRequest;
    // Not owned: the editor that pushed the screen, which outlives it.
    AuthorizationRequestDelegate* delegate = nullptr;

    void goToSignature();
    // False, with the alert of the first required consent that is off.
    bool checkRequiredConsents();
    void signatureCaptured(const QImage& image, const QByteArray& png) override;
    // Saves the signed request; `again`: the staff chose to save it again after a lost answer.
    void saveSignature(bool again);

protected:
    void viewDidLoad() override;

private:
    void returnToRequestList();
};

// The store's pending consent requests ("Main", "authorizationRequestsViewController"), a
// main-menu screen: read again at every appearance and by the refresh button; a row opens the
// consent screen for that request.
class AuthorizationRequestsViewController : public ViewController
{
    Q_OBJECT
public:
    explicit AuthorizationRequestsViewController(QWidget* parent = nullptr);

    QPointer<QListWidget> tableView;
    BarButtonItem* refreshButton = nullptr;

    void initData();
    void openAuthorizationDetail(int row);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void reloadData();
};
