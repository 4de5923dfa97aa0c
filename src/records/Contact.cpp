/*
 * Maps a customer record to and from JSON and turns its fields into display texts, an invoice
 * check and a loyalty request. One mapping routine serves both directions, taking the nested card,
 * country and cluster links only when reading. The address and birth texts share one test of a
 * usable field, present(). Country lookups go through the list cached in RecordContext, so
 * countryName and findCountry find nothing until it is loaded.
 */
#include "records/Contact.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/UuidSource.h"
#include "records/LoyaltyRecords.h"
#include "records/RecordContext.h"

#include <tuple>

namespace {
bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

std::optional<QString> consentText(const std::optional<bool>& consent, const char* label)
{
    // Tests whether an answer exists, not what it was: a stored false still gives a text ending in
    // "No".
    if (!consent)
        return std::nullopt;
    return localized(QString::fromLatin1(label)) + QStringLiteral(": ")
        + localized(*consent ? QStringLiteral("Yes") : QStringLiteral("No"));
}

// Whole years from `from` to `to` on the calendar, counting down toward zero.
qint64 completedYears(const QDateTime& from, const QDateTime& to)
{
    // The swapped call cannot swap again, so the recursion is one level deep. Negating its result
    // rounds toward zero: half a year backwards gives 0, not -1.
    if (to < from)
        return -completedYears(to, from);
    const QDate start = from.date(), end = to.date();
    qint64 years = end.year() - start.year();
    const auto dayAndTime = [](const QDateTime& moment) {
        const QDate date = moment.date();
        return std::tuple(date.month(), date.day(), moment.time());
    };
    // Tuples compare month, then day, then time. From 5 March 1980 to 4 March 2026 the years
    // differ by 46, but (3, 4) sorts before (3, 5), so the result is 45. Someone born on 29
    // February completes the year on 1 March when there is no such day.
    if (dayAndTime(to) < dayAndTime(from))
        --years;
    return years;
}
}

Contact::Contact()
    : ContactId(UuidTransform::text(UuidSource::next()))
    , CreateTime(Clock::now())
{
}

// The keys are the server's and may differ from the members, as with IsUe and "IsUE". A member not
// listed here, such as IsFromCentralDB, neither arrives nor leaves, so a new field must be added
// to be saved.
void Contact::mapping(JsonMap& map)
{
    map("ContactId", ContactId);
    map("NumericId", NumericId);
    map("ExternalCode", ExternalCode);
    map("FirstName", FirstName);
    map("LastName", LastName);
    map("VatCode", VatCode);
    map("FiscalCode", FiscalCode);
    map("StreetName", StreetName);
    map("StreetNumber", StreetNumber);
    map("ApartmentNumber", ApartmentNumber);
    map("PostalCode", PostalCode);
    map("City", City);
    map("RegionCode", RegionCode);
    map("CountryId", CountryId);
    map("RestrictedTrafficZone", RestrictedTrafficZone);
    map("Lift", Lift);
    map("Tel", Tel);
    map("Mobile", Mobile);
    map("Fax", Fax);
    map("Email", Email);
    map("BirthDate", BirthDate, dateTransform);
    map("BirthCity", BirthCity);
    map("Gender", Gender);
    map("CreateTime", CreateTime, dateTransform);
    map("LastUpdateTime", LastUpdateTime, dateTransform);
    map("TransferTime", TransferTime, dateTransform);
    map("Notes", Notes);
    map("CreateStoreId", CreateStoreId);
    map("IsUE", IsUe);
    map("IsLegalPerson", IsLegalPerson);
    map("AuthMarketingNotifications", AuthMarketingNotifications);
    map("AuthMarketingAnalysis", AuthMarketingAnalysis);
    map("AuthSensitiveData", AuthSensitiveData);
    map("AuthThirdPartiesAnalysis", AuthThirdPartiesAnalysis);
    map("PublicAdministrationCode", PublicAdministrationCode);
    map("EIDestinationCode", EIDestinationCode);
    map("PrivacySignTime", PrivacySignTime, dateTransform);
    map("FidelityCustomerId", fidelityCustomerId);
    if (map.isReading()) {
        map("FidelityCards", FidelityCard, JsonMap::KeepWhenNull);
        map("Countries", Country, JsonMap::KeepWhenNull);
        map("ContactClusterDetails", contactClusterDetails, JsonMap::KeepWhenNull);
    }
}

std::shared_ptr<Contact> Contact::copyForSave() const
{
    // Copy construction keeps the identifier and creation time, where the default constructor
    // would make new ones. It also shares the nested records, so the resets below drop only the
    // copy's references and this contact keeps its own.
    auto copy = std::make_shared<Contact>(*this);
    copy->FidelityCard = nullptr;
    copy->Country = nullptr;
    copy->contactClusterDetails.reset();
    return copy;
}

QString Contact::fullName() const
{
    if (FirstName.isEmpty() || LastName.isEmpty())
        return FirstName + LastName;
    return FirstName + u' ' + LastName;
}

std::optional<QString> Contact::birthInfo() const
{
    QString text = present(Gender) ? *Gender : QString();
    if (BirthDate)
        text += (text.isEmpty() ? QString() : QStringLiteral(", "))
            + BirthDate->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    // Brackets are used only after other text: gender and city give "M (Roma)", the city alone
    // gives "Roma".
    if (present(BirthCity))
        text += text.isEmpty() ? *BirthCity : QStringLiteral(" (%1)").arg(*BirthCity);
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

std::optional<QString> Contact::streetAddress() const
{
    if (!present(StreetName))
        return std::nullopt;
    return present(StreetNumber) ? *StreetName + QStringLiteral(", ") + *StreetNumber : *StreetName;
}

std::optional<QString> Contact::cityLine() const
{
    QString text = present(PostalCode) ? *PostalCode : QString();
    if (present(City))
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + *City;
    // The region keeps its leading space even when it stands alone.
    if (present(RegionCode))
        text += QStringLiteral(" (%1)").arg(*RegionCode);
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

std::optional<QString> Contact::countryName() const
{
    const auto& countries = RecordContext::countries();
    if (!countries)
        return std::nullopt;
    const QString storeCountryCode = RecordContext::loginCountryCode();
    for (const auto& country : *countries) {
        if (!country)
            continue;
        // A set CountryId decides alone: if no listed country has it, the result is nothing, not
        // the store's country. The store's code is compared only when the id is unset.
        const bool matches = CountryId ? country->CountryId == CountryId
                                       : country->Code == storeCountryCode;
        if (matches)
            return country->Name;
    }
    return std::nullopt;
}

std::optional<QString> Contact::marketingNotificationsText() const
{
    return consentText(AuthMarketingNotifications, "Marketing notification");
}

std::optional<QString> Contact::marketingAnalysisText() const
{
    return consentText(AuthMarketingAnalysis, "Marketing analysis");
}

std::optional<QString> Contact::thirdPartyAnalysisText() const
{
    return consentText(AuthThirdPartiesAnalysis, "ThirdPartyAnalysis");
}

std::optional<QString> Contact::sensitiveDataText() const
{
    return consentText(AuthSensitiveData, "Sensitive data");
}

bool Contact::hasInvoiceData() const
{
    // This tests for an unset value, not for false: a customer not yet marked as company or person
    // has no invoice data.
    if (!IsLegalPerson)
        return false;
    if (*IsLegalPerson) {
        if ((FirstName.isEmpty() && LastName.isEmpty()) || !present(VatCode))
            return false;
    } else {
        if (FirstName.isEmpty() || LastName.isEmpty())
            return false;
        // Only an Italian customer needs a fiscal code, and only when the country came along.
        if (Country && Country->CodeISO2 == QStringLiteral("IT") && !present(FiscalCode))
            return false;
    }
    // Both kinds of customer need the full address; one missing part is enough to fail.
    for (const auto* part : {&StreetName, &StreetNumber, &PostalCode, &RegionCode, &City}) {
        if (!present(*part))
            return false;
    }
    // The id is tested rather than Country, because that record is there only after an expanded
    // query.
    return CountryId.has_value();
}

QString Contact::nameGenderAge() const
{
    QString text = FirstName;
    if (!LastName.isEmpty())
        text += u' ' + LastName;
    // Gender and age are added only after a name, so the heading cannot start with a separator.
    if (present(Gender) && !text.isEmpty())
        text += QStringLiteral(", ") + *Gender;
    if (BirthDate && !text.isEmpty())
        text += QStringLiteral(", ") + QString::number(completedYears(*BirthDate, Clock::now()));
    return text;
}

QString Contact::listDescription() const
{
    const bool company = IsLegalPerson.value_or(false);
    // The name line goes in even when empty, so the first line is always the name's place.
    QStringList lines{company ? FirstName : fullName()};
    const auto& code = company ? VatCode : FiscalCode;
    for (const auto* line : {&code, &Email, &Mobile}) {
        if (present(*line))
            lines.append(**line);
    }
    if (FidelityCard)
        lines.append(FidelityCard->cardBarcode);
    return lines.join(u'\n');
}

std::shared_ptr<RegisterClientFidelityRequest> Contact::toRegisterClientFidelityRequest() const
{
    // The request reads the store and cash register itself.
    auto request = std::make_shared<RegisterClientFidelityRequest>();
    request->barcode = QString();
    request->firstName = FirstName;
    request->lastName = LastName;
    // The day is taken in local time: 1980-03-04 23:00 UTC is already 1980-03-05 in Rome, and
    // without the conversion the day before would be sent.
    request->birthDate = BirthDate ? BirthDate->toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    request->gender = Gender == QStringLiteral("M") ? 1 : 2;
    request->streetName = StreetName;
    request->streetNumber = StreetNumber;
    request->postalCode = PostalCode;
    request->city = City;
    request->mobile = Mobile;
    request->email = Email;
    request->region = RegionCode;
    request->fiscalCode = FiscalCode;
    // The three consents lose their unset state here: one without an answer goes out as false.
    request->sensitiveData = AuthSensitiveData.value_or(false);
    request->marketingContent = AuthMarketingNotifications.value_or(false);
    request->profilingContent = AuthMarketingAnalysis.value_or(false);
    request->fidelityCustomerId = fidelityCustomerId;
    return request;
}

std::shared_ptr<Country> findCountry(const QString& code, const std::optional<QString>& name)
{
    // Without this check an empty code with an empty name could match a listed country whose name
    // is empty.
    if (code.isEmpty() && !present(name))
        return nullptr;
    const auto& countries = RecordContext::countries();
    if (!countries)
        return nullptr;
    for (const auto& country : *countries) {
        if (!country)
            continue;
        // A given code is decisive: when it matches nothing, the name is not tried. The match is
        // exact, case included, and the result is the cached object itself, so a change to it is
        // seen by other users of the list.
        if (code.isEmpty() ? country->Name == name : country->CodeISO2 == code)
            return country;
    }
    return nullptr;
}
