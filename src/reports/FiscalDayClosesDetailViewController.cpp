/*
 * Shows one day close of the register, either a new one to be counted and saved or a stored one to
 * be read, depending on whether the screen holds a close id. A load brings the back office's
 * figures, from which the theoretical cash is worked out; for a new close the fiscal printer's
 * counters are then read group by group. Save opens once the figures and counters are in, passes
 * through questions and confirmation, and goes out on the write road. A close accepted or found
 * turns the screen into its read-only form. A generation number keeps late answers from touching
 * newer figures.
 */
#include "reports/FiscalDayClosesDetailViewController.h"

#include "reports/DayCloseWrites.h"
#include "reports/PendingDaySales.h"
#include "reports/ZReportPrint.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "documents/DocumentTexts.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "records/DayCloseRecords.h"
#include "records/DeviceSettings.h"
#include "records/Money.h"
#include "records/PaymentServiceRecords.h"
#include "records/Formatting.h"
#include "records/NumberText.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

using documenttexts::currencySymbolText;

namespace {

// The text is itself the translation key. It is held untranslated because this constant is set up
// at program start, and localized() is called where the message is shown.
const QString kDayCloseFailureKey = QStringLiteral("The operation cannot be completed for the moment. Please try again later.");

// Counted cash beyond this is no amount a drawer holds.
constexpr double kLargestCashCount = 1e11;

// The causes whose amount a label of the financial panel shows and the theoretical cash adds.
struct CashCause
{
    // Compared letter for letter with a movement's cause code in showDayClose().
    const char* code;
    // A pointer to a member, not to a label: the table is shared by all instances of the screen,
    // and each resolves the entry to its own label with `this->*`.
    QPointer<QLabel> FiscalDayClosesDetailViewController::*label;
};

using Detail = FiscalDayClosesDetailViewController;
// The position in this table is also the index into showDayClose()'s sums, whose size follows the
// table. An entry added here is summed and shown without further code there, but its label must
// also be created in buildView() and reset in resetCloseFields().
const CashCause kCashCauses[] = {
    {"CC_APERTURAFONDOCASSA", &Detail::lfCashFund},     {"CC_VERSAMENTO", &Detail::lfInCash},
    {"CC_PRELIEVO", &Detail::lfOutCash},                {"CC_SPESE", &Detail::lfCashExpenses},
    {"OTHIN", &Detail::lfOtherCashIn},                  {"OTHOUT", &Detail::lfOtherCashOut},
    {"CC_INCAMEROCAPARRA", &Detail::lfAdvForfeited_1},  {"CC_VENDITACAPARRA", &Detail::lfAdvReceived_1},
    {"CC_RESOCAPARRA", &Detail::lfAdvRefunded_1},       {"CC_VENDITAGIFTCARD", &Detail::lfGiftCardSales_1},
};

// The payment codes of card payments: a product sale paid so is no cash in the drawer.
bool isCardPaymentCode(const std::optional<QString>& code)
{
    // The match is exact. A code outside this list, or a movement without one, is not treated as a
    // card payment and goes on to the payment type check.
    static const QStringList cards{QStringLiteral("DCOFF"), QStringLiteral("CCOFF"), QStringLiteral("DC1"),
                                   QStringLiteral("CC01"),  QStringLiteral("CC02"),  QStringLiteral("CC03"),
                                   QStringLiteral("CC04"),  QStringLiteral("CC05"),  QStringLiteral("CC06"),
                                   QStringLiteral("CC07"),  QStringLiteral("CC08"),  QStringLiteral("CC09"),
                                   QStringLiteral("CC1")};
    return code && cards.contains(*code);
}

// A product sale paid by the advance held on a work order, a voucher or a gift card: its
// payment type, found by id among the cached ones, brought no cash into the drawer either.
bool isPrepaidPayment(const std::optional<qint64>& paymentTypeId)
{
    // Without a payment type, or with one that is not in the cached list, the answer is false and
    // the sale is left in the theoretical cash. That is why showLoadedClose() sees to it that the
    // types are read first.
    if (!paymentTypeId)
        return false;
    for (const auto& type : std::as_const(StateController::shared()._paymentType)) {
        if (!type || type->PosPaymentTypeId != paymentTypeId)
            continue;
        // The first cached type with the id decides, by its own code or by its category, so the
        // several kinds of voucher need no codes of their own here.
        return type->Code == QLatin1String("ADV") || type->Code == QLatin1String("GC")
            || type->CategoryCode == QLatin1String("VOUCHER");
    }
    return false;
}

// A product sale the theoretical cash can tell from cash only by its payment type.
bool needsPaymentTypes(const StoreDayClosesResponse& reply)
{
    if (!reply.moneyMovements)
        return false;
    // True for a product sale that has a payment type id and no card code. A sale with code "CC01"
    // is settled without the cache, so a reply holding just such sales can be shown at once.
    return std::any_of(reply.moneyMovements->cbegin(), reply.moneyMovements->cend(), [](const auto& movement) {
        return movement && movement->causeCode == QLatin1String("CC_VENDITAPRODOTTI") && movement->posPaymentTypeId
            && !isCardPaymentCode(movement->posPaymentTypeCode);
    });
}

// The VAT group of a line code "V0" ... "V4" or "N0" ... "N4" (exact letters), else -1.
int vatGroupOf(const QString& code, QChar kind)
{
    // "V3" asked for with 'V' gives 3; "V5", "v3", "V10" and "N3" give -1. The result can
    // therefore index the five groups directly once it is not negative.
    if (code.size() != 2 || code.at(0) != kind || code.at(1) < QLatin1Char('0') || code.at(1) > QLatin1Char('4'))
        return -1;
    return code.at(1).digitValue();
}

// Texts are set as plain text because some come from the back office's descriptions, and markup in
// them should be shown as written. The object name is what a style sheet or a look-up by name
// finds the label by.
QLabel* closeLabel(const QString& name, QWidget* parent, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setMinimumHeight(30);
    return label;
}

QLabel* captionLabel(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(localized(key), parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

// The name given here is used again in setUpCloseAppearance(), where the border's selector is
// built from it.
QWidget* closePanel(const QString& name, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    return panel;
}

// Only the label's own palette is changed, so the colour can be taken back later by giving it
// another palette, as readPrinterCounter() does.
void setRed(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Two amounts that differ in cents.
bool differInCents(std::optional<double> a, double b)
{
    // A missing first amount counts as different from everything, even from 0. With both present
    // the comparison is in cents: 10.004 and 10.00 are equal, 10.01 and 10.00 are not.
    return !a || roundToCents(*a) != roundToCents(b);
}

}

FiscalDayClosesDetailViewController::FiscalDayClosesDetailViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("fiscalDayClosesDetailViewController"));
    // An empty item, so that `save` points at something before applyCloseMode() replaces it with
    // the real button.
    save = new BarButtonItem(QString(), {}, this);
}

FiscalDayClosesDetailViewController::~FiscalDayClosesDetailViewController() = default;

// ---- Cash-count texts ----------------------------------------------------------------------------

QString FiscalDayClosesDetailViewController::cashCountText(double value)
{
    // A value that cannot be written with two decimals gives "0.00", so the prompt does not open
    // on an empty text.
    return fixedDecimalText(value, 2).value_or(QStringLiteral("0.00"));
}

QString FiscalDayClosesDetailViewController::limitCashCount(const QString& text)
{
    // One character per change is dropped as typing goes; a pasted text loses all it needs to.
    QString limited = text;
    // Runs until another pass changes nothing: "12.3456" becomes "12.345", then "12.34", and stays
    // there. textChanged() relies on the result being stable, since it puts the text back into the
    // field.
    for (QString shorter = limitToTwoDecimals(limited); shorter != limited; shorter = limitToTwoDecimals(limited))
        limited = shorter;
    return limited;
}

std::optional<double> FiscalDayClosesDetailViewController::cashCountValue(const QString& text)
{
    if (!isValidAmountText(text))
        return std::nullopt;
    bool ok = false;
    // The C locale is used so that the decimal point is read alike whatever language the device is
    // set to.
    const double value = QLocale::c().toDouble(text, &ok);
    // The limit itself is refused as well: 99999999999.99 passes and 100000000000 does not. The
    // same check on the negative side keeps a huge negative count out.
    if (!ok || !std::isfinite(value) || std::fabs(value) >= kLargestCashCount)
        return std::nullopt;
    return value;
}

// ---- The view ------------------------------------------------------------------------------------

void FiscalDayClosesDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Fiscal Day Closes")));
    // The view is built before its appearance is set up, which dereferences the panels and the
    // notes label.
    buildView();
    setUpCloseAppearance();
    // The write road reports changes for other writes too, so the key is compared first. This
    // connection lasts as long as the screen, unlike the keyboard ones, which are made at each
    // appearance.
    connect(&WriteRoad::shared(), &WriteRoad::outChanged, this, [this](const QString& key) {
        if (key == dayclosewrites::key())
            updateSaveButton();
    });
}

void FiscalDayClosesDetailViewController::buildView()
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("FiscalDayClosesDetailViewController { background: white; } QLabel { font-size: 16px; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scrollView = new QScrollArea(this);
    scrollView->setObjectName(QStringLiteral("scrollView"));
    scrollView->setWidgetResizable(true);
    scrollView->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scrollView);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("closeContent"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    content->setStyleSheet(QStringLiteral("#closeContent { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    // The day's sales and returns per VAT group: back office, then printer.
    economicView = closePanel(QStringLiteral("economicView"), content);
    auto* economic = new QGridLayout(economicView);
    economic->setContentsMargins(12, 8, 12, 8);
    economic->addWidget(captionLabel(QStringLiteral("Back office"), economicView), 0, 1, Qt::AlignRight);
    economic->addWidget(captionLabel(QStringLiteral("Fiscal printer"), economicView), 0, 2, Qt::AlignRight);
    // Sales rows come first and returns rows after them, below the titles in row 0. With five
    // groups, V2 is in row 3 (1 + 2) and N2 in row 8 (1 + 5 + 2).
    for (int group = 0; group < kVatGroups; ++group) {
        const QString v = QStringLiteral("lfV%1").arg(group);
        const QString n = QStringLiteral("lfN%1").arg(group);
        lfV[group] = closeLabel(v, economicView, Qt::AlignLeft | Qt::AlignVCenter);
        lfV_1[group] = closeLabel(v + QStringLiteral("_1"), economicView);
        lfV_2[group] = closeLabel(v + QStringLiteral("_2"), economicView);
        lfN[group] = closeLabel(n, economicView, Qt::AlignLeft | Qt::AlignVCenter);
        lfN_1[group] = closeLabel(n + QStringLiteral("_1"), economicView);
        lfN_2[group] = closeLabel(n + QStringLiteral("_2"), economicView);
        economic->addWidget(lfV[group], 1 + group, 0);
        economic->addWidget(lfV_1[group], 1 + group, 1);
        economic->addWidget(lfV_2[group], 1 + group, 2);
        economic->addWidget(lfN[group], 1 + kVatGroups + group, 0);
        economic->addWidget(lfN_1[group], 1 + kVatGroups + group, 1);
        economic->addWidget(lfN_2[group], 1 + kVatGroups + group, 2);
    }
    economic->setColumnStretch(0, 2);
    economic->setColumnStretch(1, 1);
    economic->setColumnStretch(2, 1);

    // The cash movements of the day.
    financialView = closePanel(QStringLiteral("financialView"), content);
    auto* financial = new QGridLayout(financialView);
    financial->setContentsMargins(12, 8, 12, 8);
    // Describes one line of the panel by pointers to the members it fills. `extra` is null for a
    // line with a single amount.
    struct FinancialRow
    {
        const char* key;
        QPointer<QLabel> Detail::*amount;
        QPointer<QLabel> Detail::*extra;
        const char* name;
    };
    const FinancialRow rows[] = {
        {"Opening cash fund", &Detail::lfCashFund, nullptr, "lfCashFund"},
        {"Cash paid in", &Detail::lfInCash, nullptr, "lfInCash"},
        {"Cash taken out", &Detail::lfOutCash, nullptr, "lfOutCash"},
        {"Cash expenses", &Detail::lfCashExpenses, nullptr, "lfCashExpenses"},
        {"Other cash in", &Detail::lfOtherCashIn, nullptr, "lfOtherCashIn"},
        {"Other cash out", &Detail::lfOtherCashOut, nullptr, "lfOtherCashOut"},
        {"Advances forfeited", &Detail::lfAdvForfeited_1, &Detail::lfAdvForfeited_2, "lfAdvForfeited"},
        {"Advances received", &Detail::lfAdvReceived_1, &Detail::lfAdvReceived_2, "lfAdvReceived"},
        {"Advances refunded", &Detail::lfAdvRefunded_1, &Detail::lfAdvRefunded_2, "lfAdvRefunded"},
        {"Gift card sales", &Detail::lfGiftCardSales_1, &Detail::lfGiftCardSales_2, "lfGiftCardSales"},
    };
    int line = 0;
    for (const FinancialRow& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        financial->addWidget(captionLabel(QString::fromLatin1(row.key), financialView), line, 0);
        // The amount's object name takes "_1" only where a second label follows, which matches the
        // member names: "lfInCash" stands alone, "lfAdvReceived" becomes "lfAdvReceived_1" and
        // "lfAdvReceived_2".
        this->*row.amount = closeLabel(row.extra ? name + QStringLiteral("_1") : name, financialView);
        financial->addWidget(this->*row.amount, line, 1);
        if (row.extra) {
            this->*row.extra = closeLabel(name + QStringLiteral("_2"), financialView);
            financial->addWidget(this->*row.extra, line, 2);
        }
        ++line;
    }
    financial->setColumnStretch(0, 2);
    financial->setColumnStretch(1, 1);
    financial->setColumnStretch(2, 1);

    // The theoretical and the counted cash, their difference and its reason.
    totalView = closePanel(QStringLiteral("totalView"), content);
    auto* totals = new QGridLayout(totalView);
    totals->setContentsMargins(12, 8, 12, 8);
    totals->addWidget(captionLabel(QStringLiteral("Theoretical cash"), totalView), 0, 0);
    lfTheoreticalValue = closeLabel(QStringLiteral("lfTheoreticalValue"), totalView);
    totals->addWidget(lfTheoreticalValue, 0, 1);
    totals->addWidget(captionLabel(QStringLiteral("Cash in the drawer"), totalView), 1, 0);
    btCashDrawerValue = new QPushButton(totalView);
    btCashDrawerValue->setObjectName(QStringLiteral("btCashDrawerValue"));
    btCashDrawerValue->setMinimumHeight(44);
    btCashDrawerValue->setMinimumWidth(180);
    connect(btCashDrawerValue, &QPushButton::clicked, this, [this] { askCashDrawerValue(); });
    totals->addWidget(btCashDrawerValue, 1, 1, Qt::AlignRight);
    totals->addWidget(captionLabel(QStringLiteral("Difference"), totalView), 2, 0);
    lfDifference = closeLabel(QStringLiteral("lfDifference"), totalView);
    totals->addWidget(lfDifference, 2, 1);
    lfNotes = closeLabel(QStringLiteral("lfNotes"), totalView, Qt::AlignLeft | Qt::AlignVCenter);
    totals->addWidget(lfNotes, 3, 0, 1, 2);
    tvNotes = new QPlainTextEdit(totalView);
    tvNotes->setObjectName(QStringLiteral("tvNotes"));
    tvNotes->setMinimumHeight(88);
    // Lets eventFilter() follow the focus of the notes, which the keyboard handler in
    // viewWillAppear() needs to know.
    tvNotes->installEventFilter(this);
    totals->addWidget(tvNotes, 4, 0, 1, 2);

    column->addWidget(economicView);
    column->addWidget(financialView);
    column->addWidget(totalView);
    column->addStretch(1);
    // The content is handed over once its layout is complete; from here on the scroll area owns
    // it.
    scrollView->setWidget(content);
}

void FiscalDayClosesDetailViewController::setUpCloseAppearance()
{
    // The selector names the panel itself, so the labels and fields inside do not get a border of
    // their own from the same sheet.
    const QString bordered = QStringLiteral("#%1 { border: 1px solid black; }");
    for (QWidget* panel : {economicView.data(), financialView.data(), totalView.data()})
        panel->setStyleSheet(bordered.arg(panel->objectName()));
    lfNotes->setText(localized(QStringLiteral("The reason for the differences:")));
}

bool FiscalDayClosesDetailViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The focus is just noted here. The event goes on to the base class, so the notes field still
    // handles it as usual.
    if (watched == tvNotes) {
        if (event->type() == QEvent::FocusIn)
            isTextViewEditing = true;
        else if (event->type() == QEvent::FocusOut)
            isTextViewEditing = false;
    }
    return ViewController::eventFilter(watched, event);
}

void FiscalDayClosesDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The screen starts afresh at each appearance: totals, labels and notes are emptied and the
    // figures are loaded again, so a count entered earlier does not survive a return to the
    // screen.
    PCTotal = 0;
    CashDrawerTotal = 0;
    Difference = 0;
    resetCloseFields();
    auto& keyboard = KeyboardNotifications::shared();
    // Old connections are dropped first. Two appearances without a disappearance between them
    // would otherwise run the handlers twice.
    disconnect(&keyboard, nullptr, this, nullptr);
    connect(&keyboard, &KeyboardNotifications::keyboardDidShow, this, [this](const QRect& frame) {
        // The bottom margin grows by the keyboard's height, 16 + 300 = 316 for a keyboard of 300,
        // so the last panel can be scrolled clear of it. keyboardWillHide puts the 16 back.
        if (QWidget* content = scrollView->widget())
            content->layout()->setContentsMargins(16, 12, 16, 16 + frame.height());
        if (isTextViewEditing)
            scrollView->ensureWidgetVisible(totalView);
    });
    connect(&keyboard, &KeyboardNotifications::keyboardWillHide, this,
            [this] {
                if (QWidget* content = scrollView->widget())
                    content->layout()->setContentsMargins(16, 12, 16, 16);
            });
    // The mode is applied before loading because loadClose() updates the Save button that a new
    // close gets here.
    applyCloseMode();
    loadClose();
}

void FiscalDayClosesDetailViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    disconnect(&KeyboardNotifications::shared(), nullptr, this, nullptr);
}

void FiscalDayClosesDetailViewController::resetCloseFields()
{
    // A dash stands for "nothing known" and differs from an amount of zero. showDayClose()
    // overwrites just the rows it has figures for, so the others keep the dash.
    const QString none = QStringLiteral("-");
    for (QLabel* label : {lfCashFund.data(), lfInCash.data(), lfOutCash.data(), lfCashExpenses.data(),
                          lfOtherCashIn.data(), lfOtherCashOut.data(), lfAdvForfeited_1.data(), lfAdvReceived_1.data(),
                          lfAdvRefunded_1.data(), lfGiftCardSales_1.data(), lfTheoreticalValue.data(),
                          lfDifference.data()})
        label->setText(none);
    for (int group = 0; group < kVatGroups; ++group) {
        for (QLabel* label : {lfV_1[group].data(), lfV_2[group].data(), lfN_1[group].data(), lfN_2[group].data()})
            label->setText(none);
    }
    captionGroupRows();
    for (QLabel* label : {lfAdvForfeited_2.data(), lfAdvReceived_2.data(), lfAdvRefunded_2.data(),
                          lfGiftCardSales_2.data()})
        label->clear();
    btCashDrawerValue->setText(none);
    tvNotes->clear();
}

void FiscalDayClosesDetailViewController::applyCloseMode()
{
    // The absence of an id is what makes a close new. Code that sets fiscalDayCloseId therefore
    // has to call this again to switch the colours, the input and the button.
    const bool newClose = !fiscalDayCloseId;
    const QString background = newClose ? QStringLiteral("yellow") : QStringLiteral("white");
    tvNotes->setStyleSheet(QStringLiteral("QPlainTextEdit#tvNotes { background: %1; border: 1px solid black;"
                                          " font-size: 16px; }")
                               .arg(background));
    btCashDrawerValue->setStyleSheet(QStringLiteral("QPushButton#btCashDrawerValue { background: %1; color: black;"
                                                    " border: 1px solid black; font-size: 17px; padding: 0 12px; }")
                                         .arg(background));
    // Disabling a panel disables its children too, which is what locks the drawer button and the
    // notes of a stored close.
    for (QWidget* panel : {economicView.data(), financialView.data(), totalView.data()})
        panel->setEnabled(newClose);
    // Disabled panels would grey their texts: a saved close reads as plainly as a new one.
    for (QWidget* panel : {economicView.data(), financialView.data(), totalView.data()}) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, palette.color(QPalette::Active, QPalette::WindowText));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        panel->setPalette(palette);
    }
    if (newClose) {
        // A stored close gets no button here, and an existing one is not removed either:
        // dayCloseSaved() and takeSavedClose() clear the navigation item before they call this.
        save = new BarButtonItem(BarButtonItem::SystemItem::Save, [this] { beforeSaveData(); }, this);
        save->setObjectName(QStringLiteral("save"));
        navigationItem()->setRightBarButtonItem(save);
        updateSaveButton();
    }
}

bool FiscalDayClosesDetailViewController::isSaving() const
{
    // The write road is asked instead of a flag in the screen, so a save started by an earlier
    // instance for the same register also counts.
    return WriteRoad::shared().isOut(dayclosewrites::key());
}

// Called after each change of the state it reads: loading, loaded, counters pending or unread, and
// a write that is out. With the figures loaded and counter 3 still unanswered, for example, the
// button stays disabled until the answer is in.
void FiscalDayClosesDetailViewController::updateSaveButton()
{
    // Save waits for the close's figures and every counter of the printer, and for the save out.
    if (save && !fiscalDayCloseId)
        save->setEnabled(!loading_ && loaded_ && !isSaving() && pendingCounters_.isEmpty() && unreadCounters_.isEmpty());
}

// ---- Loading -------------------------------------------------------------------------------------

void FiscalDayClosesDetailViewController::loadClose()
{
    // A close of the register sent before, whose outcome is not known, is looked for first:
    // found, it is this close (its Z report printed); else the new close loads.
    if (!fiscalDayCloseId && dayclosewrites::isPending(dayclosewrites::key())) {
        QPointer<FiscalDayClosesDetailViewController> self(this);
        // Set by hand because loadFigures() has not run yet; it keeps Save disabled while the
        // look-up is under way.
        loading_ = true;
        updateSaveButton();
        // Two callbacks continue the work: the first loads the figures as for a new close, the
        // second receives the outcome of the look-up and either takes over the stored close or
        // loads the figures as well.
        const bool lookingUp = WriteRoad::shared().lookUpThen(
            dayclosewrites::lookUpPending(this),
            [self] {
                if (self)
                    self->loadFigures();
            },
            [self](const WriteOutcome& outcome) {
                if (!self)
                    return;
                // The id is required besides the Done state, as it is all that takeSavedClose()
                // has to load the close by.
                if (outcome.isDone() && !outcome.filedId.isEmpty()) {
                    self->takeSavedClose(QUuid::fromString(outcome.filedId));
                    return;
                }
                // Not told: Save looks it up again before it sends.
                self->loadFigures();
            });
        // When the road takes the look-up, its callbacks do the loading. Going on here would load
        // the figures a second time; when it does not, the figures are loaded directly.
        if (lookingUp)
            return;
    }
    loadFigures();
}

void FiscalDayClosesDetailViewController::loadFigures()
{
    // Each load takes a new number and its callbacks compare theirs with the current one. If load
    // 1 answers after load 2 has started, 1 is not 2 and the answer is dropped, along with the
    // counter answers that belonged to it.
    const int generation = ++loadGeneration_;
    loading_ = true;
    // Stays false if the load fails, which keeps Save closed although `loading_` is reset.
    loaded_ = false;
    pendingCounters_.clear();
    unreadCounters_.clear();
    updateSaveButton();
    // The instant is converted to UTC before it is written out, so the fixed " +0000" at the end
    // is true whatever the device's time zone.
    const QString endDate = Clock::now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
    QPointer<FiscalDayClosesDetailViewController> self(this);
    StateController::shared().loadStoreDayCloses(
        fiscalDayCloseId, std::nullopt, endDate, [self, generation](std::shared_ptr<StoreDayClosesResponse> reply) {
            if (!self || generation != self->loadGeneration_)
                return;
            if (!reply) {
                // The generation has been checked before this point, so a failure of an outdated
                // load raises no alert over newer figures.
                self->loadFailed();
                return;
            }
            self->showLoadedClose(reply, generation);
        });
    // A new close knows the user's closes of the day, to tell its own by later if an answer
    // is lost.
    if (!fiscalDayCloseId && !knownCloses_)
        readKnownCloses();
}

// Puts a second request between the reply and its display when one is needed. `loading_` stays
// true meanwhile, so the close cannot be saved on incomplete figures.
void FiscalDayClosesDetailViewController::showLoadedClose(const std::shared_ptr<StoreDayClosesResponse>& reply,
                                                          int generation)
{
    // A sale paid by an advance, a voucher or a gift card brought no cash: told by its payment
    // type, which is read first when none is cached (straight after a login).
    if (!needsPaymentTypes(*reply) || !StateController::shared()._paymentType.isEmpty()) {
        showFigures(*reply);
        return;
    }
    QPointer<FiscalDayClosesDetailViewController> self(this);
    StateController::shared().loadPaymentTypes([self, reply, generation](bool read) {
        // The check is repeated because another load may have started while the payment types were
        // being read.
        if (!self || generation != self->loadGeneration_)
            return;
        // Without the types a voucher sale would pass for cash and raise the theoretical amount,
        // so the whole load is treated as failed.
        if (!read) {
            self->loadFailed();
            return;
        }
        self->showFigures(*reply);
    });
}

void FiscalDayClosesDetailViewController::showFigures(const StoreDayClosesResponse& reply)
{
    // The flags are set before the figures are shown, since showDayClose() starts the counter
    // reads and their answers work out the Save button from these flags.
    loading_ = false;
    loaded_ = true;
    // showDayClose() adds to the totals it finds, so they have to be zero here or the figures of a
    // former load would be counted again.
    PCTotal = 0;
    CashDrawerTotal = 0;
    Difference = 0;
    showDayClose(reply);
    updateCloseTotals();
    updateSaveButton();
}

void FiscalDayClosesDetailViewController::loadFailed()
{
    // Nothing shown: the labels keep their empty state and no close goes without its figures.
    loading_ = false;
    updateSaveButton();
    Util::showErrorAlert(this, localized(kDayCloseFailureKey));
}

void FiscalDayClosesDetailViewController::readKnownCloses()
{
    // The day is fixed together with the request. Saving after midnight still files the close
    // under the day whose closes were read.
    countedOn_ = Clock::now().toLocalTime().date();
    const QString today = countedOn_.toString(QStringLiteral("yyyy-MM-dd"));
    QPointer<FiscalDayClosesDetailViewController> self(this);
    StateController::shared().loadFiscalDayCloses(
        today, today, [self](std::optional<QList<std::shared_ptr<FiscalDayClosesViewer>>> closes) {
            // The first answer is kept; a later one does not replace it. If the read fails,
            // knownCloses_ stays unset and the save on the write road reads the closes itself
            // before its first send.
            if (!self || !closes || self->knownCloses_)
                return;
            QSet<QUuid> ids;
            for (const auto& close : std::as_const(*closes)) {
                if (close)
                    ids.insert(close->fiscalDayCloseId);
            }
            self->knownCloses_ = ids;
        });
}

void FiscalDayClosesDetailViewController::showAmount(QLabel* label, double amount) const
{
    label->setText(formatAmount(amount) + QLatin1Char(' ') + currencySymbolText());
}

// Works out the theoretical cash and fills the rows, starting from PCTotal and Difference as the
// caller left them. With a fund of 100.00, a withdrawal of -30.00, a card sale of 50.00, a sales
// group with 200.00 in cash and a returns group with 20.00, the result is 100 - 30 - 50 + 200 - 20
// = 200.00. updateCloseTotals() has to follow to put the totals on screen.
void FiscalDayClosesDetailViewController::showDayClose(const StoreDayClosesResponse& reply)
{
    // Each amount is read in cents once. A cause's row shows the day's sum of its movements, so
    // that the rows add up to the theoretical cash they make; a cause without movement keeps
    // its row as it was. The differences add up alike, and each reason given for them is kept.
    Money theoretical = Money::fromAmountOr(PCTotal);
    Money difference = Money::fromAmountOr(Difference);
    // An empty entry means that the cause had no movement, which is not the same as movements
    // adding up to zero: the latter shows 0.00, the former leaves its label untouched.
    std::array<std::optional<Money>, std::size(kCashCauses)> causeSums;
    bool differs = false;
    QStringList reasons;
    if (reply.moneyMovements) {
        for (const auto& movement : std::as_const(*reply.moneyMovements)) {
            if (!movement || !movement->causeCode)
                continue;
            const QString& cause = *movement->causeCode;
            const Money amount = Money::fromAmountOr(movement->amount.value_or(0));
            const auto listed = std::find_if(std::cbegin(kCashCauses), std::cend(kCashCauses),
                                             [&cause](const CashCause& entry) { return cause == QLatin1String(entry.code); });
            if (listed != std::cend(kCashCauses)) {
                std::optional<Money>& sum = causeSums[size_t(listed - std::cbegin(kCashCauses))];
                // Movements of one cause add up: 20.00 and 15.00 paid in show as 35.00 and raise
                // the theoretical cash by the same 35.00. Amounts are added with the sign they
                // carry, so money taken out lowers the cash if it comes as a negative amount.
                sum = sum.value_or(Money()) + amount;
                theoretical += amount;
                continue;
            }
            // A product sale is not shown in the financial panel. It lowers the theoretical cash
            // when it was paid by card or prepaid, and changes nothing otherwise.
            if (cause == QLatin1String("CC_VENDITAPRODOTTI")) {
                if (isCardPaymentCode(movement->posPaymentTypeCode) || isPrepaidPayment(movement->posPaymentTypeId))
                    theoretical -= amount;
            } else if ((cause == QLatin1String("CC_DIFFERENZENEGATIVE") || cause == QLatin1String("CC_DIFFERENZEPOSITIVE"))
                       && !amount.isZero()) {
                // Negative differences are subtracted and positive ones added: 5.00 negative and
                // 2.00 positive give -3.00. Zero amounts were sorted out by the condition above
                // and bring neither a difference nor a reason.
                difference += cause == QLatin1String("CC_DIFFERENZENEGATIVE") ? -amount : amount;
                differs = true;
                // One line for each reason, a repeated one once.
                const QString reason = movement->notes.value_or(QString()).trimmed();
                if (!reason.isEmpty() && !reasons.contains(reason))
                    reasons << reason;
            }
        }
    }
    // The rows are written after the loop, when the sums are complete, through the label that the
    // table holds at the same index.
    for (size_t i = 0; i < causeSums.size(); ++i) {
        if (causeSums[i])
            showAmount(this->*kCashCauses[i].label, causeSums[i]->amount());
    }
    // Without difference movements, Difference and the notes stay as the caller prepared them.
    if (differs) {
        Difference = difference.amount();
        tvNotes->setPlainText(reasons.join(QLatin1Char('\n')));
    }
    PCTotal = theoretical.amount();
    const bool newClose = !fiscalDayCloseId;
    // A group the back office lists takes its description; the others keep their own names.
    captionGroupRows();
    listedGroups_.fill(false);
    // Both arrays describe the reply being shown. They are emptied first so that a group listed in
    // an earlier reply does not pass for listed in this one.
    backOfficeValues_.fill(std::nullopt);
    const QList<std::shared_ptr<StoreDayClosesFiscalDayVats>> vats = reply.vats.value_or(QList<std::shared_ptr<StoreDayClosesFiscalDayVats>>());
    for (const auto& vat : vats) {
        if (!vat || !vat->code)
            continue;
        // This is the group's whole value and is used for display and comparison. The cash value
        // below is a separate field of the record, and just that one enters the theoretical cash.
        const double valueVatIncluded = Money::fromAmountOr(vat->valueVatIncluded.value_or(0)).amount();
        const Money cashValue = Money::fromAmountOr(vat->pcValueVatIncluded.value_or(0));
        const QString description = vat->description.value_or(QString()).trimmed();
        if (const int group = vatGroupOf(*vat->code, QLatin1Char('V')); group >= 0) {
            // An empty or blank description leaves the caption that captionGroupRows() has set.
            if (!description.isEmpty())
                lfV[group]->setText(localized(QStringLiteral("S.")) + description);
            showAmount(lfV_1[group], valueVatIncluded);
            if (newClose) {
                listedGroups_[size_t(group)] = true;
                // The value is kept as it came, missing or not: a listed group without a value is
                // then marked as different from whatever the printer answers.
                backOfficeValues_[size_t(group)] = vat->valueVatIncluded;
            } else {
                // A stored close carries the printer's figure itself, so no counter is read. If it
                // is missing, 0 is shown and the next check turns it red.
                showAmount(lfV_2[group], vat->fpValueVatIncluded.value_or(0));
                if (differInCents(vat->fpValueVatIncluded, valueVatIncluded))
                    setRed(lfV_2[group]);
            }
            theoretical += cashValue;
        } else if (const int returns = vatGroupOf(*vat->code, QLatin1Char('N')); returns >= 0) {
            // Returns follow the sales rows with two changes: their cash value is taken off the
            // theoretical cash, and a new close gets no printer figure, so its second column keeps
            // the dash.
            if (!description.isEmpty())
                lfN[returns]->setText(localized(QStringLiteral("R.")) + description);
            showAmount(lfN_1[returns], valueVatIncluded);
            if (!newClose) {
                showAmount(lfN_2[returns], vat->fpValueVatIncluded.value_or(0));
                if (differInCents(vat->fpValueVatIncluded, valueVatIncluded))
                    setRed(lfN_2[returns]);
            }
            theoretical -= cashValue;
        }
    }
    PCTotal = theoretical.amount();
    // Every takings counter of the printer, listed by the back office or not: a sale the printer
    // counted and the back office has not saved yet leaves its group out of the back office's
    // figures, and the close must still carry what the printer counted.
    if (newClose) {
        // The counters are requested after the loop over the groups, because the answers are
        // judged by listedGroups_ and backOfficeValues_, which have to be complete by then.
        for (int group = 0; group < kVatGroups; ++group)
            readPrinterCounter(group, backOfficeValues_[size_t(group)]);
    }
}

// Asks the printer for one takings counter and compares the answer with the back office's value.
// Used for the first read and again by the retry in tellUnreadCounters(), so a group's former
// result is cleared at the start.
void FiscalDayClosesDetailViewController::readPrinterCounter(int group, std::optional<double> backOfficeValue)
{
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    // Without a printer the method returns before the group is noted as pending, so Save does not
    // wait for an answer that cannot come.
    if (!printer || group < 0 || group >= kVatGroups)
        return;
    const int generation = loadGeneration_;
    // Noted before the request goes out, so that an answer given straight away finds the entry to
    // remove.
    pendingCounters_.insert(group);
    unreadCounters_.remove(group);
    backOfficeValues_[size_t(group)] = backOfficeValue;
    QPointer<FiscalDayClosesDetailViewController> self(this);
    printer->readPrinterCounter(group, [self, group, generation, backOfficeValue](std::optional<double> value) {
        // A counter that belongs to a former load, or that answers after the close was saved, is
        // dropped before it can change the pending sets or the labels.
        if (!self || generation != self->loadGeneration_)
            return;
        self->pendingCounters_.remove(group);
        const bool listed = self->listedGroups_[size_t(group)];
        // An answer replaces what a read before it showed ("Not read" in red).
        self->lfV_2[group]->setPalette(self->lfV_1[group]->palette());
        // Compared in cents, so a counter of 0.004 also counts as nothing sold. A listed group
        // goes to the next branch instead and shows its 0.00 as an amount.
        if (value && !listed && roundToCents(*value) == 0) {
            // Nothing sold in a group the back office does not list either: no takings to show.
            self->vatValues[size_t(group)] = 0;
            self->lfV_2[group]->setText(QStringLiteral("-"));
        } else if (value) {
            self->showPrinterVatValue(group, *value);
            // A group the back office does not list has nothing there: any takings differ.
            if (listed ? differInCents(backOfficeValue, *value) : roundToCents(*value) != 0)
                setRed(self->lfV_2[group]);
        } else {
            // Unanswered: not read, which is no 0; the close waits for it.
            self->unreadCounters_.insert(group);
            // The 0 is just a placeholder: the group is in unreadCounters_, and both the Save
            // button and beforeSaveData() refuse to go on while that set has an entry.
            self->vatValues[size_t(group)] = 0;
            self->lfV_2[group]->setText(localized(QStringLiteral("Not read")));
            setRed(self->lfV_2[group]);
        }
        self->updateSaveButton();
        // The alert waits for the last outstanding answer, so that counters 1 and 3 failing in the
        // same round are reported together and one Retry reads both.
        if (self->pendingCounters_.isEmpty() && !self->unreadCounters_.isEmpty())
            self->tellUnreadCounters();
    });
}

void FiscalDayClosesDetailViewController::captionGroupRows()
{
    // Every row is named, with takings or without: a row of dashes beside no name tells the
    // staff nothing of what was counted there.
    for (int group = 0; group < kVatGroups; ++group) {
        // The group's number is put into a translated caption, and sales and returns share it,
        // told apart by the prefix in front.
        const QString name = localized(QStringLiteral("VatGroupCaption")).arg(group);
        lfV[group]->setText(localized(QStringLiteral("S.")) + name);
        lfN[group]->setText(localized(QStringLiteral("R.")) + name);
    }
}

void FiscalDayClosesDetailViewController::tellUnreadCounters()
{
    auto* told = new AlertController(Util::kAppTitle, localized(QStringLiteral("CountersNotRead")));
    QPointer<FiscalDayClosesDetailViewController> self(this);
    told->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self] {
        // The alert may still be open when the close has been saved or found; a stored close has
        // no counters to read.
        if (!self || self->fiscalDayCloseId)
            return;
        // The set is copied because readPrinterCounter() removes the group from it, which would
        // disturb a loop running over the set itself.
        const QList<int> unread(self->unreadCounters_.cbegin(), self->unreadCounters_.cend());
        for (const int group : unread)
            self->readPrinterCounter(group, self->backOfficeValues_[size_t(group)]);
    });
    // Cancelling leaves the groups unread and the close locked. The counters are read again when
    // the figures are next loaded.
    told->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
    AlertController::show(told, this);
}

// Stores the counter as well as showing it: vatValues is what makeDayCloseRequest() sends. The
// group is checked because it indexes both arrays.
void FiscalDayClosesDetailViewController::showPrinterVatValue(int group, double value)
{
    if (group < 0 || group >= kVatGroups)
        return;
    // A counter that is no amount is kept as none read.
    vatValues[size_t(group)] = std::isfinite(value) ? roundToCents(value) : 0;
    showAmount(lfV_2[group], vatValues[size_t(group)]);
}

void FiscalDayClosesDetailViewController::updateCloseTotals()
{
    // Money is compared and sent in cents.
    PCTotal = roundToCents(PCTotal);
    // Rounding first lets the later tests against 0 be exact; a leftover such as 0.0000001 becomes
    // 0 and does not ask for a reason.
    Difference = roundToCents(Difference);
    const QString symbol = currencySymbolText();
    lfTheoreticalValue->setText(formatAmount(PCTotal) + symbol);
    // The drawer's amount is derived from the other two, so the three agree: 200.00 with a
    // difference of -3.50 gives 196.50. Before a count the difference is 0 and the drawer shows
    // the theoretical cash.
    CashDrawerTotal = roundToCents(PCTotal + Difference);
    btCashDrawerValue->setText(formatAmount(CashDrawerTotal) + symbol);
    lfDifference->setText(formatAmount(Difference) + symbol);
    const bool differs = Difference != 0;
    setTextColour(lfDifference, differs ? QColor(Qt::red) : QColor(Qt::black));
    lfNotes->setVisible(differs);
    tvNotes->setVisible(differs);
    // A reason typed for a difference that has since been corrected is dropped, as the request
    // would otherwise send it with the close.
    if (!differs)
        tvNotes->clear();
}

// ---- The cash count ------------------------------------------------------------------------------

void FiscalDayClosesDetailViewController::askCashDrawerValue()
{
    if (fiscalDayCloseId)
        return;
    auto* count = new AlertController(localized(QStringLiteral("Fiscal Day Closes")),
                                      localized(QStringLiteral("How much money is in the cash drawer?")));
    // textChanged() reaches the prompt's field and its Apply action through this member.
    alert = count;
    // A count already made is offered again; when the drawer amount is 0, the theoretical cash is
    // offered in its place.
    const double first = CashDrawerTotal != 0 ? CashDrawerTotal : PCTotal;
    QPointer<FiscalDayClosesDetailViewController> self(this);
    count->addTextField([self, first](AlertTextField* field) {
        field->setObjectName(QStringLiteral("cashDrawerField"));
        field->setKeyboardKind(AlertTextField::KeyboardKind::Decimal);
        QLabel* symbol = Util::configurePromptTextField(field);
        symbol->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette palette = symbol->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.78f, 0.78f, 0.80f, 1.0f));
        symbol->setPalette(palette);
        symbol->setText(currencySymbolText());
        field->setText(cashCountText(first));
        // Connected after the first text is set, so filling the field does not call textChanged()
        // while the Apply action is still to be added.
        field->onTextChanged([self](const QString&) {
            if (self)
                self->textChanged();
        });
    });
    AlertAction* apply = count->addAction(localized(QStringLiteral("Apply")), AlertAction::Style::Default, [self, count] {
        if (!self)
            return;
        // The text is read and checked again at the moment of applying; without a valid amount the
        // totals stay as they were.
        const auto value = cashCountValue(count->textFields().value(0) ? count->textFields().at(0)->text() : QString());
        if (!value)
            return;
        self->CashDrawerTotal = roundToCents(*value);
        // Counted less theoretical: 247.30 in the drawer against 250.00 gives -2.70, so a shortage
        // is negative. The result is rounded because subtracting two binary fractions can leave a
        // tiny remainder.
        self->Difference = roundToCents(self->CashDrawerTotal - self->PCTotal);
        self->updateCloseTotals();
    });
    count->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    // Set by hand for the starting text, because the change handler runs only when the text
    // changes afterwards.
    apply->setEnabled(cashCountValue(cashCountText(first)).has_value());
    AlertController::show(count, this);
    // The field is focused and selected once the prompt has been shown, so that the first key
    // typed replaces the suggested amount.
    if (AlertTextField* field = count->textFields().value(0)) {
        field->setFocus();
        field->selectAll();
    }
}

void FiscalDayClosesDetailViewController::textChanged()
{
    if (!alert || alert->textFields().isEmpty())
        return;
    AlertTextField* field = alert->textFields().at(0);
    const QString text = field->text();
    if (!text.isEmpty()) {
        const QString limited = limitCashCount(text);
        if (limited != text) {
            // Setting the text calls this method again. The second pass finds nothing left to
            // shorten, so it skips this branch and decides about Apply.
            field->setText(limited);
            return; // the change of text comes back here
        }
    }
    // The action is found by its title, so this text has to stay the same as the one used in
    // askCashDrawerValue(). An emptied field is no amount and disables it.
    if (AlertAction* apply = alert->action(localized(QStringLiteral("Apply"))))
        apply->setEnabled(cashCountValue(text).has_value());
}

// ---- Closing -------------------------------------------------------------------------------------

void FiscalDayClosesDetailViewController::beforeSaveData()
{
    // The same conditions as in updateSaveButton(), checked again here so that the close does not
    // depend on the button's state being up to date.
    if (fiscalDayCloseId || isSaving() || loading_ || !loaded_ || !pendingCounters_.isEmpty() || !unreadCounters_.isEmpty())
        return;
    // Sales of the day paid and not yet saved: the back office's figures leave them out; and
    // those given up after their money was taken (or a refund's paid out), which the drawer
    // counts.
    const QDate today = Clock::now().toLocalTime().date();
    // The lists are gathered at each press of Save, so a sale that has been saved in the meantime
    // no longer appears in the question.
    QStringList pending;
    for (const pendingdaysales::Sale& sale : pendingdaysales::of(today))
        pending << pendingdaysales::describe(sale);
    const pendingdaysales::GivenUp givenUp = pendingdaysales::givenUp(today);
    if (!pending.isEmpty() || !givenUp.isEmpty()) {
        // Such sales do not forbid the close. The staff are told of them and decide, and
        // confirmDayClose() follows from there if they go on.
        askAboutPendingSales(pending, givenUp);
        return;
    }
    confirmDayClose();
}

void FiscalDayClosesDetailViewController::askAboutPendingSales(const QStringList& sales, const pendingdaysales::GivenUp& givenUp)
{
    // One paragraph for each kind that has entries, with one sale to a line and an empty line
    // between paragraphs. The caller makes sure that at least one kind is present.
    QStringList told;
    if (!sales.isEmpty())
        told << localized(QStringLiteral("DayClosePendingSales")).arg(sales.join(QLatin1Char('\n')));
    if (!givenUp.sales.isEmpty())
        told << localized(QStringLiteral("DayCloseGivenUpSales")).arg(givenUp.sales.join(QLatin1Char('\n')));
    if (!givenUp.refunds.isEmpty())
        told << localized(QStringLiteral("DayCloseGivenUpRefunds")).arg(givenUp.refunds.join(QLatin1Char('\n')));
    auto* question = new AlertController(Util::kAppTitle, told.join(QStringLiteral("\n\n")));
    question->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
    QPointer<FiscalDayClosesDetailViewController> self(this);
    question->addAction(localized(QStringLiteral("CloseDayAnyway")), AlertAction::Style::Destructive, [self] {
        // The question can stay open for a while, so it is checked again that the close is still
        // new and that no save of the register is out.
        if (self && !self->fiscalDayCloseId && !self->isSaving())
            self->confirmDayClose();
    });
    AlertController::show(question, this);
}

void FiscalDayClosesDetailViewController::confirmDayClose()
{
    QString question;
    // An exact comparison is enough, as updateCloseTotals() has rounded the difference to cents.
    if (Difference == 0) {
        question = localized(QStringLiteral("Are you sure you want to continue?"));
    } else if (tvNotes->toPlainText().isEmpty()) {
        // A difference without a reason ends the attempt here. The notes field is visible in this
        // case, so the reason can be typed and Save pressed again.
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("Insert a reason for differences!")), this);
        return;
    } else {
        question = localized(QStringLiteral("Are you sure you want to close the day with differences?"));
    }
    auto* confirmation = new AlertController(Util::kAppTitle, question);
    QPointer<FiscalDayClosesDetailViewController> self(this);
    confirmation->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        if (self)
            self->saveDayClose();
    });
    confirmation->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    AlertController::show(confirmation, this);
}

void FiscalDayClosesDetailViewController::saveDayClose()
{
    // Checked once more after the confirmation, which may have been answered when a close was
    // already stored or on its way.
    if (fiscalDayCloseId || isSaving())
        return;
    // The request names the user who closes the day, and makeDayCloseRequest() leaves that field
    // unset when nobody is logged in.
    if (!DeviceSettings::loggedInUserId()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("The day cannot be closed without a logged-in user.")),
                        this);
        return;
    }
    // Normally set by readKnownCloses() during the load; today's date is the fallback when it was
    // not.
    if (!countedOn_.isValid())
        countedOn_ = Clock::now().toLocalTime().date();
    QPointer<FiscalDayClosesDetailViewController> self(this);
    // One close of the register at a time; after a lost answer it is looked up before it is
    // sent again.
    WriteRoad::shared().submit(dayclosewrites::save(makeDayCloseRequest(), countedOn_, knownCloses_, this),
                               [self](const WriteOutcome& outcome) {
                                   if (self)
                                       self->dayCloseAnswered(outcome);
                               });
    // With the write out, isSaving() is true and the button is disabled, which prevents a second
    // press before the answer.
    updateSaveButton();
}

void FiscalDayClosesDetailViewController::dayCloseAnswered(const WriteOutcome& outcome)
{
    // A close found by look-up comes with its id and no figures, so they are loaded. This test has
    // to come before the plain Done case, which expects the figures in the answer's body.
    if (outcome.isDone() && outcome.lookedUp) {
        takeSavedClose(QUuid::fromString(outcome.filedId));
        return;
    }
    if (outcome.isDone()) {
        dayCloseSaved(decodeRecord<StoreDayClosesResponse>(outcome.body));
        return;
    }
    // Not saved, or not known to be: the close stays new with what the user entered. One whose
    // answer never came may have been saved: the next Save looks it up before it goes.
    updateSaveButton();
    const QString failure = localized(kDayCloseFailureKey);
    switch (outcome.kind) {
    // The outcome's own message is shown where there is one, with the general failure text handed
    // in as the fallback.
    case WriteOutcome::Kind::Refused:
        Util::showErrorAlert(this, outcome.message(failure));
        return;
    // A lost answer gets a text of its own, because the close may exist and the staff should not
    // take it for a refusal.
    case WriteOutcome::Kind::Lost:
        Util::showErrorAlert(this, localized(QStringLiteral("DayCloseOutcomeUnknown")));
        return;
    case WriteOutcome::Kind::Unsent:
        // Why it was not sent, when the road knows (the close could not be kept on the device).
        Util::showErrorAlert(this, outcome.message(failure));
        return;
    // Both Done cases have returned above; this one completes the switch over the kinds.
    case WriteOutcome::Kind::Done:
        Util::showErrorAlert(this, failure);
        return;
    }
}

// Collects what the screen holds at the moment of saving. The theoretical cash and the counted
// amount are not sent, just their difference, the reason and the printer's takings for the five
// sales groups.
std::shared_ptr<StoreDayClosesRequest> FiscalDayClosesDetailViewController::makeDayCloseRequest() const
{
    auto request = StoreDayClosesRequest::init();
    request->storeId = DeviceSettings::storeId();
    request->cashRegister = DeviceSettings::cashRegister();
    if (const auto userId = DeviceSettings::loggedInUserId())
        request->userId = *userId;
    request->cashDifference = roundToCents(Difference);
    request->notes = tvNotes ? tvNotes->toPlainText() : QString();
    request->vat0Value = vatValues[0];
    request->vat1Value = vatValues[1];
    request->vat2Value = vatValues[2];
    request->vat3Value = vatValues[3];
    request->vat4Value = vatValues[4];
    return request;
}

void FiscalDayClosesDetailViewController::dayCloseSaved(std::shared_ptr<StoreDayClosesResponse> reply)
{
    // Only the saved close's id is an acceptance (the write road reads it so).
    if (!reply || !reply->storeDayCloseId || reply->storeDayCloseId->isNull()) {
        // Without an id there is nothing to print or to show as stored, so the screen remains a
        // new close with its entries and Save is worked out again.
        updateSaveButton();
        Util::showErrorAlert(this, localized(kDayCloseFailureKey));
        return;
    }
    // closed() in DayCloseWrites.cpp asks for the same report without a screen. Both calls go
    // through printOnce() with the same id.
    zreport::printOnce(*reply->storeDayCloseId, this);
    navigationItem()->setRightBarButtonItem(nullptr);
    // The id is set before applyCloseMode(), which reads it to lock the panels, and before
    // showDayClose(), which then takes the printer's figures from the reply and reads no counters.
    fiscalDayCloseId = reply->storeDayCloseId;
    applyCloseMode();
    PCTotal = 0;
    CashDrawerTotal = 0;
    Difference = 0;
    // A late load reply of the new close is no longer this screen's.
    ++loadGeneration_;
    loading_ = false;
    // Their answers will be dropped by the new generation, so the entries have to be removed here
    // or they would stay for good.
    pendingCounters_.clear();
    unreadCounters_.clear();
    // The reply to the save carries the stored figures, so they are shown without another load.
    // The totals were zeroed above because this call adds to them.
    showDayClose(*reply);
    updateCloseTotals();
}

// Used when just the id of the stored close is known, after a look-up on loading or on saving. The
// figures are fetched again, where dayCloseSaved() has them in its reply.
void FiscalDayClosesDetailViewController::takeSavedClose(const QUuid& closeId)
{
    // The last save went through: this close is saved, its Z report printed; shown as stored.
    zreport::printOnce(closeId, this);
    navigationItem()->setRightBarButtonItem(nullptr);
    fiscalDayCloseId = closeId;
    applyCloseMode();
    PCTotal = 0;
    CashDrawerTotal = 0;
    Difference = 0;
    // The count and notes entered for the new close are wiped, so that nothing typed here passes
    // for part of the stored close while it loads.
    resetCloseFields();
    // With the id set, this skips the look-up of a pending close and goes straight to
    // loadFigures(), whose new generation makes earlier answers void.
    loadClose();
}
