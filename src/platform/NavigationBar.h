#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class NavigationItem;
class QLabel;
class QToolButton;

// The bar above a navigation controller's screens: the back button and the left items, the title
// in the middle, the right items (the first one outermost). It shows one NavigationItem and follows
// its changes. Widgets that the item lends (title view, custom views of its buttons) go back to
// having no parent when the bar shows something else; their owners keep them.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit NavigationBar(QWidget* parent = nullptr);

    // Shows `item`; the back button reads `backTitle` and shows when `canGoBack` and the item allows it.
    void showItem(NavigationItem* item, const QString& backTitle, bool canGoBack);
    NavigationItem* item() const { return item_; }
    QString titleText() const;
    QToolButton* backButton() const { return back_; }

Q_SIGNALS:
    void backTapped();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void giveBackLentWidgets();
    void layoutParts();

    QPointer<NavigationItem> item_;
    QString backTitle_;
    bool canGoBack_ = false;
    QWidget* left_;
    QWidget* right_;
    QToolButton* back_;
    QLabel* title_;
    QPointer<QWidget> titleView_;
    QList<QPointer<QWidget>> lent_;
};
