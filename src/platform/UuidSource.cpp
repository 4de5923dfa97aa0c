/*
 * Hands out random UUIDs unless a replacement function is installed, which then supplies them
 * instead.
 */
#include "platform/UuidSource.h"

namespace {
std::function<QUuid()>& uuidSource()
{
    static std::function<QUuid()> s;
    return s;
}
}

QUuid UuidSource::next()
{
    return uuidSource() ? uuidSource()() : QUuid::createUuid();
}

void UuidSource::setSource(std::function<QUuid()> s)
{
    uuidSource() = std::move(s);
}
