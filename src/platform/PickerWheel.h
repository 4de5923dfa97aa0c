#pragma once
#include <QListWidget>
#include <QStringList>

// One turning column of a picker: a list of titles with one selected row, drawn in the band at
// its middle whatever the row (the first and the last too, with room above and below them)
// and whatever the wheel's height, after a resize too. A tap on a row selects it and emits rowChosen(); selectRow() selects without
// telling anyone, as the platform's pickers do. It never takes the keyboard focus, so a field
// being edited stays so while the user turns it.
class PickerWheel : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;

    explicit PickerWheel(QWidget* parent = nullptr);

    // Replaces the titles; the selected row stays where it was, within the new rows (none
    // when there are none, the first when there was none).
    void setTitles(const QStringList& titles);
    QStringList titles() const;
    // -1 when the wheel has no rows.
    int selectedRow() const { return selected_; }
    // A row outside the wheel's rows is ignored. The wheel turns at once, animated or not.
    void selectRow(int row, bool animated);
    // A user's tap on `row`, as if made on the screen.
    void tapRow(int row);

Q_SIGNALS:
    void rowChosen(int row);

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The scroll offset that puts `row`'s middle at the wheel's middle.
    int centringOffset(int row) const;
    void showSelection();

    int selected_ = -1;
};
