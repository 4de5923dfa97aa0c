#pragma once
// What record operations read of the back-office state. The back-office client sits above
// the records, so it fills these when its state changes (a country list loaded, a login);
// records only read them. Until then each getter gives the state of a fresh run.

#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class Country;
class CountryVat;
class StoreSetup_Result;

class RecordContext
{
public:
    // ---- Contact::countryName, findCountry (Contact), HealthInsuranceRequest::init --------
    // The cached country list in the server's order; unset until the first successful load.
    static void setCountries(std::optional<QList<std::shared_ptr<Country>>> countries);
    static const std::optional<QList<std::shared_ptr<Country>>>& countries();
    // Of the logged-in user's login reply: the store's country code (empty before a login)
    // and the company id (-1 before a login).
    static void setLoginCountryCode(const QString& countryCode);
    static QString loginCountryCode();
    static void setLoginCompanyId(qint64 companyId);
    static qint64 loginCompanyId();

    // ---- VatDetail::collectForCart, VatDetail::collectForWorkOrder ------------------------
    // The cached VAT codes of the logged-in country; unset until the first successful load.
    static void setCountryVats(std::optional<QList<std::shared_ptr<CountryVat>>> countryVats);
    static const std::optional<QList<std::shared_ptr<CountryVat>>>& countryVats();
    // ---- ClinicalStatus, ClinicalStatusNested (their constructors) -------------------------
    // The logged-in user's id from the login reply; unset before a login or when the reply
    // carried none.
    static void setLoginUserId(std::optional<QUuid> userId);
    static std::optional<QUuid> loginUserId();

    // ---- WorkOrder::fidelityPoints -----------------------------------------------------------
    // The store setup that the settings store holds; null before one is set.
    static void setStoreSetup(std::shared_ptr<StoreSetup_Result> storeSetup);
    static std::shared_ptr<StoreSetup_Result> storeSetup();
};
