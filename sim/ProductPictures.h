#pragma once
// The simulated catalogue's pictures: drawn when first asked for, the same for a product on
// every start (its family gives the shape, its id the colour), as the back office sends them.
#include <QByteArray>
#include <QJsonObject>

namespace sim {

// A square PNG of `size` pixels for the product; `view` 0 from the front, further views turned
// a little more each time, on a background of their own (a product's other photos).
QByteArray productPicturePng(const QJsonObject& product, int size, int view = 0);
// The same as the back office writes a picture in JSON: Base64 in lines of 64 characters
// joined by CR LF.
QString productPictureText(const QJsonObject& product, int size, int view = 0);

}
