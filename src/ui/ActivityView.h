#pragma once
#include "backoffice/ProgressOverlay.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class ActivityPanel;

// The busy indicator drawn for the counted progress overlay: a rounded panel with a spinner and
// one line of text, centred over the top-most screen of the main window, dimming nothing by
// default and ignoring every mouse, key and touch input while it is up.
//
// Counting is the ProgressOverlay's: show() takes a count, hide() (from any thread) gives one back
// on the main thread, and the panel goes with the last count. Install it once at start-up:
//   ActivityView::install();
//   ProgressOverlay::current().show(localized("Loading") + "...");
class ActivityView : public ProgressOverlay
{
public:
    struct Settings
    {
        QColor backgroundColor{227, 232, 235};
        QColor activityColor{Qt::black};
        QColor textColor{80, 80, 80};
        QString fontFamily = QStringLiteral("Helvetica Neue");
        bool showsShadow = true;
        bool loadsOverApplicationWindow = true;
        bool darkensBackground = false;
    };

    static ActivityView& shared();
    // Makes the shared view the back office's current progress overlay.
    static void install();
    static Settings& settings();

    // The panel now shown (or waiting for its fade-in), else null.
    QWidget* panel() const;
    // True while a panel that blocks input is up.
    static bool isIgnoringInput();
    // The panel size, computed once from the window's shorter side.
    static QSize panelSize(const QSize& windowSize);

protected:
    void presentOverlay(const QString& text, bool blockTouches) override;
    void changeText(const QString& text) override;
    void removeOverlay() override;

private:
    ActivityView() = default;
    bool createPanel(const QString& text, bool blockTouches);
    void attachPanel();

    QPointer<ActivityPanel> panel_;
    QPointer<QWidget> dimView_;
    bool blockTouches_ = true;
    bool removing_ = false;
};

// The panel itself.
class ActivityPanel : public QWidget
{
    Q_OBJECT
public:
    ActivityPanel(const QSize& size, const QString& text, bool blocksInput);
    ~ActivityPanel() override;

    QLabel* textLabel() const { return textLabel_; }
    void setText(const QString& text);
    bool blocksInput() const { return blocksInput_; }
    // Gives input back (once) and stops the spinner.
    void releaseInput();
    void stop();
    // Keeps the panel centred on `target` (in its parent's coordinates) as the parent resizes.
    void centreOn(QWidget* target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recentre();
    void fitText();

    QLabel* textLabel_;
    QPointer<QWidget> target_;
    bool blocksInput_;
    int spinTimer_ = 0;
    int spinStep_ = 0;
};
