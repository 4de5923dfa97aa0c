#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>

struct BackOfficeOperation;

// The counted progress overlay shown while back-office requests are outstanding. Every
// show() takes one count and every hide() gives one back: the overlay appears with the
// first count, only changes its text while it is up, and goes when the last count is
// released. A hide() with no count outstanding changes nothing.
//
// The screen component that draws the overlay derives from this class and installs itself
// with setCurrent(); until then the default instance only counts.
class ProgressOverlay
{
public:
    virtual ~ProgressOverlay();

    // The installed overlay, else the counting default.
    static ProgressOverlay& current();
    // Not owned; null returns to the default. Installing one that is still counting is the
    // caller's business: counts stay with the instance that took them.
    static void setCurrent(ProgressOverlay* overlay);

    // With touch blocking on, the application ignores touches while the overlay is up.
    void show(const QString& text, bool blockTouches = true);
    // May be called from any thread: the release happens on the main thread.
    void hide();

    int count() const { return count_; }
    bool isShown() const { return count_ > 0; }
    // Runs `then` on a later pass of the event loop once no count is outstanding (on the next
    // pass when none is now), unless `context` is gone by then. Main thread only.
    void whenHidden(QObject* context, std::function<void()> then);
    // The text of the latest show().
    QString text() const { return text_; }

protected:
    // Hooks for the drawing overlay; each runs on the main thread.
    virtual void presentOverlay(const QString& text, bool blockTouches);
    virtual void changeText(const QString& text);
    virtual void removeOverlay();

private:
    void release();

    int count_ = 0;
    QString text_;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> whenHidden_;
};

// The network activity indicator, counted like the overlay: on while any request that
// turned it on is outstanding.
class NetworkActivityIndicator
{
public:
    static void begin();
    static void end();
    static bool isVisible() { return count_ > 0; }
    static int count() { return count_; }

private:
    static inline int count_ = 0;
};

// What a back-office request shows while it runs: begin() turns the indicator on and shows
// the overlay with the operation's text (followed by "..." where the operation says so),
// with touches blocked; end() releases both once.
class RequestProgress
{
public:
    static void begin(const BackOfficeOperation& operation);
    static void end();
};
