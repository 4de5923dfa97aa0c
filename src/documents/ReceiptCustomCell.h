#pragma once
#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;

// The row of a receipt in the receipts list: number and cash register, signed total, time,
// customer (or the date, for one customer's receipts) and invoice number. Its owner fills it.
class ReceiptCustomCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;

    explicit ReceiptCustomCell(QWidget* parent = nullptr);

    QPointer<QLabel> lfReceiptNumber;
    QPointer<QLabel> lfTotal;
    QPointer<QLabel> lfCreateTime;
    QPointer<QLabel> lfFirstName;
    QPointer<QLabel> lfLastName;
    QPointer<QLabel> lfInvoiceNr;
    QPointer<QLabel> lfInvoiceNo;

    QList<QLabel*> labels() const;
    // The row's background and how opaque its texts are (1.0 or 0.5 for a dimmed row).
    void setBackground(const QColor& colour);
    QColor background() const { return background_; }
    void setLabelAlpha(double alpha);
    double labelAlpha() const { return alpha_; }

private:
    double alpha_ = 1.0;
    QColor background_;
};
