/*
 * Walks the staff through finishing a kit: an optional photo, the customer notifications switched
 * on, the request that assembles the kit, its conformity document, then the label printer or the
 * return to the order. The notifications and the request are names in the queue `jobs`; runNextJob
 * takes one off, and a step that ends elsewhere (another screen, an answer, another app) calls it
 * again to go on. From the kit request on, the steps call each other directly. Most answers can
 * come after the screen has gone, so they hold it in a QPointer and do nothing once it is null.
 */
#include "optical/workorders/PrepareViewController.h"

#include "optical/workorders/WorkOrderReturn.h"
#include "optical/workorders/WorkOrderSMSViewController.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/ImagePicker.h"
#include "platform/Localization.h"
#include "platform/MessageComposer.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Switch.h"
#include "platform/UrlOpener.h"
#include "printing/label/DiscoverTableViewController.h"
#include "printing/label/EpsonLabelPrinter.h"
#include "printing/label/LWWorkOrderDataProvider.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/DocumentRecords.h"
#include "records/Formatting.h"
#include "records/StoreSetupRecords.h"
#include "records/Transforms.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The look of the camera area where it takes no taps. It ends with a semicolon because
// showCameraUnavailable appends further declarations to it.
const QString prepareGroupedBackground = QStringLiteral("background: #EFEFF4;");

// The camera area: a tap takes a photo, or removes the one shown.
class PrepareCameraArea : public QLabel
{
public:
    // Run on a tap; while it is empty a tap does nothing.
    std::function<void()> tapped;
    using QLabel::QLabel;

protected:
    // A tap is counted on release, and just when the release is still inside the area, so a press
    // that slides off it is dropped.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (tapped && rect().contains(event->position().toPoint()))
            tapped();
    }
};

// The fixed 44 by 44 size and the radius of 22 belong together: half the side makes the badge a
// circle.
QLabel* prepareIcon(const QString& name, const QString& text, QWidget* parent)
{
    auto* icon = new QLabel(text, parent);
    icon->setObjectName(name);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold; color: white; background: #1E8FFF; border-radius: 22px;"));
    return icon;
}

// Null when there are no settings, so callers check it. Each reads null its own way: photos are
// allowed, no SMS provider is set, and the label step is not skipped.
std::shared_ptr<StoreSetup_Result> prepareSetup()
{
    return SettingsController::shared().storeSetupSettings();
}

// An absent text and an empty one count the same. Spaces alone do count as text; a mobile made of
// them is turned down later, in whatsAppLink.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

}

PrepareViewController::PrepareViewController(QWidget* parent) : ViewController(parent)
{
}

// Builds the widgets first, since the three calls at the end use them:
// configureNotificationSwitches works on the switches, icons and captions without checking for
// null. `workOrder` and `parentDetailId` have to be set before this runs, as the row and the
// usable switches are worked out here.
void PrepareViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A QWidget subclass does not paint a style sheet's background by itself; without this
    // attribute the white would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("PrepareViewController { background: white; }"));
    setTitle(localized(QStringLiteral("Prepare")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);

    auto* camera = new PrepareCameraArea(this);
    // The plain `this` is enough here: the area is a child of the screen and goes with it.
    camera->tapped = [this] { tap(); };
    cameraView = camera;
    cameraView->setObjectName(QStringLiteral("cameraView"));
    cameraView->setMinimumHeight(420);
    cameraView->setAlignment(Qt::AlignCenter);
    cameraView->setStyleSheet(QStringLiteral("background: #1C1C1E; color: white; font-size: 17px;"));
    layout->addWidget(cameraView, 1);

    auto* switches = new QGridLayout;
    switches->setHorizontalSpacing(16);
    switches->setVerticalSpacing(10);
    const auto addRow = [&](int row, QPointer<QLabel>& icon, const char* iconName, const QString& iconText,
                            QPointer<Switch>& toggle, const char* switchName, const QString& caption) {
        icon = prepareIcon(QLatin1String(iconName), iconText, this);
        toggle = new Switch(this);
        toggle->setObjectName(QLatin1String(switchName));
        auto* label = new QLabel(caption, this);
        // The caption is tied to its switch by name alone: "smsSwitch" gives "smsSwitchCaption".
        // configureNotificationSwitches looks it up that way, so the suffix has to stay the same
        // in both places.
        label->setObjectName(QLatin1String(switchName) + QStringLiteral("Caption"));
        label->setStyleSheet(QStringLiteral("font-size: 18px; color: #1C1C1E;"));
        switches->addWidget(icon, row, 0);
        switches->addWidget(label, row, 1);
        switches->addWidget(toggle, row, 2, Qt::AlignRight);
    };
    addRow(0, imageSms, "imageSms", QStringLiteral("SMS"), smsSwitch, "smsSwitch", localized(QStringLiteral("SMS")));
    addRow(1, imageEmail, "imageEmail", QStringLiteral("@"), emailSwitch, "emailSwitch", localized(QStringLiteral("Email")));
    addRow(2, imageWhatsApp, "imageWhatsApp", QStringLiteral("WA"), whatsappSwitch, "whatsappSwitch",
           localized(QStringLiteral("WhatsApp")));
    switches->setColumnStretch(1, 1);
    layout->addLayout(switches);

    btAssemble = new QPushButton(localized(QStringLiteral("Prepare")), this);
    btAssemble->setObjectName(QStringLiteral("btAssemble"));
    btAssemble->setMinimumHeight(50);
    layout->addWidget(btAssemble);
    connect(btAssemble, &QPushButton::clicked, this, &PrepareViewController::prepareButton);

    // Before the switches, because whether WhatsApp is usable is tested with the full link, whose
    // text names this row's product and price.
    loadParentRow();
    configureNotificationSwitches();
    styleAssembleButton();
}

// Finds the order row being prepared and keeps its name and price for the WhatsApp text. Without
// an order, an id or a matching row both stay as they were, and the text falls back to an empty
// name and a price of 0.
void PrepareViewController::loadParentRow()
{
    if (!workOrder || !parentDetailId)
        return;
    // Every row is looked at: with duplicates the last one counts.
    for (const auto& row : std::as_const(workOrder->OrderDetail)) {
        if (row && row->OrderDetailId == *parentDetailId) {
            productName = row->ProductName;
            productPrice = row->NetRowValueVatIncluded;
        }
    }
}

// Takes away the notifications that cannot be sent to this customer from this device. It hides but
// does not show again, so it suits one run after the widgets are built.
void PrepareViewController::configureNotificationSwitches()
{
    const auto setup = prepareSetup();
    const QString provider = setup ? setup->SMSProvider : QString();
    const std::shared_ptr<Contact> contact = workOrder ? workOrder->contact : nullptr;
    const bool hasMobile = contact && hasText(contact->Mobile);
    const bool hasEmail = contact && hasText(contact->Email);
    // Without a provider the message goes through the device's own composer, so the device must be
    // able to send texts and a missing mobile does not matter. With a provider the contact's
    // mobile is needed instead.
    const bool smsUsable = provider.isEmpty() ? MessageComposer::canSendText() : hasMobile;
    // Only a mobile that forms a link: the step would otherwise have nothing to open.
    const bool whatsappUsable = whatsAppLink() && UrlOpener::current().canOpenUrl(QUrl(QStringLiteral("whatsapp://")));
    const auto apply = [](Switch* toggle, QLabel* icon, bool usable) {
        if (usable)
            return;
        // Hiding is for the eye; disabling is what runNextJob reads, so a hidden switch that
        // happens to be on still sends nothing.
        toggle->setEnabled(false);
        toggle->setHidden(true);
        icon->setHidden(true);
        if (auto* caption = toggle->parentWidget()->findChild<QLabel*>(toggle->objectName() + QStringLiteral("Caption")))
            caption->setHidden(true);
    };
    apply(smsSwitch, imageSms, smsUsable);
    apply(emailSwitch, imageEmail, hasEmail);
    apply(whatsappSwitch, imageWhatsApp, whatsappUsable);
}

void PrepareViewController::styleAssembleButton()
{
    btAssemble->setStyleSheet(QStringLiteral("QPushButton { background: white; color: rgba(30, 143, 255, 255); border: 1px solid "
                                             "rgba(30, 143, 255, 255); border-radius: 5px; font-size: 18px; }"));
}

void PrepareViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!observingForeground_) {
        observingForeground_ = true;
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // The flag is tested at each change, so the app becoming active while this screen is
            // covered does not move the queue.
            if (observingForeground_ && state == Qt::ApplicationActive)
                isReturnedFromWhatsapp();
        });
    }
    observingForeground_ = true;
    startCamera();
}

void PrepareViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Mutes the handler set in viewWillAppear until the screen shows again.
    observingForeground_ = false;
}

// Decides whether the area takes photos. The store's setting comes first, then whether it is
// already running or holds a photo, and last whether there is a camera.
void PrepareViewController::startCamera()
{
    const auto setup = prepareSetup();
    if (setup && !setup->assembleCanTakePhoto) {
        // With photos switched off by the store, mouse events pass through the area, so tap() is
        // not reached.
        cameraView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        cameraView->setStyleSheet(prepareGroupedBackground);
        return;
    }
    // The screen also appears again after another one covered it; returning here keeps the photo
    // on show from being replaced by the hint.
    if (cameraRunning_ || image)
        return;
    if (!ImagePicker::isSourceTypeAvailable(ImagePicker::SourceType::Camera)) {
        showCameraUnavailable();
        return;
    }
    // No preview is started: the flag just lets tap() act, and the picker is opened there.
    cameraRunning_ = true;
    cameraView->setText(localized(QStringLiteral("Tap to take a photo")));
}

void PrepareViewController::showCameraUnavailable()
{
    cameraView->setText(localized(QStringLiteral("Can't open camera")));
    cameraView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    cameraView->setStyleSheet(prepareGroupedBackground + QStringLiteral(" color: #1C1C1E; font-size: 17px;"));
}

// Works as a toggle: with a photo it removes it, without one it opens the picker. It does nothing
// before startCamera has allowed it or after prepareButton has ended it.
void PrepareViewController::tap()
{
    if (!cameraRunning_)
        return;
    if (image) {
        // The photo goes; the next tap takes a new one.
        image.reset();
        cameraView->setPixmap({});
        cameraView->setText(localized(QStringLiteral("Tap to take a photo")));
        return;
    }
    QPointer<PrepareViewController> self(this);
    ImagePicker::present(this, ImagePicker::SourceType::Camera, false, [self](std::optional<QImage> picture) {
        // A picker closed without a picture, or with a null one, leaves the area as it was.
        if (!self || !picture || picture->isNull())
            return;
        self->showPhoto(*picture);
    });
}

void PrepareViewController::showPhoto(const QImage& photo)
{
    // The photo is kept at full size; the scaling below is for display alone.
    image = photo;
    // The photo is scaled to cover the area, not to fit inside it: in an area of 800 by 420, one
    // of 4000 by 3000 becomes 800 by 600, so part of its height lies outside.
    cameraView->setPixmap(QPixmap::fromImage(photo.scaled(cameraView->size(), Qt::KeepAspectRatioByExpanding,
                                                          Qt::SmoothTransformation)));
}

// Closes the photo stage, fills in the kit request and starts or resumes the queue. Jobs already
// taken are not run again, so after WhatsApp could not be opened a new press goes on with the job
// that follows it.
void PrepareViewController::prepareButton()
{
    cameraRunning_ = false;
    cameraView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    assembleKit.storeId = DeviceSettings::storeIdText();
    assembleKit.cashRegister = DeviceSettings::cashRegisterText();
    assembleKit.parentId = parentDetailId;
    runNextJob();
}

// Takes the next job and starts it. A notification switched off is passed over at once: with "sms"
// then "email" at the front and just the email switch on, one call drops the first and sends the
// mail. A started job returns at once and the queue waits for it. An empty queue does nothing.
void PrepareViewController::runNextJob()
{
    if (jobs.isEmpty())
        return;
    // Removed before it runs, so that whatever the job calls next finds the one after it.
    // isReturnedFromWhatsapp depends on this too.
    const QString job = jobs.takeFirst();
    // Enabled is asked as well as on, since configureNotificationSwitches disables what cannot be
    // sent.
    const auto switchedOn = [](const Switch* toggle) { return toggle && toggle->isEnabled() && toggle->isOn(); };
    if (job == QLatin1String("sms")) {
        if (switchedOn(smsSwitch))
            openSMSScreen();
        else
            runNextJob();
    } else if (job == QLatin1String("email")) {
        if (switchedOn(emailSwitch))
            sendEmail();
        else
            runNextJob();
    } else if (job == QLatin1String("whatsapp")) {
        if (switchedOn(whatsappSwitch))
            sendWhatsAppMessage();
        else
            runNextJob();
    } else if (job == QLatin1String("callWS")) {
        assembleKitStep();
    }
}

// If the SMS screen does not open, or there is no order, the SMS is skipped and the queue goes on;
// otherwise it waits for smsFinished.
void PrepareViewController::openSMSScreen()
{
    if (!workOrder || !workordersms::open(this, *workOrder, parentDetailId.value_or(QString()), this))
        runNextJob();
}

// Returns to this screen before going on, as the next job may present its alerts on it.
void PrepareViewController::smsFinished()
{
    if (NavigationController* navigation = navigationController()) {
        if (navigation->topViewController() != this)
            navigation->popToViewController(this, true);
    }
    runNextJob();
}

// Sends the mail about this row and goes on with the queue once its outcome is settled. Success
// goes on after a short notice, a lost answer asks the staff, and a failure offers Retry or
// Cancel. `again` marks a second sending that the staff chose after a lost answer.
void PrepareViewController::sendEmail(bool again)
{
    auto request = std::make_shared<EmailWORequest>(workOrder ? workOrder->OrderId : QString(), parentDetailId.value_or(QString()));
    sendonce::Write mail;
    // Made of the order and the row, so mails about two rows of one order have different keys,
    // while a retry for the same row has the same one.
    mail.write.key = WriteRoad::key(QStringLiteral("WorkOrderEmail"), request->orderId + QLatin1Char('/') + request->orderDetailId);
    mail.write.screen = this;
    mail.write.failureNotice = localized(QStringLiteral("EmailNotSentNotice"));
    // Holds the request by shared pointer, so it lives as long as the send may still be called.
    mail.write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().sendWorkOrderEmail(request, std::move(sent));
    };
    mail.question = localized(QStringLiteral("EmailSendAgainQuestion"));
    mail.sendAgainTitle = localized(QStringLiteral("SendAgain"));
    mail.lostNotice = localized(QStringLiteral("EmailMayHaveBeenSent"));
    QPointer<PrepareViewController> self(this);
    const auto next = [self] {
        if (self)
            self->runNextJob();
    };
    // Handles the three outcomes; each path leads on to the queue or to another sending, so the
    // kit is not left waiting on the mail.
    const auto told = [self, next](const WriteOutcome& outcome) {
        if (!self)
            return;
        if (outcome.isDone()) {
            auto* notice = new AlertController(Util::kAppTitle, localized(QStringLiteral("The email was sent successfully!")));
            QPointer<AlertController> shown(notice);
            self->present(notice, true);
            // The timer has the screen as its context, so it does not fire once the screen is
            // destroyed.
            QTimer::singleShot(emailNoticeMs, self, [self, shown] {
                if (!self)
                    return;
                // The notice has already gone, so no `dismissed` signal will come and the queue
                // has to go on from here.
                if (!shown) {
                    self->runNextJob();
                    return;
                }
                // Connected before dismiss(), so the signal cannot be missed. Waiting for it keeps
                // the next job from presenting something while the notice is still closing.
                QObject::connect(shown, &AlertController::dismissed, self, [self] { self->runNextJob(); },
                                 Qt::SingleShotConnection);
                shown->dismiss();
            });
            return;
        }
        // Kept apart from a failure: here a plain Retry could send the customer the mail twice.
        if (outcome.kind == WriteOutcome::Kind::Lost) {
            // It may have gone: sent again only by the staff's choice.
            sendonce::tellLost(self, localized(QStringLiteral("EmailMayHaveBeenSent")), localized(QStringLiteral("SendAgain")),
                               [self] {
                                   if (self)
                                       self->sendEmail(true);
                               },
                               next);
            return;
        }
        auto* alert = new AlertController(localized(QStringLiteral("Error")), localized(QStringLiteral("The email could not be sent!"))
                                                                                 + QLatin1Char('\n') + sendonce::reasonOf(outcome));
        alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self] {
            if (self)
                self->sendEmail();
        });
        // Giving up on the mail does not stop the kit: Cancel goes on with the next job.
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, next);
        self->present(alert, true);
    };
    // Not taken while the mail is out or its question open: that one's outcome goes on.
    if (again)
        sendonce::sendAgain(mail, told);
    else
        sendonce::send(mail, told, next);
}

// Missing parts become empty and do not stop the message: without a contact the greeting reads
// "Hello  ," with two spaces.
QString PrepareViewController::whatsAppText() const
{
    const std::shared_ptr<Contact> contact = workOrder ? workOrder->contact : nullptr;
    const QString lastName = contact ? contact->LastName : QString();
    const QString firstName = contact ? contact->FirstName : QString();
    return QStringLiteral("Hello ") + lastName + QStringLiteral(" ") + firstName + QStringLiteral(",\nYour product ")
           + productName.value_or(QString()) + QStringLiteral(" with price ") + formatAmount(productPrice.value_or(0))
           + QStringLiteral(" is ready to be picked up.\nThank you!");
}

// The link that opens the chat with the text filled in, or none when the mobile is missing or is
// not a number once cleaned. It decides both whether the switch is offered and what is sent.
std::optional<QUrl> PrepareViewController::whatsAppLink() const
{
    const std::shared_ptr<Contact> contact = workOrder ? workOrder->contact : nullptr;
    if (!contact || !hasText(contact->Mobile))
        return std::nullopt;
    // The separators people type in a number ("+39 333-1234567", "(0039) 333.123/4567") go;
    // what stays must be digits with an optional leading "+".
    QString phone = *contact->Mobile;
    // The two examples become "+393331234567" and "00393331234567". Letters are left in, so that
    // the test below turns the number down and does not dial what remains.
    phone.removeIf([](QChar c) {
        return c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(')
               || c == QLatin1Char(')') || c == QLatin1Char('/');
    });
    // Needs at least one digit, so a mobile of separators alone fails. What passes is plain ASCII,
    // which is why toLatin1 below loses nothing.
    static const QRegularExpression telephone(QStringLiteral("^\\+?[0-9]+$"));
    if (!telephone.match(phone).hasMatch())
        return std::nullopt;
    // The text is percent-encoded as UTF-8, so that an "&" in a product name becomes "%26" and
    // does not end the text, and a line break becomes "%0A".
    const QByteArray link = QByteArrayLiteral("whatsapp://send?phone=") + phone.toLatin1() + QByteArrayLiteral("&text=")
                            + whatsAppText().toUtf8().toPercentEncoding();
    // The link is already encoded, so it is parsed as such; encoding it again would turn "%0A"
    // into "%250A".
    const QUrl url = QUrl::fromEncoded(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Hands the message to the other app and stops there. The app gives no answer about the sending,
// so the queue goes on when this one becomes active again.
void PrepareViewController::sendWhatsAppMessage()
{
    const std::optional<QUrl> link = whatsAppLink();
    if (!link || !UrlOpener::current().canOpenUrl(*link)) {
        // The queue waits here; the user is told, and the next confirm goes on with the kit.
        Util::showAlert(Util::kAppTitle,
                        localizedFormat(QStringLiteral("WhatsAppCannotOpen"), localized(QStringLiteral("Prepare"))), this);
        return;
    }
    UrlOpener::current().openUrl(*link);
    isLastJobWhatsapp = true;
}

// Goes on with the kit when the user comes back. Both conditions matter: the app also becomes
// active for other reasons, and once "callWS" has been taken a later return does not find it, so
// the kit is not requested twice.
void PrepareViewController::isReturnedFromWhatsapp()
{
    if (isLastJobWhatsapp && !jobs.isEmpty() && jobs.first() == QLatin1String("callWS"))
        runNextJob();
}

// Asks for the kit to be assembled. Success leads straight to the conformity document, outside the
// queue.
void PrepareViewController::assembleKitStep()
{
    QPointer<PrepareViewController> self(this);
    StateController::shared().assembleKit(assembleKit, [self](bool assembled) {
        if (!self)
            return;
        if (assembled) {
            self->requestConformityDeclaration();
            return;
        }
        // The queue has been used up by now; refilling it lets a new press of the button start
        // from the first job.
        self->jobs = allJobs;
        Util::showErrorAlert(self, localized(QStringLiteral("The kit has not been assembled!")));
    });
}

// Fetches the document of the assembled kit and offers it for printing. Without a usable document
// the reason is shown and lastStep is not reached.
void PrepareViewController::requestConformityDeclaration()
{
    auto request = ConformityReportRequest::init();
    // A missing or malformed id parses to a null QUuid; the request then keeps the `orderDetailId`
    // it was created with.
    const QUuid detail(parentDetailId.value_or(QString()));
    if (!detail.isNull())
        request->orderDetailId = detail;
    QPointer<PrepareViewController> self(this);
    // The request is captured because it also does the printing once the answer is in.
    StateController::shared().getConformityReport(request, [self, request](std::shared_ptr<ReportResult> result) {
        if (!self)
            return;
        // A refusal, or a reply without a whole document (none, or one cut in transit), opens
        // nothing: the server's reason, or the general one.
        const std::optional<QByteArray> document =
            result && result->resultCode == 0 ? strictBase64(result->document) : std::nullopt;
        // A document that decodes to no bytes counts as none.
        if (!document || document->isEmpty()) {
            const QString reason = result && !result->errorMessage.isEmpty()
                                       ? result->errorMessage
                                       : localized(QStringLiteral("An error has occured.\nPlease try again!"));
            Util::showAlert(Util::kAppTitle, reason, self);
            return;
        }
        // Goes on whatever the print reports, so a print that was cancelled does not hold up the
        // label.
        request->presentPrint(*document, [self](bool) {
            if (self)
                self->lastStep();
        });
    });
}

// Ends the work on the kit: the printer choice for the label, or the order's detail when the store
// prints no label or the choice cannot be shown.
void PrepareViewController::lastStep()
{
    const auto setup = prepareSetup();
    if (setup && !setup->printWorkOrderLabel) {
        workorderreturn::returnToWorkOrderDetail(this);
        return;
    }
    NavigationController* navigation = navigationController();
    auto* discovery = Storyboard::instantiate<DiscoverTableViewController>(QStringLiteral("Main"),
                                                                          QStringLiteral("discoverTableViewController"));
    if (!navigation || !discovery) {
        // Not yet pushed, so nothing else owns it. It may also be null, which delete accepts.
        delete discovery;
        workorderreturn::returnToWorkOrderDetail(this);
        return;
    }
    // Without a back button the user does not return to a kit that has already been assembled.
    discovery->navigationItem()->setHidesBackButton(true, true);
    // Set before the screen is pushed, so the choice made there arrives in discoverView.
    discovery->setDelegate(this);
    navigation->pushViewController(discovery, true);
}

// Takes the printer chosen and starts the label. The printer object lives in the shared state and
// is made at the first choice, then used again, so what it holds from an earlier order is replaced
// here.
void PrepareViewController::discoverView(DiscoverTableViewController*, const QVariantMap& printerInfo)
{
    StateController& state = StateController::shared();
    if (!state.epsonLabelPrinter)
        state.epsonLabelPrinter = std::make_shared<EpsonLabelPrinter>();
    state.epsonLabelPrinter->printerInfo = printerInfo;
    state.epsonLabelPrinter->viewController = this;
    state.epsonLabelPrinter->dataProvider = std::make_shared<LWWorkOrderDataProvider>(workOrder);
    // Comes last: the printer, this screen and the order's data have to be in place before the
    // printer is contacted.
    state.epsonLabelPrinter->fetchPrinterStatus();
}
