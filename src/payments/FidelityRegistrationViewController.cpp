/*
 * Registers a loyalty card for a customer, either by enrolling the customer with the loyalty
 * service or by handing a typed or scanned barcode straight to the delegate. A card type chosen by
 * default, from the list or by barcode prefix ends in cardTypeSelected, which writes it into
 * fidelityCard and resets the physical/virtual switch; saving reads both. Enrolments go through
 * WriteRoad and are answered later, so the callbacks hold the screen by QPointer. The delegate
 * hears of a card after a direct save, an accepted enrolment, or a card found by looking up an
 * earlier attempt. The contact has to be set before the view loads, because prepareCard copies its
 * id and filters the types by it.
 */
#include "payments/FidelityRegistrationViewController.h"

#include "payments/CameraScanner.h"
#include "payments/LoyaltyWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// The picture of a loyalty card.
QPixmap cardPicture()
{
    QPixmap pixmap(320, 200);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 320, 200);
    gradient.setColorAt(0, QColor(0, 122, 255));
    gradient.setColorAt(1, QColor(88, 86, 214));
    QPainterPath card;
    // The card is inset 4 pixels on every side of the 320 by 200 picture, which gives 312 by 192;
    // the stripe below uses the same left edge and width.
    card.addRoundedRect(QRectF(4, 4, 312, 192), 18, 18);
    painter.fillPath(card, gradient);
    painter.fillRect(QRectF(4, 40, 312, 34), QColor(28, 28, 30, 160));
    painter.setBrush(QColor(255, 214, 10));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(28, 96, 48, 36), 6, 6);
    painter.setPen(QPen(Qt::white, 3));
    // The bar % 3 shift makes the spacing uneven, like a barcode: the first bars stand at 120,
    // 130, 140 and 147, so the gaps run 10, 10, 7. The last one, at 275, is still inside the card.
    for (int bar = 0; bar < 18; ++bar)
        painter.drawLine(QPointF(120 + bar * 9 + (bar % 3), 150), QPointF(120 + bar * 9 + (bar % 3), 178));
    return pixmap;
}

// An enrolment the service did not make: the failure as the title, what the service said and
// its code, when it gave one, below it.
void tellEnrolmentFailed(QWidget* from, const QString& reason, const QString& code)
{
    QStringList lines;
    if (!reason.isEmpty())
        lines << reason;
    if (!code.isEmpty())
        lines << localized(QStringLiteral("EnrolmentErrorCode")).arg(code);
    Util::showAlert(from, lines.join(QLatin1Char('\n')), localized(QStringLiteral("ClientRegistrationError")));
}

// Absent and empty count the same, so a field saved as an empty string does not pass as filled in.
bool missing(const std::optional<QString>& text)
{
    return !text || text->isEmpty();
}
}

// The card exists from construction on, so the methods that dereference fidelityCard need no null
// check; prepareCard replaces it with a fresh one.
FidelityRegistrationViewController::FidelityRegistrationViewController(QWidget* parent)
    : ViewController(parent), fidelityCard(std::make_shared<FidelityCard>())
{
    setObjectName(QStringLiteral("fidelityRegistrationViewController"));
}

FidelityRegistrationViewController::~FidelityRegistrationViewController() = default;

// An absent repository type is not persons-only, and the comparison is case-sensitive.
// prepareCardTypes uses this to keep such types from legal persons.
bool FidelityRegistrationViewController::isPersonsOnlyRepository(const std::optional<QString>& repositoryType)
{
    return repositoryType
        && (*repositoryType == QLatin1String("HWS") || *repositoryType == QLatin1String("ECRM")
            || *repositoryType == QLatin1String("PBK"));
}

// Keeps the object both as a QObject, for the property, and as the interface that is called. An
// object that does not implement the interface gives null in the cast, which is why every use of
// the delegate checks get() first.
void FidelityRegistrationViewController::setDelegateObject(QObject* object)
{
    delegateObject_ = object;
    fidelityRegistrationViewControllerDelegate = dynamic_cast<FidelityRegistrationViewControllerDelegate*>(object);
}

// Tab 1 is the virtual card; the order of the addTab calls in viewDidLoad fixes this. Before the
// view has loaded there is no switch and the answer is false.
bool FidelityRegistrationViewController::isVirtualSelected() const
{
    return scCardType && scCardType->currentIndex() == 1;
}

// ---- Life cycle --------------------------------------------------------------------------------

void FidelityRegistrationViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    ivFidelityCard = new QLabel(this);
    ivFidelityCard->setObjectName(QStringLiteral("ivFidelityCard"));
    ivFidelityCard->setPixmap(cardPicture());
    ivFidelityCard->setAlignment(Qt::AlignCenter);
    lfCardType = new QLabel(this);
    lfCardType->setObjectName(QStringLiteral("lfCardType"));
    tfCardType = new UITextFieldDropDown(this);
    tfCardType->setObjectName(QStringLiteral("tfCardType"));
    tfCardType->setReadOnly(true);
    tfCardType->setMinimumHeight(48);
    scCardType = new QTabBar(this);
    scCardType->setObjectName(QStringLiteral("scCardType"));
    scCardType->setExpanding(true);
    scCardType->setDrawBase(false);
    // Adding the first tab makes it current and emits currentChanged. The connection to
    // applyCardKind is made further down, once the barcode field and scan button it uses exist.
    scCardType->addTab(QString());
    scCardType->addTab(QString());
    scCardType->setStyleSheet(QStringLiteral(
        "QTabBar::tab { min-height: 40px; min-width: 140px; border: 1px solid rgb(0, 122, 255); color: rgb(0, 122, 255);"
        " background: white; padding: 0 16px; }"
        " QTabBar::tab:selected { background: rgb(0, 122, 255); color: white; }"
        " QTabBar::tab:disabled { border-color: rgb(199, 199, 204); color: rgb(199, 199, 204); }"));
    lfBarcode = new QLabel(localized(QStringLiteral("Barcode")), this);
    lfBarcode->setObjectName(QStringLiteral("lfBarcode"));
    tfBarcode = new QLineEdit(this);
    tfBarcode->setObjectName(QStringLiteral("tfBarcode"));
    tfBarcode->setMinimumHeight(48);
    tfBarcode->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    btScanBarcode = new QPushButton(localized(QStringLiteral("Scan")), this);
    btScanBarcode->setObjectName(QStringLiteral("btScanBarcode"));
    btScanBarcode->setMinimumSize(120, 48);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(16);
    form->addWidget(lfCardType, 0, 0);
    form->addWidget(tfCardType, 0, 1, 1, 2);
    form->addWidget(scCardType, 1, 1, 1, 2, Qt::AlignLeft);
    form->addWidget(lfBarcode, 2, 0);
    form->addWidget(tfBarcode, 2, 1);
    form->addWidget(btScanBarcode, 2, 2);
    form->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(24);
    layout->addWidget(ivFidelityCard);
    layout->addLayout(form);
    layout->addStretch(1);

    // 1. Delegates of the fields.
    tfCardType->dropDownDelegate = this;
    tfCardType->installEventFilter(this);
    // textEdited fires for typing by the user, not for setText or clear. Clearing the field for a
    // virtual card therefore starts no detection, and codeScanned has to call detectCardType
    // itself.
    connect(tfBarcode, &QLineEdit::textEdited, this, [this](const QString& text) { detectCardType(text); });
    connect(scCardType, &QTabBar::currentChanged, this, [this] { applyCardKind(); });
    connect(btScanBarcode, &QPushButton::clicked, this, [this] { pushCameraScanner(this, this); });
    // 2. Save.
    saveButton_ = new BarButtonItem(BarButtonItem::SystemItem::Save, [this] { saveFidelityCard(); }, this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    navigationItem()->setRightBarButtonItem(saveButton_);
    // 3. Texts.
    setTitle(localized(QStringLiteral("Registration")));
    lfCardType->setText(localized(QStringLiteral("CardType")));
    scCardType->setTabText(0, localized(QStringLiteral("Physical")));
    scCardType->setTabText(1, localized(QStringLiteral("Virtual")));
    // 4.
    prepareCard();
    // 5. A tap beside the list closes it (the event filter of the screen).
    installEventFilter(this);
    // 6.
    btScanBarcode->setStyleSheet(QStringLiteral("QPushButton { border-radius: 10px; border: 1px solid rgb(0, 122, 255);"
                                                " background-color: white; color: rgb(0, 122, 255); }"
                                                " QPushButton:disabled { border-color: rgb(199, 199, 204);"
                                                " color: rgb(199, 199, 204); }"));
}

void FidelityRegistrationViewController::viewWillDisappear(bool animated)
{
    // The list is closed before the screen goes, which also takes the focus from the field being
    // edited.
    hideCardTypeList();
    ViewController::viewWillDisappear(animated);
}

bool FidelityRegistrationViewController::eventFilter(QObject* watched, QEvent* event)
{
    // FocusIn enters this branch too but does nothing special and goes on to the base class. A
    // press is consumed by returning true, so the line edit never handles it.
    if (watched == tfCardType && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)) {
        // The type field takes no typing: a touch opens the list of types.
        if (event->type() == QEvent::MouseButtonPress) {
            if (QWidget* focused = focusWidget())
                focused->clearFocus();
            showCardTypeList();
            return true;
        }
    } else if (watched == this && event->type() == QEvent::MouseButtonPress) {
        // The press is not consumed here: the list closes and the event still takes its normal
        // course.
        hideCardTypeList();
    }
    return ViewController::eventFilter(watched, event);
}

// ---- Card and types ----------------------------------------------------------------------------

void FidelityRegistrationViewController::prepareCard()
{
    fidelityCard = std::make_shared<FidelityCard>();
    fidelityCard->isEnabled = true;
    // Without a contact the card gets an empty contact id rather than failing.
    fidelityCard->contactId = contact ? contact->ContactId : QString();
    if (const auto storeId = DeviceSettings::storeId())
        fidelityCard->activationStoreId = *storeId;
    // Types already cached are used at once, without a request.
    if (!StateController::shared()._fidelityCardTypes.isEmpty()) {
        prepareCardTypes();
        return;
    }
    // The success flag is ignored: after a failed load prepareCardTypes still runs, with whatever
    // the cache holds, possibly nothing. The QPointer covers a screen closed before the answer.
    StateController::shared().loadFidelityCardTypes([self = QPointer<FidelityRegistrationViewController>(this)](bool) {
        if (self)
            self->prepareCardTypes();
    });
}

void FidelityRegistrationViewController::prepareCardTypes()
{
    // Without a contact the customer is not treated as a legal person, so no type is filtered out.
    const bool legalPerson = contact && contact->IsLegalPerson == true;
    fidelityCardTypes.clear();
    for (const auto& type : std::as_const(StateController::shared()._fidelityCardTypes)) {
        if (type && !(legalPerson && isPersonsOnlyRepository(type->repositoryType)))
            fidelityCardTypes.append(type);
    }
    // The first default among the types left after filtering is selected. If the default was
    // filtered out, no type is chosen and validateCard refuses to save until the staff pick one or
    // a barcode prefix matches.
    for (const auto& type : std::as_const(fidelityCardTypes)) {
        if (type->isDefault) {
            cardTypeSelected(type);
            break;
        }
    }
}

void FidelityRegistrationViewController::dropDownItemSelected(const std::shared_ptr<IDropDownItem>& item)
{
    cardTypeSelected(item);
}

void FidelityRegistrationViewController::cardTypeSelected(const std::shared_ptr<IDropDownItem>& item)
{
    // The drop-down deals in generic items; one that is null or not a card type is ignored and the
    // earlier choice stays.
    const auto type = std::dynamic_pointer_cast<FidelityCardTypes>(item);
    if (!type)
        return;
    tfCardType->setText(type->name);
    fidelityCard->cardBarcode = tfBarcode->text();
    fidelityCard->fidelityCardTypeId = type->fidelityCardTypeId;
    fidelityCard->fidelityCardType = type;
    {
        // Changing the tabs would emit currentChanged and run applyCardKind half way through. The
        // signals are held back and applyCardKind is called once below, when the tabs are settled.
        const QSignalBlocker quiet(scCardType);
        scCardType->setTabEnabled(0, true);
        scCardType->setTabEnabled(1, false);
        // Every choice of type goes back to physical, even if virtual was selected before; virtual
        // is then opened only if this type allows it.
        scCardType->setCurrentIndex(0);
        scCardType->setTabEnabled(1, type->canEnrollVirtual);
    }
    applyCardKind();
}

void FidelityRegistrationViewController::applyCardKind()
{
    const bool virtualCard = isVirtualSelected();
    // A virtual card has no barcode from the staff, so a typed one is dropped. Switching back to
    // physical does not restore it.
    if (virtualCard)
        tfBarcode->clear();
    tfBarcode->setEnabled(!virtualCard);
    btScanBarcode->setEnabled(!virtualCard);
    // The type is the shared cached one: the mark stays with it for the run.
    if (fidelityCard->fidelityCardType)
        fidelityCard->fidelityCardType->isVirtual = virtualCard;
}

void FidelityRegistrationViewController::detectCardType(const QString& text)
{
    // Detection waits for three characters, even for a shorter prefix: with prefix "20", typing
    // "20" selects nothing yet and "201" does.
    if (text.size() < 3)
        return;
    for (const auto& type : std::as_const(fidelityCardTypes)) {
        // The first match in list order wins, not the longest. With prefixes "20" and "201" in
        // that order, "2015" selects the type of "20". Types without a prefix are skipped, since
        // every text starts with an empty one. With no match the current type stays.
        if (!type->prefix.isEmpty() && text.startsWith(type->prefix)) {
            cardTypeSelected(type);
            return;
        }
    }
}

void FidelityRegistrationViewController::showCardTypeList()
{
    // The list is refilled at each opening, so it shows the types as last filtered, including
    // those that arrived after the view loaded.
    tfCardType->dataList.clear();
    for (const auto& type : std::as_const(fidelityCardTypes))
        tfCardType->dataList.append(type);
    tfCardType->buildSuggestionsTable();
    tfCardType->layoutSuggestionsTable();
    if (QListWidget* list = tfCardType->tableView()) {
        list->show();
        list->raise();
    }
    tfCardType->reloadSuggestions();
}

void FidelityRegistrationViewController::hideCardTypeList()
{
    // The field is null until the view has loaded, and its table may not have been built yet; both
    // are checked because this also runs when the screen disappears.
    if (tfCardType && tfCardType->tableView())
        tfCardType->tableView()->hide();
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

// ---- Saving ------------------------------------------------------------------------------------

void FidelityRegistrationViewController::saveFidelityCard()
{
    // After validation there are three ways on: enrolling for a virtual card, enrolling for a
    // physical one if the type allows it, or handing the card to the delegate without any
    // enrolment.
    if (!validateCard())
        return;
    if (isVirtualSelected()) {
        // A virtual card needs the customer's data in any case: without it the save ends here.
        if (checkCustomerData())
            requestVirtualCard();
        return;
    }
    const auto& type = fidelityCard->fidelityCardType;
    if (type && type->canEnrollCustomer) {
        if (checkCustomerData())
            registerPhysicalCard();
        return;
    }
    // The barcode as it stands now, not as it stood when the type was chosen.
    fidelityCard->cardBarcode = tfBarcode->text();
    if (FidelityRegistrationViewControllerDelegate* receiver = fidelityRegistrationViewControllerDelegate.get())
        receiver->fidelityCardRegistered(fidelityCard);
}

bool FidelityRegistrationViewController::validateCard()
{
    // Shows the message and returns false, so each check can refuse in one statement and the staff
    // see one problem at a time.
    const auto refuse = [this](const QString& message) {
        Util::showNotAllowedAlert(this, message);
        return false;
    };
    const auto& type = fidelityCard->fidelityCardType;
    // The type is checked first because the later checks read its repository and prefix.
    if (!type)
        return refuse(localized(QStringLiteral("FidelityCardTypeRequired")));
    if (missing(type->repositoryType))
        return refuse(localized(QStringLiteral("RepositoryTypeRequired")));
    // The barcode field is empty and disabled for a virtual card, so the barcode checks would
    // always refuse it.
    if (isVirtualSelected())
        return true;
    const QString barcode = tfBarcode->text();
    if (barcode.isEmpty())
        return refuse(localized(QStringLiteral("BarcodeRequired")));
    // A type with an empty prefix accepts any barcode. With prefix "29", "2901" passes and "3012"
    // is refused.
    if (!barcode.startsWith(type->prefix))
        return refuse(localized(QStringLiteral("InvalidBarcodeForPrefix")).arg(type->prefix));
    return true;
}

bool FidelityRegistrationViewController::checkCustomerData()
{
    const auto& type = fidelityCard->fidelityCardType;
    const std::optional<QString> repository = type ? type->repositoryType : std::nullopt;
    // HWS needs the full set of customer data, ECRM needs just the email, and any other
    // repository, or none, needs nothing.
    const bool hws = repository == QStringLiteral("HWS");
    if (!hws && repository != QStringLiteral("ECRM"))
        return true;
    // Without a contact an empty one is checked, so the staff are told of a missing field instead
    // of a null pointer being read.
    const Contact customer = contact ? *contact : Contact();
    const auto require = [this](const char* field) {
        Util::showRequiredFieldAlert(localized(QString::fromLatin1(field)), this);
        return false;
    };
    if (missing(customer.Email))
        return require("Email");
    if (!hws)
        return true;
    if (!customer.BirthDate)
        return require("Birthdate");
    if (missing(customer.StreetName))
        return require("StreetName");
    if (missing(customer.StreetNumber))
        return require("StreetNumber");
    if (missing(customer.PostalCode))
        return require("PostalCode");
    if (missing(customer.City))
        return require("City");
    if (missing(customer.RegionCode))
        return require("Province");
    if (!customer.Gender)
        return require("Gender");
    // Consent must be expressly true: an HWS enrolment is refused if it is false or was never
    // recorded.
    if (customer.AuthMarketingNotifications == true)
        return true;
    Util::showNotAllowedAlert(this, localized(QStringLiteral("MaketingNotificationReq")));
    return false;
}

void FidelityRegistrationViewController::registerPhysicalCard()
{
    enrol(false, false);
}

void FidelityRegistrationViewController::requestVirtualCard()
{
    enrol(true, false);
}

// Both kinds of enrolment pass through here and are sent the same way; the request differs in the
// barcode. The answer comes back in enrolmentAnswered, which may call this again with again set.
void FidelityRegistrationViewController::enrol(bool virtualCard, bool again)
{
    const Contact customer = contact ? *contact : Contact();
    const auto request = customer.toRegisterClientFidelityRequest();
    request->repositoryType = fidelityCard->fidelityCardType ? fidelityCard->fidelityCardType->repositoryType : std::nullopt;
    // For a virtual card no barcode is sent; the one in the service's reply is used instead.
    if (!virtualCard)
        request->barcode = tfBarcode->text();
    // Shared between the write and the callback, so it outlives this method and can be read when
    // the answer arrives. Each attempt gets its own.
    auto found = std::make_shared<loyaltywrites::EnrolmentFound>();
    const WriteRoad::Write write = loyaltywrites::enrolment(customer.ContactId, request, virtualCard, this, found);
    // The staff chose to enrol again: nothing found is looked up any more.
    if (again)
        WriteRoad::shared().forget(write.key);
    WriteRoad::shared().submit(write, [self = QPointer<FidelityRegistrationViewController>(this), found,
                                       virtualCard](const WriteOutcome& outcome) {
        if (self)
            self->enrolmentAnswered(outcome, *found, virtualCard);
    });
}

void FidelityRegistrationViewController::enrolmentAnswered(const WriteOutcome& outcome, const loyaltywrites::EnrolmentFound& found,
                                                            bool virtualCard)
{
    switch (outcome.kind) {
    case WriteOutcome::Kind::Done:
        // A write settled by a lookup carries the customer's existing card instead of a fresh
        // reply, so it is kept as found. Otherwise the body is read as the service's reply.
        if (outcome.lookedUp && found.card) {
            keepFoundCard(found);
            return;
        }
        if (const auto reply = decodeRecord<RegisterClientFidelityResponse>(outcome.body))
            handleRegistrationReply(reply);
        return;
    case WriteOutcome::Kind::Refused:
    case WriteOutcome::Kind::Unsent: {
        // The reply's code and every reason it gave.
        const QJsonValue code = outcome.body.value(QLatin1String("ResultCode"));
        // The code may come as text or as a number: "E7" stays "E7" and 1042 becomes "1042". If
        // neither gives one, the status of the answer, when there is one, is shown instead.
        QString number = code.isString() ? code.toString() : code.isDouble() ? QString::number(code.toInteger()) : QString();
        if (number.isEmpty() && outcome.status)
            number = QString::number(*outcome.status);
        tellEnrolmentFailed(this, sendonce::reasonOf(outcome), number);
        return;
    }
    case WriteOutcome::Kind::Lost:
        break;
    }
    // From here on the outcome is Lost, with three cases: nothing was looked up, the lookup could
    // not be read, or it was read and the staff are asked.
    if (!outcome.lookedUp) {
        // The customer may have been enrolled: the answer is not the store's refusal.
        Util::showAlert(this, localized(QStringLiteral("EnrolmentOutcomeUnknown")), localized(QStringLiteral("Warning")));
        return;
    }
    if (!found.read) {
        Util::showAlert(this, localized(QStringLiteral("EnrolmentNotLookedUp")), localized(QStringLiteral("Warning")));
        return;
    }
    // No card on the customer's record, and the loyalty service tells nothing: the staff decide.
    auto* question = new AlertController(localized(QStringLiteral("Warning")), localized(QStringLiteral("EnrolAgainQuestion")));
    // The question can be answered after the screen has gone, so its action checks the pointer.
    // Agreeing calls enrol with again set, which makes WriteRoad forget the earlier attempt before
    // submitting.
    QPointer<FidelityRegistrationViewController> self(this);
    question->addAction(localized(QStringLiteral("EnrolAgain")), AlertAction::Style::Default, [self, virtualCard] {
        if (self)
            self->enrol(virtualCard, true);
    });
    question->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
    present(question, true);
}

void FidelityRegistrationViewController::keepFoundCard(const loyaltywrites::EnrolmentFound& found)
{
    // The barcode on the customer's record replaces the typed one, since that is the card that
    // exists.
    fidelityCard->cardBarcode = found.card->cardBarcode;
    // A type id of 0 counts as no type, and the staff's choice stays. If 3 was chosen and the
    // found card says 5, both the id and the type object change to 5.
    if (found.card->fidelityCardTypeId != 0 && found.card->fidelityCardTypeId != fidelityCard->fidelityCardTypeId) {
        fidelityCard->fidelityCardTypeId = found.card->fidelityCardTypeId;
        fidelityCard->fidelityCardType = found.card->fidelityCardType;
        // The cached type with the same id is preferred over the object that came with the found
        // card, which stays when the cache has no match.
        for (const auto& type : std::as_const(StateController::shared()._fidelityCardTypes)) {
            if (type && type->fidelityCardTypeId == found.card->fidelityCardTypeId)
                fidelityCard->fidelityCardType = type;
        }
    }
    // An empty id from the lookup must not overwrite one the contact already has.
    if (contact && found.fidelityCustomerId && !found.fidelityCustomerId->isEmpty())
        contact->fidelityCustomerId = found.fidelityCustomerId;
    if (FidelityRegistrationViewControllerDelegate* receiver = fidelityRegistrationViewControllerDelegate.get())
        receiver->fidelityCardRegistered(fidelityCard);
}

void FidelityRegistrationViewController::handleRegistrationReply(const std::shared_ptr<RegisterClientFidelityResponse>& reply)
{
    // Success is judged by the customer id in the reply, not by its result code.
    if (!reply->fidelityCustomerId.isEmpty()) {
        // The service's barcode is taken over in place of the one entered; for a virtual card this
        // is where the number comes from.
        fidelityCard->cardBarcode = reply->barcode;
        if (contact)
            contact->fidelityCustomerId = reply->fidelityCustomerId;
        if (FidelityRegistrationViewControllerDelegate* receiver = fidelityRegistrationViewControllerDelegate.get())
            receiver->fidelityCardRegistered(fidelityCard);
        return;
    }
    // The code line always appears, because a number never gives an empty string; the message line
    // is left out when the service sent none.
    tellEnrolmentFailed(this, reply->errorMessage.trimmed(), QString::number(reply->resultCode));
}

// ---- Scanner -----------------------------------------------------------------------------------

void FidelityRegistrationViewController::codeScanned(const QString& code, const std::function<void()>& restartCapture)
{
    // One code is enough for this screen, so the capture is not restarted.
    Q_UNUSED(restartCapture);
    if (NavigationController* navigation = navigationController()) {
        // Pops only when another screen lies on top of this one and this one is still in the
        // stack.
        if (navigation->topViewController() != this && navigation->viewControllers().contains(this))
            navigation->popToViewController(this, true);
    }
    // The text is set before detection because cardTypeSelected copies the barcode from the field
    // into the card.
    tfBarcode->setText(code);
    detectCardType(code);
}
