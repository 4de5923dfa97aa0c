#pragma once
// The records the back office takes in request bodies, field by field, as its services bind
// them: a value of the wrong type, or a required field missing, makes the request invalid
// and nothing of it is carried out.
#include <QJsonObject>
#include <QList>
#include <QString>

namespace sim::bodies {

enum class Kind {
    WholeNumber, // a JSON number without a fraction
    Number,      // a finite JSON number
    DecimalText, // a decimal number written as JSON text ("2.0"), as the service writes it
    Text,
    Truth,
    Identifier,  // a GUID as JSON text
    Record,      // a JSON object of the nested schema
    Records,     // a JSON array of such objects
    Texts,       // a JSON array of texts
    WholeNumbers, // a JSON array of whole numbers
    DateTime,    // a date and time as JSON text that reads as one (isDateTimeText)
    DateTimeOrEmpty, // the same, or an empty text, which the engine binds as no date
    CompactTime, // the engine's transaction time: "yyyyMMddHHmmss", a valid one
    Picture,     // Base64 of a PNG or JPEG picture (isPictureText)
};

struct Schema;

struct Field
{
    QString key;
    Kind kind = Kind::Text;
    bool required = false;
    const Schema* nested = nullptr; // Record, Records
};

struct Schema
{
    QString name;
    QList<Field> fields; // fields not listed are ignored, as the service ignores them
};

// A date and time as the services read it: "yyyy-MM-dd", or with "THH:mm", seconds, a fraction
// and a zone ("Z", "+01:00"); every part a valid value ("2028-13-45T99:00:00" is none).
bool isDateTimeText(const QString& text);

// Base64 of a PNG or a JPEG picture that reads as one: the Base64 alphabet and its padding, in
// lines if need be (the blanks between them are skipped, as the service skips them), nothing else.
bool isPictureText(const QString& text);

// The first fault of `body` against `schema` ("Payments: a list was expected, not a text");
// empty when it binds.
QString fault(const QJsonObject& body, const Schema& schema);

// The bodies of the promotions engine's operations.
const Schema& pricedCart();     // ShoppingCartV2: the cart to price
const Schema& savedSale();      // Transaction/SaveShoppingCart: the same record with its numbers
const Schema& decodeRequest();  // DecodeBarcode/DecodeBarcode
const Schema& styleDecodeRequest(); // DecodeStylesAndBarcodes/DecodeBarcode
const Schema& voucherValidation();
const Schema& voucherCreation();
const Schema& cardInfoRequest();
const Schema& redemptionRulesRequest();
const Schema& contactVouchersRequest();
const Schema& welcomeVoucherRequest();
const Schema& fidelityEnrolment(); // RegisterClientFidelity and RequestVirtualFidelity
const Schema& productsFilterRequest(); // ProductsFilter/LoadProducts

// The work-order writes (BackOfficeWorkOrderWrites.cpp).
const Schema& workOrderTransaction(); // Transaction/SaveWorkOrder: the order carrying its sale
const Schema& workOrderSmsRequest();  // WorkOrder/GetSMSMessage
const Schema& workOrderSmsSend();     // WorkOrder/SendSMSNotification
const Schema& workOrderEmailRequest(); // SendWorkOrderEmail

// The product editors' product (POST "CustomProduct" of the promotions engine), with its photos
// and feature values.
const Schema& customProduct();

// The documents' operations (BackOfficeDocuments.cpp).
const Schema& invoiceRequest();          // GetInvoice
const Schema& emailRequest();            // Email
const Schema& electronicInvoiceRequest(); // ElectronicInvoice/Load
const Schema& electronicInvoiceSender();  // ElectronicInvoice/AddSender
const Schema& healthInsuranceRequest();   // HealthInsurance/Load
// The day close saved by the app (POST "StoreDayCloses", BackOfficeReports.cpp).
const Schema& storeDayCloseRequest();
// The product container with its rows (ProductContainer/SaveProductContainerAndDetails);
// defined in BackOfficeContainers.cpp.
const Schema& productContainerRecord();
// The customer screens' other writes (BackOfficeCustomersTwo.cpp).
const Schema& clusterLinksRequest();  // ContactCluster/SaveContactClusterDetails
const Schema& dataReportRequest();    // GetDataReport
// A work order's reports (BackOfficeOrderReports.cpp) and a customer's document
// (BackOfficeCustomerFiles.cpp).
const Schema& conformityReportRequest(); // GetConformityReport
const Schema& workOrderReportRequest();  // GetWorkOrderReport
const Schema& attachmentRecord();        // Attachment/SaveAttachments

}
