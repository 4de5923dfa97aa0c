#pragma once
// What the stock screens show alike: a widget's alpha, the quantity colours, amounts in the
// user's currency, dates as days, and what a write not kept comes to.
#include <QColor>
#include <QDateTime>
#include <QString>

class QLabel;
class QWidget;
class ViewController;
struct WriteOutcome;

namespace stocklooks {

// The platform's colours of the stock screens.
inline const QColor kGreen(52, 199, 89);
inline const QColor kRed(255, 59, 48);
inline const QColor kOrange(255, 149, 0);
inline const QColor kLightGrey(170, 170, 170);

// A widget drawn at `alpha` (0 is invisible, 1 opaque); alpha() reads it back (1 when never set).
void setAlpha(QWidget* widget, double alpha);
double alpha(const QWidget* widget);

// Green when the counted quantity equals the expected one, red when lower, orange when higher.
QColor quantityColour(qint64 expected, qint64 counted);
void setTextColour(QLabel* label, const QColor& colour);
QColor textColour(const QLabel* label);

// formatPlainAmount of the amount, a blank and the symbol of the logged-in user's currency.
QString amountText(double amount);
// "dd/MM/yyyy" in the device's time zone.
QString dayText(const QDateTime& date);

// Tells the user on `screen` why a save or post was not kept: the refusal's reasons, the lost
// answer, or why it was not sent. A done write tells nothing.
void tellNotKept(ViewController* screen, const WriteOutcome& outcome);

}
