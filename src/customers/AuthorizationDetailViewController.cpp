/*
 * Puts a customer's consents on screen as switches, collects a signature for them and passes the
 * signed request on. The list screen fills its rows from StateController's requests and hands the
 * chosen one to the consent screen as a shared pointer, so both work on the same record. There the
 * store's setup decides which consents are shown and which are compulsory; Done checks the latter
 * and opens the signature pad. The pad answers through signatureCaptured, which completes the
 * request and gives it to the delegate, or without one starts the save, whose outcome decides
 * between returning to the list and telling the staff.
 */
#include "customers/AuthorizationDetailViewController.h"
#include "customers/ScreenPush.h"

#include "customers/SignatureText.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Switch.h"
#include "records/AuthorizationRecords.h"
#include "records/StoreSetupRecords.h"
#include "platform/ListRowDelegate.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// What the store's setup says of one consent, and where the request keeps it.
struct ConsentRule
{
    // "H" hides the consent, "Y" makes it compulsory at Done, and with other values it is shown
    // but may stay off.
    QString requirement;
    QString description;
    const char* labelKey;
    // Localization key of the alert shown when the consent is compulsory and off.
    const char* requiredKey;
    // A pointer to member, so that one loop can write whichever of the request's four fields
    // belongs to the switch.
    std::optional<bool> AuthorizationRequest::*field;
};

// The order is part of the contract: viewDidLoad and checkRequiredConsents pair these entries by
// index with their own arrays of outlets. A consent added or moved here must be added or moved
// there too.
QList<ConsentRule> consentRules()
{
    std::shared_ptr<StoreSetup_Result> setup = SettingsController::shared().storeSetupSettings();
    // Without a loaded setup a default one stands in, so the list still has its four entries and
    // the callers' rules.at(n) stays in range.
    if (!setup)
        setup = std::make_shared<StoreSetup_Result>();
    return {{setup->authMarketingNotificationsRequirements, setup->authMarketingNotificationsDescription,
             "Marketing notification", "MaketingNotificationReq", &AuthorizationRequest::AuthMarketingNotifications},
            {setup->authMarketingAnalysisRequirements, setup->authMarketingAnalysisDescription, "Marketing analysis",
             "MarketingAnalysisReq", &AuthorizationRequest::AuthMarketingAnalysis},
            {setup->authSensitiveDataRequirements, setup->authSensitiveDataDescription, "Sensitive data", "SensitiveDataReq",
             &AuthorizationRequest::AuthSensitiveData},
            {setup->authThirdPartiesAnalysisRequirements, setup->authThirdPartiesAnalysisDescription, "ThirdPartyAnalysis",
             "AuthThirdPartyAnalysisRequired", &AuthorizationRequest::AuthThirdPartiesAnalysis}};
}

// The selectors match the object name and the dynamic properties given to the widgets in
// viewDidLoad. Renaming one there without changing it here loses the styling without an error.
const QString kConsentStyle = QStringLiteral(
    "#consentContent { background-color: #F2F2F7; }"
    "QWidget[consentBox=\"true\"] { background-color: white; border: 0.5px solid black; }"
    "QLabel[consentLabel=\"true\"] { font-size: 17px; font-weight: bold; }"
    "QPlainTextEdit { border: none; font-size: 15px; background: white; }");
}

// Starts with a request of its own, so the screen has one to fill even when the caller sets none.
AuthorizationDetailViewController::AuthorizationDetailViewController(QWidget* parent)
    : ViewController(parent)
    , authorizationRequest(std::make_shared<AuthorizationRequest>())
{
    setObjectName(QStringLiteral("authorizationDetailViewController"));
}

AuthorizationDetailViewController::~AuthorizationDetailViewController() = default;

void AuthorizationDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A caller may have assigned a null pointer after construction; the title and the signature
    // step dereference the request without checking.
    if (!authorizationRequest)
        authorizationRequest = std::make_shared<AuthorizationRequest>();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("consentContent"));
    content->setStyleSheet(kConsentStyle);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    const QList<ConsentRule> rules = consentRules();
    // Common endings of the object names: with n = 0 the section is
    // "svAuthMarketingNotificationsDescription" and its switch
    // "swAuthMarketingNotificationsDescription".
    const char* const names[] = {"AuthMarketingNotificationsDescription", "AuthMarketingAnalysisDescription",
                                 "AuthSensitiveDataDescription", "AuthThirdPartiesAnalysisDescription"};
    // Must keep the order of consentRules() and of `names`, as index n picks from all three.
    Consent* consents[] = {&svAuthMarketingNotifications, &svAuthMarketingAnalysis, &svAuthSensitiveData,
                           &svAuthThirdPartiesAnalysis};
    for (int n = 0; n < 4; ++n) {
        Consent& consent = *consents[n];
        const ConsentRule& rule = rules.at(n);
        const QString name = QLatin1String(names[n]);
        consent.stackView = new QWidget(content);
        consent.stackView->setObjectName(QStringLiteral("sv") + name);
        auto* stack = new QVBoxLayout(consent.stackView);
        stack->setContentsMargins(0, 0, 0, 0);
        auto* heading = new QHBoxLayout;
        consent.label = new QLabel(localized(QLatin1String(rule.labelKey)), consent.stackView);
        consent.label->setObjectName(QStringLiteral("lf") + name);
        consent.label->setProperty("consentLabel", true);
        consent.control = new Switch(consent.stackView);
        consent.control->setObjectName(QStringLiteral("sw") + name);
        // Every consent starts off, whatever the request holds.
        consent.control->setOn(false);
        heading->addWidget(consent.label, 1);
        heading->addWidget(consent.control);
        stack->addLayout(heading);
        consent.box = new QWidget(consent.stackView);
        consent.box->setObjectName(QStringLiteral("view") + name);
        consent.box->setProperty("consentBox", true);
        // Lets a plain QWidget paint the background and border the style sheet gives it.
        consent.box->setAttribute(Qt::WA_StyledBackground, true);
        auto* boxLayout = new QVBoxLayout(consent.box);
        boxLayout->setContentsMargins(8, 8, 8, 8);
        consent.textView = new QPlainTextEdit(rule.description, consent.box);
        consent.textView->setObjectName(QStringLiteral("tv") + name);
        consent.textView->setReadOnly(true);
        consent.textView->setMinimumHeight(110);
        boxLayout->addWidget(consent.textView);
        stack->addWidget(consent.box);
        column->addWidget(consent.stackView);
        // A hidden consent is still built in full: its switch exists, stays off, and is read like
        // the others when the signature arrives.
        if (rule.requirement == QLatin1String("H")) {
            consent.stackView->hide();
            consent.box->hide();
        }
        // Remembers which request the switches were built for. The handler compares it with the
        // current one before writing, so a request assigned later is not changed by these switches
        // and a released one is not touched.
        auto* request = authorizationRequest.get();
        auto field = rule.field;
        // Connected after the initial setOn(false), so setting up the switch does not write to the
        // request. Its stored consent changes when the user flips the switch or signs.
        connect(consent.control, &Switch::valueChanged, this, [this, field, request, control = consent.control] {
            if (authorizationRequest.get() == request)
                (*request).*field = control->isOn();
        });
    }
    column->addStretch(1);

    nextButton = new BarButtonItem(BarButtonItem::SystemItem::Done, [this] { goToSignature(); }, this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    navigationItem()->setRightBarButtonItem(nextButton);
    setTitle(authorizationRequest->reason.value_or(QString()));
}

// Reads the rules again rather than those of viewDidLoad, so the setup held at this moment
// decides. It stops at the first failure: if marketing analysis (n = 1) and third parties (n = 3)
// are both "Y" and off, only the alert for marketing analysis appears.
bool AuthorizationDetailViewController::checkRequiredConsents()
{
    const QList<ConsentRule> rules = consentRules();
    const Consent* consents[] = {&svAuthMarketingNotifications, &svAuthMarketingAnalysis, &svAuthSensitiveData,
                                 &svAuthThirdPartiesAnalysis};
    for (int n = 0; n < 4; ++n) {
        if (rules.at(n).requirement == QLatin1String("Y") && !consents[n]->control->isOn()) {
            Util::showAlert(this, localized(QLatin1String(rules.at(n).requiredKey)), Util::kAppTitle);
            return false;
        }
    }
    return true;
}

// The pad is not even opened while a compulsory consent is off. It reports back through
// signatureCaptured.
void AuthorizationDetailViewController::goToSignature()
{
    if (!checkRequiredConsents())
        return;
    auto* pad = new SignatureWriterViewController;
    pad->delegate = this;
    pushOnNavigation(this, pad);
}

// Copies all four switches, so a consent the user never touched is recorded as an explicit false
// instead of keeping what the request held. This has to come before the handover, because the
// delegate and the save both read the request. With a delegate the method ends there and leaves
// saving and navigation to it.
void AuthorizationDetailViewController::signatureCaptured(const QImage& image, const QByteArray&)
{
    AuthorizationRequest& request = *authorizationRequest;
    request.AuthMarketingNotifications = svAuthMarketingNotifications.control->isOn();
    request.AuthMarketingAnalysis = svAuthMarketingAnalysis.control->isOn();
    request.AuthSensitiveData = svAuthSensitiveData.control->isOn();
    request.AuthThirdPartiesAnalysis = svAuthThirdPartiesAnalysis.control->isOn();
    request.signatureImage = image;
    request.signature = privacySignatureText(image);
    if (delegate) {
        delegate->authorizationSaved(authorizationRequest);
        return;
    }
    saveSignature(false);
}

// Both roads, the first save and the repeat, build the same write and share one outcome handler;
// `again` only selects the sendonce function at the end.
void AuthorizationDetailViewController::saveSignature(bool again)
{
    // The answer may arrive after the screen has been closed, so the callbacks hold a guarded
    // pointer and check it.
    QPointer<AuthorizationDetailViewController> self(this);
    // Shown over whatever is on top: the signature pad is still there.
    const auto top = [self]() -> ViewController* {
        // Falls back to this screen when there is no navigation or nothing on it, and gives null
        // once the screen is gone.
        NavigationController* navigation = self ? self->navigationController() : nullptr;
        ViewController* shown = navigation ? navigation->topViewController() : nullptr;
        return shown ? shown : self.data();
    };
    // The send closure shares ownership of the request, so the write can still be made if the
    // screen goes away first.
    const std::shared_ptr<AuthorizationRequest> request = authorizationRequest;
    sendonce::Write signature;
    // Built from the record type and the request's id, so a repeated save of request 42 carries
    // the same key as the first, and request 43 another.
    signature.write.key = WriteRoad::key(QStringLiteral("AuthorizationRequest"), QString::number(request->authorizationRequestId));
    signature.write.screen = this;
    signature.write.failureNotice = localized(QStringLiteral("SignatureNotSavedNotice"));
    signature.write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().updateAuthorizationRequest(request, std::move(sent));
    };
    signature.question = localized(QStringLiteral("SignatureSaveAgainQuestion"));
    signature.sendAgainTitle = localized(QStringLiteral("SaveAgain"));
    signature.lostNotice = localized(QStringLiteral("SignatureMayHaveBeenSaved"));
    // Evaluated now, at the time of sending, whereas the outcome handler calls top() again,
    // because another screen may be on top when the answer comes.
    signature.askFrom = top();
    const auto told = [self, top](const WriteOutcome& outcome) {
        if (!self)
            return;
        if (outcome.isDone()) {
            self->returnToRequestList();
            return;
        }
        // Treated apart from a refusal, since a plain failure message would invite a repeat of
        // something that may already be stored. The repeat's outcome comes back to this same
        // handler, so a second lost answer asks again.
        if (outcome.kind == WriteOutcome::Kind::Lost) {
            // It may have been saved: saved again only by the staff's choice.
            sendonce::tellLost(top(), localized(QStringLiteral("SignatureMayHaveBeenSaved")), localized(QStringLiteral("SaveAgain")),
                               [self] {
                                   if (self)
                                       self->saveSignature(true);
                               });
            return;
        }
        // Remaining outcomes show the general text with the reason on the line below. No screen is
        // popped, so the staff stay where they were.
        Util::showAlert(top(), localized(QStringLiteral("SaveSignatureError")) + QLatin1Char('\n') + sendonce::reasonOf(outcome),
                        Util::kAppTitle);
    };
    if (again)
        sendonce::sendAgain(signature, told);
    else
        sendonce::send(signature, told);
}

// Pops back over the pad and this screen in one step. When the list is not in the stack nothing
// moves.
void AuthorizationDetailViewController::returnToRequestList()
{
    NavigationController* navigation = navigationController();
    if (auto* list = Util::findViewControllerInStack<AuthorizationRequestsViewController>(navigation))
        navigation->popToViewController(list, false);
}

// ---- The request list ----------------------------------------------------------------------------

AuthorizationRequestsViewController::AuthorizationRequestsViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("authorizationRequestsViewController"));
}

void AuthorizationRequestsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Authorizations")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid #E0E0E0; }"));
    // The requests' reasons, drawn as every list's rows of names.
    tableView->setItemDelegate(new ListRowDelegate(ListRowDelegate::Kind::Titles, 52, tableView));
    layout->addWidget(tableView);
    // The row number is used directly as the index into the shared request list, which holds
    // because reloadData adds one row per entry.
    connect(tableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openAuthorizationDetail(tableView->row(item)); });
}

void AuthorizationRequestsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    SlideMenu::installMenuButton(this);
    refreshButton = new BarButtonItem(QStringLiteral("\u21BB"), [this] { initData(); }, this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    navigationItem()->setRightBarButtonItem(refreshButton);
    initData();
}

// The old rows stay visible until the load reports back. The guard covers a screen closed in the
// meantime.
void AuthorizationRequestsViewController::initData()
{
    QPointer<AuthorizationRequestsViewController> self(this);
    StateController::shared().loadAuthorizationRequests(true, [self] {
        if (self)
            self->reloadData();
    });
}

// Null entries get a row too, otherwise later rows would open the wrong request. A request without
// a reason is shown as "Privacy", while a reason that is present but empty gives an empty row.
void AuthorizationRequestsViewController::reloadData()
{
    tableView->clear();
    for (const auto& request : std::as_const(StateController::shared()._authorizationRequests)) {
        const QString reason = request && request->reason ? *request->reason : QString();
        tableView->addItem(reason.isEmpty() && !(request && request->reason) ? localized(QStringLiteral("Privacy")) : reason);
    }
}

// The row is checked against the list as it is now, which may have been reloaded since the rows
// were drawn.
void AuthorizationRequestsViewController::openAuthorizationDetail(int row)
{
    const QList<std::shared_ptr<AuthorizationRequest>>& requests = StateController::shared()._authorizationRequests;
    if (row < 0 || row >= requests.size() || !requests.at(row))
        return;
    auto* detail = new AuthorizationDetailViewController;
    // Shared, not copied: switches flipped on the consent screen change the record in
    // StateController's list.
    detail->authorizationRequest = requests.at(row);
    pushOnNavigation(this, detail);
}
