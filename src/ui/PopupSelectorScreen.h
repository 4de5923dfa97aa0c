#pragma once
#include "platform/ViewController.h"
#include "records/INameable.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <variant>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class StateController;
class WSBarcodeInfo;

// What a picker hands back to its opener: a listed record, a typed name, a group id, a record
// type (the kind of record a typed name stands for), or a product chosen on the product
// selector's detail screen. Openers tell them apart with std::holds_alternative.
using PickerObject = std::variant<std::shared_ptr<INameable>, QString, qint64, std::type_index, std::shared_ptr<WSBarcodeInfo>>;
using PickerCallback = std::function<void(const PickerObject& selection, const std::optional<PickerObject>& parent)>;
using NameableList = QList<std::shared_ptr<INameable>>;

template <class Record>
NameableList toNameables(const QList<std::shared_ptr<Record>>& records)
{
    NameableList rows;
    rows.reserve(records.size());
    for (const auto& record : records)
        rows.append(record);
    return rows;
}

// Search replies. For a list the operation stores in the state: when one arrived, the rows
// become that state's list. For a list handed over: it replaces the rows (an empty one empties).
// Either way a failure changes nothing, and a picker closed in the meantime is left alone.
template <class Screen, class Record>
std::function<void(bool)> rowsFromState(Screen* screen, std::shared_ptr<StateController> state,
                                        QList<std::shared_ptr<Record>> StateController::*list)
{
    return [screen = QPointer<Screen>(screen), state, list](bool arrived) {
        if (arrived && screen)
            screen->setRows(toNameables((*state).*list));
    };
}
template <class Screen, class Record>
std::function<void(std::optional<QList<std::shared_ptr<Record>>>)> rowsFromReply(Screen* screen)
{
    return [screen = QPointer<Screen>(screen)](std::optional<QList<std::shared_ptr<Record>>> list) {
        if (list && screen)
            screen->setRows(toNameables(*list));
    };
}

// What the pickers of lookup records share: a search bar above a one-column table of names,
// the delayed search (2.0 s after the last change of the text), the search bar's cancel
// button, and the bar buttons. Subclasses say what a search, a chosen row and the add button do.
class PopupSelectorScreen : public ViewController
{
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 2000;

    explicit PopupSelectorScreen(QWidget* parent = nullptr);

    // Set by the opener before the screen loads.
    PickerCallback itemSelectedCallback;
    std::optional<NameableList> dataSource;
    QString dataSourceType;
    std::optional<PickerObject> parentItem;
    bool shouldBeSearchBarHidden = true;
    bool shouldBeAddButtonHidden = true;

    QListWidget* tableView() const { return tableView_; }
    QLineEdit* searchBar() const { return searchBar_; }
    // Shown while the search bar is being edited.
    QPushButton* searchCancelButton() const { return searchCancel_; }
    // The delayed search: running from the last change of the search text until it fires.
    QTimer* searchTimer() const { return searchTimer_; }
    // Runs the pending delayed search now (tests); false when none is pending.
    bool firePendingSearch();

    // The names the table shows, in order.
    QStringList rowTitles() const;
    void reloadData();
    // Replaces the rows and reloads the table.
    void setRows(const NameableList& rows);

    // Actions.
    void dismissView();
    virtual void addNewObject() {}
    virtual void filterDataSourceWithSearchText(const std::optional<QString>& text) = 0;
    // A tap on a row of the table.
    virtual void didSelectRow(int row) = 0;
    // The search bar's cancel button: clears the text, ends editing, searches at once with no text.
    void cancelSearch();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the navigation bar gets the close button on its left.
    virtual bool hasCloseButton() const { return true; }
    // The add-new prompt with `message` (localized here); "Apply" hands the first field's text on.
    void showAddNewPrompt(const QString& message, std::function<void(const QString&)> apply);
    // The record of a row, or null.
    std::shared_ptr<INameable> recordAt(int row) const;

private:
    // The search bar shows or hides by shouldBeSearchBarHidden; the table takes its space.
    void layOutSearchBar();

    QWidget* searchRow_;
    QLineEdit* searchBar_;
    QPushButton* searchCancel_;
    QListWidget* tableView_;
    QTimer* searchTimer_;
    QString pendingSearchText_;
};
