/*
 * Shows one lens order as read-only labels, filled in two stages: viewDidLoad builds the labels
 * and their fixed captions, then viewWillAppear writes the order's values into them. The label
 * members carry the link between the two, so viewDidLoad must have run first. Whoever opens the
 * screen sets lensOrder before it appears; without one the value labels stay blank. Measurements
 * remain text throughout, and signedValue at most puts a plus before them.
 */
#include "optical/workorders/LensOrderDetailViewController.h"

#include "platform/Localization.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The parent owns the label, so callers need not delete it.
QLabel* lensDetailLabel(QWidget* parent, const QString& name, Qt::Alignment alignment, const QString& style)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // With Qt's default format, a value that looks like markup would be rendered as rich text
    // instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    // setAlignment replaces the vertical flag too, so AlignVCenter has to be added to the caller's
    // horizontal one.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setMinimumHeight(36);
    label->setStyleSheet(style);
    return label;
}

const QString lensValueStyle = QStringLiteral("font-size: 18px; color: #1C1C1E;");
const QString lensCaptionStyle = QStringLiteral("font-size: 15px; color: #6D6D72;");

}

LensOrderDetailViewController::LensOrderDetailViewController(QWidget* parent) : ViewController(parent)
{
}

QString LensOrderDetailViewController::signedValue(const QString& value)
{
    // A decimal number written with a point, nothing before or after it; one that already
    // carries its sign is shown as it is.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]*)?$|^\\.[0-9]+$"));
    // "1.25" and ".5" go on to the sign test; "-0.50", "1,25" and an empty text leave here
    // unchanged.
    if (!decimal.match(value).hasMatch())
        return value;
    bool read = false;
    const double number = value.toDouble(&read);
    // The plus goes before the original text, not a reformatted number, so "2.50" becomes "+2.50"
    // with its last zero. "0.00" reads as a number but is not above zero, so it gets no sign.
    return read && number > 0 ? QStringLiteral("+") + value : value;
}

void LensOrderDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("LensOrderDetailViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);

    auto* eyes = new QGridLayout;
    eyes->setHorizontalSpacing(40);
    eyes->setVerticalSpacing(6);
    auto* right = lensDetailLabel(this, QStringLiteral("lfRightEye"), Qt::AlignLeft, lensCaptionStyle);
    right->setText(QStringLiteral("OD"));
    auto* left = lensDetailLabel(this, QStringLiteral("lfLeftEye"), Qt::AlignRight, lensCaptionStyle);
    left->setText(QStringLiteral("OS"));
    eyes->addWidget(right, 0, 0);
    eyes->addWidget(left, 0, 1);
    // Creates one measurement's label for each eye and stores them in the members passed by
    // reference. Rows start at 1 because row 0 holds the OD and OS headings.
    const auto eyeRow = [&](int row, QPointer<QLabel>& r, const char* rName, QPointer<QLabel>& l, const char* lName) {
        r = lensDetailLabel(this, QLatin1String(rName), Qt::AlignLeft, lensValueStyle);
        l = lensDetailLabel(this, QLatin1String(lName), Qt::AlignRight, lensValueStyle);
        eyes->addWidget(r, row, 0);
        eyes->addWidget(l, row, 1);
    };
    eyeRow(1, lfR_SPH, "lfR_SPH", lfL_SPH, "lfL_SPH");
    eyeRow(2, lfR_CYL, "lfR_CYL", lfL_CYL, "lfL_CYL");
    eyeRow(3, lfR_AXIS, "lfR_AXIS", lfL_AXIS, "lfL_AXIS");
    eyeRow(4, lfR_ADD, "lfR_ADD", lfL_ADD, "lfL_ADD");
    layout->addLayout(eyes);

    auto* data = new QGridLayout;
    data->setHorizontalSpacing(20);
    data->setVerticalSpacing(6);
    // The caption's object name is the value's name plus "Caption", as in
    // "lfOrderTypeValueCaption"; `key` is the text to localize.
    const auto dataRow = [&](int row, const char* key, QPointer<QLabel>& value, const char* name) {
        auto* caption = lensDetailLabel(this, QLatin1String(name) + QStringLiteral("Caption"), Qt::AlignLeft, lensCaptionStyle);
        caption->setText(localized(QLatin1String(key)));
        value = lensDetailLabel(this, QLatin1String(name), Qt::AlignLeft, lensValueStyle);
        value->setWordWrap(true);
        data->addWidget(caption, row, 0);
        data->addWidget(value, row, 1);
    };
    dataRow(0, "Delivery date", lfDeliveryDateValue, "lfDeliveryDateValue");
    dataRow(1, "Order type", lfOrderTypeValue, "lfOrderTypeValue");
    dataRow(2, "Second commission", lfSecondCommissionValue, "lfSecondCommissionValue");
    dataRow(3, "Right lens", lfRightLensValue, "lfRightLensValue");
    dataRow(4, "Left lens", lfLeftLensValue, "lfLeftLensValue");
    // The value column takes the spare width, which gives wrapped texts the most room.
    data->setColumnStretch(1, 1);
    layout->addLayout(data);
    layout->addStretch(1);
}

void LensOrderDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Title and labels keep what they had when no order is set.
    if (!lensOrder)
        return;
    const LensOrder& order = *lensOrder;
    setTitle(order.orderNumber);
    // Each name is padded to six characters: "SPH" with three spaces, "AXIS" with two.
    lfR_SPH->setText(QStringLiteral("SPH   ") + signedValue(order.right_sphere));
    lfR_CYL->setText(QStringLiteral("CYL   ") + signedValue(order.right_cylinder));
    // The axis skips signedValue, which would turn "90" into "+90".
    lfR_AXIS->setText(QStringLiteral("AXIS  ") + order.right_axis);
    lfR_ADD->setText(QStringLiteral("ADD   ") + signedValue(order.right_addition));
    lfL_SPH->setText(signedValue(order.left_sphere) + QStringLiteral("   SPH"));
    lfL_CYL->setText(signedValue(order.left_cylinder) + QStringLiteral("   CYL"));
    lfL_AXIS->setText(order.left_axis + QStringLiteral("  AXIS"));
    lfL_ADD->setText(signedValue(order.left_addition) + QStringLiteral("   ADD"));
    // A missing date writes an empty text, so a date from an earlier appearance does not linger.
    lfDeliveryDateValue->setText(order.deliveryDate.value_or(QString()));
    lfOrderTypeValue->setText(order.orderType);
    lfSecondCommissionValue->setText(order.commission2);
    lfRightLensValue->setText(order.right_lens);
    lfLeftLensValue->setText(order.left_lens);
}
