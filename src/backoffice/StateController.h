#pragma once
#include "backoffice/BackOfficeOperation.h"
#include "platform/HttpRequest.h"
#include "platform/HttpResponse.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Appointment;
class AuthorizationRequest;
class City;
class ClinicalParameter;
class ClinicalStatus;
class Color;
class Commission;
class Company;
class Contact;
class Country;
class CountryVat;
class DocumentType;
class EpsonLabelPrinter;
class FidelityCardTypes;
class HttpClient;
class Movement;
class PaymentType;
class Producer;
class ProducerLine;
class ProductFamily;
class ProductImages;
class ProductSubfamily;
class ProductsFilterRequest;
class ProductsFilterResponse;
class Receipt;
class Season;
class ShoppingCart;
class ShoppingCartItem;
class Size;
class SizeClass;
class Store;
class StoreSetup_Result;
class UserRequest;
class UserResponse;
class UserRole;
class UserValidationResponse;
class Vat;
class ViewController;
class WSBarcodeInfo;
class WSStyleView;
class WorkOrder;

// ---- Records of the sale operations and product lookups ----
class PromoEngineResponse;
class PromoShoppingCart;

// ---- Records of the voucher, loyalty, Satispay, container and goods-entrance operations ----

// ---- Records of the contact, clinical-status, consent, cluster, document and appointment operations ----

// ---- Records of the receipt, document, day-close, report and e-mail operations ----

// ---- Records of the catalogue master-data and product-editor operations ----

// ---- Records of the work-order operations ----
class AssembleKit;
class DefaultResponse;
class ItemTemplate;
class TransactionResponse;
class WOSMSMessageRequest;
class WOSMSMessageResponse;
class WOSendSMSRequest;
class WorkOrderAction;


// The one road to the back office, and the state of the run.
//
// Every back-office request goes through the shared instance: an operation builds its
// address from the device settings, sends the request, decodes the reply into records,
// stores the lists it caches and calls its completion once, on the main thread. It never
// shows an alert: a failed request reaches the caller as the failure value of the
// operation's completion kind (BackOfficeCompletions.h).
//
// Logout replaces the shared instance by a new one (replaceShared()). Callers read
// shared() at the moment of use and keep no reference. A request keeps the instance that
// sent it alive until its completion has run, and its reply is applied to that instance.
class StateController : public std::enable_shared_from_this<StateController>
{
public:
    using ReplyHandler = std::function<void(StateController& sender, const HttpResponse& reply)>;

    // ---- Instance ------------------------------------------------------------------------
    // The shared instance, created with its initial values on first use.
    static StateController& shared();
    static std::shared_ptr<StateController> sharedPointer();
    static void setShared(std::shared_ptr<StateController> instance);
    // Logout: a new instance in place of the shared one, its session configured for the
    // saved server. Returns the new instance.
    static StateController& replaceShared();
    // A new instance that is not the shared one.
    static std::shared_ptr<StateController> create();
    ~StateController();

    // How the sale and printing libraries make the objects this state holds: the empty
    // cart of a new run and the label printer driver. Without a factory they start null.
    static void setShoppingCartFactory(std::function<std::shared_ptr<ShoppingCart>()> factory);
    static void setLabelPrinterFactory(std::function<std::shared_ptr<EpsonLabelPrinter>()> factory);

    // ---- The transaction being closed and the run -----------------------------------------
    qint64 nextCreditNoteNumber = 1;
    qint64 newTransactionNumber = 1;
    std::optional<QUuid> transactionId;
    qint64 receiptFiscalNumber = 0;
    qint64 zReportNumber = 0;
    std::optional<QString> fiscalPrinterSN;
    QString wsVersionString;
    // Language of the device's locale ("en", "it"), "EN" when it has none.
    QString languageCode;
    std::optional<QString> contactFiscalCodeForTransaction;
    std::optional<QString> transactionCode;
    std::optional<QString> lotteryCode;
    std::optional<QString> firmwareVersion;
    std::shared_ptr<EpsonLabelPrinter> epsonLabelPrinter;

    // ---- Cached server lists, current cart, work order and product filter -----------------
    // Each list holds what its last successful fill received; a failed fill leaves it.
    QList<std::shared_ptr<Contact>> _contacts;
    QList<std::shared_ptr<ClinicalStatus>> _clinicalStatus;
    std::shared_ptr<WSBarcodeInfo> _barcodeInfo;
    std::shared_ptr<ShoppingCartItem> _cartItem;
    QList<std::shared_ptr<WSStyleView>> _styleView;
    std::shared_ptr<ShoppingCart> _shoppingCart;
    QList<std::shared_ptr<PaymentType>> _paymentType;
    QList<std::shared_ptr<Appointment>> _appointments;
    QList<std::shared_ptr<Store>> _stores;
    QList<std::shared_ptr<Receipt>> _receiptView;
    QList<std::shared_ptr<Movement>> _movementView;
    QList<std::shared_ptr<Commission>> _commissionView;
    QList<std::shared_ptr<ProductFamily>> _productFamily;
    QList<std::shared_ptr<ProductSubfamily>> _productSubfamily;
    QList<std::shared_ptr<Producer>> _producer;
    std::shared_ptr<WorkOrder> _workOrder;
    QList<std::shared_ptr<WorkOrder>> _workOrders;
    QList<std::shared_ptr<ProductImages>> _productImages;
    QList<std::shared_ptr<Season>> _seasons;
    QList<std::shared_ptr<SizeClass>> _sizeClass;
    QList<std::shared_ptr<Vat>> _vat;
    QList<std::shared_ptr<ProducerLine>> _producerLine;
    QList<std::shared_ptr<Size>> _size;
    QList<std::shared_ptr<Color>> _color;
    QList<std::shared_ptr<City>> _cities;
    std::optional<QList<std::shared_ptr<DocumentType>>> _documentTypes;
    QList<std::shared_ptr<ClinicalParameter>> _clinicalParameters;
    std::shared_ptr<ProductsFilterRequest> productsFilterRequest;
    std::shared_ptr<ProductsFilterResponse> productsFilterResponse;
    QList<std::shared_ptr<AuthorizationRequest>> _authorizationRequests;
    QList<std::shared_ptr<FidelityCardTypes>> _fidelityCardTypes;
    std::shared_ptr<WSBarcodeInfo> _multiUseAdvanceProduct;

    // The countries and country VAT codes, null until loaded. The records read them too
    // (RecordContext): setting them on the shared instance passes them on.
    const std::optional<QList<std::shared_ptr<Country>>>& countries() const { return countries_; }
    void setCountries(std::optional<QList<std::shared_ptr<Country>>> countries);
    const std::optional<QList<std::shared_ptr<CountryVat>>>& countryVats() const { return countryVats_; }
    void setCountryVats(std::optional<QList<std::shared_ptr<CountryVat>>> countryVats);

    // ---- Session ---------------------------------------------------------------------------
    // The HTTP client that sends every request.
    HttpClient& sessionManager() const;
    // A new client for requests sent from now on. Certificates are verified; when the
    // setting "ST_DATASERVICECERTSHA256" holds a fingerprint, a certificate of that
    // fingerprint is accepted from `host` even when no trusted authority signed it.
    // Requests already sent finish on the client that sent them.
    void configureSessionManager(const QString& host);
    // "ST_DATASERVICE", or the built-in server when it is absent.
    static QString configuredHost();

    // ---- Settings readers (read afresh at every call) -------------------------------------
    // The store id and cash register; 0 for a setting text that is not a whole number.
    static qint64 storeId();
    static qint64 cashRegister();
    // "https" when "ST_ENABLESSL" is on, else "http".
    static QString scheme();
    static QString odataBaseUrl();
    static QString promoEngineBaseUrl();
    static QString odataRootUrl();
    static QString paymentTerminalBaseUrl();
    static QString fiscalPrinterUrl();
    static QString customerDisplayUrl();

    // ---- Services --------------------------------------------------------------------------
    // The 18-character receipt barcode: "41", store (4 digits), cash register (2), today
    // "yyMMdd", transaction number (3), "0". A part longer than its width is kept whole.
    QString receiptBarcode() const;

    // ---- Request templates -----------------------------------------------------------------
    // The address of an operation: its service's base followed by its path.
    static UrlText address(const BackOfficeOperation& operation);
    // The request of an operation with the shared default headers and its time-out.
    static HttpRequest request(const BackOfficeOperation& operation, const UrlText& url);
    // Query template: the operation's method without a body. An address that is not valid
    // completes at once with no response, without overlay.
    void sendQuery(const BackOfficeOperation& operation, const UrlText& url, ReplyHandler handler,
                   bool showProgress = true);
    // Body template: the operation's method with `bodyText` as its UTF-8 body. No body text
    // (a record that JSON cannot express) completes at once with no response.
    void sendBody(const BackOfficeOperation& operation, const UrlText& url, const std::optional<QString>& bodyText,
                  ReplyHandler handler, bool showProgress = true);
    // Sends a request built by hand. Around it the overlay and the indicator, when the
    // operation has them and showProgress is set; the handler runs first, then both are
    // released, on every path.
    void send(const BackOfficeOperation& operation, HttpRequest request, ReplyHandler handler,
              bool showProgress = true);
    // Completes at once (on the next pass of the event loop) with no response.
    void failAtOnce(const BackOfficeOperation& operation, ReplyHandler handler, const QString& reason);

    // ---- Login, server version and store setup --------------------------------------------
    void validateUser(const QString& userName, const QString& password, bool showProgress,
                      std::function<void(std::shared_ptr<UserValidationResponse>)> completion);
    void sendConfirmationEmail(const QString& email, const QUuid& key, std::function<void(bool)> completion);
    void getServiceVersion(std::function<void(bool)> completion);
    void loadStoreSetupSettings(std::function<void(std::shared_ptr<StoreSetup_Result>)> completion);
    void loadStores(const QString& host, const std::optional<QString>& searchText, std::function<void(bool)> completion);
    // kind is "dataSource", "printer" or "terminal"; the message is localised.
    void testConnection(const QString& address, const QString& kind, const std::optional<QString>& storeId,
                        const std::optional<QString>& terminalId, const std::optional<QString>& port,
                        const std::optional<QString>& terminalServiceHost, std::function<void(QString)> completion);
    void loadUsersAndRoles(const std::optional<QString>& userName,
                           std::function<void(std::optional<QList<std::shared_ptr<UserRole>>>)> completion);
    void addUserAndUserRole(std::shared_ptr<UserRequest> userRequest,
                            std::function<void(std::shared_ptr<UserResponse>)> completion);
    void loadCompany(std::function<void(std::shared_ptr<Company>)> completion);
    // No completion: a missing address or a failed call shows "Please be good spot" on `screen`.
    void sendRegistrationEmail(const std::optional<QString>& email, ViewController* screen);
    static QString appVersion();

    // ---- Sale operations --------------------------------------------------------------------
    // Prices a cart with the promotions engine; the reply as it came, else an empty reply.
    void calculatePromotions(std::shared_ptr<PromoShoppingCart> cart,
                             std::function<void(std::shared_ptr<PromoEngineResponse>)> completion);

    // ---- Product lookups and search ----------------------------------------------------------

    // ---- Vouchers, loyalty and Satispay -------------------------------------------------------

    // ---- Product containers and goods entrance ------------------------------------------------

    // ---- Contacts ----------------------------------------------------------------------------

    // ---- Clinical statuses, clinical parameters and prescribers -------------------------------

    // ---- Consents, clusters, documents and appointments ---------------------------------------

    // ---- Receipts, documents, sales and day closes --------------------------------------------

    // ---- Server reports and e-mail -------------------------------------------------------------

    // ---- Catalogue master data -----------------------------------------------------------------

    // ---- Product editor data -------------------------------------------------------------------

    // ---- Work orders ---------------------------------------------------------------------------
    // A page of the store's orders, newest first, optionally of one customer and matching a
    // text (name either way round, or barcode). Skip 0 replaces _workOrders, other skips
    // append. None when no list came; else with a text true, without one whether any came.
    void searchWorkOrders(std::shared_ptr<Contact> contact, qint64 top, qint64 skip,
                          const std::optional<QString>& searchText,
                          std::function<void(std::optional<bool>)> completion);
    // Reads the current order again with its customer and loyalty cards; true when it came
    // and replaced _workOrder.
    void loadWorkOrder(std::function<void(bool)> completion);
    // The server's modification time of the current order.
    void getWorkOrderModifyTime(std::function<void(std::optional<QDateTime>)> completion);
    void removeExistingRVSAction(const QString& actionId, std::function<void(std::shared_ptr<DefaultResponse>)> completion);
    // The rows (or the actions) of `order` into the current order. When no list comes the
    // current order keeps the rows (actions) it had and the completion gets false.
    void loadWorkOrderDetails(std::shared_ptr<WorkOrder> order, std::function<void(bool)> completion);
    void loadWorkOrderActions(std::shared_ptr<WorkOrder> order, std::function<void(bool)> completion);
    // Whether an action of the receipt exists; none when no list came. Shows no overlay.
    void hasOrderActionForReceipt(const QUuid& receiptId, std::function<void(std::optional<bool>)> completion);
    // Posts the action without its receipt (the action's receipt is cleared).
    void createOrderAction(std::shared_ptr<WorkOrderAction> action, std::function<void(std::optional<bool>)> completion);
    void confirmOrderAndDetails(std::function<void(bool)> completion);
    // The reply, else a reply with ResultCode -1; a decoded reply sets transactionId.
    void saveWorkOrderTransaction(std::shared_ptr<WorkOrder> order,
                                  std::function<void(std::shared_ptr<TransactionResponse>)> completion);
    // True for a response below 300. A kit without a whole-number store and till or a
    // parent row id sends nothing and gives false.
    void assembleKit(const AssembleKit& kit, std::function<void(bool)> completion);
    // True when the reply's ResultCode is 0.
    void saveWorkOrder(std::shared_ptr<WorkOrder> order, std::function<void(bool)> completion);
    void loadItemTemplates(std::optional<qint64> itemTemplateId, const std::optional<QString>& name,
                           std::function<void(std::optional<QList<std::shared_ptr<ItemTemplate>>>)> completion);
    void getWorkOrderSMSMessage(std::shared_ptr<WOSMSMessageRequest> request,
                                std::function<void(std::shared_ptr<WOSMSMessageResponse>)> completion);
    void sendWorkOrderSMS(std::shared_ptr<WOSendSMSRequest> request, std::function<void(bool)> completion);
    // The id of the current order's delivery ("RVS") action.
    void getDeliveryActionId(std::function<void(std::optional<QString>)> completion);
    // Work orders price themselves through calculatePromotions of the shared instance,
    // unless another engine was set (WorkOrder::setPromotionsEngine).
    static void installWorkOrderPromotionsEngine();

private:
    struct Session;

    StateController();
    static std::shared_ptr<StateController>& sharedSlot();
    bool isShared() const;

    std::shared_ptr<Session> session_;
    std::optional<QList<std::shared_ptr<Country>>> countries_;
    std::optional<QList<std::shared_ptr<CountryVat>>> countryVats_;
};
