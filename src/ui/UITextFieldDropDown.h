#pragma once
#include "records/INameable.h"

#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <memory>


// A suggestion of the drop-down text field: any record with a display name (the store's loyalty
// card types, for one); the row shows that name.
using IDropDownItem = INameable;
using DropDownItems = QList<std::shared_ptr<IDropDownItem>>;

// Told which suggestion was chosen.
class UITextFieldDropDownDelegate
{
public:
    virtual ~UITextFieldDropDownDelegate() = default;
    virtual void dropDownItemSelected(const std::shared_ptr<IDropDownItem>& item) = 0;
};

// A text field with a list of suggestions floating in the window just under it, so that it can
// hang over the views below. The owner fills dataList, builds and places the table, and shows or
// hides it; a tap on a suggestion ends editing, hides the table and emits dropDownItemSelected().
//   field->dataList = cardTypes;
//   field->buildSuggestionsTable();
//   field->tableView()->show();
class UITextFieldDropDown : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    explicit UITextFieldDropDown(QWidget* parent = nullptr);
    ~UITextFieldDropDown() override;

    DropDownItems dataList;
    // Not owned: the field's screen, which outlives it.
    UITextFieldDropDownDelegate* dropDownDelegate = nullptr;
    // The suggestion table (null until the first layout); owned by the field.
    QListWidget* tableView() const { return table_; }

    // Creates the table, or puts it on the field's window; then places it.
    void buildSuggestionsTable();
    // Places the table 2 points inside the field's edges, just below it, as tall as its rows,
    // and reloads it.
    void layoutSuggestionsTable();
    // Refills the rows from dataList.
    void reloadSuggestions();
    // A tap on row `row`.
    void selectRow(int row);

Q_SIGNALS:
    void dropDownItemSelected(const std::shared_ptr<IDropDownItem>& item);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    int contentHeight() const;
    void removeTableFromWindow();

    QPointer<QListWidget> table_;
    QPointer<QWidget> window_;
    bool laidOutOnce_ = false;
    // Whether the table was showing when the field left the window.
    bool showOnReturn_ = false;
};
