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
const Schema& workOrderActionRecord(); // POST OrderActions
const Schema& workOrderSmsRequest();  // WorkOrder/GetSMSMessage
const Schema& workOrderSmsSend();     // WorkOrder/SendSMSNotification
const Schema& workOrderEmailRequest(); // SendWorkOrderEmail

// The product editors' product (POST "CustomProduct" of the promotions engine), with its photos
// and feature values.
const Schema& customProduct();

// The OData service's customer ("Contacts", POST and PATCH): every property of the entity; its
// dates are texts the handler reads.
const Schema& contactRecord();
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
const Schema& authorizationRecord();  // AuthorizationRequests (PATCH)
const Schema& prospectRecord();       // Prospects (POST)
const Schema& appointmentRecord();    // Appointments (POST, PATCH)

}
