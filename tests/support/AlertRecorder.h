#pragma once
#include "platform/AlertController.h"
#include "platform/AlertPresenter.h"
#include "SourceLocation.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testing_support {

// Stands in for the alert presenter in tests: keeps every alert and notice shown, as it was when
// shown, and lets a test tap an action by its title or fill a text field, as a user would.
// A failed tap or fill records a test failure at the caller's line and returns false.
class AlertRecorder : public AlertPresenter
{
public:
    struct Field
    {
        QString placeholder;
        QString text;
        bool secure = false;
        AlertTextField::KeyboardKind keyboard = AlertTextField::KeyboardKind::Default;
    };
    struct Entry
    {
        QString title;
        QString message;
        AlertController::Style style = AlertController::Style::Alert;
        QStringList actionTitles; // in the order added
        QList<QSize> actionImageSizes; // per action, in points; empty when it has no picture
        QString preferredActionTitle;
        QList<Field> fields;      // as they were when shown
        QPointer<QWidget> from;
        QPointer<AlertController> alert;
        bool closed = false;

        // A notice: no buttons.
        bool isNotice() const { return actionTitles.isEmpty(); }
    };

    // Replaces the process-wide recorder with a fresh one and makes it the current presenter.
    static AlertRecorder& install();
    // The installed recorder (installs one when there is none).
    static AlertRecorder& instance();

    ~AlertRecorder() override;

    void present(AlertController* alert, QWidget* from) override;
    void dismiss(AlertController* alert) override;

    const QList<Entry>& alerts() const { return entries_; }
    int count() const { return int(entries_.size()); }
    // The last alert shown (an empty entry when none was).
    Entry last() const;
    // The last alert shown that is still open, or null.
    AlertController* openAlert() const;
    void clear() { entries_.clear(); }

    // Taps the action titled `title` on the last open alert: it closes and the handler runs.
    bool tap(const QString& title, SourceLocation where = SourceLocation::current());
    // Types `text` into text field `index` of the last open alert.
    bool fillTextField(int index, const QString& text, SourceLocation where = SourceLocation::current());

private:
    AlertController* requireOpenAlert(SourceLocation where) const;

    QList<Entry> entries_;
};

}
