// The customer editors' code scanning: the camera scanner as a reading tool and the back
// office's decoder.
#include "customers/ContactEditorViewController.h"

#include "backoffice/StateController.h"
#include "payments/CameraScanner.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "records/BarcodeDecoderRecords.h"
#include "ui/ScreenHelpers.h"

// Opens the camera scanner for this editor, sends a code it reads to the back office and passes
// the reply to handleScannedCodeReply. A null result means the lookup did not take place, so a
// connection notice is shown, while an empty result stands for a code that could not be asked
// about. The restart callback travels along with the code so that scanning can resume after an
// alert.
void ContactEditorViewController::openScanner()
{
    pushCameraScanner(this, this);
}

void ContactEditorViewController::codeScanned(const QString& code, const std::function<void()>& restartCapture)
{
    decodeScannedCode(code, restartCapture);
}

void ContactEditorViewController::decodeScannedCode(const QString& code, const std::function<void()>& restartCapture)
{
    // The reply may come after the editor has gone; the guarded pointer then drops it.
    QPointer<ContactEditorViewController> self(this);
    const auto decoded = [self, code, restartCapture](std::shared_ptr<DecodeBarcodeResult> result) {
        if (!self)
            return;
        if (!result) {
            // Not looked up, which says nothing of the code.
            Util::showNoConnectionAndResumeScanning(self, restartCapture);
            return;
        }
        self->handleScannedCodeReply(code, *result, restartCapture);
    };
    const auto request = DecodeBarcodeRequest::init(code, std::make_shared<DecodeFilter>(true, true, true));
    if (!request) {
        // The device's store or register does not read: nothing to ask, nothing found.
        decoded(DecodeBarcodeResult::init());
        return;
    }
    StateController::shared().decodeBarcode(request, decoded);
}

void ContactEditorViewController::showCodeNotFoundAlert(const QString& code, const DecodeBarcodeResult& result,
                                                        const std::function<void()>& restartCapture)
{
    // The back office's own message is preferred. When it is absent, empty or just "OK", the alert
    // falls back to the localized "Barcode not found!".
    const std::optional<QString>& said = result.resultMessage;
    const QString message =
        said && !said->isEmpty() && *said != QLatin1String("OK") ? *said : localized(QStringLiteral("Barcode not found!"));
    auto* alert = new AlertController(code, message);
    QPointer<ContactEditorViewController> self(this);
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default, [self, restartCapture] {
        if (self)
            Util::dismissAndResumeScanning(self, restartCapture);
    });
    present(alert, true);
}
