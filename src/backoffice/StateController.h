#pragma once
#include "backoffice/BackOfficeOperation.h"
#include "platform/HttpRequest.h"
#include "platform/HttpResponse.h"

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
class CustomProduct;
class DecodeBarcodeRequest;
class DecodeBarcodeResult;
class DiscountCauses;
class PTTransactionResult;
class PromoEngineResponse;
class PromoShoppingCart;
class QImage;
class TransactionResponse;
class WSProductView;

// ---- Records of the voucher, loyalty, Satispay, container and goods-entrance operations ----

// ---- Records of the contact, clinical-status, consent, cluster, document and appointment operations ----

// ---- Records of the receipt, document, day-close, report and e-mail operations ----

// ---- Records of the catalogue master-data and product-editor operations ----

// ---- Records of the work-order operations ----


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
    // The back office's one decoder of every code entered; a reply of kind None when none came.
    void decodeBarcode(std::shared_ptr<DecodeBarcodeRequest> request,
                       std::function<void(std::shared_ptr<DecodeBarcodeResult>)> completion);
    // Fills _paymentType.
    void loadPaymentTypes(std::function<void(bool)> completion);
    // Saves the closed sale. A decoded reply sets transactionId and has its vouchers printed
    // when the current driver can (IVoucherPrinter), without waiting for them. Without a
    // reply the completion gets a reply whose result code is -1.
    void saveShoppingCart(std::shared_ptr<PromoShoppingCart> cart,
                          std::function<void(std::shared_ptr<TransactionResponse>)> completion);
    // newTransactionNumber becomes 1, then the number of the reply. The completion gets
    // whether a number came: without one, 1 stays and must not be used for a sale.
    void getNextTransactionNumber(std::function<void(bool obtained)> completion);
    // Hands out the next number of a numbering table of the store ("StoreCreditNote",
    // "ProductCode"); none when no number came.
    void getNextProgressive(const QString& tableName, std::function<void(std::optional<qint64> number)> completion);
    // Asks the payment terminal for `amount` through the back office; waits up to 300 s.
    void requestTerminalPayment(double amount, std::function<void(std::shared_ptr<PTTransactionResult>)> completion);
    // The enabled discount causes of the login's country, those whose name holds `text`.
    void loadDiscountCauses(const std::optional<QString>& text,
                            std::function<void(std::optional<QList<std::shared_ptr<DiscountCauses>>>)> completion);
    // The cart of a multi-use advance payment: one row of the product "CPRMLT" priced at
    // `amount`. The product is looked up once per store and kept in _multiUseAdvanceProduct.
    // Null when the product is not found or no cart builder is registered.
    void makeMultiUseAdvanceCart(double amount, std::function<void(std::shared_ptr<ShoppingCart>)> completion);
    // How the sale library makes a new cart holding one row (the cart's own addItem).
    using AdvanceCartBuilder = std::function<std::shared_ptr<ShoppingCart>(std::shared_ptr<WSBarcodeInfo> row)>;
    static void setAdvanceCartBuilder(AdvanceCartBuilder builder);
    static inline const QString multiUseAdvanceProductCode = QStringLiteral("CPRMLT");
    // Whether the receipt lottery applies to the sale being closed: an Italian login, the
    // store setup's starting date reached and the printer's firmware recent enough.
    bool isLotteryEnabled() const;

    // ---- Product lookups and search ----------------------------------------------------------
    // The product at a barcode of this store into _barcodeInfo (emptied first). A
    // 13-character code with a leading 0 also finds the product stored without the 0.
    // The overlay has gone when the completion runs.
    void loadBarcodeInfo(const QString& barcode, std::function<void()> completion);
    // At most one product of the style view into _barcodeInfo (emptied first). The completion
    // gets true when one came, false for none, no value without a list; the overlay has gone.
    void loadStyleInfoByBarcode(const QString& productId, const std::optional<QString>& barcode,
                                std::function<void(std::optional<bool>)> completion);
    void loadStyleInfoByCode(const QString& code, std::function<void(std::optional<bool>)> completion);
    void loadStyleInfoByStyleId(qint64 styleId, std::function<void(std::optional<bool>)> completion);
    // Fills _productImages.
    void loadProductImages(const QString& productId, std::function<void(bool)> completion);
    // The product's icon, without overlay; none when there is none.
    void getProductIcon(const QString& code, std::function<void(std::optional<QImage>)> completion);
    // Enabled products of a producer of this store (id, name, code, producer and line).
    void searchProducts(qint64 producerId, std::optional<qint64> producerLineId,
                        const std::optional<QString>& familyCode, const std::optional<QString>& searchText,
                        std::function<void(std::optional<QList<std::shared_ptr<WSProductView>>>)> completion);
    void searchProductsInFamilies(qint64 producerId, std::optional<qint64> producerLineId,
                                  const std::optional<QStringList>& familyCodes,
                                  const std::optional<QString>& searchText,
                                  std::function<void(std::optional<QList<std::shared_ptr<WSProductView>>>)> completion);
    // One page of the catalogue into productsFilterResponse: a request with Skip 0 starts a
    // new list, a later page is appended; the filter values are replaced only when asked
    // for. The completion gets whether the page held products, no value when none came.
    void loadFilteredProducts(std::shared_ptr<ProductsFilterRequest> request,
                              std::function<void(std::optional<bool>)> completion);
    // The product's styles into _styleView when a list came.
    void loadStyles(const QString& productId, std::function<void()> completion);
    // Fill _productFamily and _productSubfamily.
    void loadProductFamilies(const std::optional<QString>& text, std::function<void(bool)> completion);
    void loadProductSubfamilies(qint64 familyId, const std::optional<QString>& text,
                                std::function<void(bool)> completion);
    // The editable product with its images; null when none came.
    void getProductInfo(const QString& productId, std::function<void(std::shared_ptr<CustomProduct>)> completion);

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

private:
    struct Session;

    StateController();
    static std::shared_ptr<StateController>& sharedSlot();
    bool isShared() const;

    std::shared_ptr<Session> session_;
    std::optional<QList<std::shared_ptr<Country>>> countries_;
    std::optional<QList<std::shared_ptr<CountryVat>>> countryVats_;
};
