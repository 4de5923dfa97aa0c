/*
 * Lays out a row of equal command buttons under a thin top line and turns a click on one into its
 * tag. The tag is kept on the button itself as a dynamic property, so lookup, listing and
 * retitling read it back from there. Titles go in through setTitle and come out through title,
 * which together hide the way a button stores an "&".
 */
#include "catalog/ItemTabBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

ItemTabBar::ItemTabBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabBar"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    // The one-pixel top margin keeps the buttons off the line that paintEvent draws there.
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
}

QToolButton* ItemTabBar::addItem(const QString& name, const QIcon& icon, int tag)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setProperty("tag", tag);
    button->setIcon(icon);
    button->setIconSize(QSize(26, 26));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setStyleSheet(QStringLiteral("QToolButton { color: #007AFF; font-size: 13px; border: none; }"));
    connect(button, &QToolButton::clicked, this, [this, tag] { Q_EMIT didSelectItem(tag); });
    // The same stretch for each button aims at equal widths, which
    // ProductDetailViewController::pickerAnchor counts on when it divides the bar's width by the
    // number of items.
    static_cast<QHBoxLayout*>(layout())->addWidget(button, 1);
    items_.append(button);
    return button;
}

QList<int> ItemTabBar::tags() const
{
    QList<int> list;
    for (const auto& button : items_)
        list.append(button->property("tag").toInt());
    return list;
}

QToolButton* ItemTabBar::item(int tag) const
{
    for (const auto& button : items_) {
        if (button && button->property("tag").toInt() == tag)
            return button;
    }
    return nullptr;
}

QString ItemTabBar::title(int tag) const
{
    const QToolButton* button = item(tag);
    // Undoes the doubling of setTitle: a stored "Black && White" reads back as "Black & White". An
    // unknown tag gives an empty title.
    return button ? QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) : QString();
}

void ItemTabBar::setTitle(int tag, const QString& title)
{
    if (QToolButton* button = item(tag))
        // A colour or size name as it is: an "&" is no shortcut mark.
        button->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void ItemTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(247, 247, 247));
    painter.fillRect(QRect(0, 0, width(), 1), QColor(178, 178, 178));
}
