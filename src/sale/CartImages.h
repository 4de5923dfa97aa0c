#pragma once
#include <QImage>

// The pictures of the cart screen. Each is the bundle image of that name (":/images/…") when the
// bundle has one, else our own drawing; 100 x 100 pixels unless the bundle's is another size.
namespace cartimages {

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
