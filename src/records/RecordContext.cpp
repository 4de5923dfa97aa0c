/*
 * Holds the state that records read in statics hidden inside this source file, one holder for each
 * group of record operations, with static setters and getters as the only way in. A setter
 * replaces the whole value it is given, and nothing is merged with what was held before. The two
 * list getters hand out a reference to the held list, while the others return a copy. The groups
 * are independent: setting the login country, for example, does not clear or reload the VAT codes.
 */
#include "records/RecordContext.h"

// ---- Contact, HealthInsuranceRequest ----------------------------------------------------
namespace {
struct CustomerState
{
    std::optional<QList<std::shared_ptr<Country>>> countries;
    QString countryCode;
    qint64 companyId = -1;
};

// The static is built on first use, so a setter or getter called while other files' globals are
// still being built finds it ready.
CustomerState& customerState()
{
    static CustomerState state;
    return state;
}
}

void RecordContext::setCountries(std::optional<QList<std::shared_ptr<Country>>> countries)
{
    customerState().countries = std::move(countries);
}

// The reference follows the next setCountries() call, which also invalidates iterators and element
// references taken from the old list.
const std::optional<QList<std::shared_ptr<Country>>>& RecordContext::countries()
{
    return customerState().countries;
}

void RecordContext::setLoginCountryCode(const QString& countryCode)
{
    customerState().countryCode = countryCode;
}

QString RecordContext::loginCountryCode()
{
    return customerState().countryCode;
}

void RecordContext::setLoginCompanyId(qint64 companyId)
{
    customerState().companyId = companyId;
}

qint64 RecordContext::loginCompanyId()
{
    return customerState().companyId;
}

// ---- VatDetail ----------------------------------------------------------------------------
namespace {
std::optional<QList<std::shared_ptr<CountryVat>>>& cachedCountryVats()
{
    static std::optional<QList<std::shared_ptr<CountryVat>>> countryVats;
    return countryVats;
}
}

void RecordContext::setCountryVats(std::optional<QList<std::shared_ptr<CountryVat>>> countryVats)
{
    cachedCountryVats() = std::move(countryVats);
}

const std::optional<QList<std::shared_ptr<CountryVat>>>& RecordContext::countryVats()
{
    return cachedCountryVats();
}

// ---- ClinicalStatus, ClinicalStatusNested -------------------------------------------------
namespace {
std::optional<QUuid>& loggedInUserId()
{
    static std::optional<QUuid> userId;
    return userId;
}
}

void RecordContext::setLoginUserId(std::optional<QUuid> userId)
{
    loggedInUserId() = userId;
}

std::optional<QUuid> RecordContext::loginUserId()
{
    return loggedInUserId();
}

// ---- WorkOrder::fidelityPoints ---------------------------------------------------------------
namespace {
std::shared_ptr<StoreSetup_Result>& heldStoreSetup()
{
    static std::shared_ptr<StoreSetup_Result> storeSetup;
    return storeSetup;
}
}

void RecordContext::setStoreSetup(std::shared_ptr<StoreSetup_Result> storeSetup)
{
    heldStoreSetup() = std::move(storeSetup);
}

std::shared_ptr<StoreSetup_Result> RecordContext::storeSetup()
{
    return heldStoreSetup();
}
