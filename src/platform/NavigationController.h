#pragma once
#include "platform/ViewController.h"

#include <QPointer>
#include <functional>

class NavigationBar;
class NavigationItem;
class QAbstractAnimation;

// A stack of screens under a navigation bar. The top screen fills the content; the bar shows its
// navigation item, with a back button titled after the screen below (its back-button title, its
// title, or "Back") that pops. Pushes slide in from the right and pops slide back, unless not
// animated. A screen that leaves the stack is released as ViewController describes.
class NavigationController : public ViewController
{
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root = nullptr, QWidget* parent = nullptr);

    void pushViewController(ViewController* screen, bool animated);
    // The popped screen (deleted at the next pass of the event loop unless kept or shown again);
    // null at the root.
    ViewController* popViewController(bool animated);
    // Pops down to `screen`, which stays; returns the popped ones (empty when `screen` is not here).
    QList<ViewController*> popToViewController(ViewController* screen, bool animated);
    QList<ViewController*> popToRootViewController(bool animated);
    // Replaces the whole stack; the last one is the top. Screens kept in the list keep their state.
    void setViewControllers(const QList<ViewController*>& screens, bool animated = false);

    QList<ViewController*> viewControllers() const { return childViewControllers(); }
    ViewController* topViewController() const;
    // The screen presented over the top screen if any, else the top screen.
    ViewController* visibleViewController() const;

    NavigationBar* navigationBar() const { return bar_; }
    bool isNavigationBarHidden() const;
    void setNavigationBarHidden(bool hidden, bool animated = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Direction { Forward, Back };
    void changeStack(const QList<ViewController*>& screens, bool animated, Direction direction);
    void slide(ViewController* from, ViewController* to, Direction direction, std::function<void()> done);
    void finishTransition();
    void updateBar();

    NavigationBar* bar_;
    QWidget* content_;
    QPointer<QAbstractAnimation> animation_;
    std::function<void()> finishAnimation_;
};
