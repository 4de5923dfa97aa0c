// Back-office replies read into their records: the first byte picks the record type of the
// list the app decodes, the rest is the reply body. What reads is written out again, as a
// record that goes back in a request would be.
#include "FuzzSupport.h"

#include "records/ReplyRecordTypes.h"

BREVAN_FUZZ_TARGET
{
    if (size == 0)
        return 0;
    const QByteArray body = fuzzing::bytes(data + 1, size - 1);
    ReplyRecordTypes::visit(data[0], [&]<class R>() {
        if (const auto record = decodeRecord<R>(body))
            (void)encodeJSONBody(*record, true);
    });
    return 0;
}
