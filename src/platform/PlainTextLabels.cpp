/*
 * Watches the application's events and switches labels still on the automatic format to plain text
 * at their polish event.
 */
#include "platform/PlainTextLabels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {
class PlainTextFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        }
        // False lets the event go on to the label, which still needs its polish.
        return false;
    }
};
}

namespace PlainTextLabels {

void install()
{
    // The application owns the filter; the pointer turns null with it, so a later application gets
    // its own.
    static QPointer<PlainTextFilter> filter;
    QCoreApplication* application = QCoreApplication::instance();
    if (filter || !application)
        return;
    filter = new PlainTextFilter(application);
    application->installEventFilter(filter);
}

}
