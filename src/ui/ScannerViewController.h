#pragma once
#include "platform/MachineCode.h"
#include "platform/ViewController.h"
#include "ui/EditViewControllerDelegate.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class CaptureSession;
class CapturePreviewView;
class Contact;
class DecodeBarcodeResult;
class DecodeFiscalCodeResponse;
class QLabel;
class Receipt;
class ScannerViewControllerDelegate;
class ShoppingCartItem;
class WorkOrder;
class WSBarcodeInfo;

// The camera scanner: reads one barcode or QR code at a time with the camera.
//
// With a delegate (a screen that needs a code sets itself, hides the menu button and pushes the
// scanner) each code goes to the delegate's codeScanned with the capture paused, and nothing
// else happens. Without one (the main menu's scanner) each code goes to the back office's
// decoder and the scanner opens what it identifies: a product's detail, a customer's dashboard,
// a receipt's rows, a work order, or a new customer for an Italian fiscal code.
//
// Without a camera the screen says so once, the first time it shows (the menu loads its scanner
// at each start, unseen).
//
// Callers that create it by identifier set the properties "delegate" (a QObject that is a
// ScannerViewControllerDelegate) and "isSlideButtonVisible".
class ScannerViewController : public ViewController, public EditViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegate)
    Q_PROPERTY(bool isSlideButtonVisible MEMBER isSlideButtonVisible)
    Q_PROPERTY(bool prefersStatusBarHidden READ prefersStatusBarHidden CONSTANT)
public:
    // What the capture recognises, in this order.
    static const QList<CodeType> kCodeTypes;
    // Height of the camera picture.
    static constexpr int kPreviewHeight = 200;

    explicit ScannerViewController(QWidget* parent = nullptr);
    ~ScannerViewController() override;

    // The camera capture: none before the view loads and after a failed set-up.
    CaptureSession* captureSession() const { return captureSession_; }
    // The live camera picture inside customView.
    CapturePreviewView* previewLayer() const;
    // The container of the camera picture, laid out on the screen's own view.
    QWidget* customView() const { return customView_; }

    // An object that is not a ScannerViewControllerDelegate is refused (console line).
    void setDelegate(QObject* delegate);
    QObject* delegateObject() const { return delegate_; }
    ScannerViewControllerDelegate* delegate() const;
    // True: the main-menu button shows on the navigation bar.
    bool isSlideButtonVisible = true;
    bool prefersStatusBarHidden() const { return true; }

    // The capture's report of the codes in one frame.
    void captureOutput(const QList<MachineReadableCode>& codes);
    // Starts the paused capture again, while the screen is shown.
    void resumeScanning();
    // A customer saved in the editor opened for a fiscal code.
    void contactSaved(std::shared_ptr<Contact> contact) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Route;
    static const Route kRoutes[];

    void setUpCapture();
    void layOutCustomView();
    std::function<void()> restartCapture();

    void decodeAndRoute(const QString& code);
    void route(const QString& code, const DecodeBarcodeResult& result);
    void showNotFoundAlert(const QString& code, const DecodeBarcodeResult& result, const QString& defaultMessage);
    // An alert titled with the code; its "OK" starts the capture again.
    void showCodeAlert(const QString& code, const QString& message);
    bool openProduct(const QString& code, const DecodeBarcodeResult& result);
    void showProduct(const QString& code, const std::shared_ptr<ShoppingCartItem>& pricedRow);
    bool openContact(const QString& code, const DecodeBarcodeResult& result);
    bool openReceipt(const QString& code, const DecodeBarcodeResult& result);
    bool openWorkOrder(const QString& code, const DecodeBarcodeResult& result);
    bool askToAddCustomer(const QString& code, const DecodeBarcodeResult& result);
    void showContact(const std::shared_ptr<Contact>& contact);
    void addCustomer(const QString& code, const DecodeFiscalCodeResponse& fiscalCode);
    // A screen of this scanner's storyboard; null (with a console line) when none is registered.
    ViewController* instantiate(const QString& identifier) const;
    void push(ViewController* screen);

    CaptureSession* captureSession_ = nullptr;
    QPointer<CapturePreviewView> previewLayer_;
    QPointer<QWidget> customView_;
    QLabel* hint_;
    // No camera: told once, the first time the screen shows.
    bool noCameraToTell_ = false;
    QPointer<QObject> delegate_;
    // A delegate was given: its codes never go to the decoder, also once it is gone.
    bool hasDelegate_ = false;
};

// Registers the scanner with the storyboard ("Main", "scannerViewController").
void registerScannerScreens();
