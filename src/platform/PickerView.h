#pragma once
#include "platform/DelegatePointer.h"

#include <QList>
#include <QString>
#include <QWidget>

class PickerView;
class PickerWheel;

// What a picker shows: how many components (wheels) and how many rows each has.
class PickerViewDataSource
{
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView* picker) = 0;
    virtual int numberOfRows(PickerView* picker, int component) = 0;
};

// The titles of a picker's rows, the widths of its components and the user's choices.
class PickerViewDelegate
{
public:
    virtual ~PickerViewDelegate() = default;
    virtual QString titleForRow(PickerView* picker, int row, int component) = 0;
    // A width in points; 0 or less shares the picker's width equally.
    virtual int widthForComponent(PickerView*, int) { return 0; }
    // The user chose `row` in `component` (never called for selectRow()).
    virtual void didSelectRow(PickerView*, int, int) {}
};

// A picker of one or more components side by side, each a wheel of titled rows with one
// selected row: what a text field shows in place of the keyboard to choose from a list.
// The data source and the delegate are asked again at every reload; each component keeps its
// selected row across reloads, within its new rows.
class PickerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultHeight = 200;

    explicit PickerView(QWidget* parent = nullptr);

    void setDataSource(PickerViewDataSource* dataSource) { dataSource_ = dataSource; }
    void setDelegate(PickerViewDelegate* delegate) { delegate_ = delegate; }

    // Asks the data source and the delegate for everything again.
    void reloadAllComponents();
    void reloadComponent(int component);

    // As last loaded.
    int numberOfComponents() const { return int(wheels_.size()); }
    int numberOfRowsInComponent(int component) const;
    QString titleForRow(int row, int component) const;
    // -1 when the component does not exist or has no rows.
    int selectedRow(int component) const;
    // Selects without telling the delegate; a row or component that does not exist is ignored.
    void selectRow(int row, int component, bool animated);

    // The wheel of a component (tests tap its rows as a user would), or null.
    PickerWheel* wheel(int component) const;

private:
    void loadComponent(int component);

    DelegatePointer<PickerViewDataSource> dataSource_;
    DelegatePointer<PickerViewDelegate> delegate_;
    QList<PickerWheel*> wheels_;
};
