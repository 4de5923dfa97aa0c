#pragma once
// The customer record: an individual or a company, with identity, fiscal data, address,
// contacts, birth data, privacy consents, e-invoicing codes and, when the query expanded
// them, the loyalty card, the country and the cluster links. Shared by every screen and
// record that shows or carries a customer.

#include "records/CustomerCompanionRecords.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/PlaceRecords.h"

class FidelityCard;
class RegisterClientFidelityRequest;

// Field names follow the server's keys, except where the mapping says otherwise.
class Contact : public Record
{
public:
    // A new customer: a fresh identifier, empty names, created now.
    Contact();

    QString ContactId;
    std::optional<qint64> NumericId;
    std::optional<QString> ExternalCode;
    // A company keeps its business name here.
    QString FirstName;
    QString LastName;
    std::optional<QString> VatCode;
    std::optional<QString> FiscalCode;
    std::optional<QString> StreetName;
    std::optional<QString> StreetNumber;
    std::optional<qint64> ApartmentNumber;
    std::optional<QString> PostalCode;
    std::optional<QString> City;
    // Region or province code.
    std::optional<QString> RegionCode;
    std::optional<qint64> CountryId;
    std::optional<bool> RestrictedTrafficZone;
    std::optional<bool> Lift;
    std::optional<QString> Tel;
    std::optional<QString> Mobile;
    std::optional<QString> Fax;
    std::optional<QString> Email;
    std::optional<QDateTime> BirthDate;
    std::optional<QString> BirthCity;
    std::optional<QString> Gender;
    QDateTime CreateTime;
    std::optional<QDateTime> LastUpdateTime;
    std::optional<QDateTime> TransferTime;
    std::optional<QString> Notes;
    std::optional<qint64> CreateStoreId;
    std::optional<bool> IsUe;
    std::optional<bool> IsLegalPerson;
    std::optional<bool> AuthMarketingNotifications;
    std::optional<bool> AuthMarketingAnalysis;
    std::optional<bool> AuthThirdPartiesAnalysis;
    std::optional<bool> AuthSensitiveData;
    // Read only: the three nested records arrive with an expanded query and are saved by
    // their own calls, so they are never written.
    std::shared_ptr<::FidelityCard> FidelityCard;
    std::optional<QString> PublicAdministrationCode;
    std::optional<QString> EIDestinationCode;
    std::shared_ptr<::Country> Country;
    std::optional<QDateTime> PrivacySignTime;
    std::optional<QList<std::shared_ptr<ContactClusterDetails>>> contactClusterDetails;
    std::optional<QString> fidelityCustomerId;
    // Local: the customer came from the head-office search.
    bool IsFromCentralDB = false;

    void mapping(JsonMap& map) override;

    // The body of the insert and update calls: a new contact with every field of this one
    // (identifier and creation time included) but without card, country and cluster links.
    std::shared_ptr<Contact> copyForSave() const;

    // ---- Texts --------------------------------------------------------------------------
    // A text counts when it is set and not empty; a missing part is left out together with
    // its separator, and nothing to show gives no text at all.

    // "First Last", either alone, or empty.
    QString fullName() const;
    // "M, 05/03/1980 (Roma)".
    std::optional<QString> birthInfo() const;
    // "Via Roma, 12".
    std::optional<QString> streetAddress() const;
    // "00100, Roma (RM)".
    std::optional<QString> cityLine() const;
    // The name of the customer's country, or of the store's own country when the customer
    // has none, from the cached country list.
    std::optional<QString> countryName() const;
    // "<consent>: Yes/No", localised; nothing when the consent was never given or refused.
    std::optional<QString> marketingNotificationsText() const;
    std::optional<QString> marketingAnalysisText() const;
    std::optional<QString> thirdPartyAnalysisText() const;
    std::optional<QString> sensitiveDataText() const;
    // Whether an invoice can be made out to this customer.
    bool hasInvoiceData() const;
    // "First Last, M, 46": the heading of the optical screens.
    QString nameGenderAge() const;
    // The lines of the customer list: name, VAT or fiscal code, e-mail, mobile, card.
    QString listDescription() const;

    // The loyalty enrolment of this customer for the configured store and cash register
    // (the request's unreadableSetting names a setting that is not a whole number).
    std::shared_ptr<RegisterClientFidelityRequest> toRegisterClientFidelityRequest() const;
};
using ContactsResponse = ODataListResponse<Contact>;

// The first country of the cached list with this two-letter code, or, when the code is
// empty, with this name. Nothing before the list is loaded.
std::shared_ptr<Country> findCountry(const QString& code, const std::optional<QString>& name);
