#pragma once
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// A button of a navigation bar: a title or an icon (or a widget of its own), enabled or not, and what
// a tap does (a callback, and the triggered() signal). Its objectName is given to the button shown
// in the bar, so tests find it by name.
class QToolButton;

class BarButtonItem : public QObject
{
    Q_OBJECT
public:
    enum class Style { Plain, Done };
    // The platform's stock items; their titles are the platform's, not localized.
    enum class SystemItem { Add, Edit, Done, Cancel, Save };

    explicit BarButtonItem(const QString& title, std::function<void()> handler = {}, QObject* parent = nullptr);
    BarButtonItem(const QIcon& icon, std::function<void()> handler = {}, QObject* parent = nullptr);
    BarButtonItem(SystemItem item, std::function<void()> handler = {}, QObject* parent = nullptr);
    // A widget shown as it is (a badge button, a switch); the item takes it over.
    explicit BarButtonItem(QWidget* customView, QObject* parent = nullptr);
    ~BarButtonItem() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QIcon icon() const { return icon_; }
    void setIcon(const QIcon& icon);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    Style style() const { return style_; }
    void setStyle(Style style);
    QWidget* customView() const { return customView_; }
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

    // What a tap does: nothing when disabled; else the handler, then triggered().
    void trigger();

    // A button that shows this item in a bar (navigation bar, toolbar): its title or icon, its
    // enabled state and style as they are now, named after the item, triggering it when tapped.
    QToolButton* makeButton(QWidget* parent) const;

Q_SIGNALS:
    void triggered();
    void changed();

private:
    QString title_;
    QIcon icon_;
    bool enabled_ = true;
    Style style_ = Style::Plain;
    QPointer<QWidget> customView_;
    std::function<void()> handler_;
};
