#pragma once
#include <QDateTime>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include "platform/DatePicker.h"
#include <QPushButton>
#include <functional>

class QWidget;

// The two date fields of a report range (commissions, day closes): each shows its day as
// "dd/MM/yyyy" and, while edited, its date wheels in place of the keyboard under a bar with
// "Done". The wheels choose the day; each end keeps the time of day it was given, so the
// range is two instants, compared as such.
class DateRangeFields : public QObject
{
    Q_OBJECT
public:
    // The wheels are made now (named "datePickerStartDate", "datePickerEndDate"); makeBar()
    // ties them to their fields once the screen's view exists.
    explicit DateRangeFields(QWidget* screen);

    // The range's bar: the two fields (named `startName`, `endName`) and the load button
    // ("loadButton", running `load`). `capAtToday`: no day after the day of editing can be
    // chosen.
    QWidget* makeBar(const QString& startName, const QString& endName, bool capAtToday, std::function<void()> load);
    QLineEdit* startField() const { return startField_; }
    QLineEdit* endField() const { return endField_; }
    QPushButton* loadButton() const { return loadButton_; }

    QDateTime start() const { return start_; }
    QDateTime end() const { return end_; }
    // Sets both ends and shows them in their fields and wheels.
    void setRange(const QDateTime& start, const QDateTime& end);
    // The start is later than the end (equal instants are a range).
    bool isReversed() const { return start_ > end_; }

    // "yyyy-MM-dd" of each end, as the back office reads a day.
    QString startDayText() const { return start_.toString(QStringLiteral("yyyy-MM-dd")); }
    QString endDayText() const { return end_.toString(QStringLiteral("yyyy-MM-dd")); }

    DatePicker* startPicker() const { return startPicker_; }
    DatePicker* endPicker() const { return endPicker_; }

    // Writes the picker's day into its field and into its end of the range.
    void handleDatePicker(DatePicker* picker);
    // Both fields give up the keyboard focus, which closes the wheels.
    void doneButton();

private:
    void attach(QLineEdit* startField, QLineEdit* endField, bool capAtToday);
    void configureDateField(QLineEdit* field, DatePicker* picker);

    QPointer<QWidget> screen_;
    QPointer<QLineEdit> startField_;
    QPointer<QLineEdit> endField_;
    QPointer<QPushButton> loadButton_;
    QPointer<DatePicker> startPicker_;
    QPointer<DatePicker> endPicker_;
    QDateTime start_;
    QDateTime end_;
    bool capAtToday_ = false;
};
