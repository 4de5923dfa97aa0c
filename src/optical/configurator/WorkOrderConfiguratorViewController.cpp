/*
 * Runs the screen on which one pair of glasses in a work order is put together from frame, lenses
 * and extra services. A shared configuration object holds the order rows and the current mode, and
 * the widgets are redrawn from it. User actions change the configuration, go through a
 * recalculation that may fail, and end in a full redraw that also marks the order as changed.
 * Product, prescription and discount pickers report back through delegate methods or callbacks.
 * Callbacks that may outlive the screen hold a guarded pointer and check it first.
 */
#include "optical/configurator/WorkOrderConfiguratorViewController.h"

#include "optical/WorkOrderDetailCustomCell.h"
#include "optical/configurator/GlassesPricing.h"
#include "optical/configurator/GlassesSaveFlow.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/GestureRecognizer.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/SegmentedControl.h"
#include "platform/Storyboard.h"
#include "platform/Switch.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "records/NumberText.h"
#include "records/ProductSearchRecords.h"
#include "records/FixedDiscountCause.h"
#include "sale/PriceChangeDialog.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"
#include "ui/StrikeLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Net price colour of a component that carries a discount; showLens goes back to black without
// one.
const QColor configuratorRed(255, 59, 48);
const QColor configuratorBorder(0xD1, 0xD1, 0xD6);

// Empty while there are no user settings, so amounts are then drawn without a currency symbol.
QString configuratorSymbol()
{
    const auto login = SettingsController::shared().userSettings();
    return login ? currencySymbol(login->currencyId) : QString();
}

QString twoDecimals(double value)
{
    return formatAmount(value);
}

void setTextColour(QLabel* label, const QColor& colour)
{
    // Only the text role is replaced in a copy of the label's own palette, so its other colours
    // stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A control that takes touches or not, drawn at `alpha`.
void setUsable(QWidget* widget, bool usable)
{
    // With this attribute Qt passes mouse events by the widget and its children alike, so blocking
    // a slot's box also blocks the price labels inside it. The widget still counts as enabled and
    // keeps its normal look; the dimming is done separately by setAlpha.
    if (widget)
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, !usable);
}

void setAlpha(QWidget* widget, double alpha)
{
    if (!widget)
        return;
    // Kept as a property because a fully opaque widget has no effect object from which the value
    // could be read back.
    widget->setProperty("alpha", alpha);
    if (alpha >= 1.0) {
        // Qt deletes the effect it replaces, so going back to full opacity leaves nothing behind,
        // and drawing no longer takes the detour through an effect.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // The widget owns the new effect and drops the earlier one, so calling this repeatedly does
    // not pile effects up.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(alpha);
    widget->setGraphicsEffect(effect);
}

// One area of the screen (a slot or the services): its box and its button take touches or
// not; box, button and title are drawn at `alpha`.
void setAreaEnabled(QWidget* box, QWidget* button, QWidget* title, bool enabled, double alpha)
{
    setUsable(box, enabled);
    setUsable(button, enabled);
    // The title is only dimmed, since it has no touches to block here. A null widget is skipped by
    // both helpers.
    for (QWidget* widget : {box, button, title})
        setAlpha(widget, alpha);
}

// Makes an empty table with one stretched column, used as a plain list. Qt's own selection and
// editing are off; which service rows are open is tracked in selectedServices_ instead.
QTableWidget* makeTable(const QString& name, QWidget* parent)
{
    auto* table = new QTableWidget(0, 1, parent);
    table->setObjectName(name);
    table->horizontalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return table;
}
}

// The configuration is shared because the save flow, created in viewDidLoad, holds it too. It
// stays empty until load is called there.
WorkOrderConfiguratorViewController::WorkOrderConfiguratorViewController(QWidget* parent)
    : ViewController(parent)
    , configuration_(std::make_shared<GlassesConfiguration>())
{
}

WorkOrderConfiguratorViewController::~WorkOrderConfiguratorViewController() = default;

// ---- Loading ----------------------------------------------------------------------------------------

void WorkOrderConfiguratorViewController::viewDidLoad()
{
    // The order of these steps matters: the widgets must exist before they are cleared, styled or
    // given gestures, and the Apply button must exist before it can be disabled further down.
    // clearSlotLabels also empties lfKIT, so it has to run before the template name is written.
    ViewController::viewDidLoad();
    buildView();
    addApplyButton();
    clearSlotLabels();
    styleControls();
    addBackButton();
    installGestures();

    // Fills the configuration from the current work order. What follows reads its order, slots and
    // mode, so nothing may be drawn from it earlier.
    configuration_->load(StateController::shared()._workOrder);
    lfKIT->setText(configuration_->itemTemplate ? configuration_->itemTemplate->name : QString());
    if (configuration_->orderDetailGlasses)
        lfGlassesClinicalStatus->setText(configuration_->orderDetailGlasses->prescriptionSummary());
    allowSendToFactory->setOn(configuration_->allowSendToFactory);
    // Slots that the kit does not contain are dimmed and closed before the check below, which may
    // then close the remaining ones as well.
    applySlotAvailability();
    if (!configuration_->order->OrderDetail.contains(configuration_->glasses)) {
        // A kit product without a style or a work-order VAT makes no glasses row: nothing can
        // be built on it, and nothing was changed.
        for (auto setEnabled : {&WorkOrderConfiguratorViewController::setFrameSlotEnabled,
                                &WorkOrderConfiguratorViewController::setRightLensSlotEnabled,
                                &WorkOrderConfiguratorViewController::setLeftLensSlotEnabled,
                                &WorkOrderConfiguratorViewController::setServicesSlotEnabled})
            (this->*setEnabled)(false, kDisabledAlpha);
        // Apply is switched off but loading goes on: the screen is still drawn, and Back still
        // works. The redraw below dereferences the glasses row for the total, so the row object
        // has to exist even when the order does not list it.
        applyButton->setEnabled(false);
        Util::showAlert(this, localized(QStringLiteral("Article cannot be sold in work order.")), Util::kAppTitle);
    }
    applyPriceModeControls();
    // Features that may not be edited stay visible in their table, which merely stops taking
    // touches, while the factory switch is really disabled.
    const bool editable = configuration_->featuresEditable();
    tvCustomGlasses->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
    allowSendToFactory->setEnabled(editable);
    reloadFromOrder();

    // The features arrive through a callback, by which time the screen may have been closed; the
    // guarded pointer turns null in that case and the answer is dropped.
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    configuration_->loadFeatures([self](GlassesConfiguration::FeaturesOutcome outcome) {
        if (!self)
            return;
        if (outcome == GlassesConfiguration::FeaturesOutcome::HideFactorySwitch) {
            self->allowSendToFactory->setVisible(false);
            self->lfAllowSendToFactory->setVisible(false);
        }
        // Runs for each outcome, so the feature table is refreshed also when the factory switch
        // has just been hidden.
        self->reloadFeatures();
    });
    lfAllowSendToFactory->setText(localized(QStringLiteral("SendReportToFactory")));

    // Created last, with this screen as its owner. Until then saveConfigurator finds no flow and
    // does nothing.
    saveFlow_ = new GlassesSaveFlow(configuration_, this);
    saveFlow_->redraw = [self] {
        if (self)
            self->reloadFromOrder();
    };
    saveFlow_->saved = [self] {
        if (!self)
            return;
        // The delegate is copied out before the pop, because popping may destroy this screen. From
        // there on only the local copy is used, and the receiver hears of the save after the
        // screen has left the stack.
        const DelegatePointer<WorkOrderConfiguratorViewControllerDelegate> delegate = self->configuratorDelegate;
        if (NavigationController* navigation = self->navigationController())
            navigation->popViewController(true);
        if (auto* receiver = delegate.get()) {
            printWorkOrderTotals(*StateController::shared()._workOrder);
            receiver->glassesSaved();
        }
    };
}

void WorkOrderConfiguratorViewController::viewWillDisappear(bool animated)
{
    // An opened service row is closed whenever the screen goes away, also when another screen such
    // as the product list is pushed over it.
    ViewController::viewWillDisappear(animated);
    collapseSelectedService();
}

// Builds one product slot, a header with title and more button above a framed box, and hands the
// widgets back through the reference parameters. Object names are put together from `name`:
// "Frame" gives viewFrame, lfFrame, lfFrameName, lfFrameNetValue and btFrameMoreActions. buildView
// looks the box up by that name and styleControls uses it as a style selector, so the pattern must
// not change on its own.
QWidget* WorkOrderConfiguratorViewController::buildSlot(const QString& name, QPointer<QLabel>& title,
                                                        QPointer<QLabel>& productName, QPointer<QLabel>& productCode,
                                                        QPointer<StrikeLabel>& gross, QPointer<QLabel>& net,
                                                        QPointer<QToolButton>& more)
{
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("view") + name);
    box->setMinimumHeight(88);
    // Created without a parent, like the more button below; both get one when their header layout
    // is added to the column's layout.
    title = new QLabel;
    title->setObjectName(QStringLiteral("lf") + name);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    productName = new QLabel(box);
    productName->setObjectName(QStringLiteral("lf") + name + QStringLiteral("Name"));
    productCode = new QLabel(box);
    productCode->setObjectName(QStringLiteral("lf") + name + QStringLiteral("Code"));
    gross = new StrikeLabel(box);
    // The right lens label is named without the "t", matching the member it is stored in; the
    // other slots follow the pattern.
    gross->setObjectName(name == QLatin1String("RightLens") ? QStringLiteral("lfRighLensGrossValue")
                                                            : QStringLiteral("lf") + name + QStringLiteral("GrossValue"));
    net = new QLabel(box);
    net->setObjectName(QStringLiteral("lf") + name + QStringLiteral("NetValue"));
    net->setFont(bold);
    more = new QToolButton;
    more->setObjectName(QStringLiteral("bt") + name + QStringLiteral("MoreActions"));
    more->setText(QStringLiteral("…"));
    more->setMinimumSize(44, 44);

    auto* texts = new QVBoxLayout;
    texts->addWidget(productName);
    texts->addWidget(productCode);
    auto* prices = new QVBoxLayout;
    prices->addWidget(gross, 0, Qt::AlignRight);
    prices->addWidget(net, 0, Qt::AlignRight);
    auto* inside = new QHBoxLayout(box);
    inside->setContentsMargins(12, 8, 12, 8);
    // Only the frame slot has a picture. It is added first and so stands to the left of the texts;
    // showFrame fills it later.
    if (name == QLatin1String("Frame")) {
        ivFrame = new QLabel(box);
        ivFrame->setObjectName(QStringLiteral("ivFrame"));
        ivFrame->setFixedSize(72, 48);
        ivFrame->setScaledContents(true);
        inside->addWidget(ivFrame);
    }
    inside->addLayout(texts, 1);
    inside->addLayout(prices);

    // The caller gets this outer column, not the box. Disabling a slot works on box, button and
    // title one by one, so the column itself is never touched for that.
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(more);
    columnLayout->addLayout(header);
    columnLayout->addWidget(box);
    return column;
}

void WorkOrderConfiguratorViewController::buildView()
{
    // Creates the widgets from top to bottom inside one scroll area and connects them. No order
    // data is read here, so it can run before the configuration is loaded.
    scrollView = new QScrollArea(this);
    scrollView->setObjectName(QStringLiteral("scrollView"));
    scrollView->setWidgetResizable(true);
    scrollView->setFrameShape(QFrame::NoFrame);
    auto* contentView = new QWidget;
    contentView->setObjectName(QStringLiteral("contentView"));
    auto* content = new QVBoxLayout(contentView);
    content->setContentsMargins(16, 12, 16, 12);
    content->setSpacing(10);

    lfKIT = new QLabel;
    lfKIT->setObjectName(QStringLiteral("lfKIT"));
    lfKIT->setAlignment(Qt::AlignCenter);
    lfKIT->setMinimumHeight(44);
    lfGlassesClinicalStatus = new QLabel;
    lfGlassesClinicalStatus->setObjectName(QStringLiteral("lfGlassesClinicalStatus"));
    lfGlassesClinicalStatus->setMinimumHeight(44);
    lfGlassesClinicalStatus->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(lfKIT, 1);
    top->addWidget(lfGlassesClinicalStatus, 2);
    content->addLayout(top);

    // Two segments with empty titles, named in styleControls: index 0 is automatic prices, index 1
    // manual prices.
    sgPriceMode = new SegmentedControl(QStringList{QString(), QString()});
    sgPriceMode->setObjectName(QStringLiteral("sgPriceMode"));
    connect(sgPriceMode, &SegmentedControl::valueChanged, this,
            &WorkOrderConfiguratorViewController::sgPriceMode_ValueChanged);
    content->addWidget(sgPriceMode);

    QWidget* frameSlot = buildSlot(QStringLiteral("Frame"), lfFrame, lfFrameName, lfFrameCode, lfFrameGrossValue,
                                   lfFrameNetValue, btFrameMoreActions);
    // buildSlot returns the column around the box, so the box is fetched by its object name.
    viewFrame = frameSlot->findChild<QFrame*>(QStringLiteral("viewFrame"));
    content->addWidget(frameSlot);
    auto* lenses = new QHBoxLayout;
    QWidget* rightSlot = buildSlot(QStringLiteral("RightLens"), lfRightLens, lfRightLensName, lfRightLensCode,
                                   lfRighLensGrossValue, lfRightLensNetValue, btRightLensMoreActions);
    viewRightLens = rightSlot->findChild<QFrame*>(QStringLiteral("viewRightLens"));
    QWidget* leftSlot = buildSlot(QStringLiteral("LeftLens"), lfLeftLens, lfLeftLensName, lfLeftLensCode,
                                  lfLeftLensGrossValue, lfLeftLensNetValue, btLeftLensMoreActions);
    viewLeftLens = leftSlot->findChild<QFrame*>(QStringLiteral("viewLeftLens"));
    lenses->addWidget(rightSlot);
    lenses->addWidget(leftSlot);
    content->addLayout(lenses);
    lfFrame->setText(localized(QStringLiteral("Frame")));
    // Bare eye codes; showLensTitles later adds the distance in brackets where there is one.
    lfRightLens->setText(QStringLiteral("OD"));
    lfLeftLens->setText(QStringLiteral("OS"));

    lfExtra = new QLabel(localized(QStringLiteral("Extra")));
    lfExtra->setObjectName(QStringLiteral("lfExtra"));
    btAddExtraServices = new QPushButton(QStringLiteral("+"));
    btAddExtraServices->setObjectName(QStringLiteral("btAddExtraServices"));
    btAddExtraServices->setMinimumSize(44, 44);
    connect(btAddExtraServices, &QPushButton::clicked, this, &WorkOrderConfiguratorViewController::btAddExtraServices_Click);
    auto* servicesHeader = new QHBoxLayout;
    servicesHeader->addWidget(lfExtra, 1);
    servicesHeader->addWidget(btAddExtraServices);
    content->addLayout(servicesHeader);
    tvExtraTreatments = makeTable(QStringLiteral("tvExtraTreatments"), contentView);
    tvExtraTreatments->setMinimumHeight(180);
    // A tap toggles the row: an open one is closed, a closed one is opened.
    connect(tvExtraTreatments, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (selectedServices_.contains(row))
            deselectServiceRow(row);
        else
            selectServiceRow(row);
    });
    content->addWidget(tvExtraTreatments);

    tvCustomGlasses = makeTable(QStringLiteral("tvCustomGlasses"), contentView);
    // As tall as its rows, once they are known; hidden without any.
    tvCustomGlasses->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvCustomGlasses->hide();
    content->addWidget(tvCustomGlasses);
    auto* endEditing = new TapGestureRecognizer([this](GestureRecognizer* recognizer) {
        if (recognizer->state() == GestureRecognizer::State::Ended)
            dismissKeyboard();
    });
    // This screen is the recognizer's delegate and so has a say in how the tap on the feature
    // table is handled.
    endEditing->setDelegate(this);
    endEditing->attachTo(tvCustomGlasses->viewport());
    // A left swipe on a service offers its deletion.
    auto* swipe = new PanGestureRecognizer([this](GestureRecognizer* recognizer) {
        if (recognizer->state() != GestureRecognizer::State::Ended)
            return;
        // Only a finished, mostly horizontal move to the left by 40 or more counts. A move of
        // (-60, 10) passes; (-30, 0) is too short, and (-50, 70) is more of a scroll than a swipe.
        const QPointF moved = static_cast<PanGestureRecognizer*>(recognizer)->translationInView();
        if (moved.x() > -40 || std::abs(moved.y()) > std::abs(moved.x()))
            return;
        const QPointF end = recognizer->locationInView();
        // The row is the one where the finger went down, not where it was lifted. With an end at y
        // 130 and a movement of 10 downwards, the start was at y 120, and the row there gets the
        // button.
        showServiceDeleteButton(tvExtraTreatments->rowAt(int(end.y() - moved.y())));
    });
    swipe->attachTo(tvExtraTreatments->viewport());

    allowSendToFactory = new Switch;
    allowSendToFactory->setObjectName(QStringLiteral("allowSendToFactory"));
    connect(allowSendToFactory, &Switch::valueChanged, this,
            &WorkOrderConfiguratorViewController::allowSendToFactory_valueChange);
    lfAllowSendToFactory = new QLabel;
    lfAllowSendToFactory->setObjectName(QStringLiteral("lfAllowSendToFactory"));
    auto* factory = new QHBoxLayout;
    factory->addWidget(lfAllowSendToFactory, 1);
    factory->addWidget(allowSendToFactory);
    content->addLayout(factory);

    btTotalOrder = new QPushButton;
    btTotalOrder->setObjectName(QStringLiteral("btTotalOrder"));
    btTotalOrder->setMinimumHeight(48);
    connect(btTotalOrder, &QPushButton::clicked, this, &WorkOrderConfiguratorViewController::btTotalOrder_Click);
    content->addWidget(btTotalOrder);
    content->addStretch();
    // The content is handed to the scroll area once it is complete; the scroll area then owns it
    // and stretches it to its own width.
    scrollView->setWidget(contentView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollView);

    // Price labels and the prescription answer taps.
    const QList<std::pair<QLabel*, void (WorkOrderConfiguratorViewController::*)()>> taps{
        {lfFrameNetValue, &WorkOrderConfiguratorViewController::framePriceTap},
        {lfFrameGrossValue, &WorkOrderConfiguratorViewController::framePriceTap},
        {lfLeftLensNetValue, &WorkOrderConfiguratorViewController::leftLensPriceTap},
        {lfLeftLensGrossValue, &WorkOrderConfiguratorViewController::leftLensPriceTap},
        {lfRightLensNetValue, &WorkOrderConfiguratorViewController::rightLensPriceTap},
        {lfRighLensGrossValue, &WorkOrderConfiguratorViewController::rightLensPriceTap},
        {lfGlassesClinicalStatus, &WorkOrderConfiguratorViewController::clinicalStatusTapAction}};
    // Net and gross labels of a slot share one action, so a tap works on either. Whether the price
    // labels react is decided by applyPriceModeControls, and componentPriceTap checks the mode
    // once more.
    for (const auto& [label, action] : taps) {
        // The action is captured under a new name binding because a structured binding cannot be
        // captured directly before C++20.
        auto* tap = new TapGestureRecognizer([this, action = action](GestureRecognizer* recognizer) {
            if (recognizer->state() == GestureRecognizer::State::Ended)
                (this->*action)();
        });
        tap->attachTo(label);
    }
    // A long press on the prescription is taken, and does nothing.
    auto* holdPrescription = new LongPressGestureRecognizer([](GestureRecognizer*) {});
    holdPrescription->setMinimumPressDuration(0.5);
    holdPrescription->attachTo(lfGlassesClinicalStatus);
}

void WorkOrderConfiguratorViewController::addApplyButton()
{
    // Apply goes through saveConfigurator, which leaves the actual saving to the save flow.
    applyButton = new BarButtonItem(localized(QStringLiteral("Apply")), [this] { saveConfigurator(); }, this);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    navigationItem()->setRightBarButtonItem(applyButton);
}

void WorkOrderConfiguratorViewController::addBackButton()
{
    // Takes the place of the navigation's own back button, which is hidden below. Otherwise the
    // user could leave without being asked about unsaved changes.
    backButton = new BarButtonItem(localized(QStringLiteral("Back")), [this] { backButtonPressed(); }, this);
    backButton->setObjectName(QStringLiteral("backButton"));
    navigationItem()->setLeftBarButtonItem(backButton);
    navigationItem()->setHidesBackButton(true);
}

void WorkOrderConfiguratorViewController::clearSlotLabels()
{
    // Removes leftover text before the order is loaded. The frame labels depend on this:
    // reloadFromOrder skips an empty frame slot, so these blanks are what the user then sees.
    for (QLabel* label : {static_cast<QLabel*>(lfKIT), static_cast<QLabel*>(lfFrameName),
                          static_cast<QLabel*>(lfFrameCode), static_cast<QLabel*>(lfFrameGrossValue),
                          static_cast<QLabel*>(lfFrameNetValue), static_cast<QLabel*>(lfRightLensName),
                          static_cast<QLabel*>(lfRightLensCode), static_cast<QLabel*>(lfRighLensGrossValue),
                          static_cast<QLabel*>(lfRightLensNetValue), static_cast<QLabel*>(lfLeftLensName),
                          static_cast<QLabel*>(lfLeftLensCode), static_cast<QLabel*>(lfLeftLensGrossValue),
                          static_cast<QLabel*>(lfLeftLensNetValue)})
        label->clear();
}

void WorkOrderConfiguratorViewController::styleControls()
{
    // Texts and borders that do not depend on the order.
    setTitle(localized(QStringLiteral("Configurator")));
    sgPriceMode->setTitle(localized(QStringLiteral("AutomaticPrices")), 0);
    sgPriceMode->setTitle(localized(QStringLiteral("ManualPrices")), 1);
    // The selector names a single widget by its object name, so the border is not inherited by the
    // labels inside a box. For the frame it begins with "#viewFrame". A widget without an object
    // name would get no border this way.
    const QString border = QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 10px; }");
    for (QWidget* widget : {static_cast<QWidget*>(lfKIT), static_cast<QWidget*>(viewFrame),
                            static_cast<QWidget*>(viewLeftLens), static_cast<QWidget*>(viewRightLens),
                            static_cast<QWidget*>(tvExtraTreatments), static_cast<QWidget*>(lfGlassesClinicalStatus),
                            static_cast<QWidget*>(tvCustomGlasses)})
        widget->setStyleSheet(border.arg(widget->objectName(), configuratorBorder.name()));
}

void WorkOrderConfiguratorViewController::applySlotAvailability()
{
    // Each area is open only if the configuration says so; a closed one is drawn at kDisabledAlpha
    // and ignores touches, but stays in place so the layout does not shift.
    const GlassesConfiguration& state = *configuration_;
    const auto alpha = [](bool enabled) { return enabled ? 1.0 : kDisabledAlpha; };
    setFrameSlotEnabled(state.kitContainsFrame, alpha(state.kitContainsFrame));
    setRightLensSlotEnabled(state.kitContainsRightLens, alpha(state.kitContainsRightLens));
    setLeftLensSlotEnabled(state.kitContainsLeftLens, alpha(state.kitContainsLeftLens));
    setServicesSlotEnabled(state.servicesSlotEnabled, alpha(state.servicesSlotEnabled));
}

void WorkOrderConfiguratorViewController::setFrameSlotEnabled(bool enabled, double alpha)
{
    // The four slot methods share one signature, which lets viewDidLoad call them in a loop
    // through member pointers.
    setAreaEnabled(viewFrame, btFrameMoreActions, lfFrame, enabled, alpha);
}

void WorkOrderConfiguratorViewController::setLeftLensSlotEnabled(bool enabled, double alpha)
{
    setAreaEnabled(viewLeftLens, btLeftLensMoreActions, lfLeftLens, enabled, alpha);
}

void WorkOrderConfiguratorViewController::setRightLensSlotEnabled(bool enabled, double alpha)
{
    setAreaEnabled(viewRightLens, btRightLensMoreActions, lfRightLens, enabled, alpha);
}

void WorkOrderConfiguratorViewController::setServicesSlotEnabled(bool enabled, double alpha)
{
    // For the services the table itself plays the part of the box, and the "+" button that of the
    // more button.
    setAreaEnabled(tvExtraTreatments, btAddExtraServices, lfExtra, enabled, alpha);
}

// ---- Leaving and saving -----------------------------------------------------------------------------

void WorkOrderConfiguratorViewController::backButtonPressed()
{
    // Leaves at once while nothing has changed, otherwise asks first. "No" has no callback and
    // merely closes the question.
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    // The alert may call this much later, so both the screen and its navigation are checked at
    // that moment instead of now.
    const auto leave = [self] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    };
    if (!configuration_->isOrderChanged) {
        leave();
        return;
    }
    auto* alert = new AlertController(Util::kAppTitle,
                                      localized(QStringLiteral("Are you sure you want to cancel? All changes will be lost!")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, leave);
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(alert, true);
}

void WorkOrderConfiguratorViewController::saveConfigurator()
{
    // The flow exists only once viewDidLoad has run to its end.
    if (saveFlow_)
        saveFlow_->saveConfigurator();
}

// ---- Price modes ----------------------------------------------------------------------------------

void WorkOrderConfiguratorViewController::applyPriceModeControls()
{
    // Brings the segment and the price labels in line with the mode held by the configuration. In
    // kit price mode it returns early and leaves both as they are.
    const int mode = configuration_->discountMode;
    if (mode == GlassesConfiguration::kitPriceMode)
        return;
    const bool manual = mode == GlassesConfiguration::manualMode;
    // Setting the index in code must not be taken for a tap: without the blocker the change could
    // come back through sgPriceMode_ValueChanged and ask for another mode switch.
    const QSignalBlocker quiet(sgPriceMode);
    sgPriceMode->setSelectedSegmentIndex(manual ? 1 : 0);
    // Prices answer taps only in manual mode. A slot that is closed as a whole stays closed,
    // because its box blocks the labels within it.
    for (QWidget* label : {static_cast<QWidget*>(lfFrameNetValue), static_cast<QWidget*>(lfFrameGrossValue),
                           static_cast<QWidget*>(lfRightLensNetValue), static_cast<QWidget*>(lfRighLensGrossValue),
                           static_cast<QWidget*>(lfLeftLensNetValue), static_cast<QWidget*>(lfLeftLensGrossValue)})
        setUsable(label, manual);
    collapseSelectedService();
}

void WorkOrderConfiguratorViewController::sgPriceMode_ValueChanged(int segment)
{
    // The configuration decides whether the switch takes place. If it does, the controls follow
    // straight away, while the prices are redrawn when the recalculation reports back.
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    const bool switching = configuration_->switchPriceMode(segment, [self](bool recalculated) {
        if (!self)
            return;
        // A failed recalculation is reported, yet the redraw below still runs, so the screen shows
        // what the configuration holds after the failure.
        if (!recalculated)
            NetworkController::showNoConnectionAlert(self);
        self->reloadFromOrder();
    });
    if (switching)
        applyPriceModeControls();
}

// ---- Drawing ------------------------------------------------------------------------------------------

void WorkOrderConfiguratorViewController::reloadFromOrder()
{
    // The one full redraw of prices. Repricing comes first because the total, the slots and the
    // services below read the amounts it sets.
    configuration_->repriceGlasses();
    refreshTotalButton();
    // An empty frame slot is skipped and keeps its blank labels, whereas an empty lens slot is
    // drawn with a default amount and no name or code.
    if (configuration_->frame)
        showFrame();
    showRightLens();
    showLeftLens();
    showLensTitles();
    reloadServices();
}

void WorkOrderConfiguratorViewController::markChangedAndReload()
{
    // For changes that really altered the order: from now on Back asks before leaving. Plain
    // redraws, such as the first one or those after a failure, call reloadFromOrder directly and
    // do not set the flag.
    configuration_->isOrderChanged = true;
    reloadFromOrder();
}

void WorkOrderConfiguratorViewController::showFrame()
{
    // A frame has the same texts and prices as a lens, so the lens drawing serves for it too.
    showLens(configuration_->frame, lfFrameName, lfFrameCode, lfFrameGrossValue, lfFrameNetValue);
    if (!configuration_->frame)
        return;
    // The icon is delivered through a callback, so the screen is checked again there, and a
    // missing or null image is not drawn.
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    StateController::shared().getProductIcon(configuration_->frame->ProductCode.value_or(QString()),
                                             [self](std::optional<QImage> icon) {
                                                 if (self && icon && !icon->isNull())
                                                     self->ivFrame->setPixmap(QPixmap::fromImage(*icon));
                                             });
}

void WorkOrderConfiguratorViewController::showRightLens()
{
    showLens(configuration_->rightLens, lfRightLensName, lfRightLensCode, lfRighLensGrossValue, lfRightLensNetValue);
}

void WorkOrderConfiguratorViewController::showLeftLens()
{
    showLens(configuration_->leftLens, lfLeftLensName, lfLeftLensCode, lfLeftLensGrossValue, lfLeftLensNetValue);
}

void WorkOrderConfiguratorViewController::showLens(const std::shared_ptr<WorkOrderDetail>& row, QLabel* name,
                                                   QLabel* code, StrikeLabel* gross, QLabel* net)
{
    // The labels are reused on each redraw, so both branches below set text, colour and visibility
    // in full; otherwise a removed discount would leave its red price or struck amount behind. A
    // null row gives empty texts and a default amount.
    name->setText(row ? row->ProductName.value_or(QString()) : QString());
    code->setText(row ? row->ProductCode.value_or(QString()) : QString());
    const QString symbol = configuratorSymbol();
    const Money unit = row ? Money::fromAmountOr(row->GrossUnitValueVatIncluded) : Money();
    const Money discount = row ? Money::fromAmountOr(glasses_pricing::componentDiscount(*row)) : Money();
    // With a unit price of 100 and a discount of 20, the net label shows 80 in red and the gross
    // label shows 100 followed by (-20). A discount of zero or below takes the other branch: the
    // unit price in black, with no gross label.
    if (discount.isPositive()) {
        net->setText(twoDecimals((unit - discount).amount()) + QLatin1Char(' ') + symbol);
        setTextColour(net, configuratorRed);
        const QString struck = twoDecimals(unit.amount()) + QLatin1Char(' ') + symbol;
        gross->setText(struck + QLatin1Char('(') + twoDecimals((-discount).amount()) + QLatin1Char(' ') + symbol
                       + QLatin1Char(')'));
        // The line covers just the old price and its symbol. Its length comes from `struck`, which
        // does not include the bracketed discount, so that part stays readable.
        gross->setStrikethrough(0, int(struck.size()), StrikeLabel::kThick);
        gross->setVisible(true);
    } else {
        gross->clearStrikethrough();
        gross->setVisible(false);
        net->setText(twoDecimals(unit.amount()) + QLatin1Char(' ') + symbol);
        setTextColour(net, Qt::black);
    }
}

void WorkOrderConfiguratorViewController::showLensTitles()
{
    // Left is OS and right is OD. A distance code is translated and put in brackets behind the
    // eye; with an empty code the title is left untouched.
    for (const bool left : {true, false}) {
        const QString code = configuration_->lensDistanceCode(left);
        if (code.isEmpty())
            continue;
        (left ? lfLeftLens : lfRightLens)
            ->setText((left ? QStringLiteral("OS") : QStringLiteral("OD")) + QLatin1Char('(') + localized(code)
                      + QLatin1Char(')'));
    }
}

QString WorkOrderConfiguratorViewController::totalButtonTitle() const
{
    // Works out the total afresh from order and glasses on each call, so button and summary agree
    // as long as the order is the same. Both pointers are dereferenced and must be set.
    const GlassesConfiguration& state = *configuration_;
    const auto amounts = glasses_pricing::glassesAmounts(*state.order, *state.glasses, state.kitHasPrice);
    return localized(QStringLiteral("Total")) + QStringLiteral(": ") + formatAmount(amounts.total)
        + configuratorSymbol();
}

void WorkOrderConfiguratorViewController::refreshTotalButton()
{
    btTotalOrder->setText(totalButtonTitle());
}

void WorkOrderConfiguratorViewController::btTotalOrder_Click()
{
    showOrderSummary();
}

void WorkOrderConfiguratorViewController::showOrderSummary()
{
    // Lists the parts of the total in an alert whose title is the button's own text. In manual
    // mode it also offers to add or clear a discount on the glasses as a whole.
    const GlassesConfiguration& state = *configuration_;
    const auto amounts = glasses_pricing::glassesAmounts(*state.order, *state.glasses, state.kitHasPrice);
    const QString symbol = configuratorSymbol();
    QStringList lines;
    for (const auto& [key, value] : {std::pair{QStringLiteral("SingleGlasses"), amounts.singleGlasses},
                                     std::pair{QStringLiteral("Extra"), amounts.extra},
                                     std::pair{QStringLiteral("ComponentDiscount"), amounts.componentDiscount},
                                     std::pair{QStringLiteral("Subtotal"), amounts.subtotal},
                                     std::pair{QStringLiteral("Discount"), amounts.glassesDiscount}})
        lines << localized(key) + QStringLiteral(": ") + twoDecimals(value) + symbol;
    auto* alert = new AlertController(totalButtonTitle(), lines.join(QLatin1Char('\n')));
    // An order whose prices may not change takes no glasses discount.
    if (state.discountMode == GlassesConfiguration::manualMode && state.order->posAllowChangePrices != false) {
        const QPointer<WorkOrderConfiguratorViewController> self(this);
        alert->addAction(localized(QStringLiteral("AddDiscount")), AlertAction::Style::Default, [self] {
            if (!self)
                return;
            // Must be set before a cause is picked: applyPriceChange goes by this type, and "GL"
            // sends the result to the glasses as a whole rather than to one component.
            self->configuration_->rowType = QStringLiteral("GL");
            self->showDiscountCauses(self->configuration_->glasses);
        });
        AlertAction* clear = alert->addAction(localized(QStringLiteral("ClearDiscount")), AlertAction::Style::Default, [self] {
            if (!self)
                return;
            GlassesConfiguration& configuration = *self->configuration_;
            // Only discounts of type MA are taken off. The order is changed first and recalculated
            // afterwards; it is marked as changed only if that recalculation succeeds.
            glasses_pricing::removeGlassesDiscounts(*configuration.order, *configuration.glasses, WorkOrderDiscountType::MA);
            self->recalculateThen([self] {
                if (self)
                    self->markChangedAndReload();
            });
        });
        // There is nothing to clear while the glasses discount is zero, so the action is shown but
        // cannot be chosen.
        clear->setEnabled(amounts.glassesDiscount != 0);
    }
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default);
    present(alert, true);
}

// ---- Price changes --------------------------------------------------------------------------------

void WorkOrderConfiguratorViewController::framePriceTap()
{
    // The type code given here is stored as the row type and later picks the matching branch in
    // applyPriceChange; "LNR" and "LNL" do the same for the right and the left lens.
    componentPriceTap(QStringLiteral("FRM"), configuration_->frame);
}

void WorkOrderConfiguratorViewController::rightLensPriceTap()
{
    componentPriceTap(QStringLiteral("LNR"), configuration_->rightLens);
}

void WorkOrderConfiguratorViewController::leftLensPriceTap()
{
    componentPriceTap(QStringLiteral("LNL"), configuration_->leftLens);
}

void WorkOrderConfiguratorViewController::componentPriceTap(const QString& type, const std::shared_ptr<WorkOrderDetail>& row)
{
    // An empty slot, a mode other than manual, or an order that forbids price changes makes the
    // tap do nothing, without a message.
    if (!row || configuration_->discountMode != GlassesConfiguration::manualMode
        || configuration_->order->posAllowChangePrices == false)
        return;
    // Unlike the cases above, this one is explained to the user, since the price looks changeable
    // on screen.
    if (!row->applyPromoEngine) {
        Util::showAlert(this, localized(QStringLiteral("PriceAlreadySet")), Util::kAppTitle);
        return;
    }
    configuration_->rowType = type;
    showDiscountCauses(row);
}

void WorkOrderConfiguratorViewController::showDiscountCauses(std::shared_ptr<WorkOrderDetail> row)
{
    // Shared by components and glasses. The steps are: load the causes, let the user pick one,
    // then discountCauseChosen either applies it or asks for an amount. The row is captured as a
    // shared pointer and so outlives the wait.
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    StateController::shared().loadDiscountCauses(
        std::nullopt, [self, row](std::optional<QList<std::shared_ptr<DiscountCauses>>> causes) {
            // If no list could be had, nothing opens and the previous target row stays set. An
            // empty list is a valid answer and still opens the picker.
            if (!self || !causes)
                return;
            // Remembered here because the picker's callback delivers only the cause, not the row
            // it is meant for.
            self->configuration_->changeDiscountForOrderDetail = row;
            auto* picker = Storyboard::instantiate<PopupSelectorViewController>(QStringLiteral("Main"),
                                                                                QStringLiteral("popupSelectorViewController"));
            if (!picker)
                return;
            picker->shouldBeSearchBarHidden = false;
            picker->itemSelectedCallback = [self](const PickerObject& picked, const std::optional<PickerObject>&) {
                // The picker can hand over different kinds of objects. Anything that is not a
                // discount cause ends up null and is ignored.
                const auto* record = std::get_if<std::shared_ptr<INameable>>(&picked);
                const auto cause = record ? std::dynamic_pointer_cast<DiscountCauses>(*record) : nullptr;
                if (self && cause)
                    self->discountCauseChosen(cause);
            };
            NameableList list;
            for (const auto& cause : *causes)
                list.append(cause);
            picker->dataSource = list;
            picker->dataSourceType = QStringLiteral("DiscountCauses");
            picker->setTitle(QStringLiteral("Discount Causes"));
            // The picker is presented rather than pushed, so it gets a navigation controller of
            // its own to carry its title.
            auto* navigation = new NavigationController(picker);
            navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
            self->present(navigation, true);
        });
}

void WorkOrderConfiguratorViewController::discountCauseChosen(std::shared_ptr<DiscountCauses> cause)
{
    // The row was stored when the picker opened; without a row or a cause there is nothing to
    // change.
    const auto row = configuration_->changeDiscountForOrderDetail;
    if (!cause || !row)
        return;
    // A glasses row starts from its price before discounts, other rows from their usual price
    // item. The choice depends on the row's own type, not on the type stored in the configuration.
    auto item = row->RowType == QStringLiteral("GL") ? row->toPriceChangeItemBeforeDiscounts() : row->toPriceChangeItem();
    if (!item)
        return;
    item->discountCause = cause;
    // A fixed cause already settles the result, so it is applied at once. Any other cause opens
    // the dialog, in which the user enters the change.
    if (cause->isFixedDiscount) {
        applyPriceChange(fixedDiscountCauseResult(*item, cause));
        return;
    }
    auto* dialog = new PriceChangeDialog(item, this);
    present(dialog->alert, true);
}

void WorkOrderConfiguratorViewController::priceChangeApplied(std::shared_ptr<PriceChangeResult> result)
{
    // Applied and cleared changes take the same route; the result alone says what is to be set.
    applyPriceChange(std::move(result));
}

void WorkOrderConfiguratorViewController::priceChangeCleared(std::shared_ptr<PriceChangeResult> result)
{
    applyPriceChange(std::move(result));
}

void WorkOrderConfiguratorViewController::applyPriceChange(std::shared_ptr<PriceChangeResult> result)
{
    // Writes the result to the target named by the row type, then has the order recalculated. A
    // single component is redrawn immediately so the new price shows during the wait; the full
    // redraw follows on success, and after a failure the restored values are shown.
    if (!result)
        return;
    GlassesConfiguration& state = *configuration_;
    const QString& type = state.rowType;
    if (type == QLatin1String("FRM") && state.frame) {
        glasses_pricing::applyComponentDiscount(*state.order, *state.frame, *result);
        showFrame();
    } else if (type == QLatin1String("LNR") && state.rightLens) {
        glasses_pricing::applyComponentDiscount(*state.order, *state.rightLens, *result);
        showRightLens();
    } else if (type == QLatin1String("LNL") && state.leftLens) {
        glasses_pricing::applyComponentDiscount(*state.order, *state.leftLens, *result);
        showLeftLens();
    } else if (type == QLatin1String("SRV")) {
        // There can be several services, so the right one is found by its row number and the
        // search stops at the first match. Null entries in the order are passed over.
        for (const auto& row : std::as_const(state.order->OrderDetail)) {
            if (row && row->OrderDetailRowNumber == result->rowNumber) {
                glasses_pricing::applyComponentDiscount(*state.order, *row, *result);
                break;
            }
        }
        // Open rows are remembered by index, so this state is dropped before the service table is
        // loaded again.
        selectedServices_.clear();
        indexToShow.reset();
    } else if (type == QLatin1String("GL")) {
        glasses_pricing::applyGlassesDiscount(*state.order, *state.glasses, *result);
    }
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    // Marking the order as changed waits for success, so a failed recalculation alone does not
    // make Back ask a question.
    recalculateThen([self] {
        if (self)
            self->markChangedAndReload();
    });
}

void WorkOrderConfiguratorViewController::recalculateThen(std::function<void()> after)
{
    // Common ending of price and product changes: `after` runs only if the recalculation succeeded
    // and the screen still exists. A caller's own lambda is not told about a failure, which is
    // handled here once for them all.
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    configuration_->recalculate([self, after = std::move(after)](bool recalculated) {
        if (!self)
            return;
        // The values were put back as they were: the screen shows them again.
        if (!recalculated) {
            NetworkController::showNoConnectionAlert(self);
            self->reloadFromOrder();
            return;
        }
        after();
    });
}

// ---- Products ---------------------------------------------------------------------------------------

void WorkOrderConfiguratorViewController::btAddExtraServices_Click()
{
    // "select" is what isActionEnabled looks for, so it has to be set before the list opens;
    // otherwise its add action would be disabled.
    configuration_->productAction = QStringLiteral("select");
    configuration_->rowType = QStringLiteral("SRV");
    // The list is limited to the two service families and to the configuration's criteria for
    // extras.
    openProductList({QStringLiteral("SRV"), QStringLiteral("TRT")}, configuration_->extraCriteria,
                    localized(QStringLiteral("Extra")));
}

void WorkOrderConfiguratorViewController::openProductList(const QStringList& familyCodes, const QString& criteria,
                                                          const QString& title)
{
    // A fresh filter answer, so that filters from an earlier product search do not carry over into
    // this list.
    StateController::shared().productsFilterResponse = std::make_shared<ProductsFilterResponse>();
    ViewController* list = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("productViewController"));
    if (!list || !navigationController())
        return;
    list->setTitle(title);
    // The list is made by its storyboard name and known only as a general view controller, so its
    // settings are passed as named properties. They are set before the push, so they are in place
    // when the list appears. As its delegate, this screen gets the choice in productSelected.
    list->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    list->setProperty("criteriaXPO", criteria);
    list->setProperty("selectedFamilyCodes", familyCodes);
    navigationController()->pushViewController(list, true);
}

QString WorkOrderConfiguratorViewController::actionTitle() const
{
    return localized(QStringLiteral("Add to WO"));
}

bool WorkOrderConfiguratorViewController::isActionEnabled() const
{
    return configuration_->productAction == QLatin1String("select");
}

void WorkOrderConfiguratorViewController::productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller)
{
    // The flag must be explicitly true; a product that does not state it is refused like one that
    // forbids the sale. The message appears over the calling screen if there is one, as this
    // screen is then covered.
    if (!product || product->IsWorkOrderSaleEnabled != true) {
        Util::showAutoDismissAlert(caller ? caller : static_cast<QWidget*>(this),
                                   localized(QStringLiteral("Article cannot be sold in work order.")), 2);
        return;
    }
    // The configuration may still turn the product down, for instance a product that passed the
    // check above. Nothing is redrawn in that case, and the user stays in the list and can pick
    // another.
    if (!configuration_->addProductToGlasses(*product)) {
        Util::showAutoDismissAlert(caller ? caller : static_cast<QWidget*>(this),
                                   localized(QStringLiteral("Article cannot be sold in work order.")), 2);
        return;
    }
    // Shows the new row at once, before the recalculated prices are there.
    reloadFromOrder();
    const QPointer<WorkOrderConfiguratorViewController> self(this);
    recalculateThen([self] {
        if (!self)
            return;
        // Return to this screen only after success. When the recalculation fails, recalculateThen
        // shows the message and the user remains where they were.
        self->markChangedAndReload();
        self->popToConfigurator();
    });
}

void WorkOrderConfiguratorViewController::popToConfigurator()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // This screen may be on the stack itself or be the child of a container that is, so both are
    // compared. Popping to the entry found removes the product list and anything opened on top of
    // it in one step; if there is no match, the stack stays as it is.
    for (ViewController* screen : navigation->viewControllers()) {
        if (screen == this || screen->childViewControllers().contains(this)) {
            navigation->popToViewController(screen, false);
            return;
        }
    }
}

// ---- Prescription and factory switch -----------------------------------------------------------

void WorkOrderConfiguratorViewController::clinicalStatusTapAction()
{
    // Opens the prescription history so that another prescription can be chosen; the answer comes
    // back through clinicalStatusSelected.
    ViewController* history = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("history"));
    if (!history || !navigationController())
        return;
    history->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    // Without a work order a null contact of the same type is passed, so the property has the same
    // type in both cases.
    history->setProperty("contact", QVariant::fromValue(StateController::shared()._workOrder
                                                            ? StateController::shared()._workOrder->contact
                                                            : std::shared_ptr<Contact>()));
    history->setProperty("prescriptionType", QStringLiteral("GL"));
    history->setProperty("isAddNewCSEnable", false);
    history->setProperty("isSlideMenuEnabled", false);
    history->setProperty("loadRecentClinicalStatus", false);
    navigationController()->pushViewController(history, true);
}

void WorkOrderConfiguratorViewController::clinicalStatusSelected(std::shared_ptr<ClinicalStatus> clinicalStatus)
{
    if (!clinicalStatus)
        return;
    // The configuration takes over the prescription first; the summary and the lens titles below
    // are then read back from it, since the distance of a lens may differ in the new prescription.
    configuration_->clinicalStatusSelected(clinicalStatus);
    if (configuration_->orderDetailGlasses)
        lfGlassesClinicalStatus->setText(configuration_->orderDetailGlasses->prescriptionSummary());
    showLensTitles();
    if (NavigationController* navigation = navigationController()) {
        // Pops only while another screen lies on top. If this screen or its container were already
        // in front, the pop would close the configurator itself.
        if (navigation->topViewController() != this && navigation->topViewController() != parentViewController())
            navigation->popViewController(true);
    }
}

void WorkOrderConfiguratorViewController::allowSendToFactory_valueChange(bool on)
{
    // Goes straight to the configuration; unlike a price or product change, it starts no
    // recalculation or redraw from here.
    configuration_->storeAllowSendToFactory(on);
}
