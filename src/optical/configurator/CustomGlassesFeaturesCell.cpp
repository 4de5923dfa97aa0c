#include "optical/configurator/CustomGlassesFeaturesCell.h"

#include "optical/configurator/GlassesConfiguration.h"

#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

FeatureTextValidator::FeatureTextValidator(std::optional<QString> editorType, QObject* parent)
    : QValidator(parent)
    , editorType_(std::move(editorType))
{
}

int FeatureTextValidator::maximumLength(const QString& editorType)
{
    bool ok = false;
    const int length = editorType.mid(4).toInt(&ok);
    return ok && length > 0 ? length : 0;
}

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
    tfGlassesFeatures->setMinimumHeight(44);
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
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(tfGlassesFeatures);
    connect(tfGlassesFeatures, &QLineEdit::textEdited, this, &CustomGlassesFeaturesCell::textChanged);
}

void CustomGlassesFeaturesCell::configure(std::shared_ptr<Features> feature_,
                                          std::shared_ptr<GlassesConfiguration> configuration)
{
    feature = std::move(feature_);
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

bool CustomGlassesFeaturesCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tfGlassesFeatures && event->type() == QEvent::MouseButtonPress)
        return !textFieldShouldBeginEditing();
    if (watched == tfGlassesFeatures && event->type() == QEvent::FocusIn)
        nameLabel_->setVisible(false);
    if (watched == tfGlassesFeatures && event->type() == QEvent::FocusOut)
        nameLabel_->setVisible(true);
    return QWidget::eventFilter(watched, event);
}

bool CustomGlassesFeaturesCell::textFieldShouldBeginEditing()
{
    if (!feature)
        return false;
    if (feature->editorType)
        return true;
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
