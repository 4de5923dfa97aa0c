/*
 * Records alerts in place of the real presenter, so a test can read and answer them without a
 * user. present turns an alert into an Entry, which holds copies of its texts and guarded pointers
 * to the live objects, and dismiss marks that entry closed. tap and fillTextField reach the live
 * alert through requireOpenAlert, which takes the newest entry that is neither closed nor gone.
 * One static owner holds the installed recorder.
 */
#include "AlertRecorder.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

namespace testing_support {
namespace {
// Being static, the recorder can outlive the application object, which is why the destructor asks
// whether there still is one.
std::unique_ptr<AlertRecorder>& installed()
{
    static std::unique_ptr<AlertRecorder> recorder;
    return recorder;
}

// Recording a failure does not end the calling function, so the callers return false or null
// themselves.
void fail(const QString& message, SourceLocation where)
{
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
}
}

AlertRecorder& AlertRecorder::install()
{
    // Alerts left open under the old recorder close as it goes.
    auto fresh = std::make_unique<AlertRecorder>();
    // The new recorder becomes current before the assignment below destroys the old one, whose
    // destructor then leaves the presenter alone.
    AlertPresenter::setCurrent(fresh.get());
    installed() = std::move(fresh);
    return *installed();
}

AlertRecorder& AlertRecorder::instance()
{
    return installed() ? *installed() : install();
}

AlertRecorder::~AlertRecorder()
{
    if (&AlertPresenter::current() == this)
        AlertPresenter::setCurrent(nullptr);
    // Alerts left open close now: they must not call back into a recorder that is gone. (At exit,
    // after the application object, there is nothing left to close.)
    if (!QCoreApplication::instance())
        return;
    for (const Entry& entry : std::as_const(entries_)) {
        // The pointer is null once the alert has been deleted.
        if (entry.alert && entry.alert->isShown())
            entry.alert->dismiss();
    }
}

void AlertRecorder::present(AlertController* alert, QWidget* from)
{
    Entry entry;
    entry.title = alert->title();
    entry.message = alert->message();
    entry.style = alert->preferredStyle();
    for (const AlertAction* action : alert->actions()) {
        entry.actionTitles.append(action->title());
        const QPixmap image = action->image();
        // Sizes are in points: a picture 60 pixels wide at a device ratio of 2 is kept as 30.
        entry.actionImageSizes.append(image.isNull() ? QSize() : image.deviceIndependentSize().toSize());
    }
    if (alert->preferredAction())
        entry.preferredActionTitle = alert->preferredAction()->title();
    for (const AlertTextField* field : alert->textFields())
        entry.fields.append({field->placeholderText(), field->text(), field->isSecureTextEntry(), field->keyboardKind()});
    entry.from = from;
    entry.alert = alert;
    entries_.append(entry);
}

void AlertRecorder::dismiss(AlertController* alert)
{
    // The entry stays in the list, so count and last still include it. An alert presented twice
    // has both its entries closed.
    for (Entry& entry : entries_) {
        if (entry.alert == alert)
            entry.closed = true;
    }
}

AlertRecorder::Entry AlertRecorder::last() const
{
    return entries_.isEmpty() ? Entry{} : entries_.last();
}

AlertController* AlertRecorder::openAlert() const
{
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it) {
        if (!it->closed && it->alert)
            return it->alert;
    }
    return nullptr;
}

AlertController* AlertRecorder::requireOpenAlert(SourceLocation where) const
{
    AlertController* alert = openAlert();
    if (!alert) {
        QStringList shown;
        // No entry is open at this point, so one not marked closed must have lost its alert object
        // and is listed as "gone".
        for (const Entry& entry : entries_)
            shown.append(QStringLiteral("\"%1\" (%2)").arg(entry.title, entry.closed ? "closed" : "gone"));
        fail(QStringLiteral("no open alert; alerts shown: %1")
                 .arg(shown.isEmpty() ? QStringLiteral("none") : shown.join(QStringLiteral(", "))),
             where);
    }
    return alert;
}

bool AlertRecorder::tap(const QString& title, SourceLocation where)
{
    AlertController* alert = requireOpenAlert(where);
    if (!alert)
        return false;
    AlertAction* action = alert->action(title);
    // A disabled action counts as a failure, since a user could not press it either.
    if (!action || !action->isEnabled()) {
        QStringList titles;
        for (const AlertAction* each : alert->actions())
            titles.append(each->isEnabled() ? each->title() : each->title() + QStringLiteral(" (disabled)"));
        fail(QStringLiteral("alert \"%1\" has no enabled action \"%2\"; its actions: %3")
                 .arg(alert->title(), title, titles.join(QStringLiteral(", "))),
             where);
        return false;
    }
    alert->tap(action);
    return true;
}

bool AlertRecorder::fillTextField(int index, const QString& text, SourceLocation where)
{
    AlertController* alert = requireOpenAlert(where);
    if (!alert)
        return false;
    const QList<AlertTextField*> fields = alert->textFields();
    if (index < 0 || index >= fields.size()) {
        fail(QStringLiteral("alert \"%1\" has %2 text fields, no field %3").arg(alert->title()).arg(fields.size()).arg(index),
             where);
        return false;
    }
    fields.at(index)->setText(text);
    return true;
}

}
