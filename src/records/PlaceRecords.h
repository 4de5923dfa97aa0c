#pragma once
// Places and the Italian fiscal code: cities and countries for addresses, what the back
// office reads out of a fiscal code, its check-digit verdict, and the parts of a Google
// Geocoding reply that the customer editors fill an address from.

#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"

class City : public Record, public INameable
{
public:
    std::optional<qint64> cityId;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<QString> regionCode;

    void mapping(JsonMap& map) override;
    // The city's name; empty for a city without one.
    QString displayName() const override;
};
using CitiesResponse = ODataListResponse<City>;

// Field names follow the server's keys.
class Country : public Record
{
public:
    std::optional<QString> Code;
    std::optional<qint64> NumericCode;
    std::optional<bool> IsUE;
    std::optional<qint64> CountryId;
    std::optional<QString> Name;
    std::optional<QString> CurrencyId;
    std::optional<QString> CodeISO2;

    void mapping(JsonMap& map) override;
};
using CountriesResponse = ODataListResponse<Country>;

class DecodeFiscalCodeResponse : public Record
{
public:
    std::optional<QDateTime> birthDate;
    std::optional<QString> birthCity;
    std::optional<QString> region;
    std::optional<QString> gender;

    void mapping(JsonMap& map) override;
};

// The single truth value of "ValidateFiscalCodeCheckDigit".
class ValidateFiscalCodeCheckDigitResponse : public Record
{
public:
    std::optional<QString> odataMetadata;
    std::optional<bool> isFiscalCodeValid;

    void mapping(JsonMap& map) override;
};

// ---- Google Geocoding reply (field names are the service's keys) -------------------------

class Coordonates : public Record
{
public:
    std::optional<double> lat;
    std::optional<double> lng;

    void mapping(JsonMap& map) override;
};

class Points : public Record
{
public:
    std::shared_ptr<Coordonates> northeast;
    std::shared_ptr<Coordonates> southwest;

    void mapping(JsonMap& map) override;
};

class Geometry : public Record
{
public:
    std::optional<QString> location_type;
    std::shared_ptr<Points> viewport;
    std::shared_ptr<Points> bounds;
    std::shared_ptr<Coordonates> location;

    void mapping(JsonMap& map) override;
};

class Address_Component : public Record
{
public:
    std::optional<QString> short_name;
    std::optional<QString> long_name;
    std::optional<QStringList> types = QStringList();

    void mapping(JsonMap& map) override;
};

class GoogleAddressContent : public Record
{
public:
    std::optional<QString> formatted_address;
    std::optional<bool> partial_match;
    std::optional<QList<std::shared_ptr<Address_Component>>> address_components =
        QList<std::shared_ptr<Address_Component>>();
    std::shared_ptr<Geometry> geometry;
    std::optional<QString> place_id;
    std::optional<QStringList> types = QStringList();

    void mapping(JsonMap& map) override;
};

class GoogleAddress : public Record
{
public:
    std::optional<QList<std::shared_ptr<GoogleAddressContent>>> results =
        QList<std::shared_ptr<GoogleAddressContent>>();
    std::optional<QString> status;

    void mapping(JsonMap& map) override;
};
