/*
 * Lays out one list row from four labels and supplies the icons shown in it. The constructor
 * leaves the labels empty: whoever creates the cell sets the texts and sets or clears the pixmaps
 * through the accessors. image() is static and needs no cell; it tries the application's resources
 * first and paints the icon itself when they have none.
 */
#include "printing/discovery/PrinterCustomCell.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 32;
const QColor kIconColour(0x00, 0x7a, 0xff);

QImage drawWifi()
{
    QImage picture(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kIconColour, 3, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QPointF centre(16, 26);
    // drawArc counts sixteenths of a degree, anticlockwise from three o'clock, so each arc is the
    // quarter circle from 45 to 135 degrees, centred on straight up. The widest, of radius 20,
    // reaches about 14 pixels to either side of x = 16 and so fits the picture, though its
    // rectangle does not.
    for (int radius : {8, 14, 20}) {
        const QRectF arc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        painter.drawArc(arc, 45 * 16, 90 * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kIconColour);
    painter.drawEllipse(centre, 2.5, 2.5);
    return picture;
}

QImage drawBluetooth()
{
    QImage picture(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kIconColour);
    painter.drawRoundedRect(QRectF(7, 2, 18, 28), 9, 9);
    QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath rune;
    rune.moveTo(11, 10.5);
    rune.lineTo(21, 20.5);
    rune.lineTo(16, 25.5);
    rune.lineTo(16, 6.5);
    rune.lineTo(21, 11.5);
    rune.lineTo(11, 21.5);
    painter.drawPath(rune);
    return picture;
}

}

QImage PrinterCustomCell::image(const QString& name)
{
    // A resource that is missing or cannot be decoded gives a null image, which leads on to the
    // drawings.
    QImage bundled(QStringLiteral(":/images/") + name);
    if (!bundled.isNull())
        return bundled;
    if (name == u"wi-fi.png")
        return drawWifi();
    if (name == u"bluetooth.png")
        return drawBluetooth();
    return {};
}

PrinterCustomCell::PrinterCustomCell(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cell"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    printerName_ = new QLabel(this);
    printerName_->setObjectName(QStringLiteral("printerName"));
    // The name comes from the device found: as plain text, markup in it is shown and not
    // interpreted.
    printerName_->setTextFormat(Qt::PlainText);
    QFont nameFont = printerName_->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    printerName_->setFont(nameFont);
    printerAddress_ = new QLabel(this);
    printerAddress_->setObjectName(QStringLiteral("printerAddress"));
    printerAddress_->setTextFormat(Qt::PlainText);
    printerAddress_->setStyleSheet(QStringLiteral("color: #6d6d72;"));
    texts->addWidget(printerName_);
    texts->addWidget(printerAddress_);
    row->addLayout(texts, 1);
    wifiImage_ = new QLabel(this);
    wifiImage_->setObjectName(QStringLiteral("wifiImage"));
    bluetoothImage_ = new QLabel(this);
    bluetoothImage_->setObjectName(QStringLiteral("bluetoothImage"));
    for (QLabel* icon : {wifiImage_.data(), bluetoothImage_.data()}) {
        // The fixed size keeps an icon's place when its pixmap is cleared, so the icons line up
        // from row to row.
        icon->setFixedSize(kIconSize, kIconSize);
        row->addWidget(icon);
    }
}
