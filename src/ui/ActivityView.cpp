#include "ui/ActivityView.h"

#include "platform/MainThread.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtMath>

namespace {

constexpr int kFadeMs = 200;
constexpr int kShadow = 3;
const char* const kTakesKeysWhileBusy = "takesKeysWhileBusy";

// Whether a key event on its way to `watched` is for the focused field that takes a wedge
// reader's keys while the panel is up: sent to the field, or to its window (which hands the
// system's keys to the field).
bool isForWedgeField(const QObject* watched)
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isEnabled() || !focus->property(kTakesKeysWhileBusy).toBool())
        return false;
    if (watched == focus)
        return true;
    const auto* window = qobject_cast<const QWindow*>(watched);
    return window && window == focus->window()->windowHandle();
}

// Swallows user input application-wide while at least one blocking panel is up, but for the
// keys of a focused field that a keyboard-wedge reader types into (takesKeysWhileBusy).
class InputBlocker : public QObject
{
public:
    static InputBlocker& instance()
    {
        static auto* blocker = new InputBlocker;
        return *blocker;
    }
    void begin()
    {
        if (count_++ == 0)
            qApp->installEventFilter(this);
    }
    void end()
    {
        if (count_ > 0 && --count_ == 0)
            qApp->removeEventFilter(this);
    }
    bool active() const { return count_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return !isForWedgeField(watched);
        default:
            return false;
        }
    }

private:
    int count_ = 0;
};

// The application's main window: the active one when it is ours, else the first shown one.
Window* keyWindow()
{
    if (auto* active = qobject_cast<Window*>(QApplication::activeWindow()))
        return active;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* window = qobject_cast<Window*>(widget);
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

ViewController* topMostScreen(Window* window)
{
    ViewController* screen = window ? window->rootViewController() : nullptr;
    while (screen && screen->presentedViewController() && screen->presentedViewController() != screen)
        screen = screen->presentedViewController();
    return screen;
}

void fade(QWidget* widget, qreal from, qreal to)
{
    if (!ViewController::animationsEnabled()) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(kFadeMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}

ActivityView& ActivityView::shared()
{
    static ActivityView& view = [] () -> ActivityView& {
        static ActivityView instance;
        ProgressOverlay::setCurrent(&instance);
        return instance;
    }();
    return view;
}

bool ActivityView::show(const QString& text, bool disableTouches)
{
    ActivityView& view = shared();
    view.madePanel_ = false;
    view.ProgressOverlay::show(text, disableTouches);
    return view.madePanel_;
}

bool ActivityView::hide()
{
    ActivityView& view = shared();
    if (QThread::currentThread() != qApp->thread()) {
        // Nothing of the view is touched here: the count and the panel are the main thread's.
        view.ProgressOverlay::hide();
        return false;
    }
    view.tookPanelAway_ = false;
    view.ProgressOverlay::hide();
    return view.tookPanelAway_;
}

void ActivityView::install()
{
    ProgressOverlay::setCurrent(&shared());
}

ActivityView::Settings& ActivityView::settings()
{
    static Settings settings;
    return settings;
}

QWidget* ActivityView::panel() const
{
    return panel_;
}

void ActivityView::letKeysThrough(QWidget* field)
{
    if (field)
        field->setProperty(kTakesKeysWhileBusy, true);
}

bool ActivityView::isIgnoringInput()
{
    return InputBlocker::instance().active();
}

QSize ActivityView::panelSize(const QSize& windowSize)
{
    // Sized once, from the shorter side, so that a rotation keeps the panel as it was.
    static const QSize size = [&] {
        const qreal side = qMin(windowSize.width(), windowSize.height());
        const qreal width = side / 3.5;
        return QSize(qRound(width), qRound(width / 3.0));
    }();
    return size;
}

void ActivityView::presentOverlay(const QString& text, bool blockTouches)
{
    blockTouches_ = blockTouches;
    madePanel_ = createPanel(text, blockTouches);
    if (madePanel_)
        postToMainThread([this] { attachPanel(); });
}

void ActivityView::changeText(const QString& text)
{
    if (panel_) {
        panel_->setText(text);
        return;
    }
    // The first show found no window: a later one tries again.
    madePanel_ = createPanel(text, blockTouches_);
    if (madePanel_)
        postToMainThread([this] { attachPanel(); });
}

bool ActivityView::createPanel(const QString& text, bool blockTouches)
{
    Window* window = keyWindow();
    ViewController* top = topMostScreen(window);
    if (!window || !top)
        return false;
    if (panel_) {
        panel_->releaseInput();
        panel_->deleteLater();
    }
    panel_ = new LoadingActivity(panelSize(window->size()), text, blockTouches);
    panel_->hide();
    return true;
}

void ActivityView::attachPanel()
{
    Window* window = keyWindow();
    ViewController* top = topMostScreen(window);
    const Settings& options = settings();
    if (options.darkensBackground && top) {
        if (!dimView_) {
            dimView_ = new QWidget(top);
            dimView_->setObjectName(QStringLiteral("activityDimView"));
            dimView_->setAttribute(Qt::WA_StyledBackground);
        }
        dimView_->setParent(top);
        dimView_->setGeometry(top->rect());
        dimView_->show();
        dimView_->raise();
        fade(dimView_, 0.0, 1.0);
    }
    if (!panel_)
        return;
    QWidget* host = options.loadsOverApplicationWindow ? static_cast<QWidget*>(window) : top;
    if (!host)
        return;
    panel_->setParent(host);
    panel_->centreOn(top && top != host ? static_cast<QWidget*>(top) : host);
    panel_->show();
    panel_->raise();
    fade(panel_, 0.0, 1.0);
}

void ActivityView::removeOverlay()
{
    if (dimView_) {
        QPointer<QWidget> dim = dimView_;
        if (ViewController::animationsEnabled())
            QTimer::singleShot(kFadeMs, dim, [dim] { dim->setParent(nullptr); dim->hide(); });
        else
            dim->hide();
    }
    if (!panel_ || removing_)
        return;
    tookPanelAway_ = true;
    removing_ = true;
    QPointer<LoadingActivity> panel = panel_;
    panel->releaseInput();
    panel->stop();
    // Taken off on the next pass of the event loop, without a fade.
    QTimer::singleShot(0, panel, [panel] { panel->deleteLater(); });
    panel->hide();
    panel_ = nullptr;
    removing_ = false;
}

LoadingActivity::LoadingActivity(const QSize& size, const QString& text, bool blocksInput)
    : textLabel_(new QLabel(this)), blocksInput_(blocksInput)
{
    const ActivityView::Settings& options = ActivityView::settings();
    setObjectName(QStringLiteral("activityPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(size + QSize(2 * kShadow + 4, 2 * kShadow + 4));

    const int margin = kShadow + 2;
    const int height = size.height();
    textLabel_->setObjectName(QStringLiteral("activityText"));
    textLabel_->setGeometry(margin + 60, margin + height / 2 - 20, size.width() - 70, 40);
    textLabel_->setAlignment(Qt::AlignCenter);
    QPalette palette = textLabel_->palette();
    palette.setColor(QPalette::WindowText, options.textColor);
    textLabel_->setPalette(palette);
    setText(text);

    spinTimer_ = startTimer(80);
    if (blocksInput_)
        InputBlocker::instance().begin();
}

LoadingActivity::~LoadingActivity()
{
    releaseInput();
}

void LoadingActivity::setText(const QString& text)
{
    text_ = text;
    fitText();
}

void LoadingActivity::fitText()
{
    // One line at 30 points, shrunk to fit the width down to a quarter of that. A text too long
    // even then takes two lines, as large as they fit, rather than losing its end; only a text
    // that fits neither way ends in an ellipsis. Each size tried loads a font: the answer for a
    // text, a room and a family is kept, as the same few texts come again and again.
    struct Fitted
    {
        QFont font;
        bool twoLines = false;
        QString shown;
    };
    static QHash<QString, Fitted> fittedTexts;
    const QRect room = textLabel_->contentsRect();
    const QString key = QStringLiteral("%1x%2|%3|").arg(room.width()).arg(room.height()).arg(ActivityView::settings().fontFamily)
        + text_;
    auto known = fittedTexts.constFind(key);
    if (known == fittedTexts.constEnd()) {
        const int smallest = qCeil(30 * 0.25);
        // The same measure the shown text is cut by: a rounded width can let a text a fraction
        // too wide through, which then loses its end.
        const auto fitsOneLine = [&](const QFont& font) {
            return QFontMetrics(font).elidedText(text_, Qt::ElideRight, room.width()) == text_;
        };
        const auto fitsTwoLines = [&](const QFont& font) {
            const QRect needed = QFontMetrics(font).boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, text_);
            return needed.width() <= room.width() && needed.height() <= room.height();
        };
        const auto largestFitting = [&](const auto& fits) {
            QFont font(ActivityView::settings().fontFamily);
            font.setWeight(QFont::Light);
            int size = 30;
            font.setPixelSize(size);
            while (size > smallest && !fits(font))
                font.setPixelSize(--size);
            return font;
        };

        Fitted fitted;
        fitted.font = largestFitting(fitsOneLine);
        if (!fitsOneLine(fitted.font)) {
            const QFont wrapped = largestFitting(fitsTwoLines);
            if (fitsTwoLines(wrapped)) {
                fitted.font = wrapped;
                fitted.twoLines = true;
            }
        }
        fitted.shown = fitted.twoLines ? text_ : QFontMetrics(fitted.font).elidedText(text_, Qt::ElideRight, room.width());
        // Texts with numbers in them could come without end: the kept answers are few.
        if (fittedTexts.size() >= 64)
            fittedTexts.clear();
        known = fittedTexts.insert(key, fitted);
    }
    textLabel_->setWordWrap(known->twoLines);
    textLabel_->setFont(known->font);
    textLabel_->setText(known->shown);
}

void LoadingActivity::releaseInput()
{
    if (blocksInput_) {
        blocksInput_ = false;
        InputBlocker::instance().end();
    }
}

void LoadingActivity::stop()
{
    if (spinTimer_) {
        killTimer(spinTimer_);
        spinTimer_ = 0;
    }
}

void LoadingActivity::centreOn(QWidget* target)
{
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_)
        target_->installEventFilter(this);
    if (target_ != parentWidget() && parentWidget())
        parentWidget()->installEventFilter(this);
    recentre();
}

void LoadingActivity::recentre()
{
    if (!target_ || !parentWidget())
        return;
    const QPoint centre = target_->mapTo(parentWidget()->window(), target_->rect().center());
    const QPoint inParent = parentWidget()->mapFrom(parentWidget()->window(), centre);
    move(inParent - rect().center());
}

bool LoadingActivity::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        recentre();
    return QWidget::eventFilter(watched, event);
}

void LoadingActivity::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == spinTimer_) {
        spinStep_ = (spinStep_ + 1) % 12;
        update();
    }
}

void LoadingActivity::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, frame(spinStep_));
}

QImage LoadingActivity::frame(int step) const
{
    // The spinner turns every 80 ms while a request is out: its twelve looks are drawn once.
    const ActivityView::Settings& options = ActivityView::settings();
    const qreal ratio = devicePixelRatioF();
    const QString look = QStringLiteral("%1x%2@%3|%4|%5|%6|%7|%8")
                             .arg(width())
                             .arg(height())
                             .arg(ratio)
                             .arg(options.showsShadow)
                             .arg(options.backgroundColor.rgba())
                             .arg(options.activityColor.rgba())
                             .arg(step);
    static QHash<QString, QImage> frames;
    auto known = frames.constFind(look);
    if (known != frames.constEnd())
        return *known;
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawPanel(painter, QRectF(rect()), step);
    painter.end();
    // One look at a time in practice; another size (a rotation) or look starts a new set.
    if (frames.size() >= 48)
        frames.clear();
    frames.insert(look, image);
    return image;
}

void LoadingActivity::drawPanel(QPainter& painter, const QRectF& bounds, int step)
{
    const ActivityView::Settings& options = ActivityView::settings();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = bounds.adjusted(kShadow + 2, kShadow + 2, -(kShadow + 2), -(kShadow + 2));

    if (options.showsShadow) {
        // A soft black shadow 3 points beyond every side.
        for (int i = kShadow + 2; i > 0; --i) {
            QColor shade(0, 0, 0, 14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            painter.drawRoundedRect(box.adjusted(-i, -i, i, i), 8 + i, 8 + i);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(options.backgroundColor);
    painter.drawRoundedRect(box, 8, 8);

    // The spinner: twelve spokes, 40 x 40, 10 points from the left.
    const QPointF centre(box.left() + 10 + 20, box.center().y());
    for (int i = 0; i < 12; ++i) {
        QColor spoke = options.activityColor;
        spoke.setAlphaF(0.15 + 0.85 * (((i - step + 12) % 12) / 11.0));
        painter.setPen(QPen(spoke, 3.5, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = qDegreesToRadians(i * 30.0);
        const QPointF direction(qSin(angle), -qCos(angle));
        painter.drawLine(centre + direction * 8, centre + direction * 17);
    }
}
