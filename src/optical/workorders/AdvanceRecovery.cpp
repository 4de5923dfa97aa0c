// A paid advance or delivery left in the pending-sales journal (its save never confirmed), taken
// on after a login: sent once the back office is found not to have it, or given up by the user.
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderPayments.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "records/DeviceSettings.h"
#include "records/Formatting.h"
#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/WorkOrder.h"
#include "sale/PendingSalesJournal.h"
#include "backoffice/WriteRoad.h"
#include "sale/SavedSaleLookup.h"
#include "ui/ScreenHelpers.h"

#include <QJsonArray>
#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace {

struct PendingAdvance
{
    QPointer<ViewController> screen;
    PendingSalesJournal::Entry entry;
    std::function<void()> next;
};

void recoveredAdvanceDone(const std::shared_ptr<PendingAdvance>& pending)
{
    // On a later pass: the alert that led here has closed by then.
    QTimer::singleShot(0, [next = pending->next] { next(); });
}

void tellRecovered(const std::shared_ptr<PendingAdvance>& pending, const QString& key)
{
    if (!pending->screen)
        return;
    AlertController* alert = Util::showAlert(pending->screen, localized(key), Util::kAppTitle);
    QObject::connect(alert, &AlertController::dismissed, [pending] { recoveredAdvanceDone(pending); });
}

void giveUpRecovered(const std::shared_ptr<PendingAdvance>& pending)
{
    PendingSalesJournal::remove(pending->entry.id);
    bool cards = false;
    for (const QJsonValue& value : pending->entry.sale.value(QLatin1String("payments")).toArray()) {
        const auto payment = decodeRecord<Payment>(value.toObject());
        cards = cards || (payment && workorderpayments::isUnregisteredCardPayment(*payment));
    }
    if (cards && pending->screen) {
        Util::showWarningAlert(pending->screen, localized(QStringLiteral("ElectronicPaymentsNotRegistred")),
                               [pending] { recoveredAdvanceDone(pending); });
        return;
    }
    recoveredAdvanceDone(pending);
}

void lookUpThenSend(const std::shared_ptr<PendingAdvance>& pending);
void registerRecovered(const std::shared_ptr<PendingAdvance>& pending, const QUuid& receiptId);

// The back office has the sale: done, unless it is the receipt of a multi-use advance, whose
// action on the order is registered as on the live road before the entry goes.
void recoveredSaved(const std::shared_ptr<PendingAdvance>& pending, const QUuid& receiptId)
{
    if (pending->entry.kind == PayAdvenceViewController::journalKind
        && pending->entry.sale.value(QLatin1String("advance")).toString() == QLatin1String("receipt")) {
        registerRecovered(pending, receiptId);
        return;
    }
    PendingSalesJournal::remove(pending->entry.id);
    tellRecovered(pending, QStringLiteral("PendingSaleSent"));
}

// The saved receipt not yet on its order: Retry registers it again, Cancel keeps the entry for
// the next login.
void offerRegistrationFailure(const std::shared_ptr<PendingAdvance>& pending, const QUuid& receiptId)
{
    if (!pending->screen)
        return;
    auto* alert = new AlertController(localized(QStringLiteral("Warning")),
                                      localized(QStringLiteral("Could not save the transaction, check your connection and try again later.")));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default,
                     [pending, receiptId] { registerRecovered(pending, receiptId); });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [pending] { recoveredAdvanceDone(pending); });
    pending->screen->present(alert, true);
}

void registerRecovered(const std::shared_ptr<PendingAdvance>& pending, const QUuid& receiptId)
{
    StateController& state = StateController::shared();
    auto wanted = std::make_shared<WorkOrder>();
    wanted->OrderId = pending->entry.sale.value(QLatin1String("orderId")).toString();
    state._workOrder = wanted;
    const auto failed = [pending, receiptId] { offerRegistrationFailure(pending, receiptId); };
    const auto finished = [pending, failed](bool done) {
        if (!done)
            return failed();
        PendingSalesJournal::remove(pending->entry.id);
        tellRecovered(pending, QStringLiteral("PendingSaleSent"));
    };
    // As on the live road: the action, the order saved with it, then confirmed if it was not.
    const auto withActions = [pending, receiptId, finished, failed](const std::shared_ptr<WorkOrder>& order) {
        if (!pending->screen)
            return;
        const QJsonValue generator = pending->entry.sale.value(QLatin1String("voucherGeneratorId"));
        workorderpayments::addAdvanceAction(*order, receiptId, pending->entry.sale.value(QLatin1String("amount")).toDouble(),
                                            generator.isDouble() ? std::optional<qint64>(qint64(generator.toDouble())) : std::nullopt);
        workorderpayments::registerAdvanceAction(order, receiptId, pending->screen, [order, finished](bool registered) {
            if (!registered || order->SaleState != 1)
                return finished(registered);
            StateController::shared().confirmOrderAndDetails([order, finished](bool confirmed) {
                if (confirmed)
                    order->SaleState = 2;
                finished(confirmed);
            });
        });
    };
    state.loadWorkOrder([withActions, failed](bool loaded) {
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        if (!loaded || !order)
            return failed();
        StateController::shared().loadWorkOrderDetails(order, [order, withActions, failed](bool loaded) {
            if (!loaded)
                return failed();
            StateController::shared().loadWorkOrderActions(order, [order, withActions, failed](bool loaded) {
                if (!loaded)
                    return failed();
                withActions(order);
            });
        });
    });
}

void offerRecoveredFailure(const std::shared_ptr<PendingAdvance>& pending)
{
    if (!pending->screen)
        return;
    auto* alert = new AlertController(localized(QStringLiteral("Warning")),
                                      localized(QStringLiteral("Could not save the transaction, check your connection and try again later.")));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [pending] { lookUpThenSend(pending); });
    alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [pending] { giveUpRecovered(pending); });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [pending] { recoveredAdvanceDone(pending); });
    pending->screen->present(alert, true);
}

void sendRecovered(const std::shared_ptr<PendingAdvance>& pending)
{
    PendingSalesJournal::Entry& entry = pending->entry;
    entry.sendDays.append(Clock::now().date());
    PendingSalesJournal::write(entry);
    const auto answered = [pending](std::shared_ptr<TransactionResponse> reply) {
        if (reply && reply->resultCode == 0) {
            recoveredSaved(pending, reply->transactionId);
            return;
        }
        offerRecoveredFailure(pending);
    };
    if (entry.kind == WorkOrderDeliverySale::journalKind || entry.sale.value(QLatin1String("advance")).toString() == QLatin1String("slip")) {
        const auto order = decodeRecord<WorkOrder>(entry.record);
        if (!order)
            return offerRecoveredFailure(pending);
        StateController::shared().saveWorkOrderTransaction(order, answered);
    } else {
        const auto cart = decodeRecord<PromoShoppingCart>(entry.record);
        if (!cart)
            return offerRecoveredFailure(pending);
        StateController::shared().saveShoppingCart(cart, answered);
    }
}

void lookUpThenSend(const std::shared_ptr<PendingAdvance>& pending)
{
    const PendingSalesJournal::Entry& entry = pending->entry;
    savedsale::SoughtSale sought;
    sought.transactionNumber = qint64(entry.sale.value(QLatin1String("transactionNumber")).toDouble());
    sought.cashRegister = DeviceSettings::cashRegister().value_or(0);
    sought.amount = entry.sale.value(QLatin1String("amount")).toDouble();
    const QList<QDate> days = WriteRoad::daysToRead(entry.paidDay(), entry.sendDays, Clock::now().date());
    savedsale::lookUpSavedSale(sought, days, [pending](savedsale::Answer answer) {
        switch (answer.state) {
        case savedsale::State::Saved:
            recoveredSaved(pending, answer.receiptId);
            return;
        case savedsale::State::NotSaved:
            sendRecovered(pending);
            return;
        case savedsale::State::Unknown:
        case savedsale::State::Conflict:
            offerRecoveredFailure(pending);
            return;
        }
    });
}

}

void advancerecovery::take(ViewController* screen, const QString& entryId, std::function<void()> next)
{
    const std::optional<PendingSalesJournal::Entry> entry = PendingSalesJournal::entry(entryId);
    if (!entry || !screen) {
        next();
        return;
    }
    auto pending = std::make_shared<PendingAdvance>(PendingAdvance{screen, *entry, std::move(next)});
    const QString day = QLocale().toString(entry->paidDay(), QLocale::ShortFormat);
    const QString amount = formatAmount(entry->sale.value(QLatin1String("amount")).toDouble());
    const bool delivery = entry->kind == WorkOrderDeliverySale::journalKind;
    const QString number = QString::number(qint64(entry->sale.value(QLatin1String("transactionNumber")).toDouble()));
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), QString());
    if (entry->record.isEmpty() || !entry->sale.contains(QLatin1String("transactionNumber"))) {
        // Never numbered: nothing of it was printed or saved.
        alert->setMessage(localized(delivery ? QStringLiteral("PendingDeliveryNotNumbered") : QStringLiteral("PendingAdvanceNotNumbered"))
                              .arg(amount, day));
        alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [pending] { giveUpRecovered(pending); });
    } else if (delivery && !entry->receiptNumbersRecorded) {
        // Its fiscal receipt may have come out: never printed again from here. The user, with the
        // printer's last receipt in front of them, has it sent (without the receipt's numbers) or
        // gives it up.
        alert->setMessage(localized(QStringLiteral("PendingDeliveryWithoutReceipt")).arg(amount, day, number));
        alert->addAction(localized(QStringLiteral("Send only")), AlertAction::Style::Default, [pending] { lookUpThenSend(pending); });
        alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [pending] { giveUpRecovered(pending); });
    } else {
        alert->setMessage(localized(delivery ? QStringLiteral("PendingDeliveryToSend") : QStringLiteral("PendingAdvanceToSend"))
                              .arg(amount, day, number));
        alert->addAction(localized(QStringLiteral("Send")), AlertAction::Style::Default, [pending] { lookUpThenSend(pending); });
    }
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [pending] { recoveredAdvanceDone(pending); });
    screen->present(alert, true);
}
