/*
 * Counts outstanding work and turns the count into calls of three overlay hooks, which do nothing
 * in this base class. RequestProgress::begin() raises the activity count and then the current
 * overlay's count, and end() lowers both, so the two calls must come in pairs. Callbacks handed to
 * whenHidden() wait in the overlay until its count is back at zero, then start from zero-delay
 * timers.
 */
#include "backoffice/ProgressOverlay.h"

#include "backoffice/BackOfficeOperation.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"

#include <QTimer>

namespace {
ProgressOverlay*& installed()
{
    static ProgressOverlay* overlay = nullptr;
    return overlay;
}
}

ProgressOverlay::~ProgressOverlay()
{
    // Another overlay may have been installed since; destroying this one must not uninstall that
    // one.
    if (installed() == this)
        installed() = nullptr;
}

ProgressOverlay& ProgressOverlay::current()
{
    static ProgressOverlay counting;
    return installed() ? *installed() : counting;
}

void ProgressOverlay::setCurrent(ProgressOverlay* overlay)
{
    installed() = overlay;
}

void ProgressOverlay::show(const QString& text, bool blockTouches)
{
    text_ = text;
    // The test sees the count before the increment: 0 presents the overlay, 1 or more changes the
    // text alone, so blockTouches has effect just for the first count.
    if (count_++ == 0)
        presentOverlay(text, blockTouches);
    else
        changeText(text);
}

void ProgressOverlay::hide()
{
    runOnMainThread([this] { release(); });
}

void ProgressOverlay::release()
{
    if (count_ == 0)
        return;
    if (--count_ > 0)
        return;
    removeOverlay();
    // The list is emptied before the loop, so a callback is started once and later whenHidden()
    // calls begin a new list.
    const auto waiting = std::exchange(whenHidden_, {});
    for (const auto& [context, then] : waiting) {
        if (context)
            QTimer::singleShot(0, context, then);
    }
}

void ProgressOverlay::whenHidden(QObject* context, std::function<void()> then)
{
    if (!context || !then)
        return;
    if (count_ == 0)
        QTimer::singleShot(0, context, std::move(then));
    else
        whenHidden_.append({QPointer<QObject>(context), std::move(then)});
}

void ProgressOverlay::presentOverlay(const QString&, bool) {}
void ProgressOverlay::changeText(const QString&) {}
void ProgressOverlay::removeOverlay() {}

void NetworkActivityIndicator::begin()
{
    ++count_;
}

void NetworkActivityIndicator::end()
{
    if (count_ > 0)
        --count_;
}

void RequestProgress::begin(const BackOfficeOperation& operation)
{
    QString text = localized(QString::fromLatin1(operation.overlayKey));
    if (operation.overlayEllipsis)
        text += QStringLiteral("...");
    NetworkActivityIndicator::begin();
    ProgressOverlay::current().show(text, true);
}

void RequestProgress::end()
{
    NetworkActivityIndicator::end();
    ProgressOverlay::current().hide();
}
