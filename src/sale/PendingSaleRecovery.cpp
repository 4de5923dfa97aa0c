#include "sale/PendingSaleRecovery.h"

#include "sale/PendingSalesJournal.h"
#include "sale/SavedSaleLookup.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/Mapper.h"
#include "records/PromotionRecords.h"
#include "ui/ScreenHelpers.h"

#include <QLocale>
#include <QPointer>
#include <QSet>

namespace {

void offerNext(QPointer<ViewController> screen, QSet<QString> offered);

// Sends the journal's record unless the back office has it already; the entry goes once saved.
void sendPendingSale(QPointer<ViewController> screen, PendingSalesJournal::Entry entry, QSet<QString> offered)
{
    const auto record = decodeRecord<PromoShoppingCart>(entry.record);
    const auto told = [screen, offered](bool saved) {
        if (!screen)
            return;
        Util::showAlert(screen, localized(saved ? QStringLiteral("PendingSaleSent") : QStringLiteral("PendingSaleNotSent")),
                        Util::kAppTitle);
        offerNext(screen, offered);
    };
    if (!record || !record->transactionNumber) {
        told(false);
        return;
    }
    lookUpSavedSale(*record->transactionNumber, entry.paidDay, [record, entry, told](std::optional<bool> saved, QUuid) {
        if (!saved) {
            told(false);
            return;
        }
        if (*saved) {
            PendingSalesJournal::remove(entry.id);
            told(true);
            return;
        }
        StateController::shared().transactionId.reset();
        StateController::shared().saveShoppingCart(record, [entry, told](std::shared_ptr<TransactionResponse> reply) {
            const bool savedNow = reply && reply->resultCode == 0;
            if (savedNow)
                PendingSalesJournal::remove(entry.id);
            told(savedNow);
        });
    });
}

void offerNext(QPointer<ViewController> screen, QSet<QString> offered)
{
    if (!screen)
        return;
    for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries()) {
        if (entry.kind != PendingSalesJournal::kindCart || offered.contains(entry.id))
            continue;
        offered.insert(entry.id);
        const QString day = QLocale().toString(entry.paidDay, QLocale::ShortFormat);
        const QString number = QString::number(entry.record.value(QStringLiteral("TransactionNumber")).toInteger());
        auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), QString());
        if (entry.receiptNumbersRecorded) {
            alert->setMessage(localized(QStringLiteral("PendingSaleWithReceipt")).arg(day, number));
            alert->addAction(Util::kOkTitle, AlertAction::Style::Default,
                             [screen, entry, offered] { sendPendingSale(screen, entry, offered); });
        } else {
            alert->setMessage(localized(QStringLiteral("PendingSaleWithoutReceipt")).arg(day, number));
            alert->addAction(localized(QStringLiteral("Send only")), AlertAction::Style::Default,
                             [screen, entry, offered] { sendPendingSale(screen, entry, offered); });
            alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel,
                             [screen, offered] { offerNext(screen, offered); });
        }
        screen->present(alert, true);
        return;
    }
}

}

void offerPendingSales(ViewController* screen)
{
    offerNext(QPointer<ViewController>(screen), {});
}
