#pragma once
// The work order the till saves ("WorkOrder/SaveWorkOrder" of the promotions engine): the order
// with its rows, each row with its discounts, and the sale transaction's store and till.
#include "sim/RequestBodies.h"

namespace sim::bodies {
const Schema& savedWorkOrder();
}
