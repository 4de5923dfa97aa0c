// Who the sale is for: the customer and the fiscal code of the sale, the loyalty card and its
// points, the customer screens and alerts, the invoice confirmation, and the long press that
// removes them.
#include "sale/ShoppingCartViewController.h"
#include "sale/ShoppingCartScreenParts.h"

#include "sale/ShoppingCart.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "records/PaymentServiceRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>

using cartscreen::currentCart;
using cartscreen::localizedFormat;

namespace {
// The setting is read afresh on each call, so a changed document type applies from the next
// customer on. Values other than 1 count as no invoice store.
bool isInvoiceStore()
{
    return SettingsController::shared().integer(SettingsController::Keys::fiscalDocumentType) == 1;
}

// Missing and empty text count alike, so callers may dereference the optional once this returns
// true. A text of blanks still counts as text.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}
}

// ---- Attaching and removing ---------------------------------------------------------------------

void ShoppingCartViewController::setContact(std::shared_ptr<Contact> contact)
{
    // Unlike applyContact(), this asks for no invoice confirmation, closes no screen and leaves
    // firstSelection as it is.
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart || !contact)
        return;
    cart->contact = contact;
    // A card already in the sale wins: with card A in the cart and a contact holding card B, A
    // stays and no status is requested.
    if (contact->FidelityCard && !cart->fidelityCard) {
        const std::shared_ptr<FidelityCard> card = contact->FidelityCard;
        cart->fidelityCard = card;
        QPointer<ShoppingCartViewController> self(this);
        StateController::shared().getFidelityCardInfo(std::make_shared<GetCardInfoRequest>(card->cardBarcode),
                                                      [self, card](std::shared_ptr<FidelityResponse> reply) {
                                                          if (self)
                                                              self->handleFidelityCardStatus(card, std::move(reply));
                                                      });
    }
    // Needs cart->contact to be set already, because the name is read from the cart and not passed
    // in.
    showCustomerName();
    // Copies the optional as it is, so a contact without a fiscal code also clears the code left
    // from the customer before.
    StateController::shared().contactFiscalCodeForTransaction = contact->FiscalCode;
}

// Takes contact, fiscal code and loyalty card away together. The fiscal code and the labels are
// cleared even when there is no cart.
void ShoppingCartViewController::removeContact()
{
    if (const std::shared_ptr<ShoppingCart> cart = currentCart())
        cart->contact = nullptr;
    StateController::shared().contactFiscalCodeForTransaction.reset();
    if (lfSelectedContact)
        lfSelectedContact->setText(localized(QStringLiteral("No contact selected")));
    removeFidelityCard();
    recalculateSale([this] { refreshTotals(); });
}

void ShoppingCartViewController::removeFidelityCard()
{
    if (lfFidelityCard)
        lfFidelityCard->setText(localized(QStringLiteral("No fidelity card")));
    if (const std::shared_ptr<ShoppingCart> cart = currentCart()) {
        cart->fidelityCard = nullptr;
        // Points being spent belong to the card that is leaving, so their discount must go too and
        // the sale is calculated again. If none were used, this method starts no calculation.
        if (cart->usedPoints) {
            cart->setUsedPoints(std::nullopt, std::nullopt);
            recalculateSale([this] { refreshTotals(); });
        }
    }
    // Reset even without a cart, so the next code counts as the first choice again and
    // decodeFilter() returns to its opening flags.
    firstSelection = clientSelection::None;
}

// ---- Customer screens and alerts ----------------------------------------------------------------

void ShoppingCartViewController::pickContact()
{
    ViewController* list = instantiateScreen(QStringLiteral("contactsViewController"));
    if (!list)
        return;
    list->setProperty("isSlideButtonEnabled", false);
    // As delegate this screen gets the choice back in contactSelected(), which looks the customer
    // up again before attaching anything.
    list->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    pushScreen(list);
}

void ShoppingCartViewController::openContactDetail(std::shared_ptr<Contact> contact)
{
    // Whether the contact is a company decides which screen opens, so a contact with IsLegalPerson
    // unset is refused here. Elsewhere, as in editContact() and showCustomerName(), an unset value
    // counts as a person.
    if (!contact || !contact->IsLegalPerson) {
        Util::showAlert(this, QStringLiteral("Could not open the details of the selected contact"), Util::kAppTitle);
        return;
    }
    const QString identifier =
        *contact->IsLegalPerson ? QStringLiteral("LegalPersonDetailViewController") : QStringLiteral("detailViewController");
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // A details screen already on the stack is reused: the stack goes back to it.
    const QList<ViewController*> stack = navigation->viewControllers();
    // Only a screen of the same kind matches: a person's details left on the stack are not reused
    // for a company, which gets a new screen below.
    for (ViewController* screen : stack) {
        if (screen->storyboardIdentifier() == identifier) {
            // The contact is replaced before the stack goes back, so the reused screen does not
            // return with the previous customer.
            screen->setProperty("contact", QVariant::fromValue(contact));
            screen->navigationItem()->setLeftItemsSupplementBackButton(true);
            navigation->popToViewController(screen, true);
            return;
        }
    }
    ViewController* detail = instantiateScreen(identifier);
    if (!detail)
        return;
    detail->setProperty("contact", QVariant::fromValue(contact));
    detail->navigationItem()->setLeftItemsSupplementBackButton(true);
    pushScreen(detail);
}

// The editor receives the cart's own Contact object through the shared pointer, not a copy. With
// no contact in the cart it is given a null one, and the person editor is chosen.
void ShoppingCartViewController::editContact()
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    const std::shared_ptr<Contact> contact = cart ? cart->contact : nullptr;
    const bool company = contact && contact->IsLegalPerson.value_or(false);
    ViewController* editor = instantiateScreen(company ? QStringLiteral("EditLegalPersonViewController")
                                                       : QStringLiteral("editViewController"));
    if (!editor)
        return;
    editor->setProperty("contact", QVariant::fromValue(contact));
    editor->setProperty("isNew", false);
    pushScreen(editor);
}

// The contact is already in the cart when this question appears. "Yes" therefore only closes the
// screen above the cart, while "No" has to undo the choice through removeContact().
void ShoppingCartViewController::confirmInvoiceContact(const QString& title, const QString& message)
{
    auto* confirmation = new AlertController(title, message);
    QPointer<ShoppingCartViewController> self(this);
    confirmation->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        if (self)
            self->popScreenAboveCart();
    });
    confirmation->addAction(QStringLiteral("No"), AlertAction::Style::Default, [self] {
        if (self)
            self->removeContact();
    });
    present(confirmation, true);
}

// Declining is not neutral: "No" removes the customer, together with the fiscal code and card,
// because the contact was attached before the question was asked.
void ShoppingCartViewController::askToEditContact(const QString& title, const QString& message)
{
    auto* question = new AlertController(title, message);
    QPointer<ShoppingCartViewController> self(this);
    question->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        if (self)
            self->editContact();
    });
    question->addAction(QStringLiteral("No"), AlertAction::Style::Default, [self] {
        if (self)
            self->removeContact();
    });
    present(question, true);
}

void ShoppingCartViewController::showContactActionAlert(const QString& title, const QString& message,
                                                        const QString& action)
{
    auto* notice = new AlertController(title, message);
    QPointer<ShoppingCartViewController> self(this);
    notice->addAction(QStringLiteral("Ok"), AlertAction::Style::Default, [self, action] {
        if (!self)
            return;
        // The action is matched by exact text: "select" opens the list and "edit" the editor. Any
        // other value makes the alert a plain notice that just closes.
        if (action == QLatin1String("select"))
            self->pickContact();
        else if (action == QLatin1String("edit"))
            self->editContact();
    });
    present(notice, true);
}

// ---- The add-customer button and its long press -------------------------------------------------

void ShoppingCartViewController::buttonAddContactToTransaction_Click()
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (cart && cart->contact)
        openContactDetail(cart->contact);
    else
        pickContact();
}

void ShoppingCartViewController::installContactLongPress()
{
    // Allows repeated calls: once contactLongPress_ is set nothing more is attached, since a
    // second recognizer on the button would bring up the choices twice for one press.
    if (!buttonAddContactToTransaction || contactLongPress_)
        return;
    buttonAddContactToTransaction->setEnabled(true);
    contactLongPress_ = new LongPressGestureRecognizer([this](GestureRecognizer* recognizer) {
        addContactLongTappedWithTapGestureRecognizer(recognizer);
    });
    // The button must be held for half a second, which keeps the long press apart from the
    // ordinary click that opens the list or the details.
    contactLongPress_->setMinimumPressDuration(0.5);
    contactLongPress_->setDelegate(this);
    contactLongPress_->attachTo(buttonAddContactToTransaction);
}

void ShoppingCartViewController::addContactLongTappedWithTapGestureRecognizer(GestureRecognizer* recognizer)
{
    // Once per press: the moves and the release of a held press change nothing.
    if (recognizer && recognizer->state() != GestureRecognizer::State::Began)
        return;
    // A null recognizer passes the test above, so a call made without a gesture also opens the
    // choices.
    showCustomerRemovalChoices();
}

// One question is asked, for the first thing found in the order contact, fiscal code, card. A sale
// with a kept fiscal code and a card, for instance, gets the fiscal code question. With none of
// the three, the long press does nothing.
void ShoppingCartViewController::showCustomerRemovalChoices()
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (cart && cart->contact)
        askRemoveOrChangeContact();
    else if (hasText(StateController::shared().contactFiscalCodeForTransaction))
        askRemoveFiscalCode();
    else if (cart && cart->fidelityCard && !cart->fidelityCard->cardBarcode.isEmpty())
        askRemoveFidelityCard();
}

void ShoppingCartViewController::askRemoveOrChangeContact()
{
    // Only an attached contact can be exchanged for another, so this is the one caller that offers
    // the change.
    askRemoval(QStringLiteral("RemoveContact"), true);
}

void ShoppingCartViewController::askRemoveFiscalCode()
{
    askRemoval(QStringLiteral("RemoveFiscalCode"), false);
}

void ShoppingCartViewController::askRemoveFidelityCard()
{
    askRemoval(QStringLiteral("RemoveFidelityCard"), false);
}

void ShoppingCartViewController::askRemoval(const QString& removeKey, bool offerChange)
{
    // Whichever is offered, removing takes customer, fiscal code and card away together.
    auto* choices = new AlertController(QString(), QString());
    QPointer<ShoppingCartViewController> self(this);
    choices->addAction(localized(removeKey), AlertAction::Style::Destructive, [self] {
        if (self)
            self->removeContact();
    });
    if (offerChange) {
        choices->addAction(localized(QStringLiteral("Change contact")), AlertAction::Style::Default, [self] {
            if (self)
                self->pickContact();
        });
    }
    // Has no handler, so cancelling leaves customer, fiscal code and card as they were.
    choices->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
    present(choices, true);
}

// ---- A customer picked in the list or saved in the editor ---------------------------------------

void ShoppingCartViewController::contactSelected(std::shared_ptr<Contact> contact)
{
    // Checked before the lookup starts, so a cart that may not be changed causes no request to the
    // back office.
    if (!mayChangeCart())
        return;
    decodeContactCode(std::move(contact));
}

void ShoppingCartViewController::decodeContactCode(std::shared_ptr<Contact> contact)
{
    if (!contact)
        return;
    QPointer<ShoppingCartViewController> self(this);
    // The contact's id is sent through the decoder as if it had been scanned. From the list only
    // this id is used; the contact attached in the end is the one in the reply, so picked and
    // scanned customers follow the same path.
    StateController::shared().decodeBarcode(DecodeBarcodeRequest::init(contact->ContactId, decodeFilter()),
                                            [self](std::shared_ptr<DecodeBarcodeResult> result) {
                                                if (self)
                                                    self->contactCodeDecoded(std::move(result));
                                            });
}

void ShoppingCartViewController::contactCodeDecoded(std::shared_ptr<DecodeBarcodeResult> result)
{
    // A failed request (no result) or a reply of another kind is ignored: the list stays.
    if (!result || result->resultType != ResultTypes::Contact)
        return;
    qInfo().noquote() << QStringLiteral("Contact");
    // Also records the contact as the first selection if nothing was chosen before, just as for a
    // scanned customer code.
    handleContactResult(std::move(result));
}

void ShoppingCartViewController::contactSaved(std::shared_ptr<Contact> contact)
{
    takeSavedContact(std::move(contact));
}

// A saved contact goes straight into the sale: it is not decoded again, no invoice question is
// asked, and the card and firstSelection stay as they are. Without a cart the editor is left open.
void ShoppingCartViewController::takeSavedContact(std::shared_ptr<Contact> contact)
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!contact || !cart)
        return;
    if (lfSelectedContact)
        lfSelectedContact->setText(contact->fullName());
    cart->contact = contact;
    StateController::shared().contactFiscalCodeForTransaction = contact->FiscalCode;
    popScreenAboveCart();
}

// Shared by scanned, picked and card-based customers. It attaches the contact first and asks
// afterwards, so each refusal later on has to go through removeContact().
void ShoppingCartViewController::applyContact(std::shared_ptr<Contact> contact)
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!contact || !cart)
        return;
    cart->contact = contact;
    // Back to unset, so that an answer given for the previous customer is not carried over to this
    // one.
    cart->allowSendToHealthInsurance.reset();
    const std::shared_ptr<FidelityCard> card = contact->FidelityCard;
    // In the special store a card chosen first must survive the customer chosen after it. With
    // card A scanned first and a contact holding card B, the contact joins the sale and A stays;
    // in other stores B replaces A.
    const bool cardCameFirst = isVintorStore() && firstSelection == clientSelection::FidelityCard;
    // A contact without a card leaves the card already in the cart in place.
    if (card && !cardCameFirst) {
        cart->fidelityCard = card;
        // Points that came with the card are shown at once; only a card without them costs a
        // further request, whose reply ends in handleFidelityCardStatus().
        if (card->cardInfo) {
            showFidelityCard(card);
        } else {
            QPointer<ShoppingCartViewController> self(this);
            StateController::shared().getFidelityCardInfo(std::make_shared<GetCardInfoRequest>(card->cardBarcode),
                                                          [self, card](std::shared_ptr<FidelityResponse> reply) {
                                                              if (self)
                                                                  self->handleFidelityCardStatus(card, std::move(reply));
                                                          });
        }
    }
    // Does not wait for the points: the invoice questions may already be on the screen when the
    // card's reply arrives.
    confirmContactForDocument(contact);
}

void ShoppingCartViewController::confirmContactForDocument(std::shared_ptr<Contact> contact)
{
    if (!contact)
        return;
    StateController& state = StateController::shared();
    // Without invoices there is nothing to confirm, so the customer is shown and the screen above
    // the cart closes at once. In an invoice store that screen stays until a question has been
    // answered.
    if (!isInvoiceStore()) {
        showCustomerName();
        state.contactFiscalCodeForTransaction = contact->FiscalCode;
        popScreenAboveCart();
        return;
    }
    state.contactFiscalCodeForTransaction = contact->FiscalCode;
    showCustomerName();
    // Tested first and ends the method, so a contact lacking invoice data gets the edit question
    // alone and not a second alert about its destination code.
    if (!contact->hasInvoiceData()) {
        askToEditContact(Util::kAppTitle, localized(QStringLiteral("This contact is missing info required for "
                                                                   "invoicing!\nDo you want to edit the selected contact?")));
        return;
    }
    // The confirmation names the code the invoice goes to; without that code it asks in
    // general terms.
    const QString anyContact = localized(QStringLiteral("Are you sure that you want to create invoice for this contact?"));
    if (contact->IsLegalPerson.value_or(false)) {
        if (!hasText(contact->EIDestinationCode)) {
            QPointer<ShoppingCartViewController> self(this);
            // The first callback opens the editor; the second accepts the customer without a code
            // and closes the screen above the cart. Neither takes the contact out of the sale.
            present(cartscreen::destinationCodeMissingAlert(
                        [self] {
                            if (self)
                                self->editContact();
                        },
                        [self] {
                            if (self)
                                self->popScreenAboveCart();
                        }),
                    true);
            return;
        }
        // The VAT code takes the place of %@ in the translated text. It is dereferenced only after
        // hasText() has found it, otherwise the general question is used.
        confirmInvoiceContact(Util::kAppTitle,
                              hasText(contact->VatCode)
                                  ? localizedFormat(QStringLiteral("Are you sure that you want to create invoice for "
                                                                   "contact with vat code : %@?"),
                                                    *contact->VatCode)
                                  : anyContact);
        return;
    }
    // Also reached when IsLegalPerson is unset, so such a contact is asked about as a person, by
    // fiscal code.
    confirmInvoiceContact(Util::kAppTitle,
                          hasText(contact->FiscalCode)
                              ? localizedFormat(QStringLiteral("Are you sure that you want to create invoice for "
                                                               "contact with fiscal code : %@?"),
                                                *contact->FiscalCode)
                              : anyContact);
}

void ShoppingCartViewController::showCustomerName()
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart || !cart->contact || !lfSelectedContact)
        return;
    // A company's name is held in FirstName alone, while a person's is put together by fullName().
    const Contact& contact = *cart->contact;
    // A customer not known as company or person shows as a person.
    lfSelectedContact->setText(contact.IsLegalPerson.value_or(false) ? contact.FirstName : contact.fullName());
}

// ---- Loyalty card ---------------------------------------------------------------------------------

void ShoppingCartViewController::showFidelityCard(std::shared_ptr<FidelityCard> card)
{
    if (!card)
        return;
    // Showing a card also attaches it to the cart, so callers need not do so themselves. Without a
    // cart only the label changes.
    if (const std::shared_ptr<ShoppingCart> cart = currentCart())
        cart->fidelityCard = card;
    QString text = card->cardBarcode;
    // A card "123" with 40 points reads "123 / Points: 40" before translation; as long as the
    // points are unknown, the barcode stands alone.
    if (card->cardInfo)
        text += QStringLiteral(" / ") + localized(QStringLiteral("Points")) + QStringLiteral(": ")
                + QString::number(card->cardInfo->availablePointsAmount);
    if (lfFidelityCard)
        lfFidelityCard->setText(text);
}

void ShoppingCartViewController::handleFidelityCardStatus(std::shared_ptr<FidelityCard> card,
                                                          std::shared_ptr<FidelityResponse> reply)
{
    if (!card)
        return;
    // Overwrites the earlier points even on failure: no reply leaves the card without cardInfo, so
    // old points are not shown as current.
    card->cardInfo = reply ? reply->cardInfo : nullptr;
    // Comes before the error test, so a card whose points could not be read still belongs to the
    // sale.
    showFidelityCard(card);
    // From here on either the reply is missing or it carries an error, which is why the alert may
    // read reply->error without testing it again.
    if (reply && !reply->error)
        return;
    // Points that could not be read show as none.
    Util::showAlert(this,
                    reply ? reply->error->userFriendlyMessage
                          : localized(QStringLiteral("Could not read fidelity card status.")),
                    Util::kAppTitle);
    // Replaces the text showFidelityCard() has just set, so the failure is seen on the label as
    // well as in the alert.
    if (lfFidelityCard)
        lfFidelityCard->setText(card->cardBarcode + QStringLiteral(" / ") + localized(QStringLiteral("Points"))
                                + QStringLiteral(": 0"));
}

void ShoppingCartViewController::buttonFidelityCard_Clicked()
{
    openFidelityCard();
}

void ShoppingCartViewController::openFidelityCard()
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    if (!cart || !cart->fidelityCard) {
        // Closes by itself after 1.5 seconds, so the cashier has nothing to confirm.
        Util::showAutoDismissAlert(this, localized(QStringLiteral("No fidelity card")), 1.5);
        return;
    }
    ViewController* loyalty = instantiateScreen(QStringLiteral("fidelityCardController"));
    if (!loyalty)
        return;
    // As delegate this screen receives a voucher chosen there in voucherChosen(), which sends it
    // to the decoder. The contact passed along may be null, since a card can be in the sale
    // without a customer.
    loyalty->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    loyalty->setProperty("fidelityCard", QVariant::fromValue(cart->fidelityCard));
    loyalty->setProperty("contact", QVariant::fromValue(cart->contact));
    pushScreen(loyalty);
}

void ShoppingCartViewController::btDiscount_Click()
{
    openCartVouchers();
}

void ShoppingCartViewController::openCartVouchers()
{
    const std::shared_ptr<ShoppingCart> cart = currentCart();
    // With no vouchers in the cart the button does nothing, and no message is shown.
    if (!cart || cart->vouchersInfo.isEmpty())
        return;
    pushScreen(instantiateScreen(QStringLiteral("cartVoucherViewController")));
}
