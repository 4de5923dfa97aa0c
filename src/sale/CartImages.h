#pragma once
#include <QImage>
#include <functional>

class QPainter;

// The pictures of the cart screen. Each is the bundle image of that name (":/images/…") when the
// bundle has one, else our own drawing; 100 x 100 pixels unless the bundle's is another size.
namespace cartimages {

// The bundle image of that name, else `draw`'s drawing on a transparent 100 x 100 picture;
// made once per name. The other screens of the sale's road draw their pictures with it.
QImage bundleImageOr(const QString& name, const std::function<void(QPainter&)>& draw);

// "defaultProduct.png": a row whose product has no picture.
QImage defaultProduct();
// "defaultProduct50.png": the product entry of the add choice.
QImage defaultProduct50();
// "gift.png": a voucher entry of the add choice.
QImage gift();
// The customer, loyalty-card and camera buttons.
QImage customer();
QImage loyaltyCard();
QImage camera();
// The after-sale screen: a sale just made, the details of a past receipt.
QImage transactionOk();
QImage receiptDetails();

}
