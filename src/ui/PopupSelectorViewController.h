#pragma once
#include "ui/PopupSelectorScreen.h"

// The generic picker of back-office lookup records. The opener gives the rows to start with, a
// data-source type (which selects the search, the add-new prompt and what a chosen row does) and
// a callback, wraps the picker in a navigation controller and presents it:
//   auto* picker = Storyboard::instantiate<PopupSelectorViewController>("Main", "popupSelectorViewController");
//   picker->shouldBeSearchBarHidden = false;
//   picker->itemSelectedCallback = [this](const PickerObject& chosen, const std::optional<PickerObject>& parent) { … };
//   picker->dataSource = toNameables(StateController::shared()._seasons);
//   picker->dataSourceType = QStringLiteral("Season");
//   picker->setTitle(localized("Seasons"));
//   present(new NavigationController(picker), true);
//
// The callback gets a chosen row's record, or a typed new name as text, with parentItem. A row
// of "Producer", "Family", "ColorGroup", "FrameProducer", "LensProducer" or "ServicesProducer"
// is a group: the callback runs for it, then the group's members open on a second level whose
// choice reaches the same callback. Searches go through StateController, which escapes the text.
class PopupSelectorViewController : public PopupSelectorScreen
{
    Q_OBJECT
public:
    explicit PopupSelectorViewController(QWidget* parent = nullptr);

    // Back-office host, for the type "Store" only.
    QString dataSourceURL;

    void addNewObject() override;
    void filterDataSourceWithSearchText(const std::optional<QString>& text) override;
    void didSelectRow(int row) override;

    // The add-new prompt of a type; empty for the types without one.
    static QString addNewPrompt(const QString& type);
    static bool isSecondLevelType(const QString& type);

private:
    void openSecondLevel(const std::shared_ptr<INameable>& record);
    void pushSecondLevel(const QString& type, qint64 parentId, const QString& title, bool searchShown, bool addShown,
                         const NameableList& rows);
};

// Registers the pickers with the storyboard "Main".
void registerPopupSelectorScreens();
