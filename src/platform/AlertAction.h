#pragma once
#include <QObject>
#include <QString>
#include <functional>

// A button of an alert: its title, its style, what a tap does, and whether it can be tapped.
class AlertAction : public QObject
{
    Q_OBJECT
public:
    enum class Style { Default, Cancel, Destructive };

    AlertAction(const QString& title, Style style, std::function<void()> handler, QObject* parent = nullptr);

    QString title() const { return title_; }
    Style style() const { return style_; }
    const std::function<void()>& handler() const { return handler_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void changed();

private:
    QString title_;
    Style style_;
    std::function<void()> handler_;
    bool enabled_ = true;
};
