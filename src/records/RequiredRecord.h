#pragma once
#include "records/Mapper.h"

// A nested record that is never unset: JSON null, or a value that is not an object, leaves
// the record the field holds (a new one when it holds none), so readers can rely on it.
template <RecordType R>
void mapRequired(JsonMap& map, JsonKey key, std::shared_ptr<R>& field)
{
    const std::shared_ptr<R> previous = field;
    map(key, field, JsonMap::KeepWhenNull);
    if (!field)
        field = previous ? previous : std::make_shared<R>();
}
