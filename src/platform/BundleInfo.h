#pragma once
#include <QString>
#include <optional>

// The application's own configuration values (the card-payment key, the maker's contact
// details, …). Read from the compiled-in resource :/bundle/Info.json; an environment
// variable BREVAN_<KEY> overrides a value, so that real keys never need to be committed.
// Values may be secrets: this class never writes them anywhere.
class BundleInfo
{
public:
    static std::optional<QString> value(const QString& key);
    static QString version();
};
