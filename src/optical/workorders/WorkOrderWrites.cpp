#include "optical/workorders/WorkOrderWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/Money.h"
#include "records/WorkOrder.h"

#include <QHash>

namespace {

using Found = WriteRoad::Found;

// What the back office keeps of an order's own fields that a save changes: enough to tell the
// order as a send left it from one changed by someone else since.
struct FiledFields
{
    qint64 net = 0;
    qint64 gross = 0;
    qint64 discount = 0;
    qint64 saleState = 0;
    QString notes;
    QString voucherCode;

    static FiledFields of(const WorkOrder& order)
    {
        return {Money::fromAmountOr(order.NetValueVatIncluded).cents(),
                Money::fromAmountOr(order.GrossValueVatIncluded).cents(),
                Money::fromAmountOr(order.DiscountValue.value_or(0)).cents(),
                order.SaleState,
                order.Notes.value_or(QString()),
                order.VoucherCode.value_or(QString())};
    }
    bool operator==(const FiledFields&) const = default;
};

// The fields of each order's last send, until a save of it is done: what a look-up after a lost
// answer compares the filed order with.
QHash<QString, FiledFields>& lastSent()
{
    static QHash<QString, FiledFields> sent;
    return sent;
}

QString orderChangedText()
{
    return localized(QStringLiteral("OrderChanged"));
}

bool sameTime(const std::optional<QDateTime>& filed, const std::optional<QDateTime>& read)
{
    return filed && read && *filed == *read;
}

}

namespace workorderwrites {

QString key(const WorkOrder& order)
{
    return WriteRoad::key(QStringLiteral("WorkOrder"), QUuid(order.OrderId));
}

bool orderChanged(const WriteOutcome& outcome)
{
    return !outcome.isDone() && outcome.messages == QStringList{orderChangedText()};
}

WriteRoad::Write save(std::shared_ptr<WorkOrder> order, bool isNew, ViewController* screen)
{
    WriteRoad::Write write;
    write.key = key(*order);
    write.mode = isNew ? WriteRoad::Mode::Create : WriteRoad::Mode::Update;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("WorkOrderNotSaved")).arg(order->OrderNumber);
    // The time of the order as the screen read it: the order is the screen's until someone
    // else saves it.
    const std::optional<QDateTime> readTime = order->ModifyTime;
    // Sent before and not done: the road looks it up first, which checks the time itself.
    const bool checkFirst = !isNew && WriteRoad::shared().sendDays(write.key).isEmpty();
    const QString sentKey = write.key;
    write.send = [order, readTime, checkFirst, sentKey](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        const auto post = [order, sentKey, sent] {
            lastSent().insert(sentKey, FiledFields::of(*order));
            StateController::shared().saveWorkOrder(order, [sentKey, sent](WriteOutcome outcome) {
                if (outcome.isDone())
                    lastSent().remove(sentKey);
                sent(outcome);
            });
        };
        if (!checkFirst) {
            post();
            return;
        }
        StateController::shared().findWorkOrder(order->OrderId, [post, readTime, sent](std::optional<std::shared_ptr<WorkOrder>> filed) {
            if (!filed) {
                sent(WriteOutcome::unsent());
                return;
            }
            if (!*filed || !sameTime((*filed)->ModifyTime, readTime)) {
                sent(WriteOutcome::unsent({orderChangedText()}));
                return;
            }
            post();
        });
    };
    write.lookUp = [orderId = order->OrderId, readTime, sentKey](const QList<QDate>&, std::function<void(Found)> found) {
        StateController::shared().findWorkOrder(orderId, [readTime, sentKey, found](std::optional<std::shared_ptr<WorkOrder>> filed) {
            Found answer;
            if (!filed) {
                answer.state = Found::State::Unknown;
            } else if (!*filed || sameTime((*filed)->ModifyTime, readTime)) {
                // Not filed, or as the screen read it: no send of this save arrived.
                answer.state = Found::State::Absent;
            } else if (lastSent().contains(sentKey) && FiledFields::of(**filed) == lastSent().value(sentKey)) {
                // As the last send left it: that send arrived, its answer lost.
                answer.state = Found::State::Present;
            } else {
                answer.state = Found::State::Conflict;
                answer.message = orderChangedText();
            }
            found(answer);
        });
    };
    return write;
}

}
