// The geocoding service's answers to an address search, read as the place search's
// predictions.
#include "FuzzSupport.h"

#include "backoffice/GeocodingPlacePredictions.h"
#include "records/PlaceRecords.h"

BREVAN_FUZZ_TARGET
{
    if (const auto reply = decodeRecord<GoogleAddress>(fuzzing::bytes(data, size)))
        (void)placePredictions(*reply);
    return 0;
}
