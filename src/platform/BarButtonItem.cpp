/*
 * Describes a button of a bar by title, icon, style, enabled state and handler, or by a custom
 * view. makeButton() builds a tool button from that state, and a click on it comes back through
 * trigger(), which runs the handler and then emits triggered(). The setters emit changed(), so
 * that a bar showing the item can update itself.
 */
#include "platform/BarButtonItem.h"

#include "platform/Localization.h"

#include <QToolButton>

namespace {
// System buttons speak the device language.
QString systemTitle(BarButtonItem::SystemItem item)
{
    switch (item) {
    case BarButtonItem::SystemItem::Add:
        return QStringLiteral("+");
    case BarButtonItem::SystemItem::Edit:
        return localized(QStringLiteral("Edit"));
    case BarButtonItem::SystemItem::Done:
        return localized(QStringLiteral("Done"));
    case BarButtonItem::SystemItem::Cancel:
        return localized(QStringLiteral("Cancel"));
    case BarButtonItem::SystemItem::Save:
        return localized(QStringLiteral("Save"));
    }
    return {};
}
}

BarButtonItem::BarButtonItem(const QString& title, std::function<void()> handler, QObject* parent)
    : QObject(parent)
    , title_(title)
    , handler_(std::move(handler))
{
}

BarButtonItem::BarButtonItem(const QIcon& icon, std::function<void()> handler, QObject* parent)
    : QObject(parent)
    , icon_(icon)
    , handler_(std::move(handler))
{
}

BarButtonItem::BarButtonItem(SystemItem item, std::function<void()> handler, QObject* parent)
    : BarButtonItem(systemTitle(item), std::move(handler), parent)
{
    // The delegated constructor has set the members by now, so this assignment is what remains of
    // the style.
    if (item == SystemItem::Done || item == SystemItem::Save)
        style_ = Style::Done;
}

BarButtonItem::BarButtonItem(QWidget* customView, QObject* parent)
    : QObject(parent)
    , customView_(customView)
{
}

// The custom view goes with the item even if a bar is its parent at that moment; Qt then takes it
// out of the parent's children.
BarButtonItem::~BarButtonItem()
{
    // The custom view lives in a bar while shown there; otherwise it is ours.
    delete customView_.data();
}

void BarButtonItem::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    emit changed();
}

// Emits changed() without comparing, as QIcon has no equality operator.
void BarButtonItem::setIcon(const QIcon& icon)
{
    icon_ = icon;
    emit changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // A custom view is a widget on its own and would not follow the item's flag otherwise.
    if (customView_)
        customView_->setEnabled(enabled);
    emit changed();
}

void BarButtonItem::setStyle(Style style)
{
    if (style_ == style)
        return;
    style_ = style;
    emit changed();
}

void BarButtonItem::trigger()
{
    if (!enabled_)
        return;
    if (handler_) {
        auto handler = handler_; // the handler may replace itself
        handler();
    }
    emit triggered();
}

QToolButton* BarButtonItem::makeButton(QWidget* parent) const
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName().isEmpty() ? QStringLiteral("barButtonItem") : objectName());
    button->setProperty("barButton", true);
    button->setProperty("barButtonStyle", style_ == Style::Done ? "done" : "plain");
    button->setText(title_);
    button->setIcon(icon_);
    button->setIconSize(QSize(28, 28));
    button->setToolButtonStyle(title_.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setEnabled(enabled_);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // The item is the context object, so the connection ends with it and a button that outlives it
    // does nothing when clicked. trigger() is not const, hence the cast.
    QPointer<BarButtonItem> guarded(const_cast<BarButtonItem*>(this));
    QObject::connect(button, &QToolButton::clicked, guarded.data(), [guarded] {
        if (guarded)
            guarded->trigger();
    });
    return button;
}
