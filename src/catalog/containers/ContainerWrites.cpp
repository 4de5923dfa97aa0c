/*
 * Builds the save and the delete of a product container as writes for WriteRoad. Both start from
 * containerWrite, which gives them the container's key, and add a send and a look-up. The look-ups
 * share findContainer and read its answer in opposite ways: a listed container means that a save
 * arrived, but that a delete has not taken place.
 */
#include "catalog/containers/ContainerWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/ContainerRecords.h"

#include <algorithm>

namespace {

using Found = WriteRoad::Found;

// Whether the store lists a container of that id; none when the list could not be read.
void findContainer(const QUuid& id, std::function<void(std::optional<bool>)> listed)
{
    StateController::shared().loadProductContainers(
        [id, listed = std::move(listed)](std::optional<QList<std::shared_ptr<ProductContainer>>> containers) {
            if (!containers) {
                listed(std::nullopt);
                return;
            }
            // Null entries are skipped. An empty list answers false, unlike a list that could not
            // be read, which answers nullopt above.
            listed(std::any_of(containers->cbegin(), containers->cend(), [&id](const auto& container) {
                return container && container->productContainerId == id;
            }));
        });
}

// The part both writes have in common. The key comes from the container's id alone, so a save and
// a delete of one container meet under the same key.
WriteRoad::Write containerWrite(const std::shared_ptr<ProductContainer>& container, ViewController* screen,
                                const QString& noticeKey)
{
    WriteRoad::Write write;
    write.key = containerwrites::key(*container);
    write.mode = WriteRoad::Mode::Create;
    write.screen = screen;
    write.failureNotice = localized(noticeKey).arg(container->productContainerName);
    return write;
}

}

namespace containerwrites {

QString key(const ProductContainer& container)
{
    return WriteRoad::key(QStringLiteral("ProductContainer"), container.productContainerId);
}

WriteRoad::Write save(std::shared_ptr<ProductContainer> container, ViewController* screen)
{
    WriteRoad::Write write = containerWrite(container, screen, QStringLiteral("ContainerNotSaved"));
    write.send = [container](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        // Sends the shared container itself, not a copy taken when the write was built, so changes
        // made to it up to this moment go out as well.
        StateController::shared().saveProductContainer(container, std::move(sent));
    };
    write.lookUp = [id = container->productContainerId](const QList<QDate>&, std::function<void(Found)> found) {
        findContainer(id, [found](std::optional<bool> listed) {
            found({.state = !listed ? Found::State::Unknown : *listed ? Found::State::Present : Found::State::Absent,
                   .id = {}, .message = {}});
        });
    };
    return write;
}

WriteRoad::Write remove(std::shared_ptr<ProductContainer> container, ViewController* screen)
{
    WriteRoad::Write write = containerWrite(container, screen, QStringLiteral("ContainerNotDeleted"));
    write.send = [container](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().deleteProductContainer(container, std::move(sent));
    };
    // A container no longer listed was deleted by the send whose answer was lost.
    write.lookUp = [id = container->productContainerId](const QList<QDate>&, std::function<void(Found)> found) {
        findContainer(id, [found](std::optional<bool> listed) {
            // For a delete, listed gives Absent: what is looked for is the deletion, and it has
            // not happened. Not listed gives Done, and no list Unknown.
            found({.state = !listed ? Found::State::Unknown : *listed ? Found::State::Absent : Found::State::Done,
                   .id = {}, .message = {}});
        });
    };
    return write;
}

}
