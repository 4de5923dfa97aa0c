// Codes entered at the cart: the camera scanner, the typed-code screen, a voucher chosen on the
// loyalty screen (all through the back office's universal decoder) and the keyboard-wedge
// reader typing into the hidden field (through the product-only decoder); what each kind of
// decoded code does.
#include "sale/ShoppingCartViewController.h"
#include "sale/ShoppingCartScreenParts.h"

#include "sale/ShoppingCart.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/Storyboard.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/Contact.h"
#include "records/PlaceRecords.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QLabel>
#include <QLoggingCategory>
#include <QLineEdit>

using cartscreen::localizedFormat;

// The kind of each decoded code, for whoever follows the till's codes
// (QT_LOGGING_RULES="brevan.sale.codes.debug=true"); silent by default.
Q_LOGGING_CATEGORY(lcCodeEntry, "brevan.sale.codes", QtInfoMsg)

namespace {
// Both texts double as lookup keys: the wedge path passes barcodeNotFound through localized()
// before showing it, so rewording one here also changes the key its translation is found under.
const QString barcodeNotFound = QStringLiteral("Barcode not found!");
const QString contactNotFound = QStringLiteral("Contact not found!");

// The text is read as Latin-1, so callers should pass plain ASCII literals. With the category at
// its info threshold the qCDebug line is skipped and the string is not even built.
void logKind(const char* line)
{
    qCDebug(lcCodeEntry).noquote() << QString::fromLatin1(line);
}
}

// The name is upper-cased before the comparison, so letter case does not matter, but the
// exclamation mark and the spacing do. While no store setup is loaded the answer is false and the
// ordinary rules apply.
bool ShoppingCartViewController::isVintorStore()
{
    const auto setup = SettingsController::shared().storeSetupSettings();
    return setup && setup->clientName.toUpper() == QLatin1String("VINTOR!");
}

// The flags are computed when a request is built, so they reflect firstSelection at that moment.
// In the special store no selection gives (true, true, true), a contact chosen first gives (false,
// true, false) and a card chosen first gives (false, false, false). Other stores send (false,
// true, true) whatever was chosen.
std::shared_ptr<DecodeFilter> ShoppingCartViewController::decodeFilter() const
{
    if (!isVintorStore())
        return std::make_shared<DecodeFilter>(false, true, true);
    return std::make_shared<DecodeFilter>(firstSelection == clientSelection::None,
                                          firstSelection != clientSelection::FidelityCard,
                                          firstSelection == clientSelection::None);
}

// ---- Sources ------------------------------------------------------------------------------------

void ShoppingCartViewController::buttonBarcodeScanner_Click()
{
    // Cleared before the scanner opens, because handleScannedCode() reads this flag when the code
    // arrives; left set, a product code would be taken as a lottery code.
    isLotteryCodeScanned = false;
    openScanner();
}

// Leaves isLotteryCodeScanned as it is, so whoever calls this must have set the flag for the kind
// of code expected.
void ShoppingCartViewController::openScanner()
{
    ViewController* scanner = instantiateScreen(QStringLiteral("scannerViewController"));
    if (!scanner)
        return;
    // The delegate travels as a plain QObject pointer in a property found by name, so a mistyped
    // name or a different pointer type would not be caught by the compiler.
    scanner->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    scanner->setProperty("isSlideButtonVisible", false);
    scannerViewController = scanner;
    pushScreen(scanner);
}

void ShoppingCartViewController::codeScanned(const QString& code, const std::function<void()>& restartCapture)
{
    Q_UNUSED(restartCapture);
    handleScannedCode(code);
}

void ShoppingCartViewController::buttonBarcodeSearch_Click()
{
    auto* search = Storyboard::instantiate<SearchBarcodeViewController>(QStringLiteral("Main"),
                                                                        QStringLiteral("searchBarcodeViewController"));
    if (!search)
        return;
    search->delegate = this;
    pushScreen(search);
}

void ShoppingCartViewController::barcodeEntered(const QString& code)
{
    // Typed codes go straight to the decoder and do not look at the lottery flag, unlike codes
    // from the camera in handleScannedCode().
    decodeTypedBarcode(code);
}

void ShoppingCartViewController::voucherChosen(const QString& voucherCode)
{
    applyVoucherCode(voucherCode);
}

void ShoppingCartViewController::setUpHiddenBarcodeField()
{
    if (!fakeTextField)
        return;
    // Moving a widget to a new parent hides it, and a hidden widget cannot hold the keyboard
    // focus. So show() has to come after setParent() and before setFocus(), even though the field
    // has no size and nothing is seen.
    fakeTextField->setParent(this);
    fakeTextField->setGeometry(0, 0, 0, 0);
    fakeTextField->show();
    fakeTextField->setFocus(Qt::OtherFocusReason);
}

// ---- To the decoders --------------------------------------------------------------------------------

void ShoppingCartViewController::decodeTypedBarcode(const QString& code)
{
    // The reply may come after this screen is gone; the QPointer is then null and the reply is
    // dropped. The code is captured by value because the caller's string need not live that long.
    QPointer<ShoppingCartViewController> self(this);
    StateController::shared().decodeBarcode(DecodeBarcodeRequest::init(code, decodeFilter()),
                                            [self, code](std::shared_ptr<DecodeBarcodeResult> result) {
                                                if (self)
                                                    self->handleDecodeResult(std::move(result), code);
                                            });
}

void ShoppingCartViewController::handleScannedCode(const QString& code)
{
    if (isLotteryCodeScanned) {
        // A lottery code ends here and is not sent to the decoder, which would otherwise be asked
        // to look it up as a product, voucher or customer.
        takeLotteryCode(code, true);
        return;
    }
    decodeTypedBarcode(code);
}

// Sends the same request and filter as decodeTypedBarcode(); the difference lies in the reply,
// where handleVoucherOnlyResult() accepts nothing but a voucher.
void ShoppingCartViewController::applyVoucherCode(const QString& code)
{
    QPointer<ShoppingCartViewController> self(this);
    StateController::shared().decodeBarcode(DecodeBarcodeRequest::init(code, decodeFilter()),
                                            [self, code](std::shared_ptr<DecodeBarcodeResult> result) {
                                                if (self)
                                                    self->handleVoucherOnlyResult(std::move(result), code);
                                            });
}

void ShoppingCartViewController::decodeWedgeBarcode(const QString& code)
{
    // The field was emptied for the next code when this one ended.
    if (fakeTextField)
        fakeTextField->setFocus(Qt::OtherFocusReason);
    // Tested after the focus is restored, so an empty code still leaves the field ready for the
    // reader but sends no request.
    if (code.isEmpty())
        return;
    QPointer<ShoppingCartViewController> self(this);
    // This request carries no decodeFilter(), so the customer or card chosen earlier has no
    // influence on codes from the wedge reader.
    StateController::shared().decodeStylesAndBarcode(
        DecodeStylesAndBarcodes::DecodeBarcodeRequest::init(code),
        [self, code](std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult> result) {
            if (self)
                self->handleWedgeDecodeResult(std::move(result), code);
        });
}

// ---- Dispatch ---------------------------------------------------------------------------------------

void ShoppingCartViewController::handleDecodeResult(std::shared_ptr<DecodeBarcodeResult> result, const QString& code)
{
    // A null result means the lookup itself failed and is reported as a connection problem. A code
    // the server looked up without a match arrives as ResultTypes::None instead and is reported as
    // not found.
    if (!result) {
        showCodeNotLookedUp();
        return;
    }
    switch (result->resultType) {
    case ResultTypes::None:
        showNotFound(result->resultMessage, barcodeNotFound);
        return;
    case ResultTypes::Product:
        logKind("Product");
        // The kind alone does not prove that a product came with it; a reply without one is
        // treated as not found, so addDecodedProduct() is not handed a null product.
        if (!result->product) {
            showNotFound(result->resultMessage, barcodeNotFound);
            return;
        }
        // The source tells addDecodedProduct() that the code came by way of a screen above the
        // cart; the wedge path passes hiddenField in the same place.
        addDecodedProduct(result->product, CodeEntrySource::pushedScreen);
        return;
    case ResultTypes::Voucher:
        logKind("Voucher");
        handleVoucherResult(result, code);
        return;
    case ResultTypes::Contact:
        logKind("Contact");
        handleContactResult(result);
        return;
    case ResultTypes::FidelityCard:
        logKind("FidelityCard");
        handleFidelityCardResult(result);
        return;
    case ResultTypes::Receipt:
        logKind("Receipt not implemented here");
        showNotFound(result->resultMessage, barcodeNotFound);
        return;
    case ResultTypes::WorkOrder:
        logKind("WorkOrder not implemented here");
        showNotFound(result->resultMessage, barcodeNotFound);
        return;
    case ResultTypes::FiscalCode:
        logKind("FiscalCode");
        handleFiscalCodeResult(result, code);
        return;
    }
}

// Each kind other than a voucher breaks out of the switch to the not-found message at the end. If
// the code chosen turns out to be a product, for example, it is logged as "Product" and reported
// as not found, and nothing is added to the cart.
void ShoppingCartViewController::handleVoucherOnlyResult(std::shared_ptr<DecodeBarcodeResult> result,
                                                         const QString& code)
{
    if (!result) {
        showCodeNotLookedUp();
        return;
    }
    switch (result->resultType) {
    case ResultTypes::Voucher:
        logKind("Voucher");
        handleVoucherResult(result, code);
        return;
    case ResultTypes::None:
        break;
    case ResultTypes::Product:
        logKind("Product");
        break;
    case ResultTypes::Contact:
        logKind("Contact");
        break;
    case ResultTypes::FidelityCard:
        logKind("FidelityCard");
        break;
    case ResultTypes::Receipt:
        logKind("Receipt not implemented here");
        break;
    case ResultTypes::WorkOrder:
        logKind("WorkOrder not implemented here");
        break;
    case ResultTypes::FiscalCode:
        logKind("FiscalCode");
        break;
    }
    showNotFound(result->resultMessage, barcodeNotFound);
}

void ShoppingCartViewController::handleWedgeDecodeResult(
    std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult> result, const QString& code)
{
    // What the field holds by now is the next code, typed while this one was out.
    const auto refocus = [this] {
        // Capturing this directly is enough here, because the lambda is called within this method
        // and does not outlive it, unlike the reply handlers that need a QPointer.
        if (fakeTextField)
            fakeTextField->setFocus(Qt::OtherFocusReason);
    };
    if (!result) {
        NetworkController::showNoConnectionAlert(this);
        refocus();
        return;
    }
    // A message of the server explains why nothing was found; "OK" is no such message.
    if (result->resultMessage && !result->resultMessage->isEmpty() && *result->resultMessage != QLatin1String("OK")) {
        // The message is tested before the product, so a reply carrying both shows the message and
        // adds nothing. The code serves as the alert's title, telling the cashier which one
        // failed.
        Util::showAlert(this, *result->resultMessage, code);
        return;
    }
    // Reached with no message, an empty one or "OK". The product then decides: "OK" without a
    // product still ends in the not-found alert below.
    if (result->product) {
        addDecodedProduct(result->product, CodeEntrySource::hiddenField);
        return;
    }
    Util::showAlert(this, localized(barcodeNotFound), code);
    refocus();
}

void ShoppingCartViewController::showCodeNotLookedUp()
{
    // The scanner or search screen is closed first, so that the alert stands over the cart.
    popScreenAboveCart();
    NetworkController::showNoConnectionAlert(this);
}

void ShoppingCartViewController::handleContactResult(std::shared_ptr<DecodeBarcodeResult> result)
{
    if (!result || !result->contact) {
        showNotFound(result ? result->resultMessage : std::nullopt, contactNotFound);
        return;
    }
    applyContact(result->contact);
    // Only the first choice is recorded. If a card came first, firstSelection stays FidelityCard,
    // and decodeFilter() goes on building its requests for that case.
    if (firstSelection == clientSelection::None)
        firstSelection = clientSelection::Contact;
}

void ShoppingCartViewController::handleFidelityCardResult(std::shared_ptr<DecodeBarcodeResult> result)
{
    if (!result)
        return;
    if (result->contact) {
        // Outside the special store, or as the first choice, the card brings its customer into the
        // sale. Otherwise the customer already in the cart stays, even if the scanned card belongs
        // to somebody else.
        if (!isVintorStore() || firstSelection == clientSelection::None) {
            applyContact(result->contact);
        } else {
            // A customer was chosen already: only the card joins the sale.
            popScreenAboveCart();
            // The card hanging on the contact is preferred and the one in the reply is the
            // fallback; when both are missing, the screen is closed and the cart's card is left
            // alone.
            const std::shared_ptr<FidelityCard> card =
                result->contact->FidelityCard ? result->contact->FidelityCard : result->fidelityCard;
            if (card)
                showFidelityCard(card);
        }
    } else if (result->fidelityCard) {
        // A card without a customer is attached on its own; the contact already in the cart is not
        // touched.
        popScreenAboveCart();
        showFidelityCard(result->fidelityCard);
    } else {
        showNotFound(result->resultMessage, QStringLiteral("Could not find fidelity card in database."));
        return;
    }
    // Set after applyContact() on purpose: in the special store that method skips the contact's
    // card once firstSelection is FidelityCard, so setting it earlier would lose the very card
    // just scanned. A card that was not found returns above and leaves the selection open.
    if (firstSelection == clientSelection::None)
        firstSelection = clientSelection::FidelityCard;
}

void ShoppingCartViewController::handleFiscalCodeResult(std::shared_ptr<DecodeBarcodeResult> result,
                                                        const QString& code)
{
    if (!result || !result->fiscalCode) {
        showNotFound(result ? result->resultMessage : std::nullopt, contactNotFound);
        return;
    }
    popScreenAboveCart();
    auto* question =
        new AlertController(Util::kAppTitle, localizedFormat(QStringLiteral("AddNewClientForFiscalCode"), code));
    QPointer<ShoppingCartViewController> self(this);
    // The lambda holds the shared result, so the decoded birth data is still there when the
    // cashier answers, long after this method has returned.
    question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self, result, code] {
        if (self)
            self->createContactFromFiscalCode(result, code);
    });
    question->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [self, code] {
        if (self)
            self->keepFiscalCodeForSale(code);
    });
    present(question, true);
}

void ShoppingCartViewController::createContactFromFiscalCode(std::shared_ptr<DecodeBarcodeResult> result,
                                                             const QString& code)
{
    auto contact = std::make_shared<Contact>();
    // The fiscal code is the text as entered; the birth data, gender and region come from the
    // decoded reply. The contact is not put in the cart here: that happens in takeSavedContact()
    // once the editor reports it through contactSaved().
    contact->FiscalCode = code;
    if (result && result->fiscalCode) {
        const DecodeFiscalCodeResponse& decoded = *result->fiscalCode;
        contact->BirthCity = decoded.birthCity;
        contact->BirthDate = decoded.birthDate;
        contact->Gender = decoded.gender;
        contact->RegionCode = decoded.region;
    }
    ViewController* editor = instantiateScreen(QStringLiteral("editViewController"));
    if (!editor)
        return;
    editor->setProperty("contact", QVariant::fromValue(contact));
    editor->setProperty("isNew", true);
    editor->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    pushScreen(editor);
}

void ShoppingCartViewController::keepFiscalCodeForSale(const QString& code)
{
    if (lfSelectedContact)
        lfSelectedContact->setText(code);
    // Stored even when the label is absent. The sale then has a fiscal code without a contact, the
    // case showCustomerRemovalChoices() answers with askRemoveFiscalCode().
    StateController::shared().contactFiscalCodeForTransaction = code;
}
