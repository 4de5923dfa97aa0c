#pragma once
// The back office's universal code decoder: every code the staff enter (product barcode,
// voucher, customer, loyalty card, receipt, work order, fiscal code) is sent to it and comes
// back with its kind and the record found for it. Also the product-only decoder, whose
// records live in the namespace DecodeStylesAndBarcodes.

#include "records/Mapper.h"

class Contact;
class DecodeFiscalCodeResponse;
class FidelityCard;
class Receipt;
class VoucherInfo;
class WorkOrder;
class WSBarcodeInfo;

// What a decoded code is. Travels as its number, 0 to 7 in this order.
enum class ResultTypes { None, Product, Voucher, Contact, FidelityCard, Receipt, WorkOrder, FiscalCode };

template <>
struct RawValues<ResultTypes>
{
    static const QList<QPair<ResultTypes, QJsonValue>>& table();
};

// The decoder's options for customers and loyalty cards.
class DecodeFilter : public Record
{
public:
    DecodeFilter() = default;
    DecodeFilter(bool allowDownloadContactOnProcessFidelity, bool allowProcessFidelityAfterContact,
                 bool allowProcessContactAfterFidelity);

    bool allowDownloadContactOnProcessFidelity = true;
    bool allowProcessFidelityAfterContact = true;
    bool allowProcessContactAfterFidelity = true;

    void mapping(JsonMap& map) override;
};

class DecodeBarcodeRequest : public Record
{
public:
    QString barcode;
    qint64 storeId = 0;
    qint64 cashRegister = 0;
    std::shared_ptr<DecodeFilter> filter = std::make_shared<DecodeFilter>();

    void mapping(JsonMap& map) override;

    // A request for the configured store and cash register; none when either setting is
    // not a whole number. Without a filter it carries the default one (everything allowed):
    // the filter is always sent.
    static std::shared_ptr<DecodeBarcodeRequest> init(const QString& barcode,
                                                      std::shared_ptr<DecodeFilter> filter);
};

// The decoder's reply. "ResultObject" is read as the record of the reply's kind, into that
// kind's field; the other fields stay unset. A loyalty card that belongs to a customer fills
// both `contact` and `fidelityCard` from the same object.
class DecodeBarcodeResult : public Record
{
public:
    ResultTypes resultType = ResultTypes::None;
    std::optional<QString> resultMessage;
    std::optional<QString> resultCode;
    std::shared_ptr<WSBarcodeInfo> product;
    std::shared_ptr<VoucherInfo> voucher;
    std::shared_ptr<Contact> contact;
    std::shared_ptr<FidelityCard> fidelityCard;
    std::shared_ptr<Receipt> receipt;
    std::shared_ptr<WorkOrder> workOrder;
    std::shared_ptr<DecodeFiscalCodeResponse> fiscalCode;

    void mapping(JsonMap& map) override;

    // A reply of kind None with nothing set. A failed request gives none: the decoder completes
    // with null, which is never a code it does not know.
    static std::shared_ptr<DecodeBarcodeResult> init();
};

// Read from a loyalty card's object to tell whether it names a customer.
class DummyContact : public Record
{
public:
    std::optional<QString> contactId;

    void mapping(JsonMap& map) override;
};

namespace DecodeStylesAndBarcodes {

class DecodeStylesRequest : public Record
{
public:
    QList<qint64> styleIds;
    qint64 storeId = 0;

    void mapping(JsonMap& map) override;
};

// One product by its barcode alone.
class DecodeBarcodeRequest : public Record
{
public:
    QString barcode;
    qint64 storeId = 0;

    void mapping(JsonMap& map) override;

    // A request for the configured store; none when that setting is not a whole number.
    static std::shared_ptr<DecodeBarcodeRequest> init(const QString& barcode);
};

// The products of one product container.
class DecodeStylesResult : public Record
{
public:
    std::optional<QList<std::shared_ptr<WSBarcodeInfo>>> products;
    std::optional<QString> resultMessage;
    std::optional<QString> resultCode;

    void mapping(JsonMap& map) override;
};

class DecodeBarcodeResult : public Record
{
public:
    std::shared_ptr<WSBarcodeInfo> product;
    std::optional<QString> resultMessage;
    std::optional<QString> resultCode;

    void mapping(JsonMap& map) override;
};

}
