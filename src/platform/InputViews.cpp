#include "platform/InputViews.h"
#include "platform/BarButtonItem.h"
#include "platform/Toolbar.h"

#include "platform/KeyboardNotifications.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// A picker's strip: as wide as asked where the window has room, never wider than the window
// (after a turn of the tablet too), so that no wheel lies beyond its edge.
class PickerStrip : public QWidget
{
public:
    explicit PickerStrip(QSize size)
        : size_(size)
    {
    }
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};


class FieldInput;

// The panel at the bottom of a window in place of the keyboard. One at a time.
class InputPanel : public QWidget
{
public:
    explicit InputPanel(QWidget* window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("inputPanel"));
        setAttribute(Qt::WA_StyledBackground, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        window->installEventFilter(this);
        hide();
    }

    QPointer<QWidget> field;
    QPointer<QWidget> accessory;
    QPointer<QWidget> view;

    void place()
    {
        QWidget* window = parentWidget();
        int height = 0;
        for (QWidget* part : {accessory.data(), view.data()}) {
            if (part)
                height += part->minimumHeight() == part->maximumHeight() ? part->minimumHeight()
                                                                          : part->sizeHint().height();
        }
        setGeometry(0, window->height() - height, window->width(), height);
    }

    QRect frame() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
            place();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        // The keyboard's light grey where the views leave room.
        QPainter(this).fillRect(rect(), QColor(0xD1, 0xD3, 0xD9));
    }
};

QPointer<InputPanel>& panel()
{
    static QPointer<InputPanel> shown;
    return shown;
}

// What a field keeps: its views (hidden children of the field while no panel shows them) and
// the handlers run when its editing begins.
class FieldInput : public QObject
{
public:
    explicit FieldInput(QWidget* field)
        : QObject(field)
        , field_(field)
    {
        setObjectName(QStringLiteral("inputViews"));
        field->installEventFilter(this);
    }

    ~FieldInput() override
    {
        // The field is going: so is its panel, with the views it lent.
        if (isShown())
            hidePanel(false);
        for (QWidget* part : {view.data(), accessory.data()}) {
            if (part) {
                part->hide();
                part->deleteLater();
            }
        }
    }

    static FieldInput* of(const QWidget* field)
    {
        return field ? field->findChild<FieldInput*>(QStringLiteral("inputViews"), Qt::FindDirectChildrenOnly) : nullptr;
    }
    static FieldInput* ensure(QWidget* field)
    {
        FieldInput* input = of(field);
        return input ? input : new FieldInput(field);
    }

    QPointer<QWidget> view;
    QPointer<QWidget> accessory;
    struct Handler
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    QList<Handler> handlers;

    void replace(QPointer<QWidget>& slot, QWidget* part)
    {
        if (slot == part)
            return;
        QWidget* old = slot;
        slot = part;
        if (part) {
            part->hide();
            part->setParent(field_);
        }
        if (isShown())
            showPanel();
        if (old && old != view && old != accessory) {
            old->hide();
            old->deleteLater();
        }
    }

    bool isShown() const { return panel() && panel()->isVisible() && panel()->field == field_; }

    void showPanel()
    {
        QWidget* window = field_->window();
        if (!view && !accessory) {
            if (isShown())
                hidePanel(true);
            return;
        }
        if (panel() && panel()->parentWidget() != window) {
            if (panel()->isVisible() && panel()->field)
                hidePanel(true);
            delete panel().data();
        }
        if (!panel())
            panel() = new InputPanel(window);
        InputPanel* shown = panel();
        if (shown->isVisible() && shown->field != field_) {
            if (FieldInput* other = of(shown->field))
                other->hidePanel(true);
        }
        takeBack(shown);
        shown->field = field_;
        shown->accessory = accessory;
        shown->view = view;
        auto* layout = static_cast<QVBoxLayout*>(shown->layout());
        if (accessory) {
            accessory->setParent(shown);
            layout->addWidget(accessory);
            accessory->show();
        }
        if (view) {
            view->setParent(shown);
            layout->addWidget(view, 0, Qt::AlignHCenter);
            view->show();
        }
        // Taps in the panel leave the field in editing.
        for (QWidget* part : shown->findChildren<QWidget*>())
            part->setFocusPolicy(Qt::NoFocus);
        shown->place();
        shown->raise();
        shown->show();
        KeyboardNotifications::shared().postDidShow(shown->frame());
    }

    void hidePanel(bool giveBack)
    {
        InputPanel* shown = panel();
        if (!shown || shown->field != field_)
            return;
        if (shown->isVisible()) {
            KeyboardNotifications::shared().postWillHide(shown->frame());
            shown->hide();
        }
        if (giveBack)
            takeBack(shown);
        shown->field = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != field_)
            return false;
        if (event->type() == QEvent::FocusIn) {
            if (!isShown()) {
                const QList<Handler> current = handlers;
                for (const Handler& handler : current) {
                    if (handler.context && handler.run)
                        handler.run();
                }
                if (field_ && field_->hasFocus())
                    showPanel();
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The window going to the background or a menu opening does not end the editing.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                hidePanel(true);
        }
        return false;
    }

private:
    // The views a panel holds go back to their field, hidden.
    static void takeBack(InputPanel* shown)
    {
        QLayout* layout = shown->layout();
        while (QLayoutItem* entry = layout->takeAt(0))
            delete entry;
        QWidget* owner = shown->field;
        for (QWidget* part : {shown->accessory.data(), shown->view.data()}) {
            if (!part)
                continue;
            part->hide();
            if (owner)
                part->setParent(owner);
        }
        shown->accessory = nullptr;
        shown->view = nullptr;
    }

    QPointer<QWidget> field_;
};

}

namespace InputViews {

void setInputView(QWidget* field, QWidget* view)
{
    if (FieldInput* input = field ? FieldInput::ensure(field) : nullptr)
        input->replace(input->view, view);
}

void setInputAccessoryView(QWidget* field, QWidget* accessory)
{
    if (FieldInput* input = field ? FieldInput::ensure(field) : nullptr)
        input->replace(input->accessory, accessory);
}

void setPickerInput(QWidget* field, QWidget* picker, const QSize& stripSize, const QString& stripName,
                    const QString& toolbarName, const QList<BarButtonItem*>& toolbarItems)
{
    auto* strip = new PickerStrip(stripSize);
    strip->setObjectName(stripName);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, Qt::white);
    strip->setPalette(palette);
    strip->setFixedHeight(stripSize.height());
    strip->setMaximumWidth(stripSize.width());
    auto* centred = new QHBoxLayout(strip);
    centred->setContentsMargins(0, 0, 0, 0);
    picker->setParent(strip);
    centred->addWidget(picker, 0, Qt::AlignHCenter);
    picker->show();
    setInputView(field, strip);

    auto* toolbar = new Toolbar;
    toolbar->setObjectName(toolbarName);
    toolbar->setItems(toolbarItems);
    setInputAccessoryView(field, toolbar);
}

QWidget* inputView(const QWidget* field)
{
    const FieldInput* input = FieldInput::of(field);
    return input ? input->view.data() : nullptr;
}

QWidget* inputAccessoryView(const QWidget* field)
{
    const FieldInput* input = FieldInput::of(field);
    return input ? input->accessory.data() : nullptr;
}

void onBeginEditing(QWidget* field, QObject* context, std::function<void()> handler)
{
    if (field && context && handler)
        FieldInput::ensure(field)->handlers.append({context, std::move(handler)});
}

QWidget* shownPanel()
{
    InputPanel* shown = panel();
    return shown && shown->isVisible() ? shown : nullptr;
}

QWidget* editedField()
{
    InputPanel* shown = panel();
    return shown && shown->isVisible() ? shown->field.data() : nullptr;
}

}
