// A paid advance or delivery left in the pending-sales journal (its save never confirmed), taken
// on after a login: an advance is sent once the back office is found not to have it, or given
// up by the user; a delivery is taken on by its own closing (WorkOrderDeliverySale::fromJournal).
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
#include "backoffice/SettingsController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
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
void offerRegistrationFailure(const std::shared_ptr<PendingAdvance>& pending, const QUuid& receiptId,
                              const WriteOutcome& outcome = WriteOutcome::unsent())
{
    if (!pending->screen)
        return;
    // A refusal tells its own reasons; no answer, the connection.
    const QString noConnection = localized(QStringLiteral("Could not save the transaction, check your connection and try again later."));
    auto* alert = new AlertController(localized(QStringLiteral("Warning")), outcome.kind == WriteOutcome::Kind::Refused
                                                                                ? outcome.message(noConnection)
                                                                                : noConnection);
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
    const auto withActions = [pending, receiptId, finished](const std::shared_ptr<WorkOrder>& order) {
        if (!pending->screen)
            return;
        const QJsonValue generator = pending->entry.sale.value(QLatin1String("voucherGeneratorId"));
        workorderpayments::addAdvanceAction(*order, receiptId, pending->entry.sale.value(QLatin1String("amount")).toDouble(),
                                            generator.isDouble() ? std::optional<qint64>(qint64(generator.toDouble())) : std::nullopt);
        workorderpayments::registerAdvanceAction(order, receiptId, pending->screen, [pending, receiptId, order, finished](
                                                                                        const WriteOutcome& outcome) {
            if (!outcome.isDone())
                return offerRegistrationFailure(pending, receiptId, outcome);
            if (order->SaleState != 1)
                return finished(true);
            // Read first when an earlier confirmation went unanswered.
            workorderpayments::confirmOrder(order->OrderId, pending->screen, [order, finished](const WriteOutcome& outcome) {
                if (outcome.isDone())
                    order->SaleState = std::max<qint64>(order->SaleState, 2);
                finished(outcome.isDone());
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

// The journalled advance's save on the write road: sent once the back office is found not to
// have it, looked up by its record's own keys (its register, number and payments).
WriteRoad::Write recoveredWrite(const std::shared_ptr<PendingAdvance>& pending)
{
    const PendingSalesJournal::Entry& entry = pending->entry;
    WriteRoad::Write write;
    write.key = WriteRoad::key(QStringLiteral("Sale"), entry.id);
    write.mode = WriteRoad::Mode::Create;
    write.madeOn = entry.paidDay();
    write.sentOn = entry.sendDays;
    write.screen = pending->screen;
    const bool slip = entry.sale.value(QLatin1String("advance")).toString() == QLatin1String("slip");
    const std::shared_ptr<WorkOrder> order = slip ? decodeRecord<WorkOrder>(entry.record) : nullptr;
    const std::shared_ptr<PromoShoppingCart> cart = slip ? nullptr : decodeRecord<PromoShoppingCart>(entry.record);
    write.send = [pending, order, cart](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        if (!order && !cart) {
            sent(WriteOutcome::unsent());
            return;
        }
        pending->entry.sendDays = attempt.sendDays;
        PendingSalesJournal::write(pending->entry);
        if (order) {
            StateController::shared().saveWorkOrderTransaction(order, std::move(sent));
            return;
        }
        StateController::shared().saveShoppingCartWrite(cart, [sent](const WriteOutcome& outcome) { sent(outcome); });
    };
    const std::optional<savedsale::SoughtSale> sought = order ? std::optional(workorderpayments::soughtSale(*order))
                                                      : cart  ? std::optional(workorderpayments::soughtSale(*cart))
                                                              : std::nullopt;
    write.lookUp = [sought](const QList<QDate>& days, std::function<void(WriteRoad::Found)> found) {
        if (!sought) {
            found({});
            return;
        }
        workorderpayments::lookUpSale(*sought, days, std::move(found));
    };
    return write;
}

void lookUpThenSend(const std::shared_ptr<PendingAdvance>& pending)
{
    const qint64 number = qint64(pending->entry.sale.value(QLatin1String("transactionNumber")).toDouble());
    WriteRoad::shared().submit(recoveredWrite(pending), [pending, number](const WriteOutcome& outcome) {
        if (!outcome.isDone()) {
            offerRecoveredFailure(pending);
            return;
        }
        recoveredSaved(pending, workorderpayments::savedSale(outcome, number).first);
    });
}

// A delivery of the journal, taken on as the cart's sale is: never numbered, closed whole from
// its payments; never printed, printed and sent once the look-up found it not filed; its receipt
// printed or maybe printed, sent.
void takeDelivery(ViewController* screen, const PendingSalesJournal::Entry& entry, std::function<void()> next)
{
    const QString day = QLocale().toString(entry.paidDay(), QLocale::ShortFormat);
    const QString amount = formatAmount(entry.sale.value(QLatin1String("amount")).toDouble());
    const QString number = QString::number(qint64(entry.sale.value(QLatin1String("transactionNumber")).toDouble()));
    auto pending = std::make_shared<PendingAdvance>(PendingAdvance{screen, entry, next});
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), QString());
    WorkOrderDeliverySale* delivery = WorkOrderDeliverySale::fromJournal(screen, entry);
    if (!delivery) {
        // Unreadable: it can only be given up, or left for later.
        alert->setMessage(localized(QStringLiteral("PendingDeliveryCannotClose")).arg(amount, day));
        alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [pending] { giveUpRecovered(pending); });
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [pending] { recoveredAdvanceDone(pending); });
        screen->present(alert, true);
        return;
    }
    QPointer<WorkOrderDeliverySale> taken(delivery);
    const auto finished = [taken, pending](const QString& key) {
        if (taken)
            taken->deleteLater();
        if (key.isEmpty())
            recoveredAdvanceDone(pending);
        else
            tellRecovered(pending, key);
    };
    QObject::connect(delivery, &WorkOrderDeliverySale::saved, delivery, [finished] { finished(QStringLiteral("PendingSaleSent")); });
    QObject::connect(delivery, &WorkOrderDeliverySale::stopped, delivery, [finished] { finished(QString()); });
    const auto giveUp = [taken, pending] {
        if (taken)
            taken->deleteLater();
        giveUpRecovered(pending);
    };
    const auto later = [taken, pending] {
        if (taken)
            taken->deleteLater();
        recoveredAdvanceDone(pending);
    };
    switch (delivery->stage()) {
    case WorkOrderDeliverySale::Stage::NotNumbered:
        alert->setMessage(localized(QStringLiteral("PendingDeliveryNotNumbered")).arg(amount, day));
        alert->addAction(localized(QStringLiteral("Close the sale")), AlertAction::Style::Default, [taken] {
            if (taken)
                taken->closeFromPayment();
        });
        alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, giveUp);
        break;
    case WorkOrderDeliverySale::Stage::NotPrinted:
        alert->setMessage(localized(QStringLiteral("PendingDeliveryNotPrinted")).arg(amount, day, number));
        if (SettingsController::shared().printer())
            alert->addAction(localized(QStringLiteral("Print and send")), AlertAction::Style::Default, [taken] {
                if (taken)
                    taken->printAndSend();
            });
        else
            alert->addAction(localized(QStringLiteral("Send only")), AlertAction::Style::Default, [taken] {
                if (taken)
                    taken->send();
            });
        alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, giveUp);
        break;
    case WorkOrderDeliverySale::Stage::PrintUnknown:
        // Its fiscal receipt may have come out: the user, with the printer's last receipt in
        // front of them, has it printed and sent when it did not, as a cart's sale; sent
        // without printing (without the receipt's numbers) when it did; or gives it up.
        alert->setMessage(localized(QStringLiteral("PendingDeliveryWithoutReceipt")).arg(amount, day, number));
        if (SettingsController::shared().printer())
            alert->addAction(localized(QStringLiteral("Print and send")), AlertAction::Style::Default, [taken] {
                if (taken)
                    taken->printAndSend();
            });
        alert->addAction(localized(QStringLiteral("Send only")), AlertAction::Style::Default, [taken] {
            if (taken)
                taken->send();
        });
        alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, giveUp);
        break;
    case WorkOrderDeliverySale::Stage::Printed:
        alert->setMessage(localized(QStringLiteral("PendingDeliveryToSend")).arg(amount, day, number));
        alert->addAction(localized(QStringLiteral("Send")), AlertAction::Style::Default, [taken] {
            if (taken)
                taken->send();
        });
        break;
    }
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, later);
    screen->present(alert, true);
}

}

void advancerecovery::take(ViewController* screen, const QString& entryId, std::function<void()> next)
{
    const std::optional<PendingSalesJournal::Entry> entry = PendingSalesJournal::entry(entryId);
    // A save of it still out in this run (its closing goes on behind the login) is not offered.
    if (!entry || !screen || WriteRoad::shared().isOut(WriteRoad::key(QStringLiteral("Sale"), entryId))) {
        next();
        return;
    }
    if (entry->kind == WorkOrderDeliverySale::journalKind) {
        takeDelivery(screen, *entry, std::move(next));
        return;
    }
    auto pending = std::make_shared<PendingAdvance>(PendingAdvance{screen, *entry, std::move(next)});
    const QString day = QLocale().toString(entry->paidDay(), QLocale::ShortFormat);
    const QString amount = formatAmount(entry->sale.value(QLatin1String("amount")).toDouble());
    const QString number = QString::number(qint64(entry->sale.value(QLatin1String("transactionNumber")).toDouble()));
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), QString());
    if (entry->record.isEmpty() || !entry->sale.contains(QLatin1String("transactionNumber"))) {
        // Never numbered: nothing of it was printed or saved.
        alert->setMessage(localized(QStringLiteral("PendingAdvanceNotNumbered")).arg(amount, day));
        alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [pending] { giveUpRecovered(pending); });
    } else {
        alert->setMessage(localized(QStringLiteral("PendingAdvanceToSend")).arg(amount, day, number));
        alert->addAction(localized(QStringLiteral("Send")), AlertAction::Style::Default, [pending] { lookUpThenSend(pending); });
    }
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [pending] { recoveredAdvanceDone(pending); });
    screen->present(alert, true);
}
