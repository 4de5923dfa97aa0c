// A paid advance or delivery left in the pending-sales journal (its save never confirmed), taken
// on after a login by how far it went (workorderpayments::JournalStage), as the cart's sale is:
// never numbered, closed whole from its payments; never printed, printed and sent once the
// back office is found not to have it; its print unanswered, printed and sent or sent as the
// user finds at the printer (a multi-use advance's fiscal receipt is never printed again);
// printed, sent. Each but the last may be given up by the user. A delivery is taken on by its own
// closing (WorkOrderDeliverySale::fromJournal), an advance here.
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderPayments.h"

#include "backoffice/IPrinter.h"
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
#include "sale/CardChargeNote.h"
#include "sale/CartSnapshot.h"
#include "sale/FiscalPrintRun.h"
#include "sale/ShoppingCart.h"
#include "sale/PendingSalesJournal.h"
#include "sale/PrintedSaleState.h"
#include "backoffice/SettingsController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

using workorderpayments::JournalStage;

struct PendingAdvance
{
    QPointer<ViewController> screen;
    PendingSalesJournal::Entry entry;
    std::function<void()> next;
    // The receipt of a multi-use advance printed from here.
    std::shared_ptr<FiscalPrintRun> printRun;
};

void recoveredAdvanceDone(const std::shared_ptr<PendingAdvance>& pending)
{
    if (pending->printRun)
        pending->printRun->release();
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

bool isSlip(const PendingSalesJournal::Entry& entry)
{
    return entry.sale.value(QLatin1String("advance")).toString() == QLatin1String("slip");
}

// What a journalled sale of an order took and printed, as its give-up names it: a delivery that
// cannot be read as one, its payments alone.
workorderpayments::GivenUpSale givenUpSaleOf(const PendingSalesJournal::Entry& entry)
{
    const QJsonObject& sale = entry.sale;
    const bool advance = entry.kind == PayAdvenceViewController::journalKind;
    workorderpayments::GivenUpSale given{
        .journalId = entry.id, .paidAt = entry.paidAt, .transactionNumber = std::nullopt,
        .orderSale = advance ? givenupsales::OrderSale::Advance : givenupsales::OrderSale::Delivery,
        .orderNumber = sale.value(QLatin1String("orderNumber")).toInteger(0),
        .payments = workorderpayments::paymentsFromJson(sale.value(QLatin1String("payments")).toArray()),
        .change = sale.value(QLatin1String("change")).toDouble()};
    if (const double number = sale.value(QLatin1String("transactionNumber")).toDouble(); number > 0)
        given.transactionNumber = qint64(number);
    if (!advance)
        return given;
    // Printed only where it went to the printer: a slip saved without a printer came out of none.
    // An entry of an older version (without the money paid) does not say: it may have gone.
    const bool printSent = !sale.contains(QLatin1String("totalPayed")) || sale.value(QLatin1String("printSent")).toBool();
    const bool printed = (entry.receiptNumbersRecorded || sale.value(QLatin1String("printed")).toBool()) && printSent;
    using workorderpayments::SlipCopies;
    if (isSlip(entry)) {
        // Its customer's copy out, the customer holds the slip.
        const std::optional<SlipCopies> copies = SlipCopies::read(sale);
        if (printed || (copies && copies->customer == SlipCopies::State::Printed)) {
            given.document = givenupsales::Document::AdvanceSlip;
            const std::shared_ptr<WorkOrder> slip = decodeRecord<WorkOrder>(entry.record);
            if (const qint64 number = workorderpayments::slipNumber(slip.get()); number > 0)
                given.documentNumber = QString::number(number);
        }
    } else if (printed) {
        given.document = givenupsales::Document::Receipt;
        const std::shared_ptr<PromoShoppingCart> record = decodeRecord<PromoShoppingCart>(entry.record);
        if (const qint64 number = record ? record->receiptFiscalNumber.value_or(0) : 0; number > 0)
            given.documentNumber = QString::number(number);
    }
    return given;
}

// Drops the entry, noting what it took for the day close; what is left to settle by hand (each
// payment with how its money goes back, the document that came out, the order's `voucher` it
// may have used) is told in one warning.
void giveUpRecovered(const std::shared_ptr<PendingAdvance>& pending, const workorderpayments::GivenUpSale& sale,
                     const QString& voucher = {})
{
    QStringList toTell;
    if (const QString givenUp = workorderpayments::noteGivenUp(sale); !givenUp.isEmpty())
        toTell << givenUp;
    PendingSalesJournal::remove(pending->entry.id);
    if (!voucher.isEmpty())
        toTell << localized(toTell.isEmpty() ? QStringLiteral("PendingDeliveryGivenUpVoucher") : QStringLiteral("GiveUpVoucherToRestore"))
                      .arg(voucher);
    if (!toTell.isEmpty() && pending->screen) {
        Util::showWarningAlert(pending->screen, toTell.join(QStringLiteral("\n\n")), [pending] { recoveredAdvanceDone(pending); });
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
            workorderpayments::confirmOrder(*order, pending->screen, [order, finished](const WriteOutcome& outcome) {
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
    alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive,
                     [pending] { giveUpRecovered(pending, givenUpSaleOf(pending->entry)); });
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
    write.sentOn = entry.sendDays;
    write.screen = pending->screen;
    // Its print or save not done once its screen has left: told over the screen showing then.
    write.failureNotice = localized(QStringLiteral("PendingSaleNotClosed"))
                              .arg(qint64(entry.sale.value(QLatin1String("transactionNumber")).toDouble()));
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

void sendAnswered(const std::shared_ptr<PendingAdvance>& pending, const WriteOutcome& outcome)
{
    if (!outcome.isDone()) {
        offerRecoveredFailure(pending);
        return;
    }
    const qint64 number = qint64(pending->entry.sale.value(QLatin1String("transactionNumber")).toDouble());
    recoveredSaved(pending, workorderpayments::savedSale(outcome, number).first);
}

void lookUpThenSend(const std::shared_ptr<PendingAdvance>& pending)
{
    WriteRoad::shared().submit(recoveredWrite(pending), [pending](const WriteOutcome& outcome) { sendAnswered(pending, outcome); });
}

// ---- An advance closed, or printed, from the journal ------------------------------------------

void writeRecovered(const std::shared_ptr<PendingAdvance>& pending)
{
    PendingSalesJournal::write(pending->entry);
}

// A step that failed: Retry runs it again; Cancel keeps the advance for the next login.
void askAgain(const std::shared_ptr<PendingAdvance>& pending, const QString& title, const QString& message,
              std::function<void()> retry)
{
    if (!pending->screen)
        return;
    workorderpayments::askRetry(pending->screen, pending->screen, localized(title), localized(message),
                                {localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel,
                                 [pending] { recoveredAdvanceDone(pending); }},
                                std::move(retry));
}

void printedRecovered(const std::shared_ptr<PendingAdvance>& pending)
{
    pending->entry.sale.insert(QStringLiteral("printed"), true);
    writeRecovered(pending);
    lookUpThenSend(pending);
}

void printRecovered(const std::shared_ptr<PendingAdvance>& pending);
void takeEntry(ViewController* screen, const QString& entryId, std::function<void()> next, bool typesRead);

void slipNotPrinted(const std::shared_ptr<PendingAdvance>& pending)
{
    askAgain(pending, QStringLiteral("Receipt not printed!"), QStringLiteral("Check printer is available"),
             [pending] { printRecovered(pending); });
}

// The slip's `copy` went without an answer: it may be out. Retry offers the advance again, with
// the question about that copy; Cancel leaves it for the next login, which asks the same.
void slipCopyMayBeOut(const std::shared_ptr<PendingAdvance>& pending, AdvanceSlipCopy copy)
{
    askAgain(pending,
             copy == AdvanceSlipCopy::Customer ? QStringLiteral("AdvanceCustomerCopyMayBePrinted")
                                               : QStringLiteral("AdvanceStoreCopyMayBePrinted"),
             QStringLiteral("AdvanceCopyRetryAsks"),
             [pending] { takeEntry(pending->screen, pending->entry.id, pending->next, true); });
}

// The slip's next copy missing on a printer that prints them one at a time, noted before it
// goes and once it came out; then the other, or the advance sent once both are out.
void printRecoveredCopy(const std::shared_ptr<PendingAdvance>& pending, const std::shared_ptr<WorkOrder>& record,
                        const std::shared_ptr<IAdvanceSlipPrinter>& printer)
{
    using workorderpayments::SlipCopies;
    PendingSalesJournal::Entry& entry = pending->entry;
    SlipCopies copies = SlipCopies::read(entry.sale).value_or(SlipCopies());
    const std::optional<AdvanceSlipCopy> copy = copies.next();
    if (!copy) {
        printedRecovered(pending);
        return;
    }
    copies.of(*copy) = SlipCopies::State::Sent;
    copies.write(entry.sale);
    entry.sale.insert(QStringLiteral("printSent"), true);
    writeRecovered(pending);
    printer->printAdvanceSlipCopy(record, *copy, [pending, copy](PrintResult result) {
        if (!pending->screen)
            return;
        SlipCopies copies = SlipCopies::read(pending->entry.sale).value_or(SlipCopies());
        copies.answered(*copy, result);
        if (result == PrintResult::Printed) {
            copies.write(pending->entry.sale);
            writeRecovered(pending);
            printRecovered(pending);
            return;
        }
        if (result == PrintResult::NotPrinted) {
            copies.write(pending->entry.sale);
            pending->entry.sale.insert(QStringLiteral("printSent"), copies.anySent());
            writeRecovered(pending);
            slipNotPrinted(pending);
            return;
        }
        slipCopyMayBeOut(pending, *copy);
    });
}

// Prints the slip, or the receipt, of a numbered advance the back office does not have, noted
// before it goes, then sends it.
void printRecovered(const std::shared_ptr<PendingAdvance>& pending)
{
    if (!pending->screen)
        return;
    PendingSalesJournal::Entry& entry = pending->entry;
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (isSlip(entry)) {
        const std::shared_ptr<WorkOrder> record = decodeRecord<WorkOrder>(entry.record);
        if (!record) {
            slipNotPrinted(pending);
            return;
        }
        // Without a printer the slip is not printed: it is saved, as on the live road.
        if (!printer) {
            printedRecovered(pending);
            return;
        }
        if (const auto copies = std::dynamic_pointer_cast<IAdvanceSlipPrinter>(printer)) {
            printRecoveredCopy(pending, record, copies);
            return;
        }
        entry.sale.insert(QStringLiteral("printSent"), true);
        writeRecovered(pending);
        printer->printAdvancePaymentSlip(record, [pending](PrintResult result) {
            if (!pending->screen)
                return;
            if (result == PrintResult::Printed) {
                printedRecovered(pending);
                return;
            }
            slipNotPrinted(pending);
        });
        return;
    }
    const std::optional<cartsnapshot::Snapshot> snapshot = cartsnapshot::read(entry.cart);
    const std::shared_ptr<PromoShoppingCart> sold = decodeRecord<PromoShoppingCart>(entry.record);
    if (!printer || SettingsController::shared().printerType() != 0 || !snapshot || !snapshot->cart || !sold) {
        slipNotPrinted(pending);
        return;
    }
    if (!pending->printRun)
        pending->printRun = FiscalPrintRun::create();
    const std::shared_ptr<ShoppingCart> cart = snapshot->cart;
    const qint64 number = sold->transactionNumber.value_or(0);
    const std::optional<QString> fiscalCode = sold->clientFiscalCode;
    const std::optional<QString> lotteryCode = snapshot->lotteryCode;
    FiscalPrintRun::Job job = [pending, cart, number, fiscalCode, lotteryCode](IPrinter& printer, IPrinter::PrintCompletion done) {
        // In the journal before it goes: from here on the receipt may come out.
        if (!pending->entry.sale.value(QLatin1String("printSent")).toBool()) {
            pending->entry.sale.insert(QStringLiteral("printSent"), true);
            writeRecovered(pending);
        }
        StateController& state = StateController::shared();
        state.receiptFiscalNumber = 0;
        state.zReportNumber = 0;
        // The receipt names the advance's own number, customer and lottery code: the shared
        // state holds whatever sale the run numbered last, or a cart's customer.
        PrintedSaleState sale = PrintedSaleState::of(state);
        sale.transactionNumber = number;
        sale.fiscalCode = fiscalCode;
        sale.lotteryCode = lotteryCode;
        printer.printShoppingCartReceipt(cart, sale.standIn(std::move(done)));
    };
    const auto run = [pending, job, cart] {
        pending->printRun->run(pending->screen, job, [pending, cart](FiscalPrintRun::Result result) {
            if (!pending->screen)
                return;
            if (result != FiscalPrintRun::Result::Printed && result != FiscalPrintRun::Result::PrintedWithoutNumbers) {
                slipNotPrinted(pending);
                return;
            }
            const StateController& state = StateController::shared();
            const bool numbered = result == FiscalPrintRun::Result::Printed;
            const std::shared_ptr<PromoShoppingCart> record = decodeRecord<PromoShoppingCart>(pending->entry.record);
            record->receiptFiscalNumber = numbered ? state.receiptFiscalNumber : 0;
            record->zReportNumber = numbered ? state.zReportNumber : 0;
            record->fiscalPrinterSN = state.fiscalPrinterSN;
            record->receiptLines = cart->receiptLines;
            pending->entry.record = toJSONObject(*record);
            pending->entry.receiptNumbersRecorded = true;
            printedRecovered(pending);
        });
    };
    printer->readPrinterSerialNumber([run](std::optional<QString> serial) {
        if (serial && !serial->isEmpty())
            StateController::shared().fiscalPrinterSN = *serial;
        run();
    });
}

// Numbered, never printed: printed only once the back office is found not to have it.
void printAndSendRecovered(const std::shared_ptr<PendingAdvance>& pending)
{
    WriteRoad::shared().lookUpThen(
        recoveredWrite(pending), [pending] { printRecovered(pending); },
        [pending](const WriteOutcome& outcome) {
            if (outcome.kind != WriteOutcome::Kind::Lost) {
                sendAnswered(pending, outcome);
                return;
            }
            askAgain(pending, QStringLiteral("No network connection!"), QStringLiteral("Check your internet settings and try again"),
                     [pending] { printAndSendRecovered(pending); });
        });
}

// Never numbered: closed whole from its payments on the order as the back office has it now,
// numbered, its record built as on the live road, then printed and sent.
void closeRecovered(const std::shared_ptr<PendingAdvance>& pending);

void buildRecovered(const std::shared_ptr<PendingAdvance>& pending, const std::shared_ptr<WorkOrder>& order, qint64 number)
{
    PendingSalesJournal::Entry& entry = pending->entry;
    const QList<std::shared_ptr<Payment>> payments = workorderpayments::paymentsFromJson(entry.sale.value(QLatin1String("payments")).toArray());
    const double amount = entry.sale.value(QLatin1String("amount")).toDouble();
    const double totalPayed = entry.sale.value(QLatin1String("totalPayed")).toDouble(amount);
    const double change = entry.sale.value(QLatin1String("change")).toDouble();
    QJsonObject record;
    if (isSlip(entry)) {
        const std::shared_ptr<WorkOrder> slip = PayAdvenceViewController::slipRecord(*order, payments, totalPayed, change, number);
        // The order carries the advance it is saved with, as on the live road.
        slip->AdvancePayedValue = amount;
        record = toJSONObject(*slip);
    } else if (const std::optional<cartsnapshot::Snapshot> snapshot = cartsnapshot::read(entry.cart); snapshot && snapshot->cart) {
        if (const auto receipt = PayAdvenceViewController::receiptRecord(*snapshot->cart, *order, payments, totalPayed, change, number))
            record = toJSONObject(*receipt);
    }
    if (record.isEmpty()) {
        askAgain(pending, QStringLiteral("Warning"), QStringLiteral("Something went wrong"), [pending] { closeRecovered(pending); });
        return;
    }
    entry.sale.insert(QStringLiteral("transactionNumber"), double(number));
    entry.record = record;
    writeRecovered(pending);
    // Never sent: there is nothing to look up.
    printRecovered(pending);
}

void closeRecovered(const std::shared_ptr<PendingAdvance>& pending)
{
    if (!pending->screen)
        return;
    const auto unread = [pending] {
        askAgain(pending, QStringLiteral("No network connection!"), QStringLiteral("Check your internet settings and try again"),
                 [pending] { closeRecovered(pending); });
    };
    StateController& state = StateController::shared();
    auto wanted = std::make_shared<WorkOrder>();
    wanted->OrderId = pending->entry.sale.value(QLatin1String("orderId")).toString();
    state._workOrder = wanted;
    state.loadWorkOrder([pending, unread](bool loaded) {
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        if (!pending->screen)
            return;
        if (!loaded || !order)
            return unread();
        // A number taken is kept: it is not taken again.
        const QJsonValue taken = pending->entry.sale.value(QLatin1String("transactionNumber"));
        if (taken.toDouble() > 0) {
            buildRecovered(pending, order, qint64(taken.toDouble()));
            return;
        }
        StateController::shared().getNextTransactionNumber([pending, order, unread](bool obtained) {
            if (!pending->screen)
                return;
            if (!obtained)
                return unread();
            buildRecovered(pending, order, StateController::shared().newTransactionNumber);
        });
    });
}

// ---- Offered after the login ------------------------------------------------------------------

// What a journalled sale of an order is told with at each stage (%1 its amount, %2 the day it was
// paid, %3 its transaction), and the ways on: a way left empty is not offered.
struct StageOffer
{
    QString notNumbered;
    QString notPrinted;
    QString printUnknown;
    QString toSend;
    std::function<void()> close;
    std::function<void()> printAndSend;
    std::function<void()> send;
    std::function<void()> giveUp;
    std::function<void()> later;
    // A print that may have come out is offered to be printed again (the staff, with the
    // printer's last receipt in front of them, know whether it did).
    bool printAgainWhenUnknown = false;
};

void offerByStage(ViewController* screen, const PendingSalesJournal::Entry& entry, JournalStage stage, const StageOffer& offer)
{
    const QString day = formatTextDate(entry.paidDay());
    const QString amount = formatAmount(entry.sale.value(QLatin1String("amount")).toDouble());
    const QString number = QString::number(qint64(entry.sale.value(QLatin1String("transactionNumber")).toDouble()));
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), QString());
    const auto add = [alert](const char* title, AlertAction::Style style, const std::function<void()>& action) {
        if (action)
            alert->addAction(localized(QString::fromLatin1(title)), style, action);
    };
    switch (stage) {
    case JournalStage::NotNumbered:
        alert->setMessage(localized(offer.notNumbered).arg(amount, day));
        add("Close the sale", AlertAction::Style::Default, offer.close);
        break;
    case JournalStage::NotPrinted:
        alert->setMessage(localized(offer.notPrinted).arg(amount, day, number));
        if (SettingsController::shared().printer() && offer.printAndSend)
            add("Print and send", AlertAction::Style::Default, offer.printAndSend);
        else
            add("Send only", AlertAction::Style::Default, offer.send);
        break;
    case JournalStage::PrintUnknown:
        // Its print may have come out. The user, with the printer's last receipt in front of
        // them, has it printed and sent when it did not (where the road allows), sent without
        // printing (without the receipt's numbers) when it did, or gives it up.
        alert->setMessage(localized(offer.printUnknown).arg(amount, day, number));
        if (offer.printAgainWhenUnknown && SettingsController::shared().printer())
            add("Print and send", AlertAction::Style::Default, offer.printAndSend);
        add("Send only", AlertAction::Style::Default, offer.send);
        break;
    case JournalStage::Printed:
        alert->setMessage(localized(offer.toSend).arg(amount, day, number));
        add("Send", AlertAction::Style::Default, offer.send);
        break;
    }
    if (stage != JournalStage::Printed)
        add("Give up", AlertAction::Style::Destructive, offer.giveUp);
    add("Cancel", AlertAction::Style::Cancel, offer.later);
    screen->present(alert, true);
}

// A delivery of the journal, taken on as the cart's sale is: never numbered, closed whole from
// its payments; never printed, printed and sent once the look-up found it not filed; its receipt
// printed or maybe printed, sent.
void takeDelivery(ViewController* screen, const PendingSalesJournal::Entry& entry, std::function<void()> next)
{
    auto pending = std::make_shared<PendingAdvance>(PendingAdvance{screen, entry, next, nullptr});
    WorkOrderDeliverySale* delivery = WorkOrderDeliverySale::fromJournal(screen, entry);
    if (!delivery) {
        // Unreadable: it can only be given up, or left for later.
        StageOffer offer;
        offer.notNumbered = QStringLiteral("PendingDeliveryCannotClose");
        offer.giveUp = [pending] { giveUpRecovered(pending, givenUpSaleOf(pending->entry)); };
        offer.later = [pending] { recoveredAdvanceDone(pending); };
        offerByStage(screen, entry, JournalStage::NotNumbered, offer);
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
        // Its order's voucher may be spent: named, to be restored at the back office.
        const QString voucher = taken ? taken->voucherToRestore() : QString();
        if (!voucher.isEmpty())
            qWarning().noquote() << "A delivery whose order's voucher may have been used was given up:" << pending->entry.id << voucher;
        const workorderpayments::GivenUpSale sale = taken ? taken->givenUpSale() : givenUpSaleOf(pending->entry);
        if (taken)
            taken->deleteLater();
        giveUpRecovered(pending, sale, voucher);
    };
    const auto later = [taken, pending] {
        if (taken)
            taken->deleteLater();
        recoveredAdvanceDone(pending);
    };
    StageOffer offer;
    offer.notNumbered = QStringLiteral("PendingDeliveryNotNumbered");
    offer.notPrinted = QStringLiteral("PendingDeliveryNotPrinted");
    offer.printUnknown = QStringLiteral("PendingDeliveryWithoutReceipt");
    offer.toSend = QStringLiteral("PendingDeliveryToSend");
    offer.close = [taken] {
        if (taken)
            taken->closeFromPayment();
    };
    offer.printAndSend = [taken] {
        if (taken)
            taken->printAndSend();
    };
    offer.send = [taken] {
        if (taken)
            taken->send();
    };
    // A fiscal receipt that did not come out can be printed on the staff's word, as a cart's.
    offer.printAgainWhenUnknown = true;
    offer.giveUp = giveUp;
    offer.later = later;
    offerByStage(screen, entry, delivery->stage(), offer);
}

void takeEntry(ViewController* screen, const QString& entryId, std::function<void()> next, bool typesRead);

// The store's payment types, read before an entry that needs them is taken on: Retry reads them
// again, Cancel leaves the entry for the next login.
void readPaymentTypesThenTake(ViewController* screen, const QString& entryId, std::function<void()> next)
{
    QPointer<ViewController> at(screen);
    StateController::shared().loadPaymentTypes([at, entryId, next](bool loaded) {
        if (!at)
            return;
        if (loaded) {
            takeEntry(at, entryId, next, true);
            return;
        }
        workorderpayments::askRetry(at, at, localized(QStringLiteral("No network connection!")),
                                    localized(QStringLiteral("PaymentTypesNotRead")),
                                    {localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel,
                                     [next] { QTimer::singleShot(0, next); }},
                                    [at, entryId, next] { readPaymentTypesThenTake(at, entryId, next); });
    });
}

void takeEntry(ViewController* screen, const QString& entryId, std::function<void()> next, bool typesRead)
{
    const std::optional<PendingSalesJournal::Entry> entry = PendingSalesJournal::entry(entryId);
    // A save of it still out in this run (its closing goes on behind the login) is not offered.
    if (!entry || !screen || WriteRoad::shared().isOut(WriteRoad::key(QStringLiteral("Sale"), entryId))) {
        next();
        return;
    }
    // An entry of an older version kept only its payments' type ids, and the login takes it on
    // before the store's types are read: an advance among its payments is one only once they are.
    if (!typesRead && workorderpayments::paymentTypesWanted(entry->sale.value(QLatin1String("payments")).toArray())) {
        readPaymentTypesThenTake(screen, entryId, std::move(next));
        return;
    }
    if (entry->kind == WorkOrderDeliverySale::journalKind) {
        takeDelivery(screen, *entry, std::move(next));
        return;
    }
    auto pending = std::make_shared<PendingAdvance>(PendingAdvance{screen, *entry, std::move(next), nullptr});
    const QJsonObject& sale = entry->sale;
    const bool slip = isSlip(*entry);
    const bool numbered = !entry->record.isEmpty() && sale.contains(QLatin1String("transactionNumber"));
    const bool printed = entry->receiptNumbersRecorded || sale.value(QLatin1String("printed")).toBool();
    // An entry of an older version (without the money paid) did not note its print before it
    // went: it may have come out.
    const bool printSent = !sale.contains(QLatin1String("totalPayed")) || sale.value(QLatin1String("printSent")).toBool();
    // A receipt is closed and printed from its cart; a slip from the order.
    const bool printable = slip || cartsnapshot::read(entry->cart).has_value();
    StageOffer offer;
    offer.notNumbered = printable ? QStringLiteral("PendingAdvanceToClose") : QStringLiteral("PendingAdvanceNotNumbered");
    offer.notPrinted = QStringLiteral("PendingAdvanceNotPrinted");
    offer.printUnknown = slip ? QStringLiteral("PendingAdvanceWithoutSlip") : QStringLiteral("PendingAdvanceWithoutReceipt");
    // A slip that may not have come out is printed on the staff's word: a second non-fiscal
    // slip does no harm, none leaves the customer without proof of the advance. A fiscal
    // receipt is not printed twice.
    offer.printAgainWhenUnknown = slip;
    offer.toSend = QStringLiteral("PendingAdvanceToSend");
    if (printable) {
        offer.close = [pending] { closeRecovered(pending); };
        offer.printAndSend = [pending] { printAndSendRecovered(pending); };
    }
    offer.send = [pending] { lookUpThenSend(pending); };
    offer.giveUp = [pending] { giveUpRecovered(pending, givenUpSaleOf(pending->entry)); };
    offer.later = [pending] { recoveredAdvanceDone(pending); };
    JournalStage stage = workorderpayments::journalStage(numbered, printed, printSent);
    // A slip printed a copy at a time: the staff are asked about the copy that may be missing
    // alone, and only the copies missing are printed.
    using workorderpayments::SlipCopies;
    if (const std::optional<SlipCopies> copies = slip && numbered && !printed ? SlipCopies::read(sale) : std::nullopt) {
        if (const std::optional<AdvanceSlipCopy> doubt = copies->inDoubt()) {
            stage = JournalStage::PrintUnknown;
            offer.printUnknown = *doubt == AdvanceSlipCopy::Customer ? QStringLiteral("PendingAdvanceWithoutCustomerCopy")
                                                                     : QStringLiteral("PendingAdvanceWithoutStoreCopy");
            // It came out: the other copy, when never printed, is printed before the advance
            // is sent.
            offer.send = [pending, copy = *doubt] {
                SlipCopies known = SlipCopies::read(pending->entry.sale).value_or(SlipCopies());
                known.of(copy) = SlipCopies::State::Printed;
                known.write(pending->entry.sale);
                writeRecovered(pending);
                if (known.bothPrinted())
                    printedRecovered(pending);
                else
                    printAndSendRecovered(pending);
            };
        } else {
            stage = JournalStage::NotPrinted;
            if (copies->customer == SlipCopies::State::Printed)
                offer.notPrinted = QStringLiteral("PendingAdvanceStoreCopyNotPrinted");
        }
    }
    offerByStage(screen, *entry, stage, offer);
}

}

void advancerecovery::take(ViewController* screen, const QString& entryId, std::function<void()> next)
{
    takeEntry(screen, entryId, std::move(next), false);
}

namespace {

// The id of the oldest paid delivery or advance of the order that the journal keeps unfinished.
QString keptSaleOf(const QString& orderId)
{
    if (orderId.isEmpty())
        return QString();
    const QSet<QString> payingNow = cardcharges::payingNow();
    for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries()) {
        // A ticket still being paid has not been paid: its charges are settled on their own road.
        if (entry.paying || payingNow.contains(entry.id))
            continue;
        if (entry.kind != WorkOrderDeliverySale::journalKind && entry.kind != PayAdvenceViewController::journalKind)
            continue;
        if (entry.sale.value(QLatin1String("orderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
            return entry.id;
    }
    return QString();
}

}

bool advancerecovery::offerKeptSale(ViewController* screen, const QString& orderId, std::function<void()> done)
{
    const QString id = keptSaleOf(orderId);
    const std::optional<PendingSalesJournal::Entry> entry = id.isEmpty() ? std::nullopt : PendingSalesJournal::entry(id);
    if (!screen || !entry)
        return false;
    const QString key = entry->kind == WorkOrderDeliverySale::journalKind ? QStringLiteral("KeptOrderDelivery")
                                                                          : QStringLiteral("KeptOrderAdvance");
    const QString amount = formatAmount(entry->sale.value(QLatin1String("amount")).toDouble());
    const QString day = formatTextDate(entry->paidDay());
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), localized(key).arg(amount, day));
    QPointer<ViewController> at(screen);
    alert->addAction(localized(QStringLiteral("Finish it")), AlertAction::Style::Default, [at, id, done] {
        // On a later pass: the alert that led here has closed by then.
        QTimer::singleShot(0, [at, id, done] {
            if (at)
                takeEntry(at, id, done, false);
        });
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [] {});
    screen->present(alert, true);
    return true;
}
