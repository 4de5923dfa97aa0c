#pragma once
#include <QObject>
#include <functional>

// One animated change of views, as the tablet's view animation: `step` is called with the progress
// from 0 to 1 (linear) and must set the views for it; `completion` runs once at the end. Both are
// dropped when `owner` is deleted first. With ViewController's animations off the change is done at
// once: step(1), then completion, before animate() returns.
class ViewAnimation
{
public:
    static void animate(QObject* owner, double seconds, std::function<void(double progress)> step,
                        std::function<void()> completion = {});
    // Tests: sees the duration of every animation asked for (null: none).
    static void setObserver(std::function<void(double seconds)> observer);
};
