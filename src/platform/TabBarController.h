#pragma once
#include "platform/ViewController.h"

class QToolButton;

// Screens side by side behind a tab bar at the bottom: one tab per screen, titled by its
// tabBarItem(). Switching tabs makes the old screen disappear and the new one appear. A subclass may
// refuse a tap on a tab (shouldSelectViewController) and hear of it (didSelectViewController).
class TabBarController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int kTabBarHeight = 56;

    explicit TabBarController(QWidget* parent = nullptr);

    // Keeps the selected screen selected when it stays, else selects the first.
    void setViewControllers(const QList<ViewController*>& screens, bool animated = false);
    QList<ViewController*> viewControllers() const { return childViewControllers(); }

    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(ViewController* screen);

    QWidget* tabBar() const { return tabBar_; }
    // The button of a tab, for tests and styling (objectName "tabBarButton", property "tabIndex").
    QToolButton* tabButton(int index) const;

Q_SIGNALS:
    void selectedIndexChanged(int index);

protected:
    virtual bool shouldSelectViewController(ViewController* screen);
    virtual void didSelectViewController(ViewController* screen);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select(int index);
    void tabTapped(int index);
    void rebuildTabs();

    QWidget* content_;
    QWidget* tabBar_;
    QList<QToolButton*> buttons_;
    int selectedIndex_ = -1;
};
