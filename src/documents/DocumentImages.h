#pragma once
#include <QImage>

// The pictures of the documents screens, drawn here: 44 x 44 pixels unless said otherwise.
namespace documentimages {

// "Info.png": a circled i.
QImage info();
// "shoppingBag.png": the bag of the cart button, 35 x 35.
QImage shoppingBag();
// The send states of a health-expense receipt: 0 "plus.png", 1 "Ok.png", 2 "cancelButton.png",
// 3 "error.png"; a null picture for any other state.
QImage sendStatus(qint64 status);

}
