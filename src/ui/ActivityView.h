#pragma once
#include "backoffice/ProgressOverlay.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class LoadingActivity;

// The busy indicator drawn for the counted progress overlay: a rounded panel with a spinner and
// one line of text, centred over the top-most screen of the main window, dimming nothing by
// default and ignoring every mouse, key and touch input while it is up (but the keys of a focused
// keyboard-wedge field, see letKeysThrough).
//
// It is the back office's progress overlay: the first use of the shared view installs it, so
// requests and screens count on the same panel. Every show() takes a count, every hide() gives one
// back, and the panel goes with the last count; a show while the panel is up only changes its text.
//   ActivityView::show(localized("Saving") + "...");
//   ... ActivityView::hide();
// hide() may be called from any thread: the count is then given back on the main thread.
class ActivityView : public ProgressOverlay
{
public:
    // True when a new panel was made; false when the panel already up only took the new text, or
    // when there is no window to show one in (the count is taken all the same). Main thread only.
    static bool show(const QString& text, bool disableTouches = true);
    // True when this call takes the panel away. From another thread the work is queued to the main
    // thread and the answer is false.
    static bool hide();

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
    // Makes the shared view the back office's current progress overlay (done by its first use).
    static void install();
    static Settings& settings();

    // The panel now shown (or waiting for its fade-in), else null.
    QWidget* panel() const;
    // True while a panel that blocks input is up.
    static bool isIgnoringInput();
    // A field that a keyboard-wedge reader types into keeps its keys, when it has the focus,
    // while the panel blocks every other input: a code scanned meanwhile arrives whole
    // (WedgeCodeReader marks its field).
    static void letKeysThrough(QWidget* field);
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

    QPointer<LoadingActivity> panel_;
    QPointer<QWidget> dimView_;
    bool blockTouches_ = true;
    bool removing_ = false;
    // What the latest show() and hide() did, for their answers.
    bool madePanel_ = false;
    bool tookPanelAway_ = false;
};

// The panel itself.
class LoadingActivity : public QWidget
{
    Q_OBJECT
public:
    LoadingActivity(const QSize& size, const QString& text, bool blocksInput);
    ~LoadingActivity() override;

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
    QString text_;
    QPointer<QWidget> target_;
    bool blocksInput_;
    int spinTimer_ = 0;
    int spinStep_ = 0;
};
