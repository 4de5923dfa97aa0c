// The lens supplier's SOAP replies: the order items read from any XML text.
#include "FuzzSupport.h"

#include "records/LensOrder.h"

BREVAN_FUZZ_TARGET
{
    (void)LensOrder::readItems(fuzzing::bytes(data, size));
    return 0;
}
