#include "platform/UuidSource.h"

namespace {
std::function<QUuid()>& source()
{
    static std::function<QUuid()> s;
    return s;
}
}

QUuid UuidSource::next()
{
    return source() ? source()() : QUuid::createUuid();
}

void UuidSource::setSource(std::function<QUuid()> s)
{
    source() = std::move(s);
}
