#pragma once
// What the documents screens share: amounts with the login's currency, the period choice of
// the electronic-invoice and health-expense screens, and the plain table those screens list
// their rows in.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AlertController;
class PickerView;
class QPushButton;
class QLineEdit;
class QTableWidget;
class QWidget;
class BarButtonItem;

namespace documenttexts {

// The currency symbol of the login reply's currency; empty before a login.
QString currencySymbolText();
// formatAmount(amount), one blank, the currency symbol.
QString amountWithSymbol(double amount);

// The choice of a period: row 0 is every invoice or receipt not sent yet, rows 1 to 13 the
// months from a year ago to the current one.
struct Period
{
    QString loadType;
    QDateTime from;
    QDateTime to;
};
// The localised "all not sent" and the thirteen month titles.
QStringList periodTitles();
// Row 0: "N", one calendar year back to now. Row r of 1 to 13: "T", the first to the last day
// of the month 13 - r months back, both at 00:00:00 local time.
Period periodOfRow(int row);

// The period field's panel: `picker` in a white container as wide as `screen`, with a toolbar
// holding a flexible space and the localised "Done" (named "doneButton") running `done`.
void installPeriodInput(QLineEdit* field, PickerView* picker, QWidget* screen, BarButtonItem* done);

// The blue action button under a document (print, e-mail), 160 x 50 at least.
QPushButton* documentActionButton(const QString& objectName, const QString& title, QWidget* parent);

// An alert titled `titleKey` saying `messageKey` (both localised) with "Retry" running `retry`
// and "Cancel" doing nothing, in that order.
AlertController* retryAlert(const QString& titleKey, const QString& messageKey, std::function<void()> retry);


}
