/*
 * Edits one feature of the glasses in a single field, in one of two ways. A feature with an
 * editorType is typed in, under FeatureTextValidator; one without opens a picker whose values are
 * loaded when the field is pressed. configure has to run first, because a press on a cell without
 * a feature does nothing. Both ways pass the value to the configuration at once, through
 * textChanged or valueChosen. While the field is being edited, the cell also makes room for the
 * on-screen keyboard in scrollView.
 */
#include "optical/configurator/CustomGlassesFeaturesCell.h"

#include "optical/configurator/GlassesConfiguration.h"

#include "backoffice/StateController.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

FeatureTextValidator::FeatureTextValidator(std::optional<QString> editorType, QObject* parent)
    : QValidator(parent)
    , editorType_(std::move(editorType))
{
}

// Skips four characters and reads the rest as the length, so a type of four letters followed by 20
// gives 20. A missing, unreadable, zero or negative number gives 0.
int FeatureTextValidator::maximumLength(const QString& editorType)
{
    bool ok = false;
    const int length = editorType.mid(4).toInt(&ok);
    return ok && length > 0 ? length : 0;
}

// Answers Invalid, without an intermediate state, so the line edit refuses the keystroke at once.
// Lower-case letters are refused, not converted. With a limit of 3, AB1 is accepted while Ab and
// AB12 are not.
QValidator::State FeatureTextValidator::validate(QString& input, int& position) const
{
    Q_UNUSED(position);
    for (const QChar character : std::as_const(input)) {
        if (character.unicode() > 127 || character.isLower())
            return Invalid;
    }
    if (editorType_ && input.size() > maximumLength(*editorType_))
        return Invalid;
    return Acceptable;
}

CustomGlassesFeaturesCell::CustomGlassesFeaturesCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CellFeatures"));
    tfGlassesFeatures = new QLineEdit(this);
    tfGlassesFeatures->setObjectName(QStringLiteral("tfGlassesFeatures"));
    tfGlassesFeatures->setMinimumHeight(kFieldHeight);
    tfGlassesFeatures->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tfGlassesFeatures->installEventFilter(this);
    nameLabel_ = new QLabel(tfGlassesFeatures);
    nameLabel_->setObjectName(QStringLiteral("featureName"));
    nameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = nameLabel_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.78, 0.78, 0.80, 1.0));
    nameLabel_->setPalette(palette);
    QFont small = nameLabel_->font();
    small.setPointSize(10);
    nameLabel_->setFont(small);
    auto* inside = new QHBoxLayout(tfGlassesFeatures);
    inside->setContentsMargins(0, 0, 8, 0);
    inside->addStretch();
    inside->addWidget(nameLabel_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, kFieldRoom, 12, kFieldRoom);
    layout->addWidget(tfGlassesFeatures, 0, Qt::AlignVCenter);
    // textEdited reports the user's typing but not setText, which is why valueChosen has to update
    // the configuration itself.
    connect(tfGlassesFeatures, &QLineEdit::textEdited, this, &CustomGlassesFeaturesCell::textChanged);
}

void CustomGlassesFeaturesCell::configure(std::shared_ptr<Features> feature_,
                                          std::shared_ptr<GlassesConfiguration> configuration)
{
    feature = std::move(feature_);
    // Held weakly, so the cell does not keep the configuration alive; each write locks it first
    // and is left out when it is gone.
    workOrderConfig_ = configuration;
    filling_ = true;
    tfGlassesFeatures->setValidator(feature && feature->editorType
                                        ? new FeatureTextValidator(feature->editorType, tfGlassesFeatures)
                                        : nullptr);
    const auto value = feature && configuration ? configuration->customizationValue(*feature) : std::nullopt;
    tfGlassesFeatures->setText(value.value_or(QString()));
    tfGlassesFeatures->setReadOnly(!feature || !feature->editorType);
    filling_ = false;
    const QString name = feature ? feature->name.value_or(QString()) : QString();
    nameLabel_->setText(feature && feature->isRequired == true ? name + QLatin1Char('*') : name);
}

// A press is swallowed unless the feature can be typed in, so the line edit does not act on it.
// Focus events are only observed and still reach the line edit; testing activeField makes sure
// that an end is handled only after a beginning.
bool CustomGlassesFeaturesCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tfGlassesFeatures && event->type() == QEvent::MouseButtonPress)
        return !textFieldShouldBeginEditing();
    if (watched == tfGlassesFeatures && event->type() == QEvent::FocusIn && !tfGlassesFeatures->isReadOnly())
        textFieldDidBeginEditing();
    if (watched == tfGlassesFeatures && event->type() == QEvent::FocusOut && activeField)
        textFieldDidEndEditing();
    return QWidget::eventFilter(watched, event);
}

void CustomGlassesFeaturesCell::textFieldDidBeginEditing()
{
    activeField = tfGlassesFeatures;
    nameLabel_->setVisible(false);
    observeKeyboard(true);
}

void CustomGlassesFeaturesCell::textFieldDidEndEditing()
{
    observeKeyboard(false);
    // Cleared before clearFocus, so the FocusOut that clearFocus causes finds no active field and
    // does not run this method again.
    activeField = nullptr;
    nameLabel_->setVisible(true);
    if (tfGlassesFeatures && tfGlassesFeatures->hasFocus())
        tfGlassesFeatures->clearFocus();
}

void CustomGlassesFeaturesCell::observeKeyboard(bool observing)
{
    // Dropping the old connections first means that repeated calls with true leave one connection
    // per signal, not several.
    disconnect(keyboardShown_);
    disconnect(keyboardHidden_);
    if (!observing)
        return;
    keyboardShown_ = connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardDidShow, this,
                             &CustomGlassesFeaturesCell::keyboardDidShowWithNotification);
    keyboardHidden_ = connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardWillHide, this,
                              &CustomGlassesFeaturesCell::keyboardWillHideWithNotification);
}

// The scroll view's content takes the keyboard's height below what it had without one.
void CustomGlassesFeaturesCell::setKeyboardInset(int height)
{
    QWidget* content = scrollView ? scrollView->widget() : nullptr;
    if (!content)
        return;
    const char* const restingKey = "keyboardlessBottomMargin";
    // The margin without a keyboard is stored once on the content widget, so insets replace each
    // other instead of adding up: from a margin of 16, a height of 300 gives 316, then 250 gives
    // 266, and 0 brings back 16.
    if (!content->property(restingKey).isValid())
        content->setProperty(restingKey, content->contentsMargins().bottom());
    QMargins margins = content->contentsMargins();
    margins.setBottom(content->property(restingKey).toInt() + std::max(0, height));
    content->setContentsMargins(margins);
    scrollView->setProperty("keyboardInset", std::max(0, height));
}

void CustomGlassesFeaturesCell::keyboardDidShowWithNotification(const QRect& endFrame)
{
    if (!scrollView || !activeField || !scrollView->widget())
        return;
    const int height = std::max(0, endFrame.height());
    setKeyboardInset(height);
    // The taller content reaches the scroll view before the field is placed.
    if (QLayout* layout = scrollView->widget()->layout())
        layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The field's frame in the scroll view, against the part the keyboard leaves visible.
    const int visibleHeight = std::max(0, scrollView->height() - height);
    const int top = activeField->mapTo(scrollView, QPoint(0, 0)).y();
    const int bottom = top + activeField->height();
    QScrollBar* bar = scrollView->verticalScrollBar();
    // Scrolls by just the hidden part. With a scroll view 600 high and a keyboard of 250, 350 stay
    // visible, so a field ending at 400 moves up by 50. A field above the top edge has a negative
    // top, which lowers the bar's value.
    if (top < 0)
        bar->setValue(bar->value() + top);
    else if (bottom > visibleHeight)
        bar->setValue(bar->value() + bottom - visibleHeight);
}

void CustomGlassesFeaturesCell::keyboardWillHideWithNotification(const QRect&)
{
    setKeyboardInset(0);
}

// Decides whether the press may start typing. For a feature without an editorType it answers false
// and starts loading the values instead; the picker is opened from the callback, on whatever
// screen is topmost by then.
bool CustomGlassesFeaturesCell::textFieldShouldBeginEditing()
{
    if (!feature)
        return false;
    if (feature->editorType)
        return true;
    observeKeyboard(false);
    // The cell may be destroyed before the values arrive, so the callback checks a guarded
    // pointer. chosenFeature keeps the feature that was asked for, and its name becomes the
    // picker's title.
    const QPointer<CustomGlassesFeaturesCell> self(this);
    const auto chosenFeature = feature;
    StateController::shared().loadFeatureValues(
        feature->featureId.value_or(0), [self, chosenFeature](std::optional<QList<std::shared_ptr<FeatureValues>>> values) {
            if (!self || !values)
                return;
            auto* picker = Storyboard::instantiate<PopupSelectorViewController>(QStringLiteral("Main"),
                                                                                QStringLiteral("popupSelectorViewController"));
            ViewController* presenter = Util::topMostScreen();
            if (!picker || !presenter)
                return;
            picker->shouldBeSearchBarHidden = false;
            NameableList list;
            for (const auto& value : *values)
                list.append(value);
            picker->dataSource = list;
            picker->dataSourceType = QStringLiteral("Feature Values");
            picker->setTitle(localized(chosenFeature->name.value_or(QString())));
            picker->itemSelectedCallback = [self](const PickerObject& picked, const std::optional<PickerObject>&) {
                // The picker deals in general objects; a pick that is not a FeatureValues is
                // ignored.
                const auto* record = std::get_if<std::shared_ptr<INameable>>(&picked);
                const auto value = record ? std::dynamic_pointer_cast<FeatureValues>(*record) : nullptr;
                if (self && value)
                    self->valueChosen(value->value.value_or(QString()));
            };
            auto* navigation = new NavigationController(picker);
            navigation->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
            presenter->present(navigation, true);
        });
    return false;
}

void CustomGlassesFeaturesCell::valueChosen(const QString& value)
{
    tfGlassesFeatures->setText(value);
    text = value;
    if (const auto configuration = workOrderConfig_.lock())
        configuration->setGlassesCustomization(feature, value);
}

void CustomGlassesFeaturesCell::textChanged(const QString& value)
{
    if (filling_)
        return;
    text = value;
    if (const auto configuration = workOrderConfig_.lock())
        configuration->setGlassesCustomization(feature, value);
}
