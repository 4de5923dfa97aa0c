#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>

class BarButtonItem;

// A bar of buttons, as wide as its parent lets it be and 44 points high: the accessory bar
// above an input panel, for one. Items are laid out from left to right; a null item is a
// flexible space that takes what the buttons leave.
//
//   auto* bar = new Toolbar;
//   bar->setItems({new BarButtonItem(localized("Clear"), clear), nullptr, doneItem});
class Toolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit Toolbar(QWidget* parent = nullptr);

    // The bar takes the items over (those without a parent) and shows them as they are now.
    void setItems(const QList<BarButtonItem*>& items);
    QList<BarButtonItem*> items() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // An item changed its title, state or style.
    void rebuild();

    QList<QPointer<BarButtonItem>> items_;
};
