// The lens supplier's replies as its client reads them: the login's session identifier and the
// track-and-trace list, from any bytes (a SOAP fault, no body, a cut or foreign document).
#include "FuzzSupport.h"

#include "optical/workorders/LensSupplierService.h"

BREVAN_FUZZ_TARGET
{
    const QByteArray reply = fuzzing::bytes(data, size);
    (void)LoginRequest::readSessionIdent(reply);
    (void)LoginRequest::readTrackAndTrace(reply);
    return 0;
}
