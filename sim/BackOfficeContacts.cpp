// The simulated back office's customers: the store's customer list and its search, customers
// written by the app (POST and PATCH "Contacts"), the head office's customer base and its
// copies into the store, the duplicate search, the fiscal code made from a person's data and
// read back, the next customer number, the countries and cities of addresses, and the
// geocoding service's address search.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/FiscalCodes.h"
#include "sim/RequestBodies.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>

namespace sim {
using namespace replies;

namespace {

// ---- Places ----------------------------------------------------------------------------------

struct PlaceCountry
{
    // The value customers carry as "CountryId". countryById returns the first match, so ids must
    // stay unique in the table.
    qint64 id;
    const char* code; // the service's own code
    const char* iso2;
    // Held as a number, so Austria's 040 is written as 40, without the leading zero.
    int numeric;
    // Decides both "IsUE" and the currency in countryObject.
    bool inUnion;
    const char* name;
};

// The countries the service knows; Italy is the store's (its "CountryId" 1).
constexpr PlaceCountry placeCountries[] = {
    {1, "ITA", "IT", 380, true, "Italia"},      {2, "FRA", "FR", 250, true, "Francia"},
    {3, "DEU", "DE", 276, true, "Germania"},    {4, "ESP", "ES", 724, true, "Spagna"},
    {5, "AUT", "AT", 40, true, "Austria"},      {6, "CHE", "CH", 756, false, "Svizzera"},
    {7, "SMR", "SM", 674, false, "San Marino"}, {8, "GBR", "GB", 826, false, "Regno Unito"},
    {9, "USA", "US", 840, false, "Stati Uniti"},
};

// The currency is derived from membership of the union: Italy gives "EUR", while Switzerland or
// San Marino gives an empty text. The names are read as Latin-1, which is right while they are
// plain ASCII; an accented one would need fromUtf8, as the cities use.
QJsonObject countryObject(const PlaceCountry& country)
{
    return {{QStringLiteral("CountryId"), country.id},
            {QStringLiteral("Code"), QLatin1String(country.code)},
            {QStringLiteral("CodeISO2"), QLatin1String(country.iso2)},
            {QStringLiteral("NumericCode"), country.numeric},
            {QStringLiteral("IsUE"), country.inUnion},
            {QStringLiteral("Name"), QLatin1String(country.name)},
            {QStringLiteral("CurrencyId"), country.inUnion ? QStringLiteral("EUR") : QStringLiteral("")}};
}

// Nothing for an unknown id, which contactAsRead turns into a null "Countries".
std::optional<QJsonObject> countryById(qint64 id)
{
    for (const PlaceCountry& country : placeCountries) {
        if (country.id == id)
            return countryObject(country);
    }
    return std::nullopt;
}

struct PlaceCity
{
    // One more than the row's position in placeCities; the "city" of a head-office person relies
    // on this.
    qint64 id;
    const char* cadastralCode; // the town's code in a fiscal code
    const char* name;
    const char* region;
};

// Rows must stay in the order of their ids, without gaps: headOfficeOnly takes a city by position,
// so 13 is row 12, Como. New towns belong at the end, since one put in between would move the
// birthplaces and fiscal codes of the people after it.
constexpr PlaceCity placeCities[] = {
    {1, "H501", "Roma", "RM"},       {2, "F205", "Milano", "MI"},     {3, "L219", "Torino", "TO"},
    {4, "F839", "Napoli", "NA"},     {5, "A944", "Bologna", "BO"},    {6, "D612", "Firenze", "FI"},
    {7, "D969", "Genova", "GE"},     {8, "L736", "Venezia", "VE"},    {9, "L781", "Verona", "VR"},
    {10, "G224", "Padova", "PD"},    {11, "A662", "Bari", "BA"},      {12, "G273", "Palermo", "PA"},
    {13, "C933", "Como", "CO"},      {14, "A794", "Bergamo", "BG"},   {15, "B157", "Brescia", "BS"},
    {16, "L424", "Trieste", "TS"},   {17, "G337", "Parma", "PR"},     {18, "G702", "Pisa", "PI"},
    {19, "A345", "L'Aquila", "AQ"},  {20, "H223", "Reggio nell'Emilia", "RE"},
};

// Matches the whole name without regard to case. The pointer leads into the constant table, so it
// stays valid and is not to be freed; null means the town is unknown.
const PlaceCity* cityNamed(const QString& name)
{
    for (const PlaceCity& city : placeCities) {
        if (QString::fromUtf8(city.name).compare(name, Qt::CaseInsensitive) == 0)
            return &city;
    }
    return nullptr;
}

// Compares case as well, so the code must already be in upper case; decodeFiscalCode sees to that.
const PlaceCity* cityCoded(const QString& code)
{
    for (const PlaceCity& city : placeCities) {
        if (QLatin1String(city.cadastralCode) == code)
            return &city;
    }
    return nullptr;
}

// ---- The head office's customers ------------------------------------------------------------

// Customers of the chain's other stores, in the head office's base only until one is copied.
QJsonArray headOfficeOnly(const StoreData& data)
{
    // What differs from person to person by hand; the rest of a customer is derived from these
    // fields and the person's position in the list.
    struct Person
    {
        const char* first;
        const char* last;
        QDate birth;
        bool female;
        // The city's id, counted from 1. It serves as both the home town and the birthplace.
        int city;
    };
    static const Person people[] = {
        {"Ottavia", "Brambilla", QDate(1979, 4, 11), true, 13},  {"Ruggero", "Castelli", QDate(1965, 9, 2), false, 2},
        {"Elvira", "D'Angelo", QDate(1988, 12, 24), true, 4},    {"Tancredi", "Fumagalli", QDate(1951, 1, 30), false, 14},
        {"Priscilla", "Gatti", QDate(1994, 6, 7), true, 5},      {"Manfredi", "Lombardi", QDate(1972, 3, 18), false, 6},
    };
    // Built anew on each call and stored nowhere. A copy into the store therefore takes nothing
    // away here, and callers look in the store's customers first.
    QJsonArray customers;
    int n = 0;
    for (const Person& person : people) {
        // The position drives the varying values. The second person gets NumericId 90002, street
        // number 6, a mobile ending in 2008198 and a creation date 34 days after the day two years
        // ago. Reordering the people changes their numbers and ids.
        ++n;
        const PlaceCity& city = placeCities[person.city - 1];
        const QString first = QString::fromUtf8(person.first);
        const QString last = QString::fromUtf8(person.last);
        // The ContactId is a version 5 UUID of "hq1", "hq2" and so on in a fixed namespace. It has
        // to be the same on every call: a search hands it out, and a later copyFromHeadOfficeById
        // looks for it in a newly built list.
        customers.append(QJsonObject{
            {QStringLiteral("ContactId"),
             QUuid::createUuidV5(QUuid(QStringLiteral("{0b7e2f41-8c3d-4a6e-b1f2-9d8c7b6a5e40}")), QStringLiteral("hq%1").arg(n))
                 .toString(QUuid::WithoutBraces)},
            {QStringLiteral("NumericId"), 90000 + n},
            {QStringLiteral("FirstName"), first},
            {QStringLiteral("LastName"), last},
            {QStringLiteral("FiscalCode"),
             fiscalCodeOf(last, first, person.birth, person.female, QLatin1String(city.cadastralCode))},
            {QStringLiteral("StreetName"), QStringLiteral("Via Garibaldi")},
            {QStringLiteral("StreetNumber"), QString::number(3 * n)},
            {QStringLiteral("City"), QString::fromUtf8(city.name)},
            {QStringLiteral("RegionCode"), QLatin1String(city.region)},
            {QStringLiteral("CountryId"), 1},
            {QStringLiteral("Mobile"), QStringLiteral("+39 347 %1").arg(2000000 + n * 4099)},
            {QStringLiteral("Email"), QStringLiteral("%1.%2@sede.example").arg(first.toLower(), last.toLower().remove(u'\''))},
            {QStringLiteral("BirthDate"), StoreData::timeText(QDateTime(person.birth, QTime(0, 0)))},
            {QStringLiteral("BirthCity"), QString::fromUtf8(city.name)},
            {QStringLiteral("Gender"), person.female ? QStringLiteral("F") : QStringLiteral("M")},
            {QStringLiteral("CreateTime"), StoreData::timeText(QDateTime(data.today().addYears(-2).addDays(n * 17), QTime(10, 0)))},
            {QStringLiteral("CreateStoreId"), 2},
            {QStringLiteral("IsUE"), true},
            {QStringLiteral("IsLegalPerson"), false},
            {QStringLiteral("AuthSensitiveData"), true},
            {QStringLiteral("AuthMarketingNotifications"), n % 2 == 1},
            {QStringLiteral("AuthMarketingAnalysis"), false},
            {QStringLiteral("AuthThirdPartiesAnalysis"), false},
        });
    }
    return customers;
}

// ---- Reading and writing customers ----------------------------------------------------------

// What a customer's navigation properties are called; they are read only when expanded and
// never written through "Contacts".
const QStringList contactNavigations{QStringLiteral("FidelityCards"), QStringLiteral("Countries"),
                                     QStringLiteral("ContactClusterDetails"), QStringLiteral("Prescriptions")};

// The customer as a Contacts reply gives it: the navigations named by $expand and no others.
QJsonObject contactAsRead(QJsonObject customer, const QString& expand)
{
    // The paths are trimmed and then compared whole, so "Countries, FidelityCards" asks for two
    // navigations.
    QStringList expanded;
    for (const QString& path : expand.split(QLatin1Char(','), Qt::SkipEmptyParts))
        expanded << path.trimmed();
    const auto asked = [&expanded](const QString& path) { return expanded.contains(path); };
    // Taken out before the loop below removes every navigation; the parts asked for are put back
    // from this copy.
    QJsonObject card = customer.value(QLatin1String("FidelityCards")).toObject();
    for (const QString& navigation : contactNavigations)
        customer.remove(navigation);
    // The deeper path brings the card along by itself. With "FidelityCards" alone the card appears
    // without its type.
    if (asked(QStringLiteral("FidelityCards")) || asked(QStringLiteral("FidelityCards/FidelityCardTypes"))) {
        card.remove(QStringLiteral("CardInfo")); // the engine's, not the entity's
        if (!asked(QStringLiteral("FidelityCards/FidelityCardTypes")))
            card.remove(QStringLiteral("FidelityCardTypes"));
        // A customer without a card shows a null navigation when it is asked for, not an empty
        // object.
        customer.insert(QStringLiteral("FidelityCards"), card.isEmpty() ? QJsonValue() : QJsonValue(card));
    }
    if (asked(QStringLiteral("Countries"))) {
        // A missing CountryId reads as -1, an id no country has, and so ends as null.
        const auto country = countryById(customer.value(QLatin1String("CountryId")).toInteger(-1));
        customer.insert(QStringLiteral("Countries"), country ? QJsonValue(*country) : QJsonValue());
    }
    // The simulator keeps no clusters, so the navigation is an empty list for each customer.
    if (asked(QStringLiteral("ContactClusterDetails")) || asked(QStringLiteral("ContactClusterDetails/ContactClusters")))
        customer.insert(QStringLiteral("ContactClusterDetails"), QJsonArray());
    return customer;
}

// The customer kept from a written body: its properties, without the navigations.
QJsonObject keptContact(const QJsonObject& body, QJsonObject kept = {})
{
    // Lays the body over what is already kept. For a new customer that is nothing; for an update
    // it is the stored customer, whose navigations survive because the body's are skipped. A null
    // in the body is stored as null, where a prescription would lose the property.
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (!contactNavigations.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

// An empty text matches nothing. Without this rule, a duplicate search with no e-mail given would
// hit each customer who has none.
bool sameText(const QJsonValue& value, const QString& text)
{
    return !text.isEmpty() && value.toString().compare(text, Qt::CaseInsensitive) == 0;
}

// Each lookup on a missing object yields an empty one, so a customer without a card gives an empty
// text.
QString cardOf(const QJsonObject& customer)
{
    return customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString();
}

// The geocoder's places: streets of the store's town and around it.
struct GeocodedPlace
{
    const char* placeId;
    const char* street;
    const char* number;
    // Text, not a number: the postal code "00186" would lose its zeros.
    const char* postalCode;
    const char* town;
    const char* province; // area level 2, its short name the province's two letters
    const char* region;   // area level 1
    const char* countryName;
    const char* countryCode;
    double lat;
    double lng;
};

constexpr GeocodedPlace geocodedPlaces[] = {
    {"ChIJsim-como-vittorio-emanuele-12", "Via Vittorio Emanuele II", "12", "22100", "Como", "CO", "Lombardia", "Italia", "IT",
     45.8110, 9.0852},
    {"ChIJsim-como-garibaldi-7", "Piazza Garibaldi", "7", "22100", "Como", "CO", "Lombardia", "Italia", "IT", 45.8132, 9.0837},
    {"ChIJsim-milano-dante-3", "Via Dante", "3", "20121", "Milano", "MI", "Lombardia", "Italia", "IT", 45.4660, 9.1860},
    {"ChIJsim-roma-del-corso-118", "Via del Corso", "118", "00186", "Roma", "RM", "Lazio", "Italia", "IT", 41.9009, 12.4800},
    {"ChIJsim-bergamo-xx-settembre-40", "Via XX Settembre", "40", "24122", "Bergamo", "BG", "Lombardia", "Italia", "IT",
     45.6947, 9.6701},
    {"ChIJsim-lugano-nassa-21", "Via Nassa", "21", "6900", "Lugano", "TI", "Ticino", "Svizzera", "CH", 46.0037, 8.9511},
};

// One line such as "Via Dante, 3, 20121 Milano MI, Italia". geocode also searches in this text, so
// a change of its form changes which words find a place. The texts go in through a single arg
// call, so a percent sign in one of them is not taken for a placeholder.
QString formattedAddress(const GeocodedPlace& place)
{
    return QStringLiteral("%1, %2, %3 %4 %5, %6")
        .arg(QString::fromUtf8(place.street), QLatin1String(place.number), QLatin1String(place.postalCode),
             QString::fromUtf8(place.town), QLatin1String(place.province), QString::fromUtf8(place.countryName));
}

// For the administrative parts of an address, which carry "political" after their own type. The
// street number, the street and the postal code are built by hand in geocodedResult because they
// do not carry it.
QJsonObject geocodedComponent(const QString& longName, const QString& shortName, QStringList types)
{
    types << QStringLiteral("political");
    return {{QStringLiteral("long_name"), longName},
            {QStringLiteral("short_name"), shortName},
            {QStringLiteral("types"), QJsonArray::fromStringList(types)}};
}

// Builds the full result from one table row. The town fills both the locality and area level 3,
// and the province's long name is made from the town, as "Provincia di Como" with the short name
// "CO".
QJsonObject geocodedResult(const GeocodedPlace& place)
{
    const QString town = QString::fromUtf8(place.town);
    const QJsonArray components{
        QJsonObject{{QStringLiteral("long_name"), QLatin1String(place.number)},
                    {QStringLiteral("short_name"), QLatin1String(place.number)},
                    {QStringLiteral("types"), QJsonArray{QStringLiteral("street_number")}}},
        QJsonObject{{QStringLiteral("long_name"), QString::fromUtf8(place.street)},
                    {QStringLiteral("short_name"), QString::fromUtf8(place.street)},
                    {QStringLiteral("types"), QJsonArray{QStringLiteral("route")}}},
        geocodedComponent(town, town, {QStringLiteral("locality")}),
        geocodedComponent(town, town, {QStringLiteral("administrative_area_level_3")}),
        geocodedComponent(QStringLiteral("Provincia di ") + town, QLatin1String(place.province), {QStringLiteral("administrative_area_level_2")}),
        geocodedComponent(QString::fromUtf8(place.region), QString::fromUtf8(place.region), {QStringLiteral("administrative_area_level_1")}),
        geocodedComponent(QString::fromUtf8(place.countryName), QLatin1String(place.countryCode), {QStringLiteral("country")}),
        QJsonObject{{QStringLiteral("long_name"), QLatin1String(place.postalCode)},
                    {QStringLiteral("short_name"), QLatin1String(place.postalCode)},
                    {QStringLiteral("types"), QJsonArray{QStringLiteral("postal_code")}}},
    };
    const QJsonObject location{{QStringLiteral("lat"), place.lat}, {QStringLiteral("lng"), place.lng}};
    // The viewport is a box of 0.0013 degrees to each side of the point: a latitude of 45.4660
    // gives 45.4647 to 45.4673.
    const QJsonObject northeast{{QStringLiteral("lat"), place.lat + 0.0013}, {QStringLiteral("lng"), place.lng + 0.0013}};
    const QJsonObject southwest{{QStringLiteral("lat"), place.lat - 0.0013}, {QStringLiteral("lng"), place.lng - 0.0013}};
    return {{QStringLiteral("address_components"), components},
            {QStringLiteral("formatted_address"), formattedAddress(place)},
            {QStringLiteral("geometry"),
             QJsonObject{{QStringLiteral("location"), location},
                         {QStringLiteral("location_type"), QStringLiteral("ROOFTOP")},
                         {QStringLiteral("viewport"),
                          QJsonObject{{QStringLiteral("northeast"), northeast}, {QStringLiteral("southwest"), southwest}}}}},
            {QStringLiteral("place_id"), QLatin1String(place.placeId)},
            {QStringLiteral("types"), QJsonArray{QStringLiteral("street_address")}}};
}

// A denied or empty search also goes out through the plain json reply, so a client has to read
// "status" to tell success from failure. "error_message" is present only when there is a message.
FakeHttpServer::Reply geocoderAnswer(const QString& status, const QJsonArray& results, const QString& message = {})
{
    QJsonObject body{{QStringLiteral("results"), results}, {QStringLiteral("status"), status}};
    if (!message.isEmpty())
        body.insert(QStringLiteral("error_message"), message);
    return json(body);
}

// A head-office customer copied into the store: the store's own from then on.
QJsonObject copiedToStore(QJsonObject customer)
{
    // Taken from the machine's clock, not from the store's today() as the creation dates are, so
    // it differs from run to run.
    customer.insert(QStringLiteral("TransferTime"), StoreData::timeText(QDateTime::currentDateTime()));
    return customer;
}

}

// ---- The store's customers ---------------------------------------------------------------------

namespace {
// A customer of the store's list, with every navigation a query may expand.
QJsonObject listedContact(const QJsonObject& customer)
{
    // The deeper paths are enough: contactAsRead includes the card and the clusters when only
    // their sub-paths are named.
    return contactAsRead(customer, QStringLiteral("FidelityCards/FidelityCardTypes,Countries,ContactClusterDetails/ContactClusters"));
}
}

QJsonObject BackOffice::customerAsRead(const QJsonObject& customer)
{
    // Reached from another record, her card carries its balance too.
    QJsonObject read = listedContact(customer);
    // Read from the stored customer, because contactAsRead has already removed CardInfo from the
    // card in the copy.
    const QJsonObject card = customer.value(QLatin1String("FidelityCards")).toObject();
    if (card.contains(QLatin1String("CardInfo"))) {
        // JSON values are copies, so the card is taken out, extended and put back. A customer
        // without CardInfo skips this, and a null card stays null.
        QJsonObject readCard = read.value(QLatin1String("FidelityCards")).toObject();
        readCard.insert(QStringLiteral("CardInfo"), card.value(QLatin1String("CardInfo")));
        read.insert(QStringLiteral("FidelityCards"), readCard);
    }
    return read;
}

FakeHttpServer::Reply BackOffice::contacts(const Call& call)
{
    return yield(call, data_.customers(), &listedContact);
}

// The body binds to the customer's entity type before these run (BackOffice.cpp).
FakeHttpServer::Reply BackOffice::createContact(const Call& call)
{
    // The key comes from the client. One already in use is refused with 409, so creating can't
    // overwrite a stored customer.
    const QString contactId = call.body.value(QLatin1String("ContactId")).toString();
    if (data_.customerById(contactId))
        return odataRefusal(QStringLiteral("A customer with the key %1 already exists.").arg(contactId), 409);
    // Navigations in the body are dropped without an error, and the reply shows the customer as
    // kept, with none expanded.
    const QJsonObject kept = keptContact(call.body);
    data_.putCustomer(kept);
    return Reply::json(201, QJsonDocument(contactAsRead(kept, {})).toJson(QJsonDocument::Compact));
}

FakeHttpServer::Reply BackOffice::updateContact(const Call& call)
{
    // The address must hold a guid literal and the body must name the same customer. Both are
    // checked before the lookup, so a mismatch is reported as such and not as a missing customer.
    const auto key = odata::Literal::read(call.key);
    if (!key || key->type != odata::Literal::Type::Guid)
        return odataRefusal(QStringLiteral("The key of Contacts is a guid literal, not %1.").arg(call.key.left(60)));
    if (!sameId(call.body.value(QLatin1String("ContactId")), key->text))
        return odataRefusal(QStringLiteral("The ContactId of the body differs from the key of the address."));
    // The stored customer is the base for the merge, so a body with only the key and a new mobile
    // number changes just that number.
    const auto stored = data_.customerById(key->text);
    if (!stored)
        return odataRefusal(QStringLiteral("Resource not found for the segment 'Contacts'."), 404);
    // What the body does not carry stays; navigations stay the store's.
    data_.putCustomer(keptContact(call.body, *stored));
    return Reply::withStatus(204);
}

FakeHttpServer::Reply BackOffice::contactByKey(const Call& call)
{
    const auto key = odata::Literal::read(call.key);
    if (!key || key->type != odata::Literal::Type::Guid)
        return odataRefusal(QStringLiteral("The key of Contacts is a guid literal, not %1.").arg(call.key.left(60)));
    const auto stored = data_.customerById(key->text);
    if (!stored)
        return odataRefusal(QStringLiteral("Resource not found for the segment 'Contacts'."), 404);
    // Given with the navigations at once, whatever the request's $expand says.
    return json(listedContact(*stored));
}

FakeHttpServer::Reply BackOffice::nextContactNumber(const Call& call)
{
    if (storeIdOf(call) != data_.storeId())
        return json({{QStringLiteral("ResultMessage"), QStringLiteral("Negozio sconosciuto")}});
    const QString table = QStringLiteral("Contacts");
    // The highest NumericId is looked up on the first call only; after that the counter alone
    // decides. A number handed out is therefore not given again, even if no customer was saved
    // with it.
    if (!progressives_.contains(table)) {
        qint64 highest = 0;
        for (const QJsonValue& value : data_.customers())
            highest = std::max(highest, value.toObject().value(QLatin1String("NumericId")).toInteger());
        progressives_.insert(table, highest);
    }
    // With a highest number of 1041, the calls give 1042, then 1043; a store without customers
    // starts at 1. The number itself travels in ResultCode, so here that field is not a status,
    // and the refusal for an unknown store leaves it out.
    const qint64 next = ++progressives_[table];
    return json({{QStringLiteral("ResultCode"), next}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

// ---- The head office ---------------------------------------------------------------------------

FakeHttpServer::Reply BackOffice::searchHeadOffice(const Call& call)
{
    if (call.parameters.value(QStringLiteral("storeId")).whole != data_.storeId())
        return odataRefusal(QStringLiteral("Unknown store."));
    const QString text = call.parameterText(QStringLiteral("searchString")).trimmed();
    QJsonArray found;
    // An empty search gives an empty list. Without this test every customer would be found, since
    // any name contains the empty text.
    if (!text.isEmpty()) {
        // The head office knows the chain's other customers and this store's own, so both are
        // searched.
        QJsonArray base = headOfficeOnly(data_);
        for (const QJsonValue& value : data_.customers())
            base.append(value);
        for (const QJsonValue& value : std::as_const(base)) {
            const QJsonObject customer = value.toObject();
            const QString first = customer.value(QLatin1String("FirstName")).toString();
            const QString last = customer.value(QLatin1String("LastName")).toString();
            // A name may be typed in either order and in part, so "gatti pri" finds Priscilla
            // Gatti. The fiscal code, e-mail and mobile must match whole.
            if ((first + u' ' + last).contains(text, Qt::CaseInsensitive) || (last + u' ' + first).contains(text, Qt::CaseInsensitive)
                || sameText(customer.value(QLatin1String("FiscalCode")), text) || sameText(customer.value(QLatin1String("Email")), text)
                || sameText(customer.value(QLatin1String("Mobile")), text))
                found.append(contactAsRead(customer, QStringLiteral("Countries")));
        }
    }
    return list(QStringLiteral("Contacts"), found);
}

// True means the customer is in the store afterwards, whether copied now or there before, so a
// repeated call is harmless and makes no second copy. An empty code matches nobody and gives
// false.
FakeHttpServer::Reply BackOffice::copyFromHeadOfficeByCode(const Call& call)
{
    if (storeIdOf(call) != data_.storeId())
        return odataRefusal(QStringLiteral("Unknown store."));
    const QString code = call.parameterText(QStringLiteral("FiscalCode"));
    for (const QJsonValue& value : data_.customers()) {
        if (sameText(value.toObject().value(QLatin1String("FiscalCode")), code))
            return replies::value(true); // already the store's
    }
    for (const QJsonValue& value : headOfficeOnly(data_)) {
        if (sameText(value.toObject().value(QLatin1String("FiscalCode")), code)) {
            data_.putCustomer(copiedToStore(value.toObject()));
            // Qualified because the loop variable "value" hides the reply function of the same
            // name.
            return replies::value(true);
        }
    }
    return replies::value(false);
}

// The same answers as the copy by fiscal code, found by the id a head-office search returned.
FakeHttpServer::Reply BackOffice::copyFromHeadOfficeById(const Call& call)
{
    if (storeIdOf(call) != data_.storeId())
        return odataRefusal(QStringLiteral("Unknown store."));
    const QString contactId = call.parameterText(QStringLiteral("ContactId"));
    // Looked up first, so that a second copy does not overwrite changes made to the customer since
    // the first.
    if (data_.customerById(contactId))
        return replies::value(true);
    for (const QJsonValue& value : headOfficeOnly(data_)) {
        if (sameId(value.toObject().value(QLatin1String("ContactId")), contactId)) {
            data_.putCustomer(copiedToStore(value.toObject()));
            return replies::value(true);
        }
    }
    return replies::value(false);
}

// ---- Duplicates and fiscal codes ---------------------------------------------------------------

FakeHttpServer::Reply BackOffice::contactDuplicates(const Call& call)
{
    if (call.parameters.value(QStringLiteral("storeId")).whole != data_.storeId())
        return odataRefusal(QStringLiteral("Unknown store."));
    const auto given = [&call](const char* name) { return call.parameterText(QLatin1String(name)); };
    // The customer being edited, who would otherwise be reported as her own duplicate. For a new
    // customer it is empty and nobody is left out.
    const QString self = call.parameters.value(QStringLiteral("contactId")).text;
    QJsonArray base = data_.customers();
    // The head office's customers join the search only on request.
    if (call.parameters.value(QStringLiteral("searchOnCentralDB")).truth) {
        for (const QJsonValue& value : headOfficeOnly(data_))
            base.append(value);
    }
    // The first criterion a customer shares names the hit, in the order the service checks them.
    const QList<std::pair<const char*, QString>> criteria{{"FiscalCode", given("fiscalCode")}, {"VatCode", given("vatCode")},
                                                          {"CardBarcode", given("fidelityCard")}, {"Email", given("email")},
                                                          {"Mobile", given("mobile")}};
    QJsonArray hits;
    for (const QJsonValue& value : std::as_const(base)) {
        const QJsonObject customer = value.toObject();
        if (!self.isEmpty() && sameId(customer.value(QLatin1String("ContactId")), self))
            continue;
        QString key;
        for (const auto& [name, wanted] : criteria) {
            // The card's barcode lies inside the card object, the other criteria on the customer
            // herself.
            const QJsonValue have = qstrcmp(name, "CardBarcode") == 0 ? QJsonValue(cardOf(customer))
                                                                      : customer.value(QLatin1String(name));
            // Criteria left empty never match, and the first match ends the search: a customer
            // sharing both e-mail and mobile is listed once, with "Email" as the key.
            if (sameText(have, wanted)) {
                key = QLatin1String(name);
                break;
            }
        }
        if (key.isEmpty())
            continue;
        // A hit is a flat record: the navigations go, and the card's barcode and type are put back
        // below as plain properties.
        QJsonObject hit = keptContact(customer);
        for (const char* dropped : {"CreateTime", "LastUpdateTime", "TransferTime", "PrivacySignTime", "CreateStoreId", "IsUE",
                                    "ExternalCode", "PublicAdministrationCode", "FidelityCustomerId", "Lift",
                                    "RestrictedTrafficZone"})
            hit.remove(QLatin1String(dropped));
        const QString card = cardOf(customer);
        // The barcode is present in each hit, null without a card, while the card type is added
        // only where there is a card.
        hit.insert(QStringLiteral("CardBarcode"), card.isEmpty() ? QJsonValue() : QJsonValue(card));
        if (!card.isEmpty())
            hit.insert(QStringLiteral("FidelityCardTypeId"), customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("FidelityCardTypeId")));
        hit.insert(QStringLiteral("DuplicateKey"), key);
        hits.append(hit);
    }
    return list(QStringLiteral("ContactDuplicates"), hits);
}

FakeHttpServer::Reply BackOffice::personFiscalCode(const Call& call)
{
    const QString first = call.parameterText(QStringLiteral("FirstName")).trimmed();
    const QString last = call.parameterText(QStringLiteral("LastName")).trimmed();
    const QString gender = call.parameterText(QStringLiteral("Gender"));
    // The first ten characters are the date, so "1979-04-11T00:00:00" is read as well as
    // "1979-04-11". Anything else gives an invalid date, refused below.
    const QDate birth = QDate::fromString(call.parameterText(QStringLiteral("BirthDate")).left(10), QStringLiteral("yyyy-MM-dd"));
    // Looked up here but judged last, so incomplete personal data are reported before an unknown
    // town.
    const PlaceCity* city = cityNamed(call.parameterText(QStringLiteral("BirthCity")).trimmed());
    if (first.isEmpty() || last.isEmpty() || !birth.isValid() || (gender != QLatin1String("M") && gender != QLatin1String("F")))
        return odataRefusal(QStringLiteral("Dati anagrafici incompleti."));
    if (!city)
        return odataRefusal(QStringLiteral("Comune di nascita sconosciuto."));
    return value(fiscalCodeOf(last, first, birth, gender == QLatin1String("F"), QLatin1String(city->cadastralCode)));
}

FakeHttpServer::Reply BackOffice::decodeFiscalCode(const Call& call)
{
    const QString given = call.parameterText(QStringLiteral("FiscalCode")).toUpper();
    // The letter's position is the month, counted from 0: "A" is January, "D" April, "T" December.
    static const QString months = QStringLiteral("ABCDEHLMPRST");
    // Checked before the code is taken apart, as the reads below go by fixed positions: year at 6,
    // month letter at 8, day at 9, town at 11.
    if (!isValidFiscalCode(given))
        return odataRefusal(QStringLiteral("Codice fiscale non valido."));
    // The birth data are read from the digits, those of a code given letters in their place too.
    const QString code = withCodeDigits(given);
    bool yearRead = false;
    bool dayRead = false;
    const int year = code.mid(6, 2).toInt(&yearRead);
    int day = code.mid(9, 2).toInt(&dayRead);
    const qsizetype month = months.indexOf(code.at(8));
    // A woman's day of birth is written with 40 added: 51 means the 11th and a woman, 11 the same
    // day and a man.
    const bool female = day > 40;
    if (female)
        day -= 40;
    // Two digits of the year: a year still to come is of the last century.
    const int century = 2000 + year > data_.today().year() ? 1900 : 2000;
    // An unknown month letter gives -1 and so month 0, which makes the date invalid; a day such as
    // 31 February fails in the same way.
    const QDate birth(century + year, int(month) + 1, day);
    const PlaceCity* city = cityCoded(code.mid(11, 4));
    // The checks come together here because a code can pass isValidFiscalCode and still name an
    // impossible date or a town missing from the table.
    if (!yearRead || !dayRead || month < 0 || !birth.isValid() || !city)
        return odataRefusal(QStringLiteral("Codice fiscale non valido."));
    return json({{QStringLiteral("odata.metadata"), QStringLiteral("/Ostrela/v4/contactsodata/dataservice.svc/$metadata")},
                 {QStringLiteral("BirthDate"), StoreData::timeText(QDateTime(birth, QTime(0, 0)))},
                 {QStringLiteral("BirthCity"), QString::fromUtf8(city->name)},
                 {QStringLiteral("Region"), QLatin1String(city->region)},
                 {QStringLiteral("Gender"), female ? QStringLiteral("F") : QStringLiteral("M")}});
}

// ---- Places ------------------------------------------------------------------------------------

FakeHttpServer::Reply BackOffice::countries(const Call& call)
{
    // Built in full for each call; narrowing the list to what the query asks is left to yield.
    QJsonArray all;
    for (const PlaceCountry& country : placeCountries)
        all.append(countryObject(country));
    return yield(call, all);
}

FakeHttpServer::Reply BackOffice::cities(const Call& call)
{
    // "Code" is the same town code that stands in a fiscal code, so a client can match the two.
    QJsonArray all;
    for (const PlaceCity& city : placeCities)
        all.append(QJsonObject{{QStringLiteral("CityId"), city.id},
                               {QStringLiteral("Code"), QLatin1String(city.cadastralCode)},
                               {QStringLiteral("Name"), QString::fromUtf8(city.name)},
                               {QStringLiteral("RegionCode"), QLatin1String(city.region)}});
    return yield(call, all);
}

// ---- The registration mail of a new customer ---------------------------------------------------

FakeHttpServer::Reply BackOffice::registrationMail(const Call& call)
{
    // Nothing is mailed from the simulator; an address that is none is refused.
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[A-Za-z]{2,}$"));
    const QString email = call.query.value(QStringLiteral("email"));
    if (!address.match(email).hasMatch())
        return badRequest(QStringLiteral("Indirizzo e-mail non valido"));
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("Email inviata a ") + email}});
}

FakeHttpServer::Reply BackOffice::geocode(const FakeHttpServer::Request& request)
{
    if (request.method != "GET")
        return Reply::withStatus(405, "the geocoder answers GET only", "text/plain");
    // The target comes as raw bytes here, so the query is taken apart by hand. A target without
    // "?" leaves the query empty and is then refused for its missing key.
    const qsizetype mark = request.target.indexOf('?');
    QHash<QString, QString> query;
    if (mark >= 0) {
        for (const QByteArray& pair : request.target.mid(mark + 1).split('&')) {
            // A pair without "=" or without a name is skipped. An empty value is kept, so
            // "address=" counts as given.
            const qsizetype equals = pair.indexOf('=');
            if (equals <= 0)
                continue;
            QByteArray text = pair.mid(equals + 1);
            // Has to come before the percent decoding: a plus stands for a space, while "%2B" is a
            // real plus and must not become one.
            text.replace('+', ' ');
            query.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(equals))),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(text)));
        }
    }
    // The key expected is the one the store's setup gives the app. The test for an empty key comes
    // first, so a setup without a key does not let a request without one through.
    const QString key = data_.setup().value(QLatin1String("APIKeyGooglePlaces")).toString();
    if (query.value(QStringLiteral("key")).isEmpty() || query.value(QStringLiteral("key")) != key)
        return geocoderAnswer(QStringLiteral("REQUEST_DENIED"), {}, QStringLiteral("The provided API key is invalid."));
    const bool byPlace = query.contains(QStringLiteral("place_id"));
    // The two flags are equal when both parameters are given or neither is, and both cases are
    // refused.
    if (byPlace == query.contains(QStringLiteral("address")))
        return geocoderAnswer(QStringLiteral("INVALID_REQUEST"), {}, QStringLiteral("Exactly one of address and place_id is required."));
    QJsonArray results;
    if (byPlace) {
        const QString placeId = query.value(QStringLiteral("place_id"));
        for (const GeocodedPlace& place : geocodedPlaces) {
            if (QLatin1String(place.placeId) == placeId)
                results.append(geocodedResult(place));
        }
        // An unknown place id is "NOT_FOUND", whereas an address search without hits answers
        // "ZERO_RESULTS" below.
        return results.isEmpty() ? geocoderAnswer(QStringLiteral("NOT_FOUND"), {}) : geocoderAnswer(QStringLiteral("OK"), results);
    }
    // Every word of the address asked for, in the place's address.
    const QStringList words = query.value(QStringLiteral("address")).split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    // An address of nothing but spaces and commas leaves no words. It must stop here, because
    // all_of is true for an empty list and each place would be returned.
    if (words.isEmpty())
        return geocoderAnswer(QStringLiteral("INVALID_REQUEST"), {}, QStringLiteral("The address is empty."));
    for (const GeocodedPlace& place : geocodedPlaces) {
        const QString address = formattedAddress(place);
        // Words match in any order and as parts of the text: "como" finds both places in Como, and
        // "milano 20" finds Via Dante through its postal code 20121. One word found nowhere in the
        // address rules the place out.
        if (std::all_of(words.begin(), words.end(), [&address](const QString& word) { return address.contains(word, Qt::CaseInsensitive); }))
            results.append(geocodedResult(place));
    }
    return geocoderAnswer(results.isEmpty() ? QStringLiteral("ZERO_RESULTS") : QStringLiteral("OK"), results);
}

}
