/*
 * Gives the screens shared helpers for alerts, prompts in text fields, blinking text, finding
 * screens and analytics events. Alerts with a single OK button go through okAlert and present,
 * which chooses how to show them by the kind of widget passed in. The blink functions hand
 * blinkTextColour a function that paints one colour, so one animation serves labels and line edits
 * alike. The scanning helpers close the alert first and then call the restart function they were
 * given. Objects that must outlast a call, such as a label's placer or an animation, are children
 * of the widget they serve and are deleted with it.
 */
#include "ui/ScreenHelpers.h"

#include "backoffice/NetworkController.h"
#include "platform/AlertController.h"
#include "platform/Analytics.h"
#include "platform/BundleInfo.h"
#include "platform/Localization.h"
#include "platform/Notice.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "records/DeviceSettings.h"

#include <QTableWidget>
#include <QHeaderView>
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariantAnimation>
#include <QResizeEvent>

#include <algorithm>

namespace {

// The cast also gives null for a null widget, so a call without any screen takes the second way.
void present(AlertController* alert, QWidget* from)
{
    if (auto* screen = qobject_cast<ViewController*>(from))
        screen->present(alert, true);
    else
        AlertController::show(alert, from);
}

AlertController* okAlert(QWidget* from, const QString& title, const QString& message,
                         std::function<void()> action = {})
{
    auto* alert = new AlertController(title, message);
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default, std::move(action));
    present(alert, from);
    return alert;
}

// "Email" gives "Email is required!". Only the second half is translated here, so callers pass the
// field's name as the user should read it.
QString requiredMessage(const QString& fieldName)
{
    return fieldName + QLatin1Char(' ') + localized(QStringLiteral("is required!"));
}

// The usual width of a prompt's label.
constexpr int kPromptLabelWidth = 100;

// Keeps the prompt's label on the right edge of its field as the field resizes, and as wide as
// its text needs.
class RightViewPlacer : public QObject
{
public:
    // The field is the parent, so the placer lives as long as the field and needs no other owner.
    // The label can be deleted earlier, which is why it is held by QPointer.
    RightViewPlacer(QLineEdit* field, QLabel* label) : QObject(field), label_(label)
    {
        field->installEventFilter(this);
        place(field);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A hidden field gets its resize events only when shown; a new text of the label on a
        // shown field asks its parent, the field, to lay it out again.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
            place(static_cast<QLineEdit*>(watched));
        // The event is only watched: the field still has to handle its own resizing, showing and
        // layout.
        return false;
    }

private:
    // With a text 130 wide the label becomes 130 wide and the field's right margin 134, so typed
    // text ends before the label. In a field 300 wide and 40 high, a label 22 high then sits at x
    // = 300 - 130 - 4 = 166 and y = (40 - 22) / 2 = 9. A shorter text brings the width back down
    // to 100.
    void place(QLineEdit* field)
    {
        if (!label_)
            return;
        // At least its usual width, and as wide as its text: a longer text is never cut.
        const int width = std::max(kPromptLabelWidth, label_->sizeHint().width());
        // Only on a change: setting the width and margins each time could bring further layout
        // events that lead back here.
        if (label_->width() != width) {
            label_->setFixedWidth(width);
            QMargins margins = field->textMargins();
            margins.setRight(width + 4);
            field->setTextMargins(margins);
        }
        label_->move(field->width() - label_->width() - 4, (field->height() - label_->height()) / 2);
    }

    QPointer<QLabel> label_;
};

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A text field's own style sheet holds only its text colour: styles of its font and frame
// belong to its screen's style sheet.
void setFieldTextColour(QLineEdit* field, const QColor& colour)
{
    field->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(colour.alpha()));
    // A field that has not been shown yet would otherwise take on the style only when it is first
    // polished.
    field->ensurePolished();
}

// The colour with no opacity: a fade from it is a fade in.
QColor transparentOf(const QColor& colour)
{
    // Keeps red, green and blue, so the fade changes the opacity alone. Qt::transparent is a black
    // with no opacity, and a fade from it would pass through dark shades.
    QColor clear = colour;
    clear.setAlphaF(0.0f);
    return clear;
}

// Fades the widget's text from `from` to `colour` three times over `durationMs` each (from a
// transparent colour: in from nothing), by its colour: the text is drawn straight in the widget
// at every step, with no offscreen picture of the widget per frame as an opacity effect would
// make (and keep after the blink). A blink started on a widget still blinking takes the place
// of the one before.
QAbstractAnimation* blinkTextColour(QWidget* widget, const QColor& from, const QColor& colour, int durationMs,
                                    const std::function<void(const QColor&)>& paint)
{
    // Marks the blink among the widget's children, so that the next one can find it. All blink
    // functions share this name.
    static const QString kName = QStringLiteral("textBlink");
    // Direct children only: a blink on a widget inside this one goes on.
    for (auto* running : widget->findChildren<QVariantAnimation*>(kName, Qt::FindDirectChildrenOnly))
        running->stop(); // deleted when stopped
    auto* animation = new QVariantAnimation(widget);
    animation->setObjectName(kName);
    // Gives the animation a length even when the argument is zero or negative.
    animation->setDuration(qMax(1, durationMs));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // A duration of 500 so makes a blink of 1500 milliseconds in all.
    animation->setLoopCount(3);
    // The widget is the connection's context, so the connection ends with it. The paint functions
    // hold a plain pointer to the widget and rely on that.
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget, [from, colour, paint](const QVariant& value) {
        const float step = float(value.toDouble());
        // Each channel moves in a straight line: from 0.2 to 0.8, a step of 0.5 gives 0.2 + 0.6 *
        // 0.5 = 0.5. At step 1 the target colour is reached.
        const auto mix = [step](float start, float end) { return start + (end - start) * step; };
        paint(QColor::fromRgbF(mix(from.redF(), colour.redF()), mix(from.greenF(), colour.greenF()),
                               mix(from.blueF(), colour.blueF()), mix(from.alphaF(), colour.alphaF())));
    });
    // The animation deletes itself at its end or when a newer blink stops it, so a caller that
    // keeps the returned pointer should keep it in a QPointer.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}

namespace Util {

// Makes a one-column list without headers, grid, frame, selection, editing or keyboard focus. It
// has no rows yet; the caller adds them.
QTableWidget* plainTable(QWidget* parent, const QString& objectName)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(objectName);
    table->setColumnCount(1);
    table->horizontalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    // Scrolling by whole rows would jump visibly where rows are tall.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setFrameShape(QFrame::NoFrame);
    return table;
}


// The message comes before the title here, while the overload below takes the title first. Both
// are strings, so swapping them still compiles.
AlertController* showAlert(QWidget* from, const QString& message, const QString& title)
{
    return okAlert(from, title, message);
}

AlertController* showAlert(const QString& title, const QString& message, QWidget* from)
{
    return okAlert(from, title, message);
}

AlertController* showErrorAlert(QWidget* from, const QString& message)
{
    return okAlert(from, localized(QStringLiteral("Oops, something went wrong")), message);
}

AlertController* showNotAllowedAlert(QWidget* from, const QString& message)
{
    return okAlert(from, localized(QStringLiteral("Not allowed")), message);
}

AlertController* showWarningAlert(QWidget* from, const QString& message, std::function<void()> action)
{
    return okAlert(from, localized(QStringLiteral("Warning")), message, std::move(action));
}

AlertController* showRequiredFieldAlert(const QString& fieldName, QWidget* from)
{
    return okAlert(from, localized(QStringLiteral("Warning")), requiredMessage(fieldName));
}

// The focus moves when OK is pressed, not when the alert opens. The input may have been deleted by
// then, hence the QPointer.
AlertController* showRequiredFieldAlertAndFocus(QWidget* input, const QString& fieldName, QWidget* from)
{
    QPointer<QWidget> target = input;
    return okAlert(from, localized(QStringLiteral("Warning")), requiredMessage(fieldName), [target] {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

AlertController* showAutoDismissAlert(QWidget* from, const QString& message, double seconds)
{
    return Notice::show(from, kAppTitle, message, seconds);
}

// The label belongs to the field, and its width follows whatever text the caller sets later. Call
// it once per field, as each call adds another label and placer.
QLabel* configurePromptTextField(QLineEdit* field)
{
    auto* label = new QLabel(field);
    label->setObjectName(QStringLiteral("promptRightView"));
    label->setFixedSize(kPromptLabelWidth, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(label, QColor::fromRgbF(0.78f, 0.78f, 0.80f, 1.0f));
    // Clicks on the label reach the field beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QMargins margins = field->textMargins();
    // Must be set here for the starting width, 100 + 4 = 104: the placer changes the margin only
    // when the label's width changes.
    margins.setRight(label->width() + 4);
    field->setTextMargins(margins);
    new RightViewPlacer(field, label);
    label->show();
    return label;
}

// No alert, no fields and an empty first field all reach the action as nullopt, so the caller has
// one case to test. The text is not trimmed: a single space counts as an entry.
void readFirstAlertTextField(const AlertController* alert, const std::function<void(std::optional<QString>)>& action)
{
    if (!action)
        return;
    const QList<AlertTextField*> fields = alert ? alert->textFields() : QList<AlertTextField*>{};
    if (fields.isEmpty() || !fields.first() || fields.first()->text().isEmpty()) {
        action(std::nullopt);
        return;
    }
    action(fields.first()->text());
}

// With nothing presented the action runs at once, before this returns; otherwise dismiss receives
// it. Callers must not count on either timing.
void dismissAndRun(ViewController* presented, std::function<void()> action)
{
    if (!presented) {
        if (action)
            action();
        return;
    }
    presented->dismiss(true, std::move(action));
}

// A null screen only skips the closing; the restart function is still called.
void dismissAndResumeScanning(ViewController* screen, const std::function<void()>& restartCapture)
{
    // Only the alert: from an alert's own button it has already closed, and dismissing the
    // screen then would close whatever presents the screen.
    if (AlertController* alert = screen ? screen->presentedAlert() : nullptr)
        alert->dismiss();
    if (restartCapture)
        restartCapture();
}

void showNoConnectionAndResumeScanning(ViewController* screen, const std::function<void()>& restartCapture)
{
    // The captured guard has the same name as the parameter and hides it inside the lambda. Once
    // the screen has gone, the restart function is not called either.
    NetworkController::showNoConnectionAlert(screen, [screen = QPointer<ViewController>(screen), restartCapture] {
        if (screen)
            dismissAndResumeScanning(screen, restartCapture);
    });
}

// Starts from the active window or, when that is none of this program's Window objects, from the
// first visible one among the top-level widgets. From its root it follows the presented screens to
// the last. Null when there is no such window or it has no root.
ViewController* topMostScreen()
{
    Window* window = qobject_cast<Window*>(QApplication::activeWindow());
    if (!window) {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* widget : windows) {
            auto* candidate = qobject_cast<Window*>(widget);
            if (candidate && candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    ViewController* screen = window ? window->rootViewController() : nullptr;
    // The last test ends the walk at a screen that gives itself as the presented one, which would
    // otherwise loop for ever.
    while (screen && screen->presentedViewController() && screen->presentedViewController() != screen)
        screen = screen->presentedViewController();
    return screen;
}

// Searches by class: the sample only lends its meta-object, and a screen of a derived class
// matches too. The search runs from the start of the list and the first match wins. A class
// without Q_OBJECT reports its base class here, so such a sample would match other screens of that
// base.
ViewController* findViewControllerInStack(const NavigationController* navigation, const ViewController* sample)
{
    if (!navigation || !sample)
        return nullptr;
    const QMetaObject* wanted = sample->metaObject();
    const QList<ViewController*> stack = navigation->viewControllers();
    for (ViewController* screen : stack) {
        if (screen && screen->metaObject()->inherits(wanted))
            return screen;
    }
    return nullptr;
}

QAbstractAnimation* blinkLabel(QLabel* label, const QColor& colour, int durationMs)
{
    if (!label)
        return nullptr;
    setTextColour(label, colour);
    return blinkTextColour(label, transparentOf(colour), colour, durationMs,
                           [label](const QColor& shown) { setTextColour(label, shown); });
}

QAbstractAnimation* blinkLabelBetween(QLabel* label, const QColor& from, const QColor& colour, int durationMs)
{
    if (!label)
        return nullptr;
    setTextColour(label, from);
    return blinkTextColour(label, from, colour, durationMs, [label](const QColor& shown) { setTextColour(label, shown); });
}

QAbstractAnimation* blinkLabelRed(QLabel* label, int durationMs)
{
    return blinkLabel(label, Qt::red, durationMs);
}

void resetLabelColour(QLabel* label)
{
    if (label)
        setTextColour(label, Qt::black);
}

// Chosen over the label's version by the pointer's type. It colours through the style sheet, where
// the label's version uses the palette.
QAbstractAnimation* blinkLabel(QLineEdit* field, const QColor& colour, int durationMs)
{
    if (!field)
        return nullptr;
    setFieldTextColour(field, colour);
    return blinkTextColour(field, transparentOf(colour), colour, durationMs,
                           [field](const QColor& shown) { setFieldTextColour(field, shown); });
}

void resetLabelColour(QLineEdit* field)
{
    if (field)
        setFieldTextColour(field, Qt::black);
}

void logAnalyticsEvent(const QString& event, const QString& name, const QString& text)
{
    // Store "12", register "3" and the text "Open" give "[12][3]Open".
    const QString fullText = QLatin1Char('[') + DeviceSettings::storeIdText() + QStringLiteral("][")
        + DeviceSettings::cashRegisterText() + QLatin1Char(']') + text;
    Analytics::logEvent(event, {{QStringLiteral("name"), name}, {QStringLiteral("full_text"), fullText}});
}

void logLoginEvent(const QString& method, int success, const QMap<QString, QString>& extra)
{
    Analytics::Parameters parameters{{QStringLiteral("method"), method},
                                     {QStringLiteral("success"), success}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        // The method and success given as arguments win: an entry in `extra` with either name is
        // dropped.
        if (!parameters.contains(it.key()))
            parameters.insert(it.key(), it.value());
    }
    Analytics::logEvent(QStringLiteral("login"), parameters);
}

// A missing key and a key with an empty value look the same to the caller. The console line
// appears only for a key that was found, and it leaves the value out.
QString infoPlistValue(const QString& key)
{
    const std::optional<QString> value = BundleInfo::value(key);
    if (!value)
        return {};
    qInfo().noquote() << QStringLiteral("KEY: ") + key;
    return *value;
}

void enableClearButtonEndingEditing(QLineEdit* field)
{
    field->setClearButtonEnabled(true);
    // This is the object name Qt gives the action internally, and the action exists only once the
    // clear button is enabled, hence the order. If it is not found, the button still clears the
    // text but the field keeps the focus.
    if (auto* clear = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        QObject::connect(clear, &QAction::triggered, field, [field] { field->clearFocus(); });
}

}
