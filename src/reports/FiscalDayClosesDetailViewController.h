#pragma once
#include "platform/ViewController.h"

#include <QDate>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <array>
#include <memory>
#include <optional>

class AlertController;
class BarButtonItem;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class StoreDayClosesRequest;
class StoreDayClosesResponse;
struct WriteOutcome;
namespace pendingdaysales {
struct GivenUp;
}

// One fiscal day close of the store's cash register: a saved close to look at (opened with its
// id), or the current day to count and close (no id). Three panels: the day's sales and
// returns per VAT group (back office against fiscal printer), the cash movements, and the
// theoretical cash, the counted cash and their difference with its reason.
//
// Closing: Save asks for a reason when the count differs, then for confirmation, then saves
// the close by the write road (DayCloseWrites); only a reply carrying the saved close's id is
// an acceptance, and only then does the printer print its Z report, once. A save is never
// sent twice: Save is off while one is out, and after a save whose outcome is unknown the
// next Save, or the next close screen of the register, first looks for the close among the
// user's closes of every day it could be filed under and takes it as this one. Save also
// waits for the day's figures and for every takings counter of the printer, whether or not the
// back office lists that group (a sale printed and not yet saved is counted by the printer
// alone): one whose read goes unanswered shows as not read (never as 0), is told with Retry,
// and is read again. Sales of the day still in the pending-sales journal are named before the
// close, and the staff asked to finish them first.
//
// The theoretical cash leaves out the sales paid by an advance, a voucher or a gift card, told
// by their payment type: the types are read before the figures are shown when none are cached.
//
// Made by identifier ("Second", "fiscalDayClosesDetailViewController"); the opener sets
// fiscalDayCloseId (or leaves it empty for a new close).
class FiscalDayClosesDetailViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int kVatGroups = 5;

    explicit FiscalDayClosesDetailViewController(QWidget* parent = nullptr);
    ~FiscalDayClosesDetailViewController() override;

    std::optional<QUuid> fiscalDayCloseId;
    QPointer<BarButtonItem> save;
    bool isTextViewEditing = false;
    // The fiscal printer's counters of VAT groups 0 to 4 (vat0Value ... vat4Value), read for
    // a new close and sent with it; 0 for a group not read.
    std::array<double, kVatGroups> vatValues{};

    double PCTotal = 0;
    double CashDrawerTotal = 0;
    double Difference = 0;
    QPointer<AlertController> alert;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> economicView;
    QPointer<QWidget> financialView;
    QPointer<QWidget> totalView;
    QPointer<QPlainTextEdit> tvNotes;
    QPointer<QLabel> lfNotes;
    // Sales (V) and returns (N) of VAT group n: caption, back-office amount, printer amount.
    std::array<QPointer<QLabel>, kVatGroups> lfV;
    std::array<QPointer<QLabel>, kVatGroups> lfV_1;
    std::array<QPointer<QLabel>, kVatGroups> lfV_2;
    std::array<QPointer<QLabel>, kVatGroups> lfN;
    std::array<QPointer<QLabel>, kVatGroups> lfN_1;
    std::array<QPointer<QLabel>, kVatGroups> lfN_2;
    QPointer<QLabel> lfCashFund;
    QPointer<QLabel> lfInCash;
    QPointer<QLabel> lfOutCash;
    QPointer<QLabel> lfCashExpenses;
    QPointer<QLabel> lfOtherCashIn;
    QPointer<QLabel> lfOtherCashOut;
    QPointer<QLabel> lfAdvForfeited_1;
    QPointer<QLabel> lfAdvForfeited_2;
    QPointer<QLabel> lfAdvReceived_1;
    QPointer<QLabel> lfAdvReceived_2;
    QPointer<QLabel> lfAdvRefunded_1;
    QPointer<QLabel> lfAdvRefunded_2;
    QPointer<QLabel> lfGiftCardSales_1;
    QPointer<QLabel> lfGiftCardSales_2;
    QPointer<QLabel> lfTheoreticalValue;
    QPointer<QPushButton> btCashDrawerValue;
    QPointer<QLabel> lfDifference;

    // ---- The close on screen ----------------------------------------------------------------
    void resetCloseFields();
    void applyCloseMode();
    // Fills the labels from `reply`, adding to PCTotal and Difference: a cause's row shows the
    // sum of its movements, the notes every reason given for a difference; the caller sets the
    // three totals to 0 first.
    void showDayClose(const StoreDayClosesResponse& reply);
    void showPrinterVatValue(int group, double value);
    void updateCloseTotals();
    void askCashDrawerValue();
    void textChanged();

    // ---- Closing ----------------------------------------------------------------------------
    void beforeSaveData();
    void confirmDayClose();
    void saveDayClose();
    std::shared_ptr<StoreDayClosesRequest> makeDayCloseRequest() const;
    void dayCloseSaved(std::shared_ptr<StoreDayClosesResponse> reply);

    // Whether a save of the register's close is out (Save is off meanwhile).
    bool isSaving() const;
    // Whether the printer's counters of the new close are all in and answered.
    bool countersRead() const { return pendingCounters_.isEmpty() && unreadCounters_.isEmpty(); }

    // The cash count's first text: the shortest decimal with at least one decimal (150.5, 0.0).
    static QString cashCountText(double value);
    // The typed or pasted text with at most two decimals (12.3456 → 12.34).
    static QString limitCashCount(const QString& text);
    // The counted cash a text stands for: a plain C-locale number, finite and in range.
    static std::optional<double> cashCountValue(const QString& text);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void setUpCloseAppearance();
    void loadClose();
    void loadFigures();
    void readKnownCloses();
    void dayCloseAnswered(const WriteOutcome& outcome);
    void takeSavedClose(const QUuid& closeId);
    void updateSaveButton();
    void readPrinterCounter(int group, std::optional<double> backOfficeValue);
    // Some counters went unanswered: told, with Retry for those.
    void tellUnreadCounters();
    // The figures of a load, once the payment types they need are in.
    void showLoadedClose(const std::shared_ptr<StoreDayClosesResponse>& reply, int generation);
    void showFigures(const StoreDayClosesResponse& reply);
    void loadFailed();
    // Names every sales and returns row by its VAT group's number; a group the back office
    // lists then takes its description.
    void captionGroupRows();
    // The day's sales still in the journal, and those given up after their money was taken,
    // named; "Close anyway" goes on to the close.
    void askAboutPendingSales(const QStringList& sales, const pendingdaysales::GivenUp& givenUp);
    void showAmount(QLabel* label, double amount) const;

    // Which load the replies belong to: a reply of an earlier load is dropped.
    int loadGeneration_ = 0;
    bool loading_ = false;
    // The day's figures are shown: a close is never sent without them.
    bool loaded_ = false;
    // The day the new close was counted, and the user's closes of that day read when it loaded
    // (none when not read).
    QDate countedOn_;
    std::optional<QSet<QUuid>> knownCloses_;
    QSet<int> pendingCounters_;
    // The counters whose read went unanswered: shown as not read; Save waits for them.
    QSet<int> unreadCounters_;
    std::array<std::optional<double>, kVatGroups> backOfficeValues_{};
    // The sales groups the back office's figures list.
    std::array<bool, kVatGroups> listedGroups_{};
};
