/*
 * Runs the picker's second level: a search reloads the members of the group in selectedParentId,
 * and a tapped row goes either to the shared product line handler or back through
 * itemSelectedCallback, after which the screen closes. A product selector opened by that handler
 * answers through productSelectorCallback, which reaches the same callback.
 */
#include "ui/PopupSelectorChildViewController.h"

#include "backoffice/StateController.h"
#include "records/CatalogueLookupRecords.h"

#include <QDebug>

namespace {
PopupSelectorChildViewController::ProductLineHandler& productLineHandler()
{
    // One handler serves all instances; as a function-local static it is built on first use,
    // whatever the order of start-up code.
    static PopupSelectorChildViewController::ProductLineHandler handler;
    return handler;
}
}

PopupSelectorChildViewController::PopupSelectorChildViewController(QWidget* parent) : PopupSelectorScreen(parent)
{
    setObjectName(QStringLiteral("popupSelectorChildViewController"));
}

void PopupSelectorChildViewController::setProductLineHandler(ProductLineHandler handler)
{
    productLineHandler() = std::move(handler);
}

bool PopupSelectorChildViewController::isProductLineType(const QString& type)
{
    return type == QLatin1String("FrameProducer") || type == QLatin1String("LensProducer")
        || type == QLatin1String("ServicesProducer");
}

void PopupSelectorChildViewController::filterDataSourceWithSearchText(const std::optional<QString>& text)
{
    std::shared_ptr<StateController> state = StateController::sharedPointer();
    // The three product line types match no branch, so a search leaves their rows as they are.
    if (dataSourceType == QLatin1String("ProducerLine"))
        state->loadProducerLines(selectedParentId, text, rowsFromState(this, state, &StateController::_producerLine));
    else if (dataSourceType == QLatin1String("Subfamily"))
        state->loadProductSubfamilies(selectedParentId, text, rowsFromState(this, state, &StateController::_productSubfamily));
    else if (dataSourceType == QLatin1String("Color"))
        state->loadColors(selectedParentId, text, rowsFromState(this, state, &StateController::_color));
}

void PopupSelectorChildViewController::didSelectRow(int row)
{
    const std::shared_ptr<INameable> record = recordAt(row);
    if (!record)
        return;
    if (isProductLineType(dataSourceType)) {
        // A line is no choice yet: its products open on a further level.
        if (const ProductLineHandler& handler = productLineHandler())
            handler(*this, record);
        else
            qInfo().noquote() << QStringLiteral("PopupSelector: no product selector installed for %1 lines.").arg(dataSourceType);
        return;
    }
    parentItem = selectedParentId;
    // A copy, so that the function stays valid while it runs even if the call clears or replaces
    // the member.
    if (const PickerCallback callback = itemSelectedCallback)
        callback(record, parentItem);
    dismiss(true);
}

void PopupSelectorChildViewController::addNewObject()
{
    if (dataSourceType != QLatin1String("Color"))
        return;
    // The prompt is answered later, when this screen may already be gone.
    QPointer<PopupSelectorChildViewController> self(this);
    showAddNewPrompt(QStringLiteral("Insert the name of a new color"), [self](const QString& text) {
        if (!self)
            return;
        self->parentItem = self->selectedParentId;
        // Copied out because the completion below runs after closing and must not reach into self.
        const PickerCallback callback = self->itemSelectedCallback;
        const std::optional<PickerObject> parent = self->parentItem;
        // Both levels close together; the choice goes back once they are gone.
        self->dismiss(true, [callback, text, parent] {
            if (callback)
                callback(text, parent);
        });
    });
}

PickerCallback PopupSelectorChildViewController::productSelectorCallback()
{
    // The selector's own parent argument is ignored. For product lines didSelectRow returns before
    // it sets parentItem, so an empty one is passed on unless something else filled it.
    return [self = QPointer<PopupSelectorChildViewController>(this)](const PickerObject& selection, const std::optional<PickerObject>&) {
        if (!self)
            return;
        if (const PickerCallback callback = self->itemSelectedCallback)
            callback(selection, self->parentItem);
        // Checked again, since the callback may have destroyed this screen.
        if (self)
            self->dismiss(true);
    };
}
