/*
 * Keeps a start and an end instant in step with two read-only text fields and two date pickers.
 * Setting the range writes to fields and pickers together; turning a picker writes its day back to
 * its field and to its end of the range. The pickers exist from construction, but they are
 * connected only when the bar is made, so makeBar() has to run before the fields can be edited.
 * The owning screen is the parent of this object, the pickers and the bar.
 */
#include "reports/DateRangeFields.h"

#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/Toolbar.h"
#include "records/Formatting.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString rangeDayText(const QDate& day)
{
    return formatDayMonthYear(day.day(), day.month(), day.year());
}

DatePicker* hiddenRangePicker(QWidget* screen, const QString& name)
{
    // The screen owns the picker, which stays hidden until configureDateField() gives it to a
    // field as its input view.
    auto* picker = new DatePicker(screen);
    picker->setObjectName(name);
    picker->hide();
    return picker;
}
}

DateRangeFields::DateRangeFields(QWidget* screen)
    : QObject(screen)
    , screen_(screen)
    , startPicker_(hiddenRangePicker(screen, QStringLiteral("datePickerStartDate")))
    , endPicker_(hiddenRangePicker(screen, QStringLiteral("datePickerEndDate")))
{
}

// Meant to be called once per object: a second call would connect the same pickers again through
// attach(). The bar belongs to the screen, and the caller places it in a layout.
QWidget* DateRangeFields::makeBar(const QString& startName, const QString& endName, bool capAtToday,
                                  std::function<void()> load)
{
    auto* bar = new QWidget(screen_);
    bar->setObjectName(QStringLiteral("dateRangeBar"));
    bar->setStyleSheet(QStringLiteral("QLineEdit { font-size: 18px; border: 1px solid #C7C7CC; border-radius: 6px; }"
                                      " QPushButton { background: #007AFF; color: white; border-radius: 6px;"
                                      " font-size: 17px; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* start = new QLineEdit(bar);
    start->setObjectName(startName);
    auto* end = new QLineEdit(bar);
    end->setObjectName(endName);
    loadButton_ = new QPushButton(localized(QStringLiteral("Load")), bar);
    loadButton_->setObjectName(QStringLiteral("loadButton"));
    loadButton_->setMinimumSize(120, 44);
    // `load` has to hold a function, since calling an empty std::function throws when the button
    // is clicked.
    connect(loadButton_, &QPushButton::clicked, this, [load = std::move(load)] { load(); });
    row->addWidget(start, 1);
    row->addWidget(end, 1);
    row->addWidget(loadButton_);
    attach(start, end, capAtToday);
    return bar;
}

void DateRangeFields::attach(QLineEdit* startField, QLineEdit* endField, bool capAtToday)
{
    startField_ = startField;
    endField_ = endField;
    capAtToday_ = capAtToday;
    for (QLineEdit* field : {startField, endField}) {
        // The text is changed by the pickers alone, so a field cannot show a day that differs from
        // the stored end through typing.
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::ClickFocus);
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumHeight(44);
        connect(field, &QLineEdit::returnPressed, this, [this] { doneButton(); });
    }
    InputViews::onBeginEditing(startField, this, [this] { configureDateField(startField_, startPicker_); });
    InputViews::onBeginEditing(endField, this, [this] { configureDateField(endField_, endPicker_); });
    for (DatePicker* picker : {startPicker_.data(), endPicker_.data()})
        connect(picker, &DatePicker::dateChanged, this, [this, picker] { handleDatePicker(picker); });
}

void DateRangeFields::setRange(const QDateTime& start, const QDateTime& end)
{
    // Both ends are stored before the pickers are moved, so a change they announce finds the new
    // time of day already in place and replaces just the date.
    start_ = start;
    end_ = end;
    startPicker_->setDate(start.date(), true);
    endPicker_->setDate(end.date(), true);
    if (startField_)
        startField_->setText(rangeDayText(start.date()));
    if (endField_)
        endField_->setText(rangeDayText(end.date()));
}

void DateRangeFields::configureDateField(QLineEdit* field, DatePicker* picker)
{
    if (!field || !picker || !screen_)
        return;
    // The limit is worked out at the start of editing, so a screen left open past midnight accepts
    // the new day.
    if (capAtToday_)
        picker->setMaximumDate(Clock::now().toLocalTime().date());
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] { doneButton(); });
    done->setObjectName(QStringLiteral("doneButton"));
    done->setStyle(BarButtonItem::Style::Done);
    InputViews::setPickerInput(field, picker, QSize(screen_->width(), DatePicker::kDefaultHeight),
                               QStringLiteral("datePickerContainer"), QStringLiteral("dateToolbar"), {nullptr, done});
    // The picker's day is written out even if the wheels are not turned, so field, range and
    // wheels agree from the moment editing starts.
    handleDatePicker(picker);
}

void DateRangeFields::handleDatePicker(DatePicker* picker)
{
    if (picker == startPicker_) {
        // Replacing the date leaves the time alone: an end of 15 May 14:20 moved to 12 May becomes
        // 12 May 14:20. An end that was not set before takes midnight.
        start_.setDate(picker->date());
        if (startField_)
            startField_->setText(rangeDayText(picker->date()));
    } else if (picker == endPicker_) {
        end_.setDate(picker->date());
        if (endField_)
            endField_->setText(rangeDayText(picker->date()));
    }
}

void DateRangeFields::doneButton()
{
    // Done does not say which field was being edited, so both are cleared; for the one without
    // focus this has no effect.
    if (startField_)
        startField_->clearFocus();
    if (endField_)
        endField_->clearFocus();
}
