#include "platform/AlertAction.h"

AlertAction::AlertAction(const QString& title, Style style, std::function<void()> handler, QObject* parent)
    : QObject(parent)
    , title_(title)
    , style_(style)
    , handler_(std::move(handler))
{
}

void AlertAction::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    emit changed();
}
