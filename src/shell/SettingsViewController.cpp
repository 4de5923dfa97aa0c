/*
 * Shows the device's settings as a grouped form, lets the staff edit them and writes them back on
 * Save. viewDidLoad builds the controls once; viewWillAppear fills them from the saved settings,
 * unless the screen returns from a choice that must keep the edits. What can be edited depends on
 * three states: the first configuration, the PIN lock and the printing switch; reloadData turns
 * the row heights derived from them into shown and hidden rows. Save checks the numbers and
 * addresses before it writes, then opens the login in the first configuration and the customer
 * list otherwise.
 */
#include "shell/SettingsViewController.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/PrinterSettingsServices.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/HostAddress.h"
#include "platform/InputViews.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/SegmentedControl.h"
#include "platform/Storyboard.h"
#include "platform/Switch.h"
#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"
#include "ui/SlideMenuController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using Keys = SettingsController::Keys;

const QColor kLogoutColour = QColor::fromRgbF(0.12f, 0.56f, 1.0f, 1.0f);
constexpr int kLabelWidth = 210;
// An upper limit: on a wider screen the column stays this wide and is centred, on a narrower one
// it shrinks.
constexpr int kFormWidth = 760;
// The margin at rest. keyboardDidShow adds the covered height to it and keyboardWillHide puts this
// value back.
constexpr int kContentBottomMargin = 24;

// A row of the grouped form: a label on the left, the control on the right, and a hairline
// under it unless it is the last row shown in its card.
class FormRow : public QWidget
{
public:
    explicit FormRow(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        // The height is fixed, so rows are either fully shown or hidden; heightForRow answers with
        // this same constant or with 0.
        setFixedHeight(SettingsViewController::kRowHeight);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 6, 16, 6);
        layout->setSpacing(12);
    }

    void setSeparator(bool separator)
    {
        separator_ = separator;
        // Asks for a repaint, since the flag is read only in paintEvent.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!separator_)
            return;
        QPainter painter(this);
        painter.setPen(QColor(0xE5, 0xE5, 0xEA));
        // The line lies on the row's last pixel line, starts under the label's left margin of 16
        // and runs to the right edge.
        painter.drawLine(16, height() - 1, width(), height() - 1);
    }

private:
    bool separator_ = false;
};

QLabel* makeLabel(const QString& key, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(localized(key), parent);
    label->setObjectName(name);
    label->setFixedWidth(kLabelWidth);
    return label;
}

QLineEdit* makeField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    return field;
}

QPushButton* makeButton(const QString& key, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(localized(key), parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Puts the widgets side by side in a new row and makes the row their parent, whatever parent they
// were created with. With stretchLast the last widget takes the free width, as a text field
// should; without it an empty stretch follows and the widgets keep to the left.
FormRow* makeRow(QWidget* parent, const QList<QWidget*>& widgets, bool stretchLast = true)
{
    auto* row = new FormRow(parent);
    // The cast holds because FormRow's constructor installs a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(row->layout());
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        widgets[i]->setParent(row);
        const bool last = i == widgets.size() - 1;
        layout->addWidget(widgets[i], last && stretchLast ? 1 : 0);
    }
    if (!stretchLast)
        layout->addStretch(1);
    return row;
}

// A control of the form may be left of its label column: switches sit at the right end.
FormRow* makeSwitchRow(QWidget* parent, QLabel* label, QWidget* control)
{
    // The row ends with makeRow's stretch after the label, so a control added now lands behind it,
    // at the right end.
    FormRow* row = makeRow(parent, {label}, false);
    control->setParent(row);
    row->layout()->addWidget(control);
    return row;
}
}

QString SettingsViewController::pinForEdit()
{
    const std::optional<QString> saved = UserDefaults::standard().string(pinKey);
    // An empty saved PIN counts as none, so the built-in one applies then as well as when the key
    // is missing.
    return saved && !saved->isEmpty() ? *saved : kBuiltInPin;
}

SettingsViewController::SettingsViewController(QWidget* parent)
    : ViewController(parent)
    , printerSeriesPicker_(new PickerView(this))
{
    setObjectName(QStringLiteral("settingsViewController"));
    printerSeriesPicker_->setObjectName(QStringLiteral("printerSeriesPicker"));
    // The picker exists from construction but stays hidden; it is shown when the series field
    // begins editing.
    printerSeriesPicker_->hide();
}

SettingsViewController::~SettingsViewController() = default;

// ---- Screen ------------------------------------------------------------------------------

void SettingsViewController::viewDidLoad()
{
    setTitle(localized(QStringLiteral("Settings")));
    // Has to come first: the connections and event filters below use the controls it creates.
    buildForm();

    // The picker is as wide as the main screen and 200 points high; the container that holds
    // it under the field is built each time the field begins editing.
    printerSeriesPicker_->setDataSource(this);
    printerSeriesPicker_->setDelegate(this);
    // The series field takes no typed text, so it is absent from the list of fields below whose
    // Return key ends the editing.
    InputViews::onBeginEditing(tfPrinterSeries_, this, [this] { selectPrinterSeries(tfPrinterSeries_); });

    for (QLineEdit* field : {tfWebServiceUrl_, tfCashRegister_, tfFiscalPrinterUrl_, tfTerminalId_, tfTerminalIp_,
                             tfTerminalPort_, tfWSTerminal_})
        connect(field, &QLineEdit::returnPressed, this, &SettingsViewController::dismissKeyboard);
    // editingFinished comes with Return and with the loss of focus, so a new host is taken over
    // however the user leaves the field.
    connect(tfWebServiceUrl_, &QLineEdit::editingFinished, this, [this] { textFieldDidEndEditing(tfWebServiceUrl_); });
    // The store id field never edits: a tap opens the store picker.
    tfStoreId_->installEventFilter(this);
    // Presses on the empty parts of the form arrive at the content widget, where eventFilter uses
    // them to end the editing.
    scrollArea_->widget()->installEventFilter(this);

    connect(btEditAdvancedSettings_, &QPushButton::clicked, this, &SettingsViewController::btEditAdvancedSettings_Click);
    connect(btTestAdvanceSettings_, &QPushButton::clicked, this, &SettingsViewController::btTestAdvanceSettings_Click);
    connect(swEnablePrinter_, &Switch::valueChanged, this, &SettingsViewController::swEnablePrinter_ValueChanged);
    connect(scPrinterType_, &SegmentedControl::valueChanged, this, &SettingsViewController::printerType_ValueChanged);
    connect(btTestPrinter_, &QPushButton::clicked, this, &SettingsViewController::btTestPrinter_Click);
    connect(btSearchPrinter_, &QPushButton::clicked, this, &SettingsViewController::btSearchPrinter_Click);
    connect(btTestTerminal_, &QPushButton::clicked, this, &SettingsViewController::btTestTerminal_Click);
    connect(btLogout_, &QPushButton::clicked, this, &SettingsViewController::btLogout_Click);

    // A panel in place of the keyboard covers the bottom of the form: it scrolls above it.
    connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardDidShow, this,
            &SettingsViewController::keyboardDidShow);
    connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardWillHide, this,
            &SettingsViewController::keyboardWillHide);

    // Made once and owned by this screen; viewWillAppear places it in the navigation bar at each
    // appearance.
    saveItem_ = new BarButtonItem(BarButtonItem::SystemItem::Save, [this] { applyButtonPressed(); }, this);
    saveItem_->setObjectName(QStringLiteral("applyButton"));
    styleLogoutButton();
}

// Creates the controls and groups them into sections. The order of the addSection calls and of the
// rows within them is significant: reloadData passes the positions in sections_ to heightForHeader
// and heightForRow, which compare them with constants such as UserSection and PrinterFontRow. A
// row added or moved here needs the matching change there.
void SettingsViewController::buildForm()
{
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("settingsTable"));
    // Lets the content follow the width of the viewport, so that with the horizontal bar switched
    // off nothing is cut off sideways as long as the rows can shrink.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollArea_);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    content->setStyleSheet(QStringLiteral(
        "#settingsContent { background-color: #F2F2F7; }"
        "QWidget[settingsCard=\"true\"] { background-color: white; border-radius: 10px; }"
        "QLabel[settingsHeader=\"true\"] { color: #6D6D72; font-size: 13px; padding: 18px 16px 6px 16px; }"
        "QLabel:disabled { color: #B0B0B5; }"
        "QPushButton { min-height: 40px; max-height: 40px; }"));
    auto* column = new QWidget(content);
    column->setMaximumWidth(kFormWidth);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(20, 8, 20, kContentBottomMargin);
    // The form never shrinks below its rows: what does not fit scrolls.
    centre->setSizeConstraint(QLayout::SetMinimumSize);
    centre->addStretch(1);
    // The column's stretch of 100 against 1 on each side gives it nearly all the width until it
    // reaches its maximum. With 1000 pixels inside the margins it gets 760, and the sides share
    // the other 240.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    contentLayout_ = new QVBoxLayout(column);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);

    // Puts a header and a card of rows into the column and records both in sections_, where
    // reloadData finds them again. The rows were created as children of the column and move into
    // the card here.
    auto addSection = [this, column](const QString& title, const QList<QWidget*>& rows) {
        SectionView section;
        auto* header = new QLabel(localized(title).toUpper(), column);
        header->setProperty("settingsHeader", true);
        header->setFixedHeight(kHeaderHeight);
        header->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        auto* card = new QWidget(column);
        // The stylesheet above selects cards and headers by these properties, which saves a widget
        // class for each.
        card->setProperty("settingsCard", true);
        card->setAttribute(Qt::WA_StyledBackground, true);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        cardLayout->setSpacing(0);
        for (QWidget* row : rows) {
            row->setParent(card);
            cardLayout->addWidget(row);
        }
        contentLayout_->addWidget(header);
        contentLayout_->addWidget(card);
        section.header = header;
        section.card = card;
        section.rows = rows;
        sections_.append(section);
    };

    // The logged-in user.
    lfLoggedInUserName_ = new QLabel;
    lfLoggedInUserName_->setObjectName(QStringLiteral("lfLoggedInUserName"));
    btLogout_ = new QPushButton;
    btLogout_->setObjectName(QStringLiteral("btLogout"));
    btLogout_->setCursor(Qt::PointingHandCursor);
    auto* userRow = makeRow(column, {makeLabel(QStringLiteral("Logged in as"), QStringLiteral("lfLoggedInAs"), column),
                                     lfLoggedInUserName_, btLogout_},
                            false);
    // Index 1 is the user name. It now shares the row's free width with the stretch that makeRow
    // placed after the logout button.
    static_cast<QHBoxLayout*>(userRow->layout())->setStretch(1, 1);
    addSection(QStringLiteral("User"), {userRow});

    // The back office, the store and the cash register.
    lfDataSource_ = makeLabel(QStringLiteral("Data source"), QStringLiteral("lfDataSource"), column);
    tfWebServiceUrl_ = makeField(QStringLiteral("tfWebServiceUrl"), column);
    tfWebServiceUrl_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    lfStoreId_ = makeLabel(QStringLiteral("Store ID"), QStringLiteral("lfStoreId"), column);
    tfStoreId_ = makeField(QStringLiteral("tfStoreId"), column);
    tfStoreId_->setReadOnly(true);
    // Without focus the field opens no keyboard and is skipped by the Tab key; taps still reach it
    // and are caught in eventFilter.
    tfStoreId_->setFocusPolicy(Qt::NoFocus);
    tfStoreId_->setCursor(Qt::PointingHandCursor);
    tfStoreId_->setPlaceholderText(localized(QStringLiteral("Choose a store")));
    lfCashRegister_ = makeLabel(QStringLiteral("Cash register"), QStringLiteral("lfCashRegister"), column);
    tfCashRegister_ = makeField(QStringLiteral("tfCashRegister"), column);
    // Merely a hint for on-screen keyboards: other text can still get in, so saveSettings parses
    // the field.
    tfCashRegister_->setInputMethodHints(Qt::ImhDigitsOnly);
    lfEnableSSL_ = makeLabel(QStringLiteral("Use SSL (https)"), QStringLiteral("lfEnableSSL"), column);
    swEnableSSL_ = new Switch;
    swEnableSSL_->setObjectName(QStringLiteral("swEnableSSL"));
    btEditAdvancedSettings_ = makeButton(QStringLiteral("Unlock"), QStringLiteral("btEditAdvancedSettings"), column);
    btTestAdvanceSettings_ = makeButton(QStringLiteral("Test connection"), QStringLiteral("btTestAdvanceSettings"), column);
    addSection(QStringLiteral("Back office"),
               {makeRow(column, {lfDataSource_, tfWebServiceUrl_}), makeRow(column, {lfStoreId_, tfStoreId_}),
                makeRow(column, {lfCashRegister_, tfCashRegister_}), makeSwitchRow(column, lfEnableSSL_, swEnableSSL_),
                makeRow(column, {btEditAdvancedSettings_, btTestAdvanceSettings_}, false)});

    // The printer.
    swEnablePrinter_ = new Switch;
    swEnablePrinter_->setObjectName(QStringLiteral("swEnablePrinter"));
    lfPrinterType_ = makeLabel(QStringLiteral("Printer type"), QStringLiteral("lfPrinterType"), column);
    scPrinterType_ = new SegmentedControl({localized(QStringLiteral("Fiscal")), localized(QStringLiteral("Non-fiscal"))});
    scPrinterType_->setObjectName(QStringLiteral("scPrinterType"));
    lfPrinterIp_ = makeLabel(QStringLiteral("Printer address"), QStringLiteral("lfPrinterIp"), column);
    tfFiscalPrinterUrl_ = makeField(QStringLiteral("tfFiscalPrinterUrl"), column);
    lfPrinterSeries_ = makeLabel(QStringLiteral("Printer series"), QStringLiteral("lfPrinterSeries"), column);
    tfPrinterSeries_ = makeField(QStringLiteral("tfPrinterSeries"), column);
    // The picker below it is its only keyboard.
    tfPrinterSeries_->setReadOnly(true);
    tfPrinterSeries_->setCursor(Qt::PointingHandCursor);
    lfPrinterFont_ = makeLabel(QStringLiteral("Printer font"), QStringLiteral("lfPrinterFont"), column);
    // A single font until a series is known; setFontSegmentCount then adapts the segments to the
    // fonts of that series.
    scPrinterFont_ = new SegmentedControl({QStringLiteral("1")});
    scPrinterFont_->setObjectName(QStringLiteral("scPrinterFont"));
    scPrinterFont_->setSelectedSegmentIndex(0);
    btTestPrinter_ = makeButton(QStringLiteral("Test printer"), QStringLiteral("btTestPrinter"), column);
    btSearchPrinter_ = makeButton(QStringLiteral("Search printer"), QStringLiteral("btSearchPrinter"), column);
    scFiscalDocumentType_ = new SegmentedControl({localized(QStringLiteral("Fiscal receipt")), localized(QStringLiteral("Invoice"))});
    scFiscalDocumentType_->setObjectName(QStringLiteral("scFiscalDocumentType"));
    scLabelPrinter_ = new SegmentedControl({localized(QStringLiteral("Wi-Fi")), localized(QStringLiteral("Bluetooth"))});
    scLabelPrinter_->setObjectName(QStringLiteral("scLabelPrinter"));
    // The rows from the printer type to the buttons must stay together, because heightForRow hides
    // them as one range when printing is off. The fiscal document and the label printer stand
    // after that range and remain visible.
    addSection(QStringLiteral("Printer"),
               {makeSwitchRow(column, makeLabel(QStringLiteral("Printing"), QStringLiteral("lfEnablePrinter"), column),
                              swEnablePrinter_),
                makeRow(column, {lfPrinterType_, scPrinterType_}, false), makeRow(column, {lfPrinterIp_, tfFiscalPrinterUrl_}),
                makeRow(column, {lfPrinterSeries_, tfPrinterSeries_}), makeRow(column, {lfPrinterFont_, scPrinterFont_}, false),
                makeRow(column, {btTestPrinter_, btSearchPrinter_}, false),
                makeRow(column,
                        {makeLabel(QStringLiteral("Fiscal document"), QStringLiteral("lfFiscalDocumentType"), column),
                         scFiscalDocumentType_},
                        false),
                makeRow(column,
                        {makeLabel(QStringLiteral("Label printer"), QStringLiteral("lfLabelPrinter"), column), scLabelPrinter_},
                        false)});

    // The payment terminal and the web service that drives it.
    tfTerminalId_ = makeField(QStringLiteral("tfTerminalId"), column);
    tfTerminalIp_ = makeField(QStringLiteral("tfTerminalIp"), column);
    tfTerminalPort_ = makeField(QStringLiteral("tfTerminalPort"), column);
    tfTerminalPort_->setInputMethodHints(Qt::ImhDigitsOnly);
    tfWSTerminal_ = makeField(QStringLiteral("tfWSTerminal"), column);
    btTestTerminal_ = makeButton(QStringLiteral("Test terminal"), QStringLiteral("btTestTerminal"), column);
    addSection(QStringLiteral("Payment terminal"),
               {makeRow(column, {makeLabel(QStringLiteral("Terminal ID"), QStringLiteral("lfTerminalId"), column), tfTerminalId_}),
                makeRow(column, {makeLabel(QStringLiteral("Terminal address"), QStringLiteral("lfTerminalIp"), column),
                                 tfTerminalIp_}),
                makeRow(column, {makeLabel(QStringLiteral("Terminal port"), QStringLiteral("lfTerminalPort"), column),
                                 tfTerminalPort_}),
                makeRow(column, {makeLabel(QStringLiteral("Terminal service"), QStringLiteral("lfWSTerminal"), column),
                                 tfWSTerminal_}),
                makeRow(column, {btTestTerminal_}, false)});
    contentLayout_->addStretch(1);
    // Called once the content has its layout, as QScrollArea expects; from here on the scroll area
    // owns the content.
    scrollArea_->setWidget(content);
}

void SettingsViewController::styleLogoutButton()
{
    btLogout_->setText(localized(QStringLiteral("Logout")));
    // Both places marked %1 receive the same colour, so the border merges with the background.
    btLogout_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: 1px solid %1;"
                                            " border-radius: 5px; padding: 0 18px; }")
                                 .arg(kLogoutColour.name()));
}

void SettingsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The flag spares one appearance from loading: when it is false the edits stay, and it is set
    // back to true so that the next appearance reads the saved settings again.
    if (isLoadingSettingsEnabled) {
        loadSettingsIntoForm();
        // A fresh load locks the advanced settings, so the PIN has to be entered again after the
        // screen was left.
        setAdvancedSettingsEnabled(false);
    } else {
        // Back from a store or printer choice: the edits stay, and so does the lock as it was.
        isLoadingSettingsEnabled = true;
        setAdvancedSettingsEnabled(advancedSettingsEnabled_);
    }
    // The switch has its final value by now, either loaded above or kept from the edits, and
    // decides which printer controls can be used.
    setPrinterFieldsEnabled(swEnablePrinter_->isOn());
    if (swEnablePrinter_->isOn()) {
        const qint64 type = printerType();
        if (type == 0 || type == 1)
            setFontControlsHidden(type == 0);
    } else {
        // The branch above gets its row update through setFontControlsHidden; with printing off it
        // has to be asked for here.
        reloadData();
    }
    // In the first configuration there is no screen to go back to and no area to open yet, so both
    // ways out are removed and Save leads on to the login.
    if (isInPreConfigState) {
        navigationItem()->setHidesBackButton(true);
        SlideMenu::removeMenuButtons(this);
    } else {
        SlideMenu::installMenuButton(this);
    }
    navigationItem()->setRightBarButtonItem(saveItem_);
}

bool SettingsViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The isEnabled test keeps the store picker closed while the advanced settings are locked.
    // Returning true ends the handling of the tap here.
    if (watched && watched == tfStoreId_ && event->type() == QEvent::MouseButtonRelease && tfStoreId_->isEnabled()) {
        tfStoreId_Click();
        return true;
    }
    if (scrollArea_ && watched == scrollArea_->widget() && event->type() == QEvent::MouseButtonPress)
        dismissKeyboard();
    return ViewController::eventFilter(watched, event);
}

void SettingsViewController::dismissKeyboard()
{
    // Clearing the focus also makes an edited field emit editingFinished, so Return in the host
    // field or a tap beside it leads to textFieldDidEndEditing.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void SettingsViewController::textFieldDidEndEditing(QLineEdit* field)
{
    // The typed host is used from now on, saved or not.
    if (field == tfWebServiceUrl_)
        StateController::shared().configureSessionManager(tfWebServiceUrl_->text());
}

void SettingsViewController::keyboardDidShow(const QRect& frame)
{
    // The notifications are shared by the whole program, so a settings screen that is not showing
    // ignores a panel opened for another one.
    if (!isOnScreen())
        return;
    // Room below the form for what the panel covers, then the edited field above the panel.
    QWidget* viewport = scrollArea_->viewport();
    const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    // QRect::bottom() is the last row inside the rectangle, hence the 1. A viewport from 100 with
    // height 600 ends at 699; a panel whose top is at 500 covers 699 - 500 + 1 = 200. A panel
    // entirely below the viewport gives a negative number, which becomes 0.
    const int covered = qBound(0, area.bottom() - frame.top() + 1, area.height());
    QWidget* content = scrollArea_->widget();
    QMargins margins = content->layout()->contentsMargins();
    margins.setBottom(kContentBottomMargin + covered);
    content->layout()->setContentsMargins(margins);
    // Deferred to the next turn of the event loop, so that the larger margin can be laid out and
    // the scroll bar's range has grown before it is moved. With this as the context object the
    // call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this, covered] {
        QWidget* focused = focusWidget();
        // By then the focus may have gone or moved outside the form, and there is nothing to bring
        // into view.
        if (!focused || !scrollArea_->widget()->isAncestorOf(focused))
            return;
        QScrollBar* bar = scrollArea_->verticalScrollBar();
        const int top = focused->mapTo(scrollArea_->widget(), QPoint(0, 0)).y();
        const int bottom = top + focused->height() + kContentBottomMargin;
        // With 200 of 600 covered, 400 remain visible. A field at 450 with height 30 needs 450 +
        // 30 + 24 = 504, so from position 0 the form scrolls to 104.
        const int visible = scrollArea_->viewport()->height() - covered;
        if (bottom > bar->value() + visible)
            bar->setValue(bottom - visible);
        else if (top < bar->value())
            bar->setValue(top - kContentBottomMargin);
    });
}

void SettingsViewController::keyboardWillHide()
{
    QWidget* content = scrollArea_->widget();
    QMargins margins = content->layout()->contentsMargins();
    // Sets the resting margin rather than subtracting the covered height, so repeated or unpaired
    // notifications cannot add up.
    margins.setBottom(kContentBottomMargin);
    content->layout()->setContentsMargins(margins);
}

// ---- Form ------------------------------------------------------------------------------------

void SettingsViewController::loadSettingsIntoForm()
{
    // The order below matters: printer type and maker are set before the series columns are looked
    // up with them, and the font is selected last, when the number of segments is settled.
    SettingsController& settings = SettingsController::shared();
    UserDefaults& defaults = settings.defaults();
    DefaultsController& builtIn = DefaultsController::shared();

    // The built-in address stands in for a missing key only; one saved as empty shows an empty
    // field.
    tfWebServiceUrl_->setText(defaults.string(Keys::dataService).value_or(builtIn.defaultDataService));
    tfFiscalPrinterUrl_->setText(defaults.string(Keys::fiscalPrinter).value_or(builtIn.defaultFiscalPrinter));
    // The built-in store and register stand in only on a device never configured. On one that
    // was, a store or register that is missing or does not read shows an empty field, which
    // Save refuses: a hurried Save never puts another register's number in its place.
    const auto registerFieldText = [](const QString& saved) {
        return DeviceSettings::parseWholeNumber(saved) ? saved : QString();
    };
    tfStoreId_->setText(registerFieldText(DeviceSettings::storeIdText()));

    scPrinterType_->setSelectedSegmentIndex(int(settings.integer(Keys::printerType)));
    printerManufacturerString =
        defaults.string(Keys::printerManufacturer).value_or(SettingsController::epsonIntelligent);
    scFiscalDocumentType_->setSelectedSegmentIndex(int(settings.integer(Keys::fiscalDocumentType)));
    tfCashRegister_->setText(registerFieldText(DeviceSettings::cashRegisterText()));
    scLabelPrinter_->setSelectedSegmentIndex(int(settings.integer(Keys::printerLabel)));

    tfTerminalId_->setText(defaults.string(Keys::terminalId).value_or(QString()));
    tfTerminalIp_->setText(defaults.string(Keys::terminalIp).value_or(QString()));
    tfTerminalPort_->setText(defaults.string(Keys::terminalPort).value_or(QString()));
    swEnablePrinter_->setOn(settings.flag(Keys::enablePrinter));
    tfWSTerminal_->setText(defaults.string(Keys::wsTerminalIp).value_or(QString()));

    printerModelString = defaults.string(Keys::printerModel).value_or(QString());
    storeCode = defaults.string(Keys::storeCode).value_or(QString());

    // The field shows the maker until a series is known; a saved series replaces the text just
    // below.
    tfPrinterSeries_->setText(printerManufacturerString);
    if (!printerModelString.isEmpty()) {
        tfPrinterSeries_->setText(seriesFieldText(printerModelString));
        modelIndex = seriesIndex(printerModelString);
        const QList<QList<int>> columns =
            PrinterSettingsServices::printerSeriesColumns(printerManufacturerString, printerType());
        // A series beyond the end of the table leaves the font segments as they are.
        if (modelIndex < columns.size())
            setFontSegmentCount(int(columns.at(modelIndex).size()));
    }

    // A font the series does not have (a series changed elsewhere) falls back to the first.
    const qint64 font = settings.integer(Keys::printerFont);
    // With two segments, for instance, the saved fonts 0 and 1 are selected as they are and 2
    // becomes 0.
    scPrinterFont_->setSelectedSegmentIndex(font >= 0 && font < scPrinterFont_->numberOfSegments() ? int(font) : 0);

    lfLoggedInUserName_->setText(defaults.string(Keys::loggedInUserName).value_or(QString()));
    swEnableSSL_->setOn(settings.flag(Keys::enableSSL));
}

// Works in two passes: the first checks the fields and leaves at the first bad one with an alert,
// the second writes. False means that the caller must stay on the form.
bool SettingsViewController::saveSettings()
{
    // The numbers are checked before anything is written: a refused save leaves the
    // settings as they were.
    const std::optional<qint64> storeId = DeviceSettings::parseWholeNumber(tfStoreId_->text());
    if (!storeId) {
        Util::showErrorAlert(this, localized(QStringLiteral("Store ID must be a number!")));
        return false;
    }
    const std::optional<qint64> cashRegister = DeviceSettings::parseWholeNumber(tfCashRegister_->text());
    if (!cashRegister) {
        Util::showErrorAlert(this, localized(QStringLiteral("Cash Register must be a number!")));
        return false;
    }
    // A port left empty is none; one typed that is no port would keep every card charge from
    // being sent.
    std::optional<qint64> terminalPort;
    if (!tfTerminalPort_->text().isEmpty()) {
        terminalPort = DeviceSettings::parseWholeNumber(tfTerminalPort_->text());
        // Ports run from 1 to 65535, so 0 and 65536 are refused like text that is no number.
        if (!terminalPort || *terminalPort < 1 || *terminalPort > 65535) {
            Util::showErrorAlert(this, localized(QStringLiteral("TerminalPortNotANumber")));
            return false;
        }
    }
    // An address left empty is no address; one typed must be a host and nothing more.
    const bool receiptPrinter = printerType() != 0;
    for (const auto& [field, printerForms] : {std::pair{tfWebServiceUrl_, false},
                                              std::pair{tfFiscalPrinterUrl_, receiptPrinter},
                                              std::pair{tfWSTerminal_, false}}) {
        if (!field->text().isEmpty() && !checkAddress(field->text(), printerForms))
            return false;
    }

    SettingsController& settings = SettingsController::shared();
    UserDefaults& defaults = settings.defaults();
    defaults.setString(Keys::dataService, tfWebServiceUrl_->text());
    defaults.setString(Keys::fiscalPrinter, tfFiscalPrinterUrl_->text());
    // The parsed number is written, not the typed text, so the stored value is in the form that
    // parsing accepts again.
    defaults.setString(Keys::storeId, QString::number(*storeId));
    defaults.setString(Keys::storeCode, storeCode);
    defaults.setString(Keys::cashRegister, QString::number(*cashRegister));
    defaults.setString(Keys::terminalId, tfTerminalId_->text());
    defaults.setString(Keys::terminalIp, tfTerminalIp_->text());
    // An empty text records that there is no port.
    defaults.setString(Keys::terminalPort, terminalPort ? QString::number(*terminalPort) : QString());
    defaults.setInteger(Keys::printerFont, scPrinterFont_->selectedSegmentIndex());
    defaults.setFlag(Keys::enablePrinter, swEnablePrinter_->isOn());
    settings.setPrinterLabel(scLabelPrinter_->selectedSegmentIndex());
    defaults.setInteger(Keys::fiscalDocumentType, scFiscalDocumentType_->selectedSegmentIndex());
    const qint64 type = printerType();
    if (type != 0) {
        // Worked out again from the series name, so that the columns and the row number saved here
        // belong to the same series as the printerModel written further down.
        modelIndex = seriesIndex(printerModelString);
        defaults.setInteger(Keys::printerColumns, printerColumns(modelIndex, scPrinterFont_->selectedSegmentIndex()));
        defaults.setInteger(Keys::printerRowNumber, modelIndex);
    } else {
        // Type 0 has no series to take the columns from: the built-in width is saved, and the
        // saved row number stays as it was.
        defaults.setInteger(Keys::printerColumns, DefaultsController::shared().defaultPrinterColumns);
    }
    defaults.setString(Keys::wsTerminalIp, tfWSTerminal_->text());
    defaults.setString(Keys::printerManufacturer, printerManufacturerString);
    defaults.setString(Keys::printerModel, printerModelString);
    defaults.setFlag(Keys::enableSSL, swEnableSSL_->isOn());
    // Last: the driver is rebuilt from the maker, series and address just written.
    settings.setPrinterType(type);
    // A file that could not be written (a full disk) would give the old register and host back
    // at the next start: the staff are told, and stay on the form to save again.
    if (!defaults.sync()) {
        // The running settings and the printer driver have the new values at this point; the false
        // returned next keeps the user on the form for another try.
        Util::showErrorAlert(this, localized(QStringLiteral("SettingsNotWritten")));
        return false;
    }
    return true;
}

// Shows the alert itself, with the refused text in it, so the caller has only to stop.
bool SettingsViewController::checkAddress(const QString& text, bool printerForms)
{
    if (printerForms ? HostAddress::isPrinterAddress(text) : HostAddress::isHost(text))
        return true;
    Util::showErrorAlert(this, localizedFormat(QStringLiteral("InvalidAddress"), text));
    return false;
}

void SettingsViewController::applySettings()
{
    if (!saveSettings())
        return;
    if (isInPreConfigState) {
        // The session is pointed at the host just saved before the login screen opens, because
        // that screen asks the server for its version as soon as it loads.
        StateController::shared().configureSessionManager(SettingsController::shared().dataService());
        showLoginScreen();
        return;
    }
    // Outside the first configuration the user is signed in already, so Save leads straight to the
    // customer list.
    contactsViewController = showAsMainScreen(QStringLiteral("contactsViewController"));
}

void SettingsViewController::showLoginScreen()
{
    loginViewController = showAsMainScreen(QStringLiteral("loginViewController"));
}

// Makes a registered screen the container's main screen, in a navigation controller of its own,
// and returns that controller. Null means that nothing was replaced, either because the storyboard
// gave no screen or because this screen is in no slide-out container.
NavigationController* SettingsViewController::showAsMainScreen(const QString& identifier)
{
    ViewController* screen = Storyboard::instantiate(QStringLiteral("Main"), identifier);
    if (!screen)
        return nullptr;
    auto* navigation = new NavigationController(screen);
    SlideMenuController* container = SlideMenu::findSlideMenuController(this);
    if (!container) {
        // No container has taken the new controller over, so it is released here.
        delete navigation;
        return nullptr;
    }
    container->replaceMainViewController(navigation, true);
    return navigation;
}

void SettingsViewController::setAdvancedSettingsEnabled(bool enabled)
{
    // Remembered for viewWillAppear, which applies the same state again after a store or printer
    // choice.
    advancedSettingsEnabled_ = enabled;
    // The casts give the braced list a single element type; labels, fields and switch have
    // different pointer types, from which the loop could deduce none.
    for (QWidget* widget : {static_cast<QWidget*>(tfStoreId_), static_cast<QWidget*>(lfStoreId_),
                            static_cast<QWidget*>(tfCashRegister_), static_cast<QWidget*>(lfCashRegister_),
                            static_cast<QWidget*>(swEnableSSL_), static_cast<QWidget*>(lfEnableSSL_)})
        widget->setEnabled(enabled);
    // Outside the first configuration the server is changed only there.
    const bool host = isInPreConfigState && enabled;
    tfWebServiceUrl_->setEnabled(host);
    lfDataSource_->setEnabled(host);
}

// The printing switch is left out on purpose of the list, since it must stay usable to turn
// printing on again; the fiscal document and label printer choices do not depend on it either.
void SettingsViewController::setPrinterFieldsEnabled(bool enabled)
{
    for (QWidget* widget :
         {static_cast<QWidget*>(tfFiscalPrinterUrl_), static_cast<QWidget*>(lfPrinterIp_),
          static_cast<QWidget*>(scPrinterType_), static_cast<QWidget*>(lfPrinterType_),
          static_cast<QWidget*>(scPrinterFont_), static_cast<QWidget*>(lfPrinterFont_),
          static_cast<QWidget*>(btTestPrinter_), static_cast<QWidget*>(btSearchPrinter_),
          static_cast<QWidget*>(tfPrinterSeries_), static_cast<QWidget*>(lfPrinterSeries_)})
        widget->setEnabled(enabled);
}

void SettingsViewController::setFontControlsHidden(bool hidden)
{
    btSearchPrinter_->setHidden(hidden);
    lfPrinterFont_->setHidden(hidden);
    scPrinterFont_->setHidden(hidden);
    // heightForRow derives the font row from the hidden state just set, so the rows are worked out
    // again afterwards.
    reloadData();
}

int SettingsViewController::heightForHeader(int section) const
{
    // A height of 0 is the sign for hidden; reloadData tests for more than 0 and does not use the
    // number otherwise.
    return section == UserSection && isInPreConfigState ? 0 : kHeaderHeight;
}

int SettingsViewController::heightForRow(int section, int row) const
{
    if (section == UserSection && isInPreConfigState)
        return 0;
    if (section == PrinterSection) {
        // The rows between the two constants, both included, disappear when printing is off.
        if (!swEnablePrinter_->isOn() && row >= PrinterTypeRow && row <= PrinterButtonsRow)
            return 0;
        // isHidden reports the explicit hiding by setFontControlsHidden. A test for isVisible
        // would also fail while the whole screen is not shown yet, as during viewWillAppear.
        if (row == PrinterFontRow && scPrinterFont_->isHidden())
            return 0;
    }
    return kRowHeight;
}

// Applies heightForHeader and heightForRow to the whole form. It has to run after a change to
// anything those two read: the first-configuration state, the printing switch or the hidden font
// control.
void SettingsViewController::reloadData()
{
    for (int section = 0; section < sections_.size(); ++section) {
        const SectionView& view = sections_.at(section);
        view.header->setVisible(heightForHeader(section) > 0);
        FormRow* lastShown = nullptr;
        for (int row = 0; row < view.rows.size(); ++row) {
            // The cast holds because the rows in sections_ come from makeRow or makeSwitchRow,
            // which create FormRow objects.
            auto* formRow = static_cast<FormRow*>(view.rows.at(row));
            const bool shown = heightForRow(section, row) > 0;
            formRow->setVisible(shown);
            // Shown rows first get a line each and the last one loses it after the loop, so the
            // line is right whichever rows are hidden. With printing off the label printer row is
            // the last and has none.
            formRow->setSeparator(shown);
            if (shown)
                lastShown = formRow;
        }
        if (lastShown)
            lastShown->setSeparator(false);
        // A card whose rows are all hidden, like the user's in the first configuration, would
        // otherwise remain as an empty box.
        view.card->setVisible(lastShown != nullptr);
    }
}

void SettingsViewController::applyButtonPressed()
{
    applySettings();
}

void SettingsViewController::btEditAdvancedSettings_Click()
{
    showPinPrompt(localized(QStringLiteral("Insert PIN")));
}

void SettingsViewController::showPinPrompt(const QString& message)
{
    auto* alert = new AlertController(Util::kAppTitle, message);
    // Kept so that textChanged can reach the Ok action of the prompt that is open now.
    pinPrompt_ = alert;
    alert->addTextField([this](AlertTextField* field) {
        field->setKeyboardKind(AlertTextField::KeyboardKind::Number);
        field->setSecureTextEntry(true);
        field->onTextChanged([self = QPointer<SettingsViewController>(this)](const QString& text) {
            if (self)
                self->textChanged(text);
        });
    });
    QPointer<SettingsViewController> self(this);
    QPointer<AlertController> prompt(alert);
    // Screen and prompt are held weakly, since either may be gone when the action or the reading
    // of the text field runs.
    AlertAction* ok = alert->addAction(QStringLiteral("Ok"), AlertAction::Style::Default, [self, prompt] {
        if (!self)
            return;
        Util::readFirstAlertTextField(prompt, [self](std::optional<QString> typed) {
            if (self)
                self->checkPin(typed.value_or(QString()));
        });
    });
    // Disabled until something is typed. textChanged finds the action by its title "Ok", so the
    // title here and the one there must stay the same.
    ok->setEnabled(false);
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(alert, true);
}

void SettingsViewController::textChanged(const QString& text)
{
    if (pinPrompt_) {
        // Clearing the field disables the action again, so an empty PIN is not submitted.
        if (AlertAction* ok = pinPrompt_->action(QStringLiteral("Ok")))
            ok->setEnabled(!text.isEmpty());
    }
}

void SettingsViewController::checkPin(const QString& typed)
{
    // The right PIN unlocks the fields until the settings are next loaded. A wrong one leaves the
    // lock unchanged and opens a new prompt, which repeats until the PIN is right or the user
    // cancels.
    if (typed == pinForEdit())
        setAdvancedSettingsEnabled(true);
    else
        showPinPrompt(localized(QStringLiteral("Wrong input!\nPlease try again!")));
}

void SettingsViewController::swEnablePrinter_ValueChanged()
{
    const bool on = swEnablePrinter_->isOn();
    // The controls are enabled or disabled first; the rows follow at the end, when the font
    // controls are settled as well.
    setPrinterFieldsEnabled(on);
    if (on) {
        const qint64 type = printerType();
        if (type == 0 || type == 1)
            setFontControlsHidden(type == 0);
    }
    reloadData();
}

void SettingsViewController::btLogout_Click()
{
    logout();
}

void SettingsViewController::logout()
{
    // The saved user goes, the password from the secret store; code, roles and permissions stay.
    QPointer<SettingsViewController> self(this);
    // The rest waits until the user has been forgotten. The shared state is then replaced even if
    // this screen is gone, and before the login screen is made, because its viewDidLoad already
    // calls StateController::shared().
    SettingsController::shared().forgetLoggedInUser([self] {
        // A new state for the run, its session on the configured server.
        StateController::replaceShared();
        if (self)
            self->showLoginScreen();
    });
}
