// The receipt-lottery code of the sale: typed in a dialog or scanned, shown in a field that is
// never typed into, cleared, and checked before payment. Its texts are Italian, as the lottery
// is; only the action titles are translated.
#include "sale/ShoppingCartViewController.h"

#include "sale/ShoppingCart.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "records/Contact.h"
#include "ui/ScreenHelpers.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {
// The leading space is measured with the text and keeps the caption off the field's left edge.
const QString fieldLabelText = QStringLiteral(" Codice Lotteria");

// Draws a grey disc with a white cross on 40 by 40 pixels, shown as 20 by 20 points on account of
// the pixel ratio of 2.
QIcon clearIcon()
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(174, 174, 178));
    painter.drawEllipse(QRectF(4, 4, 32, 32));
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(14, 14), QPointF(26, 26));
    painter.drawLine(QPointF(26, 14), QPointF(14, 26));
    painter.end();
    // Set after the painting: with a ratio of 2 already in place the painter would scale its
    // coordinates, and the disc ending at 36 would run out of the pixmap.
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}
}

// Can run again on the same field: caption and clear action are looked up by object name and
// created when not found, so a repeat just refreshes font, size and margins.
void ShoppingCartViewController::setUpLotteryCodeField()
{
    if (!tfLotteryCode)
        return;
    // The caption stands at the field's left, in place of a placeholder.
    auto* caption = tfLotteryCode->findChild<QLabel*>(QStringLiteral("lotteryCodeLabel"));
    if (!caption) {
        caption = new QLabel(tfLotteryCode);
        caption->setObjectName(QStringLiteral("lotteryCodeLabel"));
        // Clicks on the caption pass through to the field below it.
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QFont font = caption->font();
    font.setPixelSize(12);
    caption->setFont(font);
    // The size goes in the style sheet too: the header's label style would otherwise win.
    caption->setStyleSheet(QStringLiteral("color: rgb(199, 199, 204); background: transparent; font-size: 12px;"));
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setText(fieldLabelText);
    const int width = QFontMetrics(font).horizontalAdvance(fieldLabelText);
    caption->setGeometry(0, 0, width, tfLotteryCode->height());
    caption->setFixedHeight(qMax(tfLotteryCode->height(), tfLotteryCode->minimumHeight()));
    caption->show();
    tfLotteryCode->setPlaceholderText(QString());
    // The text begins 4 pixels after the caption: a caption 90 wide gives a left margin of 94.
    tfLotteryCode->setTextMargins(width + 4, 0, 0, 0);

    QAction* clear = tfLotteryCode->findChild<QAction*>(QStringLiteral("lotteryClearAction"));
    // The connections are made together with the action, so a second setup does not clear twice
    // for one click.
    if (!clear) {
        clear = tfLotteryCode->addAction(clearIcon(), QLineEdit::TrailingPosition);
        clear->setObjectName(QStringLiteral("lotteryClearAction"));
        connect(clear, &QAction::triggered, this, &ShoppingCartViewController::clearLotteryCode);
        connect(tfLotteryCode, &QLineEdit::textChanged, clear,
                [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    }
    // textChanged reports later changes alone; the text already in the field decides the first
    // state here.
    clear->setVisible(!tfLotteryCode->text().isEmpty());
}

void ShoppingCartViewController::btLotteryCode_Click()
{
    // Marks the coming scan as a lottery code; takeLotteryCode takes the mark back once the scan
    // has been delivered.
    isLotteryCodeScanned = true;
    openScanner();
}

// Both ways of entry end here. Missing or blank text clears the code, a wrong length leaves the
// earlier one in place, and " abcd1234 " is trimmed to 8 characters and kept as "ABCD1234".
void ShoppingCartViewController::takeLotteryCode(const std::optional<QString>& text, bool scanned)
{
    if (scanned) {
        // The scanner is closed before the text is judged, so a refusal appears over the cart and
        // the mark is gone even when the code is bad.
        popScreenAboveCart();
        isLotteryCodeScanned = false;
    }
    const QString code = text.value_or(QString()).trimmed();
    if (code.isEmpty()) {
        clearLotteryCode();
        return;
    }
    // Counted as it is kept, upper-cased: a letter that upper-cases to several ("ß" to "SS")
    // would make a code the fiscal printer's lottery command cannot hold.
    if (code.size() != 8 || code.toUpper().size() != 8) {
        Util::showNotAllowedAlert(this, QStringLiteral("Codice lotteria deve avere 8 caratteri!"));
        return;
    }
    setLotteryCode(code);
}

void ShoppingCartViewController::askLotteryCode()
{
    auto* dialog = new AlertController(QStringLiteral("Codice Lotteria"), QStringLiteral("Inserisci il codice lotteria"));
    alertLotteryCode = dialog;
    const QString current = StateController::shared().lotteryCode.value_or(QString());
    dialog->addTextField([current](AlertTextField* field) {
        field->setText(current);
        field->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    });
    // The answer can come after this screen is gone; the guarded pointer turns null then and the
    // action does nothing.
    QPointer<ShoppingCartViewController> self(this);
    dialog->addAction(localized(QStringLiteral("Ok")), AlertAction::Style::Default, [self, dialog] {
        if (!self)
            return;
        const QList<AlertTextField*> fields = dialog->textFields();
        // Confirming an emptied field removes the code, whereas Cancel has no handler and leaves
        // it as it was.
        self->takeLotteryCode(fields.isEmpty() ? std::nullopt : std::optional<QString>(fields.first()->text()), false);
    });
    dialog->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(dialog, true);
}

// Expects a code whose length was already checked. Shared state and field are written together,
// and the state is written even when there is no field.
void ShoppingCartViewController::setLotteryCode(const QString& code)
{
    const QString upper = code.toUpper();
    StateController::shared().lotteryCode = upper;
    if (tfLotteryCode)
        tfLotteryCode->setText(upper);
}

void ShoppingCartViewController::clearLotteryCode()
{
    StateController::shared().lotteryCode.reset();
    if (tfLotteryCode)
        tfLotteryCode->clear();
}

// Returns true when the sale may go on with its code. The conditions are tried in order and the
// first one that fails gives the message; the code itself is not removed, the user has to do that.
bool ShoppingCartViewController::checkLotteryBeforePayment()
{
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    QString reason;
    // A missing cart is treated like a total that is too low: 0.99 is refused, 1.00 passes.
    // Further down, no contact, an unknown kind of contact or an unset health insurance choice do
    // not block.
    if (!cart || cart->netValue < 1.0)
        reason = QStringLiteral("Valore totale scontrino deve essere maggiore di 1 EUR per participare alla lotteria! ");
    else if (cart->contact && cart->contact->IsLegalPerson.value_or(false))
        reason = QStringLiteral("Il contatto associato alla vendita deve essere una persona individuale! ");
    else if (cart->allowSendToHealthInsurance.value_or(false))
        reason = QStringLiteral("Non e possibile partecipare alla lotteria se lo scontrino viene inviato alla "
                                "sistema Tessera Sanitaria! ");
    if (reason.isEmpty())
        return true;
    Util::showNotAllowedAlert(this, reason + QStringLiteral("Cancella il codice della lotteria prima di effettuare la vendita."));
    return false;
}
