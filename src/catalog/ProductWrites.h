#pragma once
// The saves of a product on the write road (WriteRoad): the product editor's and the frame
// editor's. The back office gives a new product its id, so an editor's saves of one record
// share what they learn of it (Draft): the code and barcode its create went out with, and the
// id under which a look-up found it filed.
//
// - A product the store has (it has an id) is sent again as it is after a lost answer: the
//   save replaces the product by its id.
// - A new product's code is checked free before the create is posted (the product editor);
//   a code taken, or a check without an answer, sends nothing (Unsent).
// - After a create whose answer was lost (or that was refused), the next save looks the
//   product up by the code it went out with: found with the barcode and name it went out
//   with, it goes on as an update of that product (its id), never a second product; not
//   found (or only another product of that code), it is created.

#include "backoffice/WriteRoad.h"

#include <QString>
#include <memory>

class CustomProduct;
class ViewController;

namespace productwrites {

// What an editor's saves of one record know between them.
struct Draft
{
    // The road's key of the record: "CustomProduct/<id>" for a product the store has, else one
    // of the editor's own for the product it is making.
    QString key;
    // The create that went out last (its answer lost or refused): what it is looked up by.
    QString codeSent;
    QString barcodeSent;
    QString nameSent;
    // The id under which a look-up found that create filed.
    QString filedId;
};

// "CustomProduct/<ID>" of a product the store has; empty for a new one.
QString key(const CustomProduct& product);
// The draft of an editor opened on `product`.
std::shared_ptr<Draft> draftFor(const CustomProduct& product);

// `checkCode`: a new product's code is checked free before it is posted.
WriteRoad::Write save(std::shared_ptr<CustomProduct> product, std::shared_ptr<Draft> draft, bool checkCode,
                      ViewController* screen);

// "This product code X is already taken".
QString codeTakenText(const QString& code);

}
