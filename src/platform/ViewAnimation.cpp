/*
 * Runs a timed change by feeding progress to a callback, or applies it at once when animations are
 * off, the owner is null or the duration rounds to zero.
 */
#include "platform/ViewAnimation.h"

#include "platform/ViewController.h"

#include <QPointer>
#include <QVariantAnimation>

namespace {
std::function<void(double)>& observer()
{
    static std::function<void(double)> current;
    return current;
}
}

void ViewAnimation::setObserver(std::function<void(double seconds)> observer_)
{
    observer() = std::move(observer_);
}

void ViewAnimation::animate(QObject* owner, double seconds, std::function<void(double progress)> step,
                            std::function<void()> completion)
{
    if (observer())
        observer()(seconds);
    // Rounds to the nearest millisecond: 0.25 s gives 250, while 0.0004 s gives 0 and takes the
    // immediate path below.
    const int ms = int(seconds * 1000.0 + 0.5);
    if (!ViewController::animationsEnabled() || ms <= 0 || !owner) {
        if (step)
            step(1.0);
        if (completion)
            completion();
        return;
    }
    // As a child of the owner the animation dies with it, and neither callback runs after that.
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [step](const QVariant& value) {
        if (step)
            step(value.toDouble());
    });
    QObject::connect(animation, &QVariantAnimation::finished, animation, [step, completion] {
        if (step)
            step(1.0);
        if (completion)
            completion();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
