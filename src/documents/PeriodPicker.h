#pragma once
#include "platform/PickerView.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLineEdit;
class QWidget;

// The period wheel of the electronic-invoice and health-expense screens: "all not sent" and
// the thirteen months to now, shown by a text field in place of the keyboard with a "Done"
// bar. Choosing a row writes its title into the field; Done runs the screen's action.
class PeriodPicker : public QObject, public PickerViewDataSource, public PickerViewDelegate
{
    Q_OBJECT
public:
    // The picker is made now; attach() ties it to its field once the screen's view exists.
    explicit PeriodPicker(QWidget* screen);

    void attach(QLineEdit* field, std::function<void()> done);
    // Builds the rows, selects row 0 and shows its title in the field.
    void buildPeriods();

    PickerView* picker() const { return picker_; }
    const QStringList& titles() const { return titles_; }
    int selectedRow() const;

    int numberOfComponents(PickerView*) override { return 1; }
    int numberOfRows(PickerView*, int) override { return int(titles_.size()); }
    QString titleForRow(PickerView*, int row, int) override { return titles_.value(row); }
    void didSelectRow(PickerView* picker, int row, int component) override;

private:
    void setUpInput();

    QPointer<QWidget> screen_;
    QPointer<QLineEdit> field_;
    QPointer<PickerView> picker_;
    QStringList titles_;
    std::function<void()> done_;
};
