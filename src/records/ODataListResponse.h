#pragma once
#include "records/Mapper.h"

// The back office's answer to an OData query: {"odata.metadata": "...", "value": [ ... ]}.
// Each entity's reply is named after it, e.g. `using ContactsResponse = ODataListResponse<Contact>;`
template <RecordType T>
class ODataListResponse : public Record
{
public:
    using Element = T;

    std::optional<QString> odataMetadata;
    std::optional<QList<std::shared_ptr<T>>> value;

    void mapping(JsonMap& map) override
    {
        map("odata.metadata", odataMetadata);
        map("value", value);
    }

    // The list, empty when the reply had none.
    QList<std::shared_ptr<T>> items() const { return value.value_or(QList<std::shared_ptr<T>>()); }
};
