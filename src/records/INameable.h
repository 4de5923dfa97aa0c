#pragma once
#include <QString>

// Anything a picker can list by a display name. (Records keep their own `name` fields, so the
// protocol's name is read through displayName().)
class INameable
{
public:
    virtual ~INameable() = default;
    virtual QString displayName() const = 0;
};
