#pragma once
#include <QDate>
#include <QWidget>
#include <optional>

class PickerWheel;

// A date picker with wheels, in date-only mode: day, month and year side by side. A date set
// or chosen outside the earliest or latest selectable date moves to that limit; a day beyond
// the end of the chosen month moves to its last day. A text field shows one, or two side by
// side in one container, in place of the keyboard.
class DatePicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultHeight = 200;
    static constexpr int kDefaultWidth = 320;

    // Starts on today's date.
    explicit DatePicker(QWidget* parent = nullptr);

    QDate date() const { return date_; }
    // Shows `date` (an invalid one is ignored) without emitting dateChanged().
    void setDate(const QDate& date, bool animated = false);

    std::optional<QDate> minimumDate() const { return minimum_; }
    void setMinimumDate(const std::optional<QDate>& date);
    std::optional<QDate> maximumDate() const { return maximum_; }
    void setMaximumDate(const std::optional<QDate>& date);

    // The wheels, for tests that turn them as a user would: 0 day, 1 month, 2 year.
    PickerWheel* wheel(int index) const;

Q_SIGNALS:
    // The user turned a wheel; `date` is the date now shown.
    void dateChanged(const QDate& date);

private:
    QDate bounded(QDate date) const;
    void fillWheels();
    void wheelTurned();

    QDate date_;
    std::optional<QDate> minimum_;
    std::optional<QDate> maximum_;
    int firstYear_ = 0;
    PickerWheel* day_;
    PickerWheel* month_;
    PickerWheel* year_;
};
