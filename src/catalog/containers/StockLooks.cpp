/*
 * Sets and reads back the opacity and text colour of widgets, formats amounts and days, and shows
 * the alert for a write that was not kept. The functions hold no state of their own: what they
 * need later is stored on the widget, as its graphics effect, palette or a property, so repeated
 * calls replace the earlier look instead of piling up.
 */
#include "catalog/containers/StockLooks.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/Formatting.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPalette>

namespace stocklooks {

void setAlpha(QWidget* widget, double alpha)
{
    if (!widget)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // The widget takes ownership of the effect and deletes any other kind it had, as a widget
        // carries one effect at a time. Later calls only change the opacity.
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

double alpha(const QWidget* widget)
{
    const auto* effect = widget ? qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

// With 10 expected, a count of 10 is green, 7 red and 12 orange.
QColor quantityColour(qint64 expected, qint64 counted)
{
    if (counted == expected)
        return kGreen;
    return counted < expected ? kRed : kOrange;
}

void setTextColour(QLabel* label, const QColor& colour)
{
    if (!label)
        return;
    // The palette entry is what textColour reads.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // A label styled by a style sheet draws with the sheet's colour: it joins the sheet.
    static const char* const baseStyle = "stockBaseStyle";
    // The sheet is remembered once, before any colour joins it. "font-size: 14px;" turned green
    // and then red ends as "font-size: 14px; color: #ff3b30;", with no green left in it. A sheet
    // set on the label after the first call is lost at the next one.
    if (!label->property(baseStyle).isValid())
        label->setProperty(baseStyle, label->styleSheet());
    label->setStyleSheet(label->property(baseStyle).toString() + QStringLiteral(" color: %1;").arg(colour.name()));
}

QColor textColour(const QLabel* label)
{
    return label ? label->palette().color(QPalette::WindowText) : QColor();
}

QString amountText(double amount)
{
    const auto login = SettingsController::shared().userSettings();
    // With nobody logged in, the text is the amount and the blank, without a symbol.
    return formatAmount(amount) + QLatin1Char(' ') + (login ? currencySymbol(login->currencyId) : QString());
}

QString dayText(const QDateTime& date)
{
    // Converted before formatting, because the day can differ: 23:30 UTC on the 4th reads as the
    // 5th at UTC+2. An invalid date gives an empty text.
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Only shows the alert; rows and editing mode are left to the caller.
void tellNotKept(ViewController* screen, const WriteOutcome& outcome)
{
    switch (outcome.kind) {
    case WriteOutcome::Kind::Done:
        return;
    case WriteOutcome::Kind::Refused:
        Util::showAlert(screen, outcome.message(localized(QStringLiteral("WriteRefused"))), Util::kAppTitle);
        return;
    case WriteOutcome::Kind::Lost:
        NetworkController::showNoConnectionAlert(screen);
        return;
    case WriteOutcome::Kind::Unsent:
        Util::showAlert(screen, outcome.message(localized(QStringLiteral("WriteNotSent"))), Util::kAppTitle);
        return;
    }
}

}
