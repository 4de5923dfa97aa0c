#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class BarButtonItem;

// What a screen shows in the navigation bar while it is on top: its title (or a title widget), the
// bar button items on the left and on the right, and whether the back button shows. Items set here
// become children of this item unless they already have a parent.
class NavigationItem : public QObject
{
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);
    ~NavigationItem() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    // A widget in place of the title text (a search field, a segmented control); the item takes it over.
    QWidget* titleView() const { return titleView_; }
    void setTitleView(QWidget* view);
    // The title that the back button shows while the next screen is on top; empty: this title.
    QString backButtonTitle() const { return backButtonTitle_; }
    void setBackButtonTitle(const QString& title);

    QList<BarButtonItem*> leftBarButtonItems() const;
    void setLeftBarButtonItems(const QList<BarButtonItem*>& items);
    BarButtonItem* leftBarButtonItem() const;
    void setLeftBarButtonItem(BarButtonItem* item); // null clears
    QList<BarButtonItem*> rightBarButtonItems() const;
    void setRightBarButtonItems(const QList<BarButtonItem*>& items);
    BarButtonItem* rightBarButtonItem() const;
    void setRightBarButtonItem(BarButtonItem* item); // null clears

    // The back button shows below the root unless hidden here, or replaced by left items (unless
    // leftItemsSupplementBackButton).
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);
    bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
    void setLeftItemsSupplementBackButton(bool supplement);

Q_SIGNALS:
    void changed();

private:
    void adopt(const QList<BarButtonItem*>& items);

    QString title_;
    QPointer<QWidget> titleView_;
    QString backButtonTitle_;
    QList<QPointer<BarButtonItem>> left_;
    QList<QPointer<BarButtonItem>> right_;
    bool hidesBackButton_ = false;
    bool leftItemsSupplementBackButton_ = false;
};
