#pragma once
// The writes of a product container on the write road (WriteRoad): the details screen's save
// and the list's delete, one record for both (a container is not deleted while its save is
// out, nor saved twice at once). After a lost answer the container is looked up among the
// store's containers by its own id before anything is sent again: a save found filed goes on
// as an update (the same request: the container is replaced by its id), a delete whose
// container is gone is done.

#include "backoffice/WriteRoad.h"

#include <memory>

class ProductContainer;
class ViewController;

namespace containerwrites {

// "ProductContainer/<id>".
QString key(const ProductContainer& container);
// The whole container with its rows, as the details screen holds it when the save is sent.
WriteRoad::Write save(std::shared_ptr<ProductContainer> container, ViewController* screen);
WriteRoad::Write remove(std::shared_ptr<ProductContainer> container, ViewController* screen);

}
