// The customer editors' loyalty card and clusters: showing them, the card types, the cluster
// picker and the links it builds, the enrolment, and the after-save steps that store the card,
// the cluster links and the loyalty customer.
#include "customers/ContactEditorViewController.h"
#include "customers/ScreenPush.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "payments/FidelityRegistrationViewController.h"
#include "payments/LoyaltyWrites.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/CustomerCompanionRecords.h"
#include "records/GenericResponses.h"
#include "records/LoyaltyRecords.h"
#include "records/StoreSetupRecords.h"
#include "ui/CustomCheckBoxViewController.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcEditorLoyalty, "brevan.customers.loyalty", QtInfoMsg)

namespace {
// Compared with a card type's repositoryType in fidelityCardRegistered, to single out the cards
// that are checked again before the save.
const QString kOwnRepository = QStringLiteral("BREVAN");
}

// ---- Showing ---------------------------------------------------------------------------------------

void ContactEditorViewController::showFidelityCardAndClusters()
{
    // Shown first and hidden again below when the contact has a card, so enrolment is offered only
    // to a customer without one.
    btRegisterFidelity->show();
    // Both fields are for display: their text comes from the contact's card or from a finished
    // enrolment, not from typing.
    tfFidelityCardType->setEnabled(false);
    tfFidelityBarcode->setEnabled(false);
    if (contact->FidelityCard) {
        const FidelityCard& card = *contact->FidelityCard;
        tfFidelityCardType->setText(card.fidelityCardType ? card.fidelityCardType->name : QString());
        tfFidelityBarcode->setText(card.cardBarcode);
        btRegisterFidelity->hide();
    }
    if (contact->contactClusterDetails) {
        // The editor works on copies, so choices made in the picker do not alter the contact's own
        // links. Those are replaced in saveClusterDetailsStep, once the back office has accepted
        // the change.
        QList<std::shared_ptr<ContactClusterDetails>> copies;
        for (const auto& link : *contact->contactClusterDetails) {
            if (link)
                copies.append(link->copy());
        }
        contactClusterDetails = copies;
    }
    showClustersText();
}

// Appends to what the field already holds: "Gold" becomes "Gold; VIP". A caller that refreshes the
// text must therefore clear the field first, as checkBoxItemsSelected does. Disabled links and
// links without their cluster are left out.
void ContactEditorViewController::showClustersText()
{
    QLineEdit* field = clustersField();
    if (!field || !contactClusterDetails)
        return;
    for (const auto& link : std::as_const(*contactClusterDetails)) {
        if (!link || !link->isEnabled || !link->contactCluster)
            continue;
        const QString name = link->contactCluster->name;
        field->setText(field->text().isEmpty() ? name : field->text() + QStringLiteral("; ") + name);
    }
}

// Needs the card types for two reasons. In the company editor they decide whether the card
// controls are shown at all; for a contact with a card they supply the full type record. A person
// without a card needs neither, so nothing is loaded.
void ContactEditorViewController::prepareFidelityCardTypes()
{
    const bool legalPerson = isLegalPersonEditor();
    if (!legalPerson && !contact->FidelityCard)
        return;
    QPointer<ContactEditorViewController> self(this);
    const auto resolve = [self, legalPerson] {
        if (!self)
            return;
        const QList<std::shared_ptr<FidelityCardTypes>>& types = StateController::shared()._fidelityCardTypes;
        if (legalPerson) {
            // A type whose repository is not named counts as one a company may join.
            bool anyEligible = false;
            for (const auto& type : types)
                anyEligible = anyEligible || (type && !FidelityRegistrationViewController::isPersonsOnlyRepository(type->repositoryType));
            // An empty list has no eligible type either, so a company also loses the controls when
            // no types could be loaded.
            if (!anyEligible) {
                self->btRegisterFidelity->hide();
                self->tfFidelityCardType->hide();
                self->tfFidelityBarcode->hide();
                return;
            }
        }
        const std::shared_ptr<FidelityCard>& card = self->contact->FidelityCard;
        if (!card)
            return;
        // The card is joined to its type by id. updateFidelityCustomerStep depends on this,
        // because it reads the type's repository and canUpdateCustomer and does nothing without a
        // type.
        for (const auto& type : types) {
            if (type && type->fidelityCardTypeId == card->fidelityCardTypeId) {
                card->fidelityCardType = type;
                return;
            }
        }
    };
    // Types already in memory are used at once. Otherwise the work waits for the load, whose
    // success flag is ignored: resolve looks at whatever the list then holds.
    if (!StateController::shared()._fidelityCardTypes.isEmpty()) {
        resolve();
        return;
    }
    StateController::shared().loadFidelityCardTypes([resolve](bool) { resolve(); });
}

// Until the reply arrives contactClusters is absent, and a picker opened before then has no items.
void ContactEditorViewController::loadContactClusters()
{
    QPointer<ContactEditorViewController> self(this);
    StateController::shared().loadContactClusters([self](std::optional<QList<std::shared_ptr<ContactClusters>>> clusters) {
        if (self)
            self->contactClusters = clusters;
    });
}

// ---- The cluster picker -----------------------------------------------------------------------------

ItemList ContactEditorViewController::clusterPickerItems() const
{
    ItemList items;
    if (!contactClusters)
        return items;
    for (const auto& cluster : *contactClusters) {
        // A cluster without its id cannot be linked: it is not offered.
        if (!cluster || !cluster->contactClusterId)
            continue;
        // The links' state is put on the cluster before it is copied below, so the item starts
        // with the right tick and external code.
        if (contactClusterDetails) {
            for (const auto& link : *contactClusterDetails) {
                if (link && link->contactClusterId && *link->contactClusterId == *cluster->contactClusterId) {
                    cluster->_externalCode = link->contactExternalCode;
                    cluster->_isChecked = link->isEnabled;
                }
            }
        }
        // Each item gets a copy of the cluster, which keeps ticks changed in the picker away from
        // the loaded list.
        items.append(std::make_shared<ContactClustersItem>(cluster->copy()));
    }
    return items;
}

// The picker gets a navigation controller of its own, as it is presented and not pushed. The
// choice comes back through checkBoxItemsSelected.
void ContactEditorViewController::showClusterPicker()
{
    auto* picker = new CustomCheckBoxViewController(clusterPickerItems());
    picker->setTitle(localized(QStringLiteral("Clusters")));
    picker->delegate = this;
    auto* navigation = new NavigationController(picker);
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    present(navigation, true);
}

void ContactEditorViewController::tfClusters_Click()
{
    showClusterPicker();
}

// Takes the ticked items as the complete new selection. Links are switched off but not removed, so
// the save also tells the back office which ones ended. With links 3 and 5 enabled and items 5 and
// 8 returned, 3 is disabled, 5 is enabled again and 8 is added.
void ContactEditorViewController::checkBoxItemsSelected(const ItemList& items)
{
    enableSave();
    if (items.isEmpty()) {
        if (contactClusterDetails) {
            for (const auto& link : std::as_const(*contactClusterDetails)) {
                if (link)
                    link->isEnabled = false;
            }
        }
    } else {
        if (!contactClusterDetails) {
            contactClusterDetails = QList<std::shared_ptr<ContactClusterDetails>>();
        } else {
            // Everything is switched off first; the loop over the items then enables again what is
            // still ticked.
            for (const auto& link : std::as_const(*contactClusterDetails)) {
                if (link)
                    link->isEnabled = false;
            }
        }
        for (const auto& item : items) {
            if (!item || !item->itemId())
                continue;
            const qint64 id = *item->itemId();
            bool matched = false;
            // Runs on after a match, so if a cluster is linked twice both links get the same state
            // and code.
            for (const auto& link : std::as_const(*contactClusterDetails)) {
                if (link && link->contactClusterId && *link->contactClusterId == id) {
                    link->isEnabled = true;
                    link->contactExternalCode = item->externalCode();
                    matched = true;
                }
            }
            if (matched)
                continue;
            auto link = std::make_shared<ContactClusterDetails>();
            link->contactClusterId = id;
            link->contactId = contact->ContactId;
            link->contactExternalCode = item->externalCode();
            link->isEnabled = true;
            // A small cluster record made from the item. showClustersText skips links without one,
            // so the new choice would otherwise be missing from the field.
            link->contactCluster = std::make_shared<ContactClusters>();
            link->contactCluster->contactClusterId = id;
            link->contactCluster->name = item->itemName();
            link->contactCluster->code = item->itemCode();
            contactClusterDetails->append(link);
        }
    }
    // Needed because showClustersText appends to the existing text and would repeat the old names.
    if (QLineEdit* field = clustersField())
        field->clear();
    showClustersText();
}

// ---- Enrolment --------------------------------------------------------------------------------------

void ContactEditorViewController::btRegisterFidelity_Click()
{
    registerFidelityCard();
}

// The checks a save runs before the write, up to the duplicate search: `next` when all pass and
// no consent screen would come first, else `stopped` (after the check's own alert, if any).
void ContactEditorViewController::checkBeforeEnrolment(std::function<void()> next, std::function<void()> stopped)
{
    // The checks run one after the other: card barcode, then duplicates, then the privacy
    // condition. The first one that fails ends the chain, and if the editor is gone neither
    // callback is called.
    QPointer<ContactEditorViewController> self(this);
    checkFidelityCardBarcode(
        [self, next, stopped] {
            if (!self)
                return;
            self->searchContactDuplicates([self, next, stopped](bool mayGoOn) {
                if (!self)
                    return;
                // Changed personal data without a signature taken in the editor also stops the
                // enrolment, even when the duplicate search allows going on.
                if (!mayGoOn || (self->hasPersonalDataChanged() && !self->isPrivacySignedInEditor())) {
                    stopped();
                    return;
                }
                next();
            });
        },
        stopped);
}

// Passes through the form's validation, the loading of the countries and the checks before the
// question is asked. A failure along the way ends it with the form unchanged; the empty callback
// means there is nothing to undo at this stage.
void ContactEditorViewController::registerFidelityCard()
{
    dismissKeyboard();
    if (!validateForm())
        return;
    QPointer<ContactEditorViewController> self(this);
    withCountries([self] {
        if (self)
            self->checkBeforeEnrolment(
                [self] {
                    if (self)
                        self->confirmFidelityRegistration();
                },
                [] {});
    });
}

// The form is written to the contact only after Register is chosen, so cancelling leaves the
// contact as it was. It must happen before the enrolment screen opens, because that screen is
// given the contact and not the form.
void ContactEditorViewController::confirmFidelityRegistration()
{
    auto* question = new AlertController(localized(QStringLiteral("Warning")), localized(QStringLiteral("ClientRegistrationRequest")));
    QPointer<ContactEditorViewController> self(this);
    question->addAction(localized(QStringLiteral("Register")), AlertAction::Style::Default, [self] {
        if (!self)
            return;
        self->applyFormToContact();
        self->showFidelityRegistration();
    });
    question->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Default);
    present(question, true);
}

void ContactEditorViewController::showFidelityRegistration()
{
    // An editor not made from a storyboard has no name to pass on, so "Main" is used.
    const QString board = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    ViewController* enrolment = Storyboard::instantiate(board, QStringLiteral("fidelityRegistrationViewController"));
    if (!enrolment)
        return;
    // The screen is known here only as a ViewController, so its inputs are set by property name.
    // Qt accepts an undeclared name silently as a dynamic property, so a misspelt one would go
    // unnoticed.
    enrolment->setProperty("contact", QVariant::fromValue(contact));
    enrolment->setProperty("fidelityRegistrationViewControllerDelegate", QVariant::fromValue<QObject*>(this));
    pushOnNavigation(this, enrolment);
}

// Holds the new card in the editor's own fidelityCard, not on the contact; saveFidelityCardStep
// moves it there once it is stored. Then either the save starts at once or, for a physical card of
// the own repository, the form is checked again first.
void ContactEditorViewController::fidelityCardRegistered(std::shared_ptr<FidelityCard> card)
{
    if (!card)
        return;
    fidelityCard = card;
    tfFidelityCardType->setText(card->fidelityCardType ? card->fidelityCardType->name : QString());
    tfFidelityBarcode->setText(card->cardBarcode);
    QPointer<ContactEditorViewController> self(this);
    // Uses `self` without a check, so it may be called only where the editor is known to be alive.
    // It pops only if another screen is on top, so the editor itself is not removed.
    const auto leaveEnrolment = [self] {
        NavigationController* navigation = self->navigationController();
        if (navigation && navigation->topViewController() != self)
            navigation->popViewController(true);
    };
    // True for a "BREVAN" type that is not virtual. A virtual one, a type of another repository
    // and a card without a type all take the direct road below.
    const bool ownPhysicalCard = card->fidelityCardType && card->fidelityCardType->repositoryType == kOwnRepository
                              && !card->fidelityCardType->isVirtual;
    if (!ownPhysicalCard) {
        leaveEnrolment();
        saveContact();
        return;
    }
    // Undoes the registration in the editor when a check fails. If fidelityCard stayed set, the
    // next save would still try to store the card.
    const auto forget = [self] {
        if (!self)
            return;
        self->fidelityCard.reset();
        self->tfFidelityCardType->clear();
        self->tfFidelityBarcode->clear();
    };
    if (!validateForm()) {
        forget();
        return;
    }
    // The enrolment screen is left only after the checks have passed; when they stop, it stays
    // open and the card is forgotten.
    checkBeforeEnrolment(
        [self, leaveEnrolment] {
            if (!self)
                return;
            leaveEnrolment();
            self->saveContact();
        },
        forget);
}

// ---- After-save steps -------------------------------------------------------------------------------

namespace {
// A step that did not store what it had to: the user is told, and the queue goes on after OK.
// `reason`: the back office's own, when it gave one, under the text of `key`.
void tellNotStored(ContactEditorViewController* editor, const QString& key, std::function<void()> then,
                   const QString& reason = {})
{
    // The alert is the pause in the queue: `then` runs from the OK button. With a reason the
    // message has two parts, the text of `key` and the reason on the next line.
    auto* alert = new AlertController(Util::kAppTitle, reason.isEmpty() ? localized(key) : localized(key) + QStringLiteral("\n") + reason);
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default, std::move(then));
    editor->present(alert, true);
}
}

// One step of the after-save queue: each ending has to lead to runNextJob, or the steps behind it
// would not run. A card is stored if one was enrolled and the contact has none yet; in the company
// editor the barcode field must also be filled.
void ContactEditorViewController::saveFidelityCardStep()
{
    const bool wanted = fidelityCard && !contact->FidelityCard
                     && (!isLegalPersonEditor() || !tfFidelityBarcode->text().isEmpty());
    if (!wanted) {
        runNextJob();
        return;
    }
    // Taken at this point, after the customer's own save, so the card carries the id the contact
    // has now.
    fidelityCard->contactId = contact->ContactId;
    QPointer<ContactEditorViewController> self(this);
    // The callbacks hold this card, so the one recorded on success is the one that was sent, even
    // if the editor's field has changed meanwhile.
    const std::shared_ptr<FidelityCard> card = fidelityCard;
    const auto next = [self] {
        if (self)
            self->runNextJob();
    };
    // After a lost answer the card is looked up on the customer's record before it is posted
    // again: one card a customer.
    const bool taken = WriteRoad::shared().submit(loyaltywrites::storeCard(card, this), [self, card, next](const WriteOutcome& outcome) {
        if (!self)
            return;
        switch (outcome.kind) {
        case WriteOutcome::Kind::Done:
            // From here on the contact counts as having a card: a later save skips this step, and
            // updateFidelityCustomerStep finds the card it needs.
            self->contact->FidelityCard = card;
            qCInfo(lcEditorLoyalty) << "Added new fidelity card for current contact" << (outcome.lookedUp ? "(found stored)" : "");
            self->runNextJob();
            return;
        case WriteOutcome::Kind::Lost:
            qCInfo(lcEditorLoyalty) << "No answer about the new fidelity card.";
            // The card waits for the next save, which looks it up first.
            self->enableSave();
            tellNotStored(self, QStringLiteral("FidelityCardMayHaveBeenStored"), next);
            return;
        // Refused and unsent are handled alike. fidelityCard stays set and the contact still has
        // no card, so with saving enabled again the next save repeats the attempt.
        case WriteOutcome::Kind::Refused:
        case WriteOutcome::Kind::Unsent:
            qCInfo(lcEditorLoyalty) << "Failed to add a new fidelity card:" << outcome.describe();
            self->enableSave();
            tellNotStored(self, QStringLiteral("FidelityCardNotStored"), next, sendonce::reasonOf(outcome));
            return;
        }
    });
    // When the write is not taken on, the queue is moved forward here instead of from the outcome
    // handler.
    if (!taken)
        runNextJob();
}

// Sends the whole list, disabled links included, since those carry the removals. An editor without
// links sends an empty list.
void ContactEditorViewController::saveClusterDetailsStep()
{
    auto request = std::make_shared<SaveContactClusterDetailsRequest>();
    request->contactId = contact->ContactId;
    request->contactClusterDetails = contactClusterDetails.value_or(QList<std::shared_ptr<ContactClusterDetails>>());
    QPointer<ContactEditorViewController> self(this);
    StateController::shared().saveContactClusterDetails(request, [self](const WriteOutcome& outcome) {
        if (!self)
            return;
        if (outcome.isDone()) {
            // The contact takes over the editor's links only after they were accepted; on a
            // failure it keeps the former ones.
            self->contact->contactClusterDetails = self->contactClusterDetails;
            qCInfo(lcEditorLoyalty) << "saved.";
            self->runNextJob();
            return;
        }
        qCInfo(lcEditorLoyalty) << "error:" << outcome.describe();
        // The queue waits for OK and then goes on, so a failure here does not hold back the
        // remaining steps. The back office's message is added only for a refusal; other failures
        // show the general text alone.
        tellNotStored(
            self, QStringLiteral("ClustersNotStored"),
            [self] {
                if (self)
                    self->runNextJob();
            },
            outcome.kind == WriteOutcome::Kind::Refused ? outcome.message(QString()) : QString());
    });
}

// Runs only when there is something to update: card type and barcode are shown, the contact has a
// fidelity customer id that is not empty, and the card's type allows changes to the customer. If
// one of these is missing, say the id, the queue moves straight on.
void ContactEditorViewController::updateFidelityCustomerStep()
{
    const std::shared_ptr<FidelityCard>& card = contact->FidelityCard;
    const bool wanted = !tfFidelityCardType->text().isEmpty() && !tfFidelityBarcode->text().isEmpty()
                     && contact->fidelityCustomerId && !contact->fidelityCustomerId->isEmpty() && card
                     && card->fidelityCardType && card->fidelityCardType->canUpdateCustomer;
    if (!wanted) {
        runNextJob();
        return;
    }
    auto request = contact->toRegisterClientFidelityRequest();
    // The contact supplies the customer's data, while the repository and barcode come from the
    // card, which identifies where the update belongs.
    request->repositoryType = card->fidelityCardType->repositoryType;
    request->barcode = card->cardBarcode;
    QPointer<ContactEditorViewController> self(this);
    const auto next = [self] {
        if (self)
            self->runNextJob();
    };
    const bool taken = WriteRoad::shared().submit(loyaltywrites::updateCustomer(contact->ContactId, request, this),
                                                  [self, next](const WriteOutcome& outcome) {
                                                      if (!self)
                                                          return;
                                                      // The outcome is logged in all cases. Success
                                                      // continues directly, whereas a lost answer and a
                                                      // failure have different texts and continue after
                                                      // OK.
                                                      qCInfo(lcEditorLoyalty) << outcome.describe();
                                                      if (outcome.isDone())
                                                          self->runNextJob();
                                                      else if (outcome.kind == WriteOutcome::Kind::Lost)
                                                          tellNotStored(self, QStringLiteral("FidelityCustomerMayHaveBeenUpdated"), next);
                                                      else
                                                          tellNotStored(self, QStringLiteral("FidelityCustomerNotUpdated"), next,
                                                                        sendonce::reasonOf(outcome));
                                                  });
    // As in the card step, a write that was not taken on must not leave the queue waiting.
    if (!taken)
        runNextJob();
}
