#pragma once
// Handing the store's electronic invoices to the back office for transmission, one period
// at a time, and recording who transmits them.

#include "records/Mapper.h"

// Body of "ElectronicInvoice/Load". Store and cash register come from the settings (unset
// when a setting is not a whole number), the company from the login reply; the period is
// now to now until the screen sets it.
class ElectronicInvoiceRequest : public Record
{
public:
    ElectronicInvoiceRequest();

    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    // Never sent: the key of the setting that did not read when the request was made (the
    // field it fills is then unset); empty when every one read. Such a request is not sent.
    QString unreadableSetting;

    std::optional<qint64> companyId;
    QDateTime dateFrom;
    QDateTime dateTo;
    // "N" all not sent, "T" one month.
    QString loadType = QStringLiteral("N");
    // "L" counts the period's invoices, "E" has them sent.
    QString action = QStringLiteral("L");

    void mapping(JsonMap& map) override;
};

// Reply of "ElectronicInvoice/Load": the count and the saved sender ("D" direct, "I"
// intermediary); resultCode 0 means success.
class ElectronicInvoiceResponse : public Record
{
public:
    qint64 electronicInvoiceCount = 0;
    QString name;
    QString fiscalCode;
    QString email;
    QString telephone;
    qint64 resultCode = -1;
    QString errorMessage;
    QString senderType;

    void mapping(JsonMap& map) override;
};

// Body of "ElectronicInvoice/AddSender"; store, cash register and company as in
// ElectronicInvoiceRequest.
class EIAddSenderRequest : public Record
{
public:
    EIAddSenderRequest();

    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    // As ElectronicInvoiceRequest::unreadableSetting.
    QString unreadableSetting;
    std::optional<qint64> companyId;
    QString name;
    QString fiscalCode;
    QString email;
    QString telephone;
    // "D" or "I" when sent.
    QString senderType;

    void mapping(JsonMap& map) override;
};

class CertifyInvoice : public Record
{
public:
    std::optional<qint64> transactionSign;
    std::optional<QString> receiptId;
    std::optional<QString> contactId;

    void mapping(JsonMap& map) override;
};
