#pragma once
#include "ui/PopupSelectorScreen.h"

// The second level of the popup selector: the members of the group chosen on the first level
// (a producer's lines, a family's subfamilies, a colour group's colours, or the frame, lens or
// service lines of a producer). It can search them, add a new colour by name, and hands a choice
// back through the callback that the first level gave it, with the group id as the parent.
class PopupSelectorChildViewController : public PopupSelectorScreen
{
    Q_OBJECT
public:
    explicit PopupSelectorChildViewController(QWidget* parent = nullptr);

    // The group: producer, product family or colour group id; for the producer-line types the
    // chosen first-level row's parentId.
    qint64 selectedParentId = 0;

    void addNewObject() override;
    void filterDataSourceWithSearchText(const std::optional<QString>& text) override;
    void didSelectRow(int row) override;

    // A frame, lens or service line chosen here opens the product selector, which belongs to the
    // sale screens: they install this handler at start-up. Without one the tap only writes a
    // console line.
    using ProductLineHandler = std::function<void(PopupSelectorChildViewController& child, const std::shared_ptr<INameable>& line)>;
    static void setProductLineHandler(ProductLineHandler handler);
    // The callback for a product selector pushed from here: this level's callback with the
    // product and this level's parentItem, then the whole picker closes.
    PickerCallback productSelectorCallback();

    static bool isProductLineType(const QString& type);

protected:
    // The navigation controller's back button returns to the first level.
    bool hasCloseButton() const override { return false; }
};
