#pragma once
#include <QIcon>
#include <QImage>

// The pictures of the catalogue screens: the bundle's image of each name when the bundle has
// one, else our own drawing (as the cart's pictures).
namespace catalogimages {

// "glasses50.png": the frame entry of the new-product choice.
QImage glasses50();
// "shoppingBag.png": the bag button of the product detail.
QImage shoppingBag();
// "filter.png" and "sort.png": the product list's filter and sort buttons.
QIcon filter();
QIcon sort();
// The product detail's colour, size and action items ("colorItem.png", "sizeItem.png",
// "actionItem.png").
QIcon colorItem();
QIcon sizeItem();
QIcon actionItem();
// "cancelButton.png" and "checkMark.png": the filter screen's bar buttons.
QIcon cancelButton();
QIcon checkMark();
// "defaultImage.png": the product editors' photo strip while it has no photo.
QImage defaultPhoto();

}
