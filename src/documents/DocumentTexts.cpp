/*
 * Supplies small helpers to the documents screens: amounts with a currency symbol, the period
 * choice, the action button and the retry alert. periodTitles() and periodOfRow() belong together,
 * since a title's position in the list is the row that is turned into dates.
 */
#include "documents/DocumentTexts.h"

#include "backoffice/SettingsController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/PickerView.h"
#include "platform/Toolbar.h"
#include "records/Formatting.h"
#include "records/StoreSetupRecords.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace documenttexts {

QString currencySymbolText()
{
    // Looked up at each call, so a text made earlier does not follow a later login.
    const auto login = SettingsController::shared().userSettings();
    return login ? currencySymbol(login->currencyId) : QString();
}

QString amountWithSymbol(double amount)
{
    return formatAmount(amount) + QLatin1Char(' ') + currencySymbolText();
}

QStringList periodTitles()
{
    return QStringList{localized(QStringLiteral("all not sent"))} + lastTwelveMonthTitles();
}

Period periodOfRow(int row)
{
    const QDateTime now = Clock::now();
    // A row outside 1 to 13 is treated like row 0.
    if (row <= 0 || row > 13) {
        const QDateTime yearBack = now.addYears(-1);
        return {QStringLiteral("N"), yearBack.isValid() ? yearBack : now, now};
    }
    // Row 13 goes back 0 months and row 1 goes back 12: in March 2024 row 1 is March 2023.
    // addMonths() shortens the day where needed, so 31 March less one month still lands in
    // February.
    const QDateTime month = now.addMonths(-(13 - row));
    return {QStringLiteral("T"), startOfMonth(month), endOfMonth(month)};
}

void installPeriodInput(QLineEdit* field, PickerView* picker, QWidget* screen, BarButtonItem* done)
{
    done->setObjectName(QStringLiteral("doneButton"));
    done->setStyle(BarButtonItem::Style::Done);
    // The width is the screen's at the time of this call.
    InputViews::setPickerInput(field, picker, QSize(screen->width(), picker->minimumHeight()),
                               QStringLiteral("periodContainer"), QStringLiteral("periodToolbar"), {nullptr, done});
}

QPushButton* documentActionButton(const QString& objectName, const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setMinimumSize(160, 50);
    button->setCursor(Qt::PointingHandCursor);
    // The paler disabled colour shows when the document viewer has switched a button off.
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 18px; color: white; background: #007AFF; border: none;"
                                         " border-radius: 8px; padding: 0 24px; }"
                                         "QPushButton:disabled { background: #B4D5FF; }"));
    return button;
}

// The alert is returned without being presented, so the caller can still change it, as the
// document viewer does when it adds a reason to the message.
AlertController* retryAlert(const QString& titleKey, const QString& messageKey, std::function<void()> retry)
{
    auto* alert = new AlertController(localized(titleKey), localized(messageKey));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, std::move(retry));
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    return alert;
}

}
