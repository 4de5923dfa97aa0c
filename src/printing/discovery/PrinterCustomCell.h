#pragma once
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

// A row of the receipt-printer search: the printer's name in bold, the network and Bluetooth
// icons of the ways it can be reached, and its address.
class PrinterCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit PrinterCustomCell(QWidget* parent = nullptr);

    QLabel* printerName() const { return printerName_; }
    QLabel* bluetoothImage() const { return bluetoothImage_; }
    QLabel* wifiImage() const { return wifiImage_; }
    QLabel* printerAddress() const { return printerAddress_; }

    // "wi-fi.png" and "bluetooth.png": the bundle's pictures when it has them, else our own
    // drawing, 32 x 32.
    static QImage image(const QString& name);

private:
    QPointer<QLabel> printerName_;
    QPointer<QLabel> bluetoothImage_;
    QPointer<QLabel> wifiImage_;
    QPointer<QLabel> printerAddress_;
};
