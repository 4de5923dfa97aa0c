/*
 * Shows one date on three wheels and reads it back from them when one is turned. date_ is what
 * counts: the setters and wheelTurned() change it, put it within the limits through bounded(),
 * then have fillWheels() build the rows anew. Only wheelTurned() emits dateChanged(); a date moved
 * by a new limit is not announced.
 */
#include "platform/DatePicker.h"

#include "platform/Localization.h"
#include "platform/PickerWheel.h"

#include <QHBoxLayout>
#include <QLocale>

namespace {
// Years offered around the date when no limit says otherwise.
constexpr int kOpenYears = 100;

QLocale monthLocale()
{
    return Localization::language() == QLatin1String("it") ? QLocale(QLocale::Italian) : QLocale(QLocale::English);
}
}

DatePicker::DatePicker(QWidget* parent)
    : QWidget(parent)
    , date_(QDate::currentDate())
    , day_(new PickerWheel(this))
    , month_(new PickerWheel(this))
    , year_(new PickerWheel(this))
{
    setObjectName(QStringLiteral("datePicker"));
    setFixedHeight(kDefaultHeight);
    setMinimumWidth(kDefaultWidth);
    day_->setObjectName(QStringLiteral("dayWheel"));
    month_->setObjectName(QStringLiteral("monthWheel"));
    year_->setObjectName(QStringLiteral("yearWheel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Of ten parts the month gets five for its names: at the default width of 320, about 64, 160
    // and 96 pixels.
    layout->addWidget(day_, 2);
    layout->addWidget(month_, 5);
    layout->addWidget(year_, 3);
    for (PickerWheel* wheel : {day_, month_, year_})
        connect(wheel, &PickerWheel::rowChosen, this, &DatePicker::wheelTurned);
    fillWheels();
}

void DatePicker::setDate(const QDate& date, bool)
{
    if (!date.isValid())
        return;
    date_ = bounded(date);
    fillWheels();
}

void DatePicker::setMinimumDate(const std::optional<QDate>& date)
{
    minimum_ = date && date->isValid() ? date : std::nullopt;
    date_ = bounded(date_);
    fillWheels();
}

void DatePicker::setMaximumDate(const std::optional<QDate>& date)
{
    maximum_ = date && date->isValid() ? date : std::nullopt;
    date_ = bounded(date_);
    fillWheels();
}

PickerWheel* DatePicker::wheel(int index) const
{
    switch (index) {
    case 0: return day_;
    case 1: return month_;
    case 2: return year_;
    default: return nullptr;
    }
}

QDate DatePicker::bounded(QDate date) const
{
    if (minimum_ && date < *minimum_)
        date = *minimum_;
    if (maximum_ && date > *maximum_)
        date = *maximum_;
    return date;
}

void DatePicker::fillWheels()
{
    QStringList days;
    for (int day = 1; day <= date_.daysInMonth(); ++day)
        days.append(QString::number(day));
    QStringList months;
    const QLocale locale = monthLocale();
    for (int month = 1; month <= 12; ++month)
        months.append(locale.standaloneMonthName(month));
    // Open ends follow the shown date: in 2024 without limits the years run from 1924 to 2124,
    // with 2024 at row 100. firstYear_ is kept because wheelTurned() adds the chosen row to it.
    firstYear_ = minimum_ ? minimum_->year() : date_.year() - kOpenYears;
    const int lastYear = maximum_ ? maximum_->year() : date_.year() + kOpenYears;
    QStringList years;
    for (int year = firstYear_; year <= lastYear; ++year)
        years.append(QString::number(year));

    day_->setTitles(days);
    month_->setTitles(months);
    year_->setTitles(years);
    day_->selectRow(date_.day() - 1, false);
    month_->selectRow(date_.month() - 1, false);
    year_->selectRow(date_.year() - firstYear_, false);
}

void DatePicker::wheelTurned()
{
    const int year = firstYear_ + year_->selectedRow();
    const int month = month_->selectedRow() + 1;
    // Going from 31 January to April gives min(31, 30), so 30 April; QDate(year, 4, 31) would be
    // invalid.
    const int day = qMin(day_->selectedRow() + 1, QDate(year, month, 1).daysInMonth());
    date_ = bounded(QDate(year, month, day));
    // The month may have another number of days now, and a limit may have moved the date, so the
    // rows are set again.
    fillWheels();
    emit dateChanged(date_);
}
