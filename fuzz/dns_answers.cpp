// The printer discoveries' multicast DNS answers: any datagram decodes to a message or to
// nothing, and what decodes encodes again.
#include "FuzzSupport.h"

#include "platform/DnsMessage.h"

BREVAN_FUZZ_TARGET
{
    if (const auto message = dns::decode(fuzzing::bytes(data, size))) {
        (void)dns::encode(*message);
        for (const dns::Record& answer : message->answers)
            (void)dns::text(answer.name);
    }
    return 0;
}
