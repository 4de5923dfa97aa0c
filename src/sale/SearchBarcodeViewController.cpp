/*
 * Shows a single text field and passes what is typed there to a delegate when Return is pressed.
 * The field is built in viewDidLoad and focused each time the screen appears; viewDidLoad also
 * routes Return to textFieldShouldReturn, which trims the text and hands it on.
 */
#include "sale/SearchBarcodeViewController.h"

#include "platform/Localization.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SearchBarcodeViewController::SearchBarcodeViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("searchBarcodeViewController"));
}

void SearchBarcodeViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Barcode")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(12);
    auto* caption = new QLabel(localized(QStringLiteral("Type the barcode and press Return")), this);
    caption->setObjectName(QStringLiteral("lfBarcodeCaption"));
    caption->setStyleSheet(QStringLiteral("font-size: 17px; color: #3A3A3C;"));
    caption->setWordWrap(true);
    tfBarcode = new QLineEdit(this);
    tfBarcode->setObjectName(QStringLiteral("tfBarcode"));
    tfBarcode->setPlaceholderText(localized(QStringLiteral("Barcode")));
    tfBarcode->setClearButtonEnabled(true);
    tfBarcode->setMinimumHeight(52);
    tfBarcode->setStyleSheet(QStringLiteral("font-size: 20px;"));
    // Digits are only preferred, so codes with letters can still be typed; the other hints keep an
    // input method from changing or completing the code.
    tfBarcode->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferNumbers);
    caption->setBuddy(tfBarcode);
    layout->addWidget(caption);
    layout->addWidget(tfBarcode);
    layout->addStretch(1);

    connect(tfBarcode, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(tfBarcode); });
}

void SearchBarcodeViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The field does not exist until viewDidLoad has run, hence the check.
    if (tfBarcode)
        tfBarcode->setFocus(Qt::OtherFocusReason);
}

bool SearchBarcodeViewController::textFieldShouldReturn(QLineEdit* textField)
{
    const QString code = textField ? textField->text().trimmed() : QString();
    if (code.isEmpty())
        return true;
    // Without a delegate the code is dropped. The field keeps its text after delivery, so pressing
    // Return again sends the same code again.
    if (auto* receiver = delegate.get())
        receiver->barcodeEntered(code);
    return true;
}
