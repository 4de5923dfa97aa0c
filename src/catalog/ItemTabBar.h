#pragma once
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class QToolButton;

// A tab bar used as a row of commands at the bottom of a screen: each item has a title, an
// icon and a tag; a tap reports the item's tag and selects nothing.
class ItemTabBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit ItemTabBar(QWidget* parent = nullptr);

    // The item's button is named `name` (tests find it by name).
    QToolButton* addItem(const QString& name, const QIcon& icon, int tag);
    int count() const { return int(items_.size()); }
    // The tags in order.
    QList<int> tags() const;
    QToolButton* item(int tag) const;
    QString title(int tag) const;
    void setTitle(int tag, const QString& title);

Q_SIGNALS:
    void didSelectItem(int tag);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPointer<QToolButton>> items_;
};
