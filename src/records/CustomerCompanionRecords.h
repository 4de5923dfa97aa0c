#pragma once
// The smaller records around a customer: duplicate-search hits, prospects, customer
// clusters and a customer's links to them, and the per-family sales rows of a customer.

#include "records/Mapper.h"
#include "records/ODataListResponse.h"

// One hit of the duplicate-customer search. Its loyalty card is just the card's barcode.
class ContactDuplicate : public Record
{
public:
    ContactDuplicate();

    QString ContactId;
    std::optional<qint64> NumericId;
    QString FirstName;
    QString LastName;
    std::optional<QString> VatCode;
    std::optional<QString> FiscalCode;
    std::optional<QString> StreetName;
    std::optional<QString> StreetNumber;
    std::optional<qint64> ApartmentNumber;
    std::optional<QString> PostalCode;
    std::optional<QString> City;
    std::optional<QString> RegionCode;
    std::optional<qint64> CountryId;
    std::optional<QString> Tel;
    std::optional<QString> Mobile;
    std::optional<QString> Fax;
    std::optional<QString> Email;
    std::optional<QDateTime> BirthDate;
    std::optional<QString> BirthCity;
    std::optional<QString> Gender;
    std::optional<QString> Notes;
    std::optional<bool> IsLegalPerson;
    std::optional<bool> AuthMarketingNotifications;
    std::optional<bool> AuthMarketingAnalysis;
    std::optional<bool> AuthThirdPartiesAnalysis;
    std::optional<bool> AuthSensitiveData;
    std::optional<QString> FidelityCard;
    std::optional<qint64> FidelityCardTypeId;
    std::optional<QString> EIDestinationCode;
    // What matched, as the server words it.
    std::optional<QString> DuplicateKey;

    void mapping(JsonMap& map) override;
    // First and last name joined by a space, either alone when the other is empty.
    QString fullName() const;
};
using ContactDuplicatesResponse = ODataListResponse<ContactDuplicate>;

class Prospect : public Record
{
public:
    // A fresh identifier and empty names.
    Prospect();

    QString ProspectsId;
    QString FirstName;
    QString LastName;
    std::optional<QString> Tel;
    std::optional<QString> Notes;
    std::optional<QString> Email;
    std::optional<bool> AuthSensitiveData;

    void mapping(JsonMap& map) override;
};

// A customer cluster. The two underscored fields are the check-box picker's state (the
// customer's code in the cluster and whether the customer belongs to it); they never travel.
class ContactClusters : public Record
{
public:
    std::optional<qint64> contactClusterId;
    QString code;
    QString name;
    std::optional<qint64> clusterCategoryId;
    std::optional<QString> notes;
    bool isActive = false;
    QString _externalCode;
    bool _isChecked = false;

    void mapping(JsonMap& map) override;
    // Every field, the picker's state included.
    std::shared_ptr<ContactClusters> copy() const;
};
using ContactClustersResponse = ODataListResponse<ContactClusters>;

// The link of one customer to one cluster.
class ContactClusterDetails : public Record
{
public:
    std::optional<qint64> contactClusterDetailId;
    std::optional<qint64> contactClusterId;
    QString contactId;
    QString contactExternalCode;
    bool isEnabled = false;
    // Bound without a transform: the links never carry the server's times back to it.
    std::optional<QDateTime> transferTime;
    std::optional<QDateTime> lastUpdateTime;
    std::shared_ptr<ContactClusters> contactCluster;

    void mapping(JsonMap& map) override;
    // Every field; the copy shares the nested cluster.
    std::shared_ptr<ContactClusterDetails> copy() const;
};
using ContactClusterDetailsResponse = ODataListResponse<ContactClusterDetails>;

// Saves every cluster link of one customer.
class SaveContactClusterDetailsRequest : public Record
{
public:
    QString contactId;
    QList<std::shared_ptr<ContactClusterDetails>> contactClusterDetails;

    void mapping(JsonMap& map) override;
};

// Sales of one product family (for one customer, or for the store).
class ContactBestseller : public Record
{
public:
    std::optional<QString> contactId;
    std::optional<QString> productFamilyName;
    std::optional<qint64> productFamilyId;
    std::optional<double> quantity;
    std::optional<double> salesNetValue;
    // A sort key of the family-sales view, not a date.
    std::optional<qint64> createTime;

    void mapping(JsonMap& map) override;
    std::shared_ptr<ContactBestseller> copy() const;
};
using ContactBestsellerResponse = ODataListResponse<ContactBestseller>;
