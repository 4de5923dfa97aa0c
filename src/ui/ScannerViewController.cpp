/*
 * Runs the camera, takes the first code of a frame and either hands it to a delegate or has it
 * decoded and opens the screen for what it identifies. Reading a code stops the capture; scanning
 * goes on through restartCapture, an alert's button or the screen appearing again. Decoded codes
 * pass from decodeAndRoute to route, which looks the result type up in kRoutes and calls the
 * opener named there; an opener answers false when the reply lacks its object, and route then
 * shows the not-found alert. Replies and button presses come later, so their callbacks hold the
 * scanner by QPointer and do nothing once it is deleted.
 */
#include "ui/ScannerViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/CapturePreviewView.h"
#include "platform/CaptureSession.h"
#include "platform/Localization.h"
#include "platform/MetadataOutput.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Vibration.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/Contact.h"
#include "records/PlaceRecords.h"
#include "records/ProductRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"
#include "ui/MenuButton.h"
#include "ui/MenuCartScreen.h"
#include "ui/Orientation.h"
#include "ui/ProductPricing.h"
#include "ui/ScannerViewControllerDelegate.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>


namespace {
// The platform's grouped-table background and the light grey behind the camera picture.
const QColor kBackground(239, 239, 244);
const QColor kPictureBackground(211, 211, 211);
}

const QList<CodeType> ScannerViewController::kCodeTypes = {
    CodeType::EAN8, CodeType::EAN13, CodeType::PDF417, CodeType::Code39,
    CodeType::Code128, CodeType::UPCE, CodeType::Code93, CodeType::QR,
};

// What a decoded code of each kind opens: its console line, and the not-found alert's message
// when the reply lacks the kind's object (`open` answers false) or the kind opens nothing.
struct ScannerViewController::Route
{
    ResultTypes type;
    const char* consoleLine;
    // Kept untranslated in the table; route passes it to localized() when the alert is due.
    const char* missingMessage;
    // Null for kinds that open nothing. True means the code has been dealt with and no not-found
    // alert follows.
    bool (ScannerViewController::*open)(const QString& code, const DecodeBarcodeResult& result);
};

// The last row doubles as the fallback in route, so a new kind goes above it. A voucher, with no
// opener, logs its line and then shows "Barcode not found!" unless the reply brings its own
// message.
const ScannerViewController::Route ScannerViewController::kRoutes[] = {
    {ResultTypes::None, nullptr, "Barcode not found!", nullptr},
    {ResultTypes::Product, "Product", "Product not found!", &ScannerViewController::openProduct},
    {ResultTypes::Voucher, "Voucher not implemented here", "Barcode not found!", nullptr},
    {ResultTypes::Contact, "Contact", "Contact not found!", &ScannerViewController::openContact},
    {ResultTypes::FidelityCard, "FidelityCard not implemented here", "Barcode not found!", nullptr},
    {ResultTypes::Receipt, "Receipt", "Receipt not found!", &ScannerViewController::openReceipt},
    {ResultTypes::WorkOrder, "WorkOrder", "Work order not found!", &ScannerViewController::openWorkOrder},
    // Also any kind beyond it.
    {ResultTypes::FiscalCode, "FiscalCode", "Contact not found!", &ScannerViewController::askToAddCustomer},
};

// Only creates the child widgets. The camera waits for viewDidLoad, so a scanner whose view is not
// loaded does not touch the device.
ScannerViewController::ScannerViewController(QWidget* parent)
    : ViewController(parent), customView_(new QWidget(this)), hint_(new QLabel(this))
{
    setObjectName(QStringLiteral("scannerViewController"));
    setProperty("supportedInterfaceOrientations", int(InterfaceOrientation::Portrait));
    customView_->setObjectName(QStringLiteral("customView"));
    hint_->setObjectName(QStringLiteral("lfHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
}

ScannerViewController::~ScannerViewController() = default;

CapturePreviewView* ScannerViewController::previewLayer() const
{
    return previewLayer_;
}

// Takes null or an object that also implements ScannerViewControllerDelegate; the cast goes
// sideways from QObject to that interface. A refused object leaves the delegate set before in
// place.
void ScannerViewController::setDelegate(QObject* delegate)
{
    if (delegate && !dynamic_cast<ScannerViewControllerDelegate*>(delegate)) {
        qWarning().noquote() << QStringLiteral("Scanner: %1 does not take scanned codes")
                                    .arg(QString::fromLatin1(delegate->metaObject()->className()));
        return;
    }
    delegate_ = delegate;
    // Kept apart from the QPointer, which turns null by itself when the delegate is destroyed:
    // captureOutput can so tell a scanner that never had a delegate from one whose delegate has
    // gone. Setting null clears both.
    hasDelegate_ = delegate != nullptr;
}

// Null when no delegate was set and also when it has been destroyed since, so callers test the
// answer each time.
ScannerViewControllerDelegate* ScannerViewController::delegate() const
{
    return dynamic_cast<ScannerViewControllerDelegate*>(delegate_.data());
}

void ScannerViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    customView_->setAutoFillBackground(true);
    QPalette picture = customView_->palette();
    picture.setColor(QPalette::Window, kPictureBackground);
    customView_->setPalette(picture);
    // Done here and not in setUpCapture, which returns early without a camera: the picture band
    // and the hint get their places either way.
    layOutCustomView();
    setUpCapture();
}

// Builds the chain from device to session to metadata output and preview, then starts it. Without
// a device captureSession_ stays null, which is why the methods that start or stop the capture
// test it first.
void ScannerViewController::setUpCapture()
{
    QString reason;
    std::unique_ptr<CaptureDevice> device = CaptureDevice::defaultVideoDevice(&reason);
    if (!device) {
        qInfo().noquote() << QStringLiteral("Scanner: no capture: %1").arg(reason);
        hint_->setText(localized(QStringLiteral("No camera: codes cannot be scanned on this device.")));
        // Told when the scanner opens, not as it loads: the menu loads it at each start.
        noCameraToTell_ = true;
        return;
    }
    // The session takes the device over; `device` must not be used after this line.
    captureSession_ = new CaptureSession(std::move(device), this);
    auto* output = new MetadataOutput(captureSession_);
    output->setMetadataObjectTypes(kCodeTypes);
    connect(output, &MetadataOutput::metadataObjectsDetected, this, &ScannerViewController::captureOutput);
    previewLayer_ = new CapturePreviewView(captureSession_, customView_);
    auto* layout = new QVBoxLayout(customView_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(previewLayer_);
    hint_->setText(localized(QStringLiteral("Point the camera at a barcode or a QR code.")));
    // Comes last, when the output knows its code types and is connected, so the first frame
    // already finds its receiver.
    captureSession_->startRunning();
}

// Places both children by hand, without a layout, so it has to run again at each resize. On a
// screen 400 wide and 800 high the picture starts at 800 / 4 = 200 and is 200 high; the hint
// starts at 200 + 200 + 12 = 412 and is 400 - 32 = 368 wide.
void ScannerViewController::layOutCustomView()
{
    // A band of the picture's height a quarter of the way down, as wide as the screen.
    const int top = height() / 4;
    customView_->setGeometry(0, top, width(), kPreviewHeight);
    // The qMax keeps the width from turning negative on a screen narrower than the two margins of
    // 16.
    hint_->setGeometry(16, top + kPreviewHeight + 12, qMax(0, width() - 32), 48);
}

void ScannerViewController::resizeEvent(QResizeEvent* event)
{
    ViewController::resizeEvent(event);
    layOutCustomView();
}

void ScannerViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Read at each appearance, so a caller that wants no menu button sets the property before it
    // pushes the scanner.
    if (isSlideButtonVisible)
        SlideMenu::installMenuButton(this);
    // At the first showing setUpCapture has normally started the session already. This is for the
    // return from a pushed screen, as viewWillDisappear stopped the capture when that one covered
    // the scanner.
    if (captureSession_ && !captureSession_->isRunning())
        captureSession_->startRunning();
}

void ScannerViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Reads and clears the flag in one step, so coming back to the screen does not show the alert
    // again.
    if (std::exchange(noCameraToTell_, false))
        Util::showAlert(this,
                        QStringLiteral("Your device does not support scanning a code from an item. Please use a device "
                                       "with a camera."),
                        QStringLiteral("Scanning not supported"));
}

void ScannerViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // After a code was read the session is already stopped, hence the test.
    if (captureSession_ && captureSession_->isRunning())
        captureSession_->stopRunning();
}

// Does nothing without a camera, while the capture runs or while the screen is hidden. The last
// case arises when a delegate pops the scanner and still calls restartCapture.
void ScannerViewController::resumeScanning()
{
    // The camera runs only while its picture is shown; appearing starts it again anyway.
    if (captureSession_ && !captureSession_->isRunning() && isOnScreen())
        captureSession_->startRunning();
}

// The returned function may be kept by an alert or a delegate for longer than the scanner lives;
// the QPointer turns such a late call into nothing.
std::function<void()> ScannerViewController::restartCapture()
{
    return [self = QPointer<ScannerViewController>(this)] {
        if (self)
            self->resumeScanning();
    };
}

// Uses only the first code of the frame and drops the others. The capture is stopped before
// anything else, so a code held in front of the camera is not handled once per frame.
void ScannerViewController::captureOutput(const QList<MachineReadableCode>& codes)
{
    if (codes.isEmpty())
        return;
    // One read at a time: the capture waits until whoever gets the code resumes it.
    if (captureSession_)
        captureSession_->stopRunning();
    // Comes before the text is checked, so a code without text vibrates too, although scanning
    // then resumes at once.
    Vibration::vibrate();
    const MachineReadableCode& code = codes.first();
    if (!code.text) {
        qInfo().noquote() << QStringLiteral("Scanner: a %1 code without text").arg(MachineCodes::typeName(code.type));
        resumeScanning();
        return;
    }
    if (hasDelegate_) {
        if (ScannerViewControllerDelegate* receiver = delegate())
            receiver->codeScanned(*code.text, restartCapture());
        else
            qInfo().noquote() << QStringLiteral("Scanner: the screen that asked for the code has gone");
        return;
    }
    decodeAndRoute(*code.text);
}

// Asks the back office what the code stands for. A null result is taken as a lost connection, and
// that alert's action resumes the scanning. The code is captured by value because the caller's
// string belongs to the frame's list, which may be gone when the reply comes.
void ScannerViewController::decodeAndRoute(const QString& code)
{
    auto filter = std::make_shared<DecodeFilter>(true, true, true);
    QPointer<ScannerViewController> self(this);
    StateController::shared().decodeBarcode(DecodeBarcodeRequest::init(code, filter),
                                            [self, code](std::shared_ptr<DecodeBarcodeResult> result) {
                                                if (!self)
                                                    return;
                                                if (result)
                                                    self->route(code, *result);
                                                else
                                                    Util::showNoConnectionAndResumeScanning(self, self->restartCapture());
                                            });
}

// Picks one row, logs its line and lets its opener try. For example, a Receipt result logs
// "Receipt" and calls openReceipt; when the reply holds no receipt, that answers false and the
// alert's default message is "Receipt not found!".
void ScannerViewController::route(const QString& code, const DecodeBarcodeResult& result)
{
    // Index 7 of the 8 rows, the fiscal code. It stays chosen when no row has the result's type;
    // the reply then needs a fiscalCode, or the default message is "Contact not found!".
    const Route* chosen = &kRoutes[std::size(kRoutes) - 1];
    for (const Route& route : kRoutes) {
        if (route.type == result.resultType)
            chosen = &route;
    }
    if (chosen->consoleLine)
        qInfo().noquote() << QString::fromLatin1(chosen->consoleLine);
    // The null test must stand first: calling through a null member pointer is undefined.
    if (chosen->open && (this->*chosen->open)(code, result))
        return;
    showNotFoundAlert(code, result, localized(QString::fromLatin1(chosen->missingMessage)));
}

// The reply's own message wins over the default unless it is missing, empty or exactly "OK", which
// would tell the user nothing about the failure. A product reply with "OK" but no product so shows
// "Product not found!". The comparison is case-sensitive.
void ScannerViewController::showNotFoundAlert(const QString& code, const DecodeBarcodeResult& result,
                                              const QString& defaultMessage)
{
    const QString message = result.resultMessage && !result.resultMessage->isEmpty()
            && *result.resultMessage != QLatin1String("OK")
        ? *result.resultMessage
        : defaultMessage;
    showCodeAlert(code, message);
}

void ScannerViewController::showCodeAlert(const QString& code, const QString& message)
{
    auto* alert = new AlertController(code, message);
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default,
                     [self = QPointer<ScannerViewController>(this)] {
                         if (self)
                             Util::dismissAndResumeScanning(self, self->restartCapture());
                     });
    present(alert, true);
}

// Answers true as soon as pricing has been asked for, not when the detail is open. A product that
// cannot be priced is therefore reported later by showProduct and not by route's alert.
bool ScannerViewController::openProduct(const QString& code, const DecodeBarcodeResult& result)
{
    if (!result.product)
        return false;
    // The pricer is handed this same record, not a copy, so what pricing changes in it can be seen
    // through _barcodeInfo as well.
    StateController::shared()._barcodeInfo = result.product;
    QPointer<ScannerViewController> self(this);
    ProductPricing::priceAlone(result.product, [self, code](std::shared_ptr<ShoppingCartItem> row) {
        if (self)
            self->showProduct(code, row);
    });
    return true;
}

void ScannerViewController::showProduct(const QString& code, const std::shared_ptr<ShoppingCartItem>& pricedRow)
{
    if (!pricedRow) {
        // Said, and scanning goes on: the capture was paused for this code.
        qInfo().noquote() << QStringLiteral("Scanner: the product could not be priced");
        showCodeAlert(code, localized(QStringLiteral("The product could not be priced.")));
        return;
    }
    ViewController* detail = instantiate(QStringLiteral("productDetailViewController"));
    if (!detail)
        return;
    // The screen is made by identifier and known here only as a ViewController, so its data goes
    // in through named properties. The compiler does not check these names: a misspelt one merely
    // adds a dynamic property.
    detail->setProperty("cartItem", QVariant::fromValue(pricedRow));
    // The cart screen, not this scanner, becomes the detail's delegate. Naming QObject* fixes the
    // type held in the variant, whatever class current() returns.
    detail->setProperty("delegate", QVariant::fromValue<QObject*>(MenuCartScreen::current()));
    push(detail);
}

bool ScannerViewController::openContact(const QString&, const DecodeBarcodeResult& result)
{
    if (!result.contact)
        return false;
    showContact(result.contact);
    return true;
}

// Shared by a scanned contact and by one just saved in the editor. IsLegalPerson may hold no
// value, and then neither of the two dashboards can be chosen.
void ScannerViewController::showContact(const std::shared_ptr<Contact>& contact)
{
    if (!contact->IsLegalPerson) {
        Util::showAlert(this, QStringLiteral("Could not open the details of the selected contact"), Util::kAppTitle);
        return;
    }
    ViewController* dashboard = instantiate(*contact->IsLegalPerson ? QStringLiteral("LegalPersonDetailViewController")
                                                                     : QStringLiteral("detailViewController"));
    if (!dashboard)
        return;
    NavigationController* navigation = navigationController();
    // Back to the dashboard of that kind already open rather than a second one.
    if (ViewController* open = Util::findViewControllerInStack(navigation, dashboard)) {
        // The new dashboard only lent its class to the search. It was never pushed, so it is
        // deleted here.
        delete dashboard;
        open->setProperty("contact", QVariant::fromValue(contact));
        open->navigationItem()->setLeftItemsSupplementBackButton(true);
        // The navigation cannot be null here, since the search finds nothing without one.
        navigation->popToViewController(open, true);
        return;
    }
    dashboard->setProperty("contact", QVariant::fromValue(contact));
    dashboard->navigationItem()->setLeftItemsSupplementBackButton(true);
    push(dashboard);
}

bool ScannerViewController::openReceipt(const QString&, const DecodeBarcodeResult& result)
{
    if (!result.receipt)
        return false;
    // Copies the shared pointer: `result` is only a reference and may be gone when the movements
    // have loaded.
    const std::shared_ptr<Receipt> receipt = result.receipt;
    QPointer<ScannerViewController> self(this);
    StateController::shared().loadReceiptMovements(receipt->receiptId, [self, receipt](bool loaded) {
        if (!self || !loaded)
            return;
        if (ViewController* rows = self->instantiate(QStringLiteral("receiptDetailViewController"))) {
            rows->setProperty("receipt", QVariant::fromValue(receipt));
            self->push(rows);
        }
    });
    return true;
}

bool ScannerViewController::openWorkOrder(const QString&, const DecodeBarcodeResult& result)
{
    if (!result.workOrder)
        return false;
    // The detail is given no property; the work order is left in the shared state, and that before
    // the screen is created.
    StateController::shared()._workOrder = result.workOrder;
    if (ViewController* detail = instantiate(QStringLiteral("workOrderDetail")))
        push(detail);
    return true;
}

bool ScannerViewController::askToAddCustomer(const QString& code, const DecodeBarcodeResult& result)
{
    if (!result.fiscalCode)
        return false;
    // Back to the screen under this one, when there is one (the main menu's scanner is the root
    // of its stack); the question is then asked from there.
    QPointer<NavigationController> navigation = navigationController();
    ViewController* asking = this;
    // The first entry is the root of the stack. With a menu under the scanner, the scanner is
    // popped and the menu's screen asks; with the scanner as root, it stays and asks itself. For
    // an empty stack value(0) gives null instead of failing.
    if (navigation && navigation->viewControllers().value(0) != this) {
        navigation->popViewController(true);
        asking = navigation->topViewController();
    }
    // Held by the "Yes" action, because `result` may be gone when the user answers.
    const std::shared_ptr<DecodeFiscalCodeResponse> fiscalCode = result.fiscalCode;
    auto* alert = new AlertController(Util::kAppTitle, localizedFormat(QStringLiteral("AddNewClientForFiscalCode"), code));
    QPointer<ScannerViewController> self(this);
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self, code, fiscalCode] {
        if (self)
            self->addCustomer(code, *fiscalCode);
    });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [self] {
        if (self)
            self->resumeScanning();
    });
    asking->present(alert, true);
    return true;
}

// Fills a new contact from the decoded fields and opens the editor on it; nothing is saved here.
// The editor gets this scanner as its delegate, and a save comes back through contactSaved.
void ScannerViewController::addCustomer(const QString& code, const DecodeFiscalCodeResponse& fiscalCode)
{
    auto contact = std::make_shared<Contact>();
    contact->BirthCity = fiscalCode.birthCity;
    contact->BirthDate = fiscalCode.birthDate;
    contact->Gender = fiscalCode.gender;
    contact->RegionCode = fiscalCode.region;
    // The scanned text itself becomes the fiscal code; it is not taken from the reply.
    contact->FiscalCode = code;
    ViewController* editor = instantiate(QStringLiteral("editViewController"));
    if (!editor)
        return;
    editor->setProperty("contact", QVariant::fromValue(contact));
    editor->setProperty("isNew", true);
    editor->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    push(editor);
}

// Takes the editor off the stack first, without animation, so that the dashboard is pushed over
// the scanner and not over the editor. A null contact only closes the editor.
void ScannerViewController::contactSaved(std::shared_ptr<Contact> contact)
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(false);
    if (contact)
        showContact(contact);
}

// Looks in the storyboard this scanner came from, or in "Main" when it has no storyboard name. The
// new screen belongs to the caller until it is passed to push.
ViewController* ScannerViewController::instantiate(const QString& identifier) const
{
    return Storyboard::instantiate(storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(), identifier);
}

// Takes the screen over in either case: it goes on the navigation stack or, without one, is
// deleted. Callers must not use it afterwards.
void ScannerViewController::push(ViewController* screen)
{
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        delete screen;
}

// Has to run before the storyboard is asked for this identifier.
void registerScannerScreens()
{
    Storyboard::registerScreen<ScannerViewController>(QStringLiteral("Main"), QStringLiteral("scannerViewController"));
}
