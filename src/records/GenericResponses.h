#pragma once
#include "records/Mapper.h"

// The generic result of an operation that returns no entity. For saving operations
// resultCode 0 means success; the progressive-number functions carry the next number in it.
// Subclasses replace mapping() (and may replace initWithJSON()) to read more.
class DefaultResponse : public Record
{
public:
    std::optional<qint64> resultCode;
    std::optional<QString> resultMessage;

    // Construction from a decoded reply; overridable, then mapping() runs.
    virtual void initWithJSON(const QJsonObject& object);
    void mapping(JsonMap& map) override;

    bool succeeded() const { return resultCode == 0; }
};

// Builds a DefaultResponse or one of its subclasses through its own construction.
template <class R>
    requires std::derived_from<R, DefaultResponse>
std::shared_ptr<R> decodeDefaultResponse(const QJsonObject& object)
{
    auto response = std::make_shared<R>();
    response->initWithJSON(object);
    return response;
}

class BooleanResponse : public Record
{
public:
    std::optional<QString> odataMetadata;
    std::optional<bool> value;
    void mapping(JsonMap& map) override;
};

class IntegerResponse : public Record
{
public:
    std::optional<QString> odataMetadata;
    std::optional<qint64> value;
    void mapping(JsonMap& map) override;
};

class FiscalCodeResponse : public Record
{
public:
    std::optional<QString> odataMetadata;
    std::optional<QString> value;
    void mapping(JsonMap& map) override;
};

class StringResponse : public Record
{
public:
    std::optional<QString> value;
    void mapping(JsonMap& map) override;
};
