/*
 * Feeds a picker with period titles and copies the chosen one into a text field. Call attach
 * before buildPeriods, or the first title reaches no field.
 */
#include "documents/PeriodPicker.h"

#include "documents/DocumentTexts.h"

#include "platform/BarButtonItem.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"

#include <QLineEdit>

PeriodPicker::PeriodPicker(QWidget* screen)
    : QObject(screen)
    , screen_(screen)
    , picker_(new PickerView(screen))
{
    picker_->setObjectName(QStringLiteral("datePicker"));
    picker_->hide();
    picker_->setDataSource(this);
    picker_->setDelegate(this);
}

void PeriodPicker::attach(QLineEdit* field, std::function<void()> done)
{
    field_ = field;
    done_ = std::move(done);
    InputViews::onBeginEditing(field, this, [this] { setUpInput(); });
}

void PeriodPicker::buildPeriods()
{
    // The picker reads its rows from titles_, so the list is filled before the reload.
    titles_ = documenttexts::periodTitles();
    picker_->reloadAllComponents();
    picker_->selectRow(0, 0, false);
    if (field_)
        field_->setText(titles_.value(0));
    picker_->reloadAllComponents();
}

int PeriodPicker::selectedRow() const
{
    // The picker is a QPointer; once it is gone, row 0 is reported.
    return picker_ ? picker_->selectedRow(0) : 0;
}

void PeriodPicker::didSelectRow(PickerView* picker, int, int)
{
    if (field_)
        field_->setText(titles_.value(picker->selectedRow(0)));
}

void PeriodPicker::setUpInput()
{
    if (!field_ || !screen_)
        return;
    // done_ is read when Done is tapped, so a later attach takes effect.
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] {
        if (done_)
            done_();
    });
    documenttexts::installPeriodInput(field_, picker_, screen_, done);
}
