#pragma once
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <memory>

class QListWidget;

// A suggestion of the drop-down text field: the row shows its name.
class IDropDownItem
{
public:
    virtual ~IDropDownItem() = default;
    virtual QString name() const = 0;
};
using DropDownItems = QList<std::shared_ptr<IDropDownItem>>;

// A text field with a list of suggestions floating in the window just under it, so that it can
// hang over the views below. The owner fills dataList, builds and places the table, and shows or
// hides it; a tap on a suggestion ends editing, hides the table and emits dropDownItemSelected().
//   field->dataList = cardTypes;
//   field->buildSuggestionsTable();
//   field->tableView()->show();
class DropDownTextField : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    explicit DropDownTextField(QWidget* parent = nullptr);
    ~DropDownTextField() override;

    DropDownItems dataList;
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
};
