/*
 * Packs the counts of a goods entrance into a write that WriteRoad can send and check. The send
 * step posts the entrance's rows, and the look-up step loads the entrance again and compares the
 * stored counts with the local ones. Both steps share ownership of the entrance, so it outlives
 * the call, and they read its rows when they run.
 */
#include "catalog/entrance/EntranceWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/ContainerRecords.h"

#include <QHash>

namespace {

using Found = WriteRoad::Found;

// The entrance's name for the user: its supplier and document.
QString entranceName(const EntranceGoods& entrance)
{
    // Supplier "North" with document "D12" gives "North D12"; without a supplier the result is
    // "D12", with no leading space.
    QString name;
    if (entrance.sourceSupplierName)
        name = *entrance.sourceSupplierName + QLatin1Char(' ');
    return name + entrance.documentNumber;
}

}

namespace entrancewrites {

QString key(const EntranceGoods& entrance)
{
    return WriteRoad::key(QStringLiteral("EntranceGoods"), entrance.entranceGoodsId);
}

WriteRoad::Write postCounts(std::shared_ptr<EntranceGoods> entrance, ViewController* screen)
{
    WriteRoad::Write write;
    write.key = key(*entrance);
    write.mode = WriteRoad::Mode::Update;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("EntranceCountsNotSaved")).arg(entranceName(*entrance));
    write.send = [entrance](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().postEntranceGoodsDetails(entrance->entranceGoodsOrderDetails, std::move(sent));
    };
    // Done when the store holds every count the post carries.
    write.lookUp = [entrance](const QList<QDate>&, std::function<void(Found)> found) {
        StateController::shared().loadEntranceGoodsDetails(
            entrance->entranceGoodsId, [entrance, found = std::move(found)](std::shared_ptr<EntranceGoods> kept) {
                // A failed read proves nothing about the post, so the answer is Unknown and not
                // Absent.
                if (!kept) {
                    found({.state = Found::State::Unknown, .id = {}, .message = {}});
                    return;
                }
                // The stored counts are indexed by detail id, so the order of the rows does not
                // matter.
                QHash<QUuid, qint64> counts;
                for (const auto& row : std::as_const(kept->entranceGoodsOrderDetails)) {
                    if (row)
                        counts.insert(row->entranceGoodsDetailId, row->productRevealedQuantity);
                }
                bool all = true;
                for (const auto& row : std::as_const(entrance->entranceGoodsOrderDetails)) {
                    // A row the store lacks reads as -1, so a local count of 0 is not mistaken for
                    // a stored one.
                    if (row && counts.value(row->entranceGoodsDetailId, -1) != row->productRevealedQuantity)
                        all = false;
                }
                found({.state = all ? Found::State::Done : Found::State::Absent, .id = {}, .message = {}});
            });
    };
    return write;
}

}
