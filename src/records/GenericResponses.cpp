/*
 * Binds the generic replies to their JSON keys; decoding a DefaultResponse wraps the object in a
 * JsonMap and calls the virtual mapping(), so a subclass's override decides which keys are read.
 */
#include "records/GenericResponses.h"

void DefaultResponse::initWithJSON(const QJsonObject& object)
{
    JsonMap reader(object);
    mapping(reader);
}

void DefaultResponse::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
}

void BooleanResponse::mapping(JsonMap& map)
{
    map("odata.metadata", odataMetadata);
    map("value", value);
}

void IntegerResponse::mapping(JsonMap& map)
{
    map("odata.metadata", odataMetadata);
    map("value", value);
}

void FiscalCodeResponse::mapping(JsonMap& map)
{
    map("odata.metadata", odataMetadata);
    map("value", value);
}

void StringResponse::mapping(JsonMap& map)
{
    map("value", value);
}
