#pragma once
// The count post of a goods entrance on the write road (WriteRoad): every row of the entrance
// with its counted quantity, once at a time. A post replaces the counts, so after a lost
// answer the entrance is read again and the post counts as done when the store holds every
// count it carries; otherwise it is sent again.

#include "backoffice/WriteRoad.h"

#include <memory>

class EntranceGoods;
class ViewController;

namespace entrancewrites {

// "EntranceGoods/<id>".
QString key(const EntranceGoods& entrance);
// The entrance's rows as the screen holds them when the post is sent.
WriteRoad::Write postCounts(std::shared_ptr<EntranceGoods> entrance, ViewController* screen);

}
