/*
 * Ties the fields of the place and fiscal-code records to the JSON keys of the services they come
 * from. Each mapping hands its key and field pairs to a JsonMap. Nested records are bound as
 * fields of their parent, so a geocoding reply leads from GoogleAddress through its results and
 * their geometry down to Coordonates.
 */
#include "records/PlaceRecords.h"

void City::mapping(JsonMap& map)
{
    map("CityId", cityId);
    map("Code", code);
    map("Name", name);
    map("RegionCode", regionCode);
}

QString City::displayName() const
{
    return name.value_or(QString());
}

void Country::mapping(JsonMap& map)
{
    map("Code", Code);
    map("NumericCode", NumericCode);
    map("IsUE", IsUE);
    map("CountryId", CountryId);
    map("Name", Name);
    map("CurrencyId", CurrencyId);
    map("CodeISO2", CodeISO2);
}

void DecodeFiscalCodeResponse::mapping(JsonMap& map)
{
    // The date goes through dateTransform; the three texts are bound directly.
    map("BirthDate", birthDate, dateTransform);
    map("BirthCity", birthCity);
    map("Region", region);
    map("Gender", gender);
}

void ValidateFiscalCodeCheckDigitResponse::mapping(JsonMap& map)
{
    map("odata.metadata", odataMetadata);
    // The verdict comes under the generic key "value", so only the field name tells what is true
    // or false.
    map("value", isFiscalCodeValid);
}

void Coordonates::mapping(JsonMap& map)
{
    map("lat", lat);
    map("lng", lng);
}

void Points::mapping(JsonMap& map)
{
    map("northeast", northeast);
    map("southwest", southwest);
}

void Geometry::mapping(JsonMap& map)
{
    map("location_type", location_type);
    map("viewport", viewport);
    map("bounds", bounds);
    map("location", location);
}

void Address_Component::mapping(JsonMap& map)
{
    map("short_name", short_name);
    map("long_name", long_name);
    map("types", types);
}

void GoogleAddressContent::mapping(JsonMap& map)
{
    map("formatted_address", formatted_address);
    map("partial_match", partial_match);
    map("address_components", address_components);
    map("geometry", geometry);
    map("place_id", place_id);
    map("types", types);
}

void GoogleAddress::mapping(JsonMap& map)
{
    map("results", results);
    map("status", status);
}
