/*
 * Shows one wheel per component, side by side. reloadAllComponents() fits the number of wheels to
 * the data source, and loadComponent() fills each with titles and a width from the delegate. The
 * queries read the wheels rather than the data source, so they answer with what was last loaded.
 */
#include "platform/PickerView.h"

#include "platform/PickerWheel.h"

#include <QHBoxLayout>

PickerView::PickerView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pickerView"));
    setFixedHeight(kDefaultHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretches stay at both ends: wheels go in before the last one, the first at index 1, the
    // second at index 2.
    layout->addStretch(1);
    layout->addStretch(1);
}

void PickerView::reloadAllComponents()
{
    // Without a data source, or with a negative count, all wheels are removed.
    const int wanted = dataSource_ ? qMax(0, dataSource_->numberOfComponents(this)) : 0;
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    while (wheels_.size() > wanted) {
        PickerWheel* wheel = wheels_.takeLast();
        layout->removeWidget(wheel);
        wheel->hide();
        // The user's tap on it may be what is running now.
        wheel->deleteLater();
    }
    while (wheels_.size() < wanted) {
        // The count before the append is the new wheel's index. Wheels are removed only from the
        // end, so the index captured below stays right as long as the wheel is in the list.
        const int component = int(wheels_.size());
        auto* wheel = new PickerWheel(this);
        wheel->setObjectName(QStringLiteral("pickerComponent%1").arg(component));
        connect(wheel, &PickerWheel::rowChosen, this, [this, component](int row) {
            // The delegate is looked up at each choice, so one set after the wheel was made is
            // used too.
            if (auto* delegate = delegate_.get())
                delegate->didSelectRow(this, row, component);
        });
        // Between the two stretches that centre the components.
        layout->insertWidget(layout->count() - 1, wheel);
        wheels_.append(wheel);
    }
    for (int component = 0; component < wanted; ++component)
        loadComponent(component);
}

void PickerView::reloadComponent(int component)
{
    if (component >= 0 && component < wheels_.size())
        loadComponent(component);
}

void PickerView::loadComponent(int component)
{
    PickerWheel* wheel = wheels_.at(component);
    const int rows = dataSource_ ? qMax(0, dataSource_->numberOfRows(this, component)) : 0;
    QStringList titles;
    titles.reserve(rows);
    // Without a delegate the rows still exist, with empty titles.
    for (int row = 0; row < rows; ++row)
        titles.append(delegate_ ? delegate_->titleForRow(this, row, component) : QString());
    wheel->setTitles(titles);
    const int width = delegate_ ? delegate_->widthForComponent(this, component) : 0;
    if (width > 0) {
        wheel->setFixedWidth(width);
    } else {
        // An earlier load may have fixed the width, which sets both minimum and maximum; both must
        // be undone before the wheel can share the free space.
        wheel->setMinimumWidth(0);
        wheel->setMaximumWidth(QWIDGETSIZE_MAX);
        wheel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
}

int PickerView::numberOfRowsInComponent(int component) const
{
    const PickerWheel* wheel = this->wheel(component);
    return wheel ? wheel->count() : 0;
}

QString PickerView::titleForRow(int row, int component) const
{
    const PickerWheel* wheel = this->wheel(component);
    // The row is checked before item(row) is read; a row or component out of range gives an empty
    // string.
    return wheel && row >= 0 && row < wheel->count() ? wheel->item(row)->text() : QString();
}

int PickerView::selectedRow(int component) const
{
    const PickerWheel* wheel = this->wheel(component);
    return wheel ? wheel->selectedRow() : -1;
}

void PickerView::selectRow(int row, int component, bool animated)
{
    if (PickerWheel* wheel = this->wheel(component))
        wheel->selectRow(row, animated);
}

// Null for an index out of range, which the callers turn into 0, an empty string, -1 or no action.
PickerWheel* PickerView::wheel(int component) const
{
    return component >= 0 && component < wheels_.size() ? wheels_.at(component) : nullptr;
}
