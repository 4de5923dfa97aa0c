#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;

// The codes that a keyboard-wedge reader types into one field, each ended by Return. The field
// keeps taking its keys while the "please wait" panel blocks all other input, so that a code
// scanned while the back office is busy arrives whole. Each code leaves the field at its Return
// (the field is free for the next one at once) and is handed to `take` once the back office has
// nothing outstanding, one at a time and in the order scanned: a second code waits until what the
// first one started has been answered.
class WedgeCodeReader : public QObject
{
    Q_OBJECT
public:
    // Reads `field` (it becomes the reader's parent) and hands each code, empty ones included,
    // to `take`.
    WedgeCodeReader(QLineEdit* field, std::function<void(const QString& code)> take);

    // The field's text as a code, as Return does (a check button's tap).
    void submit();
    // The codes read and not handed over yet.
    int waitingCount() const { return int(waiting_.size()); }

private:
    void handOver();

    QPointer<QLineEdit> field_;
    std::function<void(const QString&)> take_;
    QStringList waiting_;
    bool handOverAsked_ = false;
};
