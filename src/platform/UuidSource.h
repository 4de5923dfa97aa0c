#pragma once
#include <QUuid>
#include <functional>

// New identifiers, replaceable in tests for predictable output.
class UuidSource
{
public:
    static QUuid next();
    static void setSource(std::function<QUuid()> source);
};
