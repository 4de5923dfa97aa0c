/*
 * Ties customer-side records to their JSON keys and supplies starting identifiers and copies. A
 * record is constructed first, two of the types with a random identifier already in place, and
 * mapping() then binds its fields, one call per key. A field with no call there stays local to the
 * program. Copies are member-wise, so a shared pointer inside one still leads to the original's
 * object.
 */
#include "records/CustomerCompanionRecords.h"

#include "platform/UuidSource.h"

namespace {
// These records hold their identifiers as text, so the new UUID is turned into a QString here once
// for both constructors.
QString freshIdentifier()
{
    return UuidTransform::text(UuidSource::next());
}
}

ContactDuplicate::ContactDuplicate()
    : ContactId(freshIdentifier())
{
}

void ContactDuplicate::mapping(JsonMap& map)
{
    map("ContactId", ContactId);
    map("NumericId", NumericId);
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
    map("Tel", Tel);
    map("Mobile", Mobile);
    map("Fax", Fax);
    map("Email", Email);
    // A QDateTime needs dateTransform to travel; bound without it, the birth date would be left
    // out.
    map("BirthDate", BirthDate, dateTransform);
    map("BirthCity", BirthCity);
    map("Gender", Gender);
    map("Notes", Notes);
    map("IsLegalPerson", IsLegalPerson);
    map("AuthMarketingNotifications", AuthMarketingNotifications);
    map("AuthMarketingAnalysis", AuthMarketingAnalysis);
    map("AuthSensitiveData", AuthSensitiveData);
    map("AuthThirdPartiesAnalysis", AuthThirdPartiesAnalysis);
    // The key differs from the field name: the barcode arrives as "CardBarcode", so renaming the
    // key to match FidelityCard would lose it.
    map("CardBarcode", FidelityCard);
    map("FidelityCardTypeId", FidelityCardTypeId);
    map("EIDestinationCode", EIDestinationCode);
    map("DuplicateKey", DuplicateKey);
}

QString ContactDuplicate::fullName() const
{
    // Plain concatenation avoids a stray space: "Anna" and "" give "Anna", and two empty names
    // give an empty text. A name made only of blanks is not empty and takes the joined path.
    if (FirstName.isEmpty() || LastName.isEmpty())
        return FirstName + LastName;
    return FirstName + u' ' + LastName;
}

Prospect::Prospect()
    : ProspectsId(freshIdentifier())
{
}

void Prospect::mapping(JsonMap& map)
{
    map("ProspectsId", ProspectsId);
    map("FirstName", FirstName);
    map("LastName", LastName);
    map("Tel", Tel);
    map("Email", Email);
    map("Notes", Notes);
    map("AuthSensitiveData", AuthSensitiveData);
}

void ContactClusters::mapping(JsonMap& map)
{
    map("ContactClusterId", contactClusterId);
    map("Code", code);
    map("Name", name);
    map("ClusterCategoryId", clusterCategoryId);
    map("Notes", notes);
    map("IsActive", isActive);
}

std::shared_ptr<ContactClusters> ContactClusters::copy() const
{
    // The picker's fields are plain values, so ticking a cluster in the copy leaves the original
    // unticked.
    return std::make_shared<ContactClusters>(*this);
}

void ContactClusterDetails::mapping(JsonMap& map)
{
    map("ContactClusterDetailId", contactClusterDetailId);
    map("ContactClusterId", contactClusterId);
    map("ContactId", contactId);
    map("ContactExternalCode", contactExternalCode);
    map("IsEnabled", isEnabled);
    map("TransferTime", transferTime);
    map("LastUpdateTime", lastUpdateTime);
    map("ContactClusters", contactCluster);
}

std::shared_ptr<ContactClusterDetails> ContactClusterDetails::copy() const
{
    // Editing contactCluster's fields through the copy also changes the original; assigning
    // another cluster to the copy does not.
    return std::make_shared<ContactClusterDetails>(*this);
}

void SaveContactClusterDetailsRequest::mapping(JsonMap& map)
{
    map("ContactId", contactId);
    map("ContactClusterDetails", contactClusterDetails);
}

void ContactBestseller::mapping(JsonMap& map)
{
    map("ContactId", contactId);
    map("ProductFamilyName", productFamilyName);
    map("ProductFamilyId", productFamilyId);
    map("Quantity", quantity, amountTransform);
    map("SalesNetValue", salesNetValue, amountTransform);
    // Bound as a plain number, since a sort key must not pass through dateTransform.
    map("CreateTime", createTime);
}

std::shared_ptr<ContactBestseller> ContactBestseller::copy() const
{
    return std::make_shared<ContactBestseller>(*this);
}
