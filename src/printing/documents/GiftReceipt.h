#pragma once
#include "records/Report.h"

#include <QImage>
#include <QList>
#include <QString>
#include <memory>

class Movement;
class Receipt;
class ReceiptPayment;

// The gift receipt: the bundle template "GiftReceipt.html" filled from a sale receipt with the
// store's receipt header and footer, the items without prices, the receipt's numbers and date,
// and its barcode as text and as a picture.
class GiftReceipt : public Report
{
public:
    GiftReceipt();

    std::shared_ptr<Receipt> receipt;
    std::optional<QList<std::shared_ptr<Movement>>> movements;
    // Kept for the caller; the filling does not use them.
    QList<std::shared_ptr<ReceiptPayment>> receiptPayments;

    // Replaces the template's placeholders in one pass over HTMLContent: text that a
    // replacement inserts is not searched again. Every value is HTML-escaped. Without a barcode
    // picture the template's image goes with its line break (and its block when empty too).
    void fillTemplate() override;
    // One table row per barcode, per quantity above 1 ("2.0 x") and per name, item by item.
    QString buildProductRows() const;

    // The receipt barcode as a 200 x 30 Code 128 picture at whole pixels per module with its
    // quiet zone; null when the text is not all ASCII, cannot be drawn or does not fit.
    static QImage barcodePicture(const QString& text);
};
