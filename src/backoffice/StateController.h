#pragma once
#include "backoffice/BackOfficeOperation.h"
#include "backoffice/Generation.h"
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

// ---- Records of the new-store registration ----
class StoreInformationResponse;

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
class EffectVoucher;
class WSProductView;

// ---- Records of the voucher, loyalty, Satispay, container and goods-entrance operations ----
class QDateTime;
class ContactVouchersRequest;
class ContactVouchersResponse;
class CreateVoucherRequest;
class CreateVoucherResponse;
class DefaultResponse;
class EntranceGoods;
class EntranceGoodsDetails;
class FidelityCard;
class FidelityResponse;
class GetCardInfoRequest;
class GetPendingPaymentsResponse;
class GetRedemptionRulesRequest;
class GetRedemptionRulesResponse;
class ProductContainer;
class ProductContainerResult;
class RegisterClientFidelityRequest;
class RegisterClientFidelityResponse;
class UseVoucherResult;
class ValidateVoucherRequest;
class ValidateVoucherResponse;
class VoucherGenerators;
class WelcomeVoucherRequest;
class WelcomeVoucherResponse;
namespace DecodeStylesAndBarcodes {
class DecodeBarcodeRequest;
class DecodeBarcodeResult;
class DecodeStylesResult;
}

// ---- Records of the contact, clinical-status, consent, cluster, document and appointment operations ----
class ContactClusters;
class ContactDuplicate;
class DecodeFiscalCodeResponse;
class DefaultResponse;
class GoogleAddress;
class Prescriber;
class Prospect;
class RetrieveAndPostDataRequest;
class RetrieveAndPostDataResponse;
class SaveContactClusterDetailsRequest;
class Attachment;
class QDateTime;

// ---- Records of the receipt, document, day-close, report and e-mail operations ----
class ClinicalStatusReportRequest;
class ConformityReportRequest;
class ContactBestseller;
class DataReportRequest;
class DefaultResponse;
class Document;
class EIAddSenderRequest;
class ElectronicInvoiceRequest;
class ElectronicInvoiceResponse;
class EmailRequest;
class EmailWORequest;
class FiscalDayClosesViewer;
class HealthInsuranceRequest;
class HealthInsuranceResponse;
class InvoiceRequest;
class InvoiceResult;
class LoadedInvoice;
class ReceiptPayment;
class ReportResult;
using ClinicalStatusReportResult = ReportResult;
using WorkOrderReportResult = ReportResult;
class Sales;
class StoreDayClosesRequest;
class StoreDayClosesResponse;
class WorkOrderReportRequest;

// ---- Records of the catalogue master-data and product-editor operations ----
class ColorGroup;
class CustomProduct;
class DefaultResponse;
class Features;
class FeatureValues;
class FeaturesForProduct;
class Material;
class WSFramesProducerLinesView;
class WSLensProducerLinesView;
class WSTreatmentsProducerLinesView;
template <int N>
class NumberedProductAttribute;
using ProductAttribute0 = NumberedProductAttribute<0>;
using ProductAttribute1 = NumberedProductAttribute<1>;
using ProductAttribute2 = NumberedProductAttribute<2>;
using ProductAttribute3 = NumberedProductAttribute<3>;
using ProductAttribute4 = NumberedProductAttribute<4>;
using ProductAttribute5 = NumberedProductAttribute<5>;
using ProductAttribute6 = NumberedProductAttribute<6>;
using ProductAttribute7 = NumberedProductAttribute<7>;
using ProductAttribute8 = NumberedProductAttribute<8>;
using ProductAttribute9 = NumberedProductAttribute<9>;

// ---- Records of the work-order operations ----
class AssembleKit;
class DefaultResponse;
class ItemTemplate;
class TransactionResponse;
class WOSMSMessageRequest;
class WOSMSMessageResponse;
class WOSendSMSRequest;
class WorkOrderAction;

// ---- What the writes of the write road complete with ----
struct WriteOutcome;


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
    // setting "ST_DATASERVICECERTSHA256" holds a fingerprint, the certificate of that
    // fingerprint alone is accepted from `host`, even when no trusted authority signed it or
    // it names another host (a back office reached by its address).
    // Requests already sent finish on the client that sent them.
    void configureSessionManager(const QString& host);
    // "ST_DATASERVICE", or the built-in server when it is absent.
    static QString configuredHost();

    // ---- Settings readers (read afresh at every call) -------------------------------------
    // The store id and cash register; 0 for a setting text that is not a whole number. For
    // what is printed and compared only: a request takes the store from
    // DeviceSettings::storeId(), whose missing value keeps the request from being sent.
    static qint64 storeId();
    static qint64 cashRegister();
    // The back office's: "https" when "ST_ENABLESSL" is on or "ST_DATASERVICECERTSHA256" holds
    // a pin (a pinned certificate is checked only over TLS, so a pin never lets the password
    // go out in clear), else "http".
    static QString scheme();
    // For a service on `host` (the payment-terminal service): "https" when "ST_ENABLESSL" is on,
    // or when a pin is set and `host` is the back office's (the port aside), else "http".
    static QString schemeFor(const QString& host);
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
    // The operation's time-out, at most the limit when one is set.
    static std::chrono::milliseconds timeoutOf(const BackOfficeOperation& operation);
    // Every back-office time-out at most this long (tests that wait for a silent peer); none
    // restores the operations' own.
    static void setTimeoutLimit(std::optional<std::chrono::milliseconds> limit);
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
    // Done only with the new user's id ("UserId"); a result code other than 0 is a refusal
    // (a user of that name already there), its reasons told.
    void addUserAndUserRole(std::shared_ptr<UserRequest> userRequest, std::function<void(WriteOutcome)> completion);
    void loadCompany(std::function<void(std::shared_ptr<Company>)> completion);
    // No completion: a missing address or a failed call shows "Please be good spot" on `screen`.
    void sendRegistrationEmail(const std::optional<QString>& email, ViewController* screen);
    static QString appVersion();

    // ---- New-store registration ----
    // Registers a new store and its first user, whose user name is the e-mail address. Done
    // only with the new user's id, its body the StoreInformationResponse; a reply without it
    // is a refusal whose reason is the reply's message (a user already registered).
    void registerNewUser(const QString& name, const QString& vatCode, const QString& city, const QString& email,
                         const QString& phone, const QString& password, std::function<void(WriteOutcome)> completion);

    // ---- Sale operations --------------------------------------------------------------------
    // Prices a cart with the promotions engine; the reply as it came, else an empty reply.
    void calculatePromotions(std::shared_ptr<PromoShoppingCart> cart,
                             std::function<void(std::shared_ptr<PromoEngineResponse>)> completion);
    // The back office's one decoder of every code entered. Null when the code could not be looked
    // up (no answer, a server's failure, a reply that does not read: completion::lookupResult),
    // so that it is never taken for a code the decoder does not know.
    void decodeBarcode(std::shared_ptr<DecodeBarcodeRequest> request,
                       std::function<void(std::shared_ptr<DecodeBarcodeResult>)> completion);
    // Fills _paymentType.
    void loadPaymentTypes(std::function<void(bool)> completion);
    // Saves the closed sale. A decoded reply sets transactionId and has its vouchers printed
    // when the current driver can (IVoucherPrinter), without waiting for them. Without a
    // reply the completion gets a reply whose result code is -1.
    void saveShoppingCart(std::shared_ptr<PromoShoppingCart> cart,
                          std::function<void(std::shared_ptr<TransactionResponse>)> completion);
    // The same save read as every write is (writeoutcome::read, result code 0): done with the
    // reply (a TransactionResponse) in WriteOutcome::body, refused with its reasons, or lost.
    // Only a save done sets transactionId and has its vouchers printed.
    void saveShoppingCartWrite(std::shared_ptr<PromoShoppingCart> cart, std::function<void(WriteOutcome)> completion);
    // Sends the promotion vouchers to the current driver's voucher print, without waiting for
    // them; false when some voucher with lines to print could not go (the driver prints none).
    static bool printEffectVouchers(const QList<std::shared_ptr<EffectVoucher>>& vouchers);
    // newTransactionNumber becomes 1, then the number of the reply. The completion gets
    // whether a number came: without one, 1 stays and must not be used for a sale. A number
    // counts only from a reply below status 300 and only above 0 (also for the next).
    void getNextTransactionNumber(std::function<void(bool obtained)> completion);
    // Hands out the next number of a numbering table of the store ("StoreCreditNote",
    // "ProductCode"); none when no number came.
    void getNextProgressive(const QString& tableName, std::function<void(std::optional<qint64> number)> completion);
    // The same, also handing over the reply's message when it carries one (the reason a
    // number was refused, as a rule).
    void getNextProgressive(const QString& tableName,
                            std::function<void(std::optional<qint64> number, std::optional<QString> message)> completion);
    // Asks the payment terminal for `amount` through the back office; waits up to 300 s,
    // in all.
    void requestTerminalPayment(double amount, std::function<void(std::shared_ptr<PTTransactionResult>)> completion);
    // The same charge, its reply read as a write's: done with the terminal's answer (whether
    // the card was taken is its own), refused by the service with its reasons, or lost.
    void requestTerminalPaymentWrite(double amount, std::function<void(WriteOutcome)> completion);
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
    // The completion gets true when a product came, false for an empty list, no value
    // without a list (the code could not be looked up); the overlay has gone.
    void loadBarcodeInfo(const QString& barcode, std::function<void(std::optional<bool>)> completion);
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
    // for. The completion gets whether the page held products, no value when none came (or
    // when the request was made from a store id setting that did not read: it is not sent).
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
    // Record results that start from an empty reply (validateVoucher, the three enrolment
    // calls, the welcome voucher and the contact's vouchers) never complete with null. A
    // request record made while a setting it carries could not be read is not sent: it
    // completes at once as without an answer.
    void validateVoucher(std::shared_ptr<ValidateVoucherRequest> request,
                         std::function<void(std::shared_ptr<ValidateVoucherResponse>)> completion);
    // Runs without overlay and indicator.
    void createVoucher(std::shared_ptr<CreateVoucherRequest> request,
                       std::function<void(std::shared_ptr<CreateVoucherResponse>)> completion);
    // The same creation read as every write is: refused by a ResultCode other than 0 or an
    // error, else done (the reply, a CreateVoucherResponse, in WriteOutcome::body), or lost.
    void createVoucherWrite(std::shared_ptr<CreateVoucherRequest> request, std::function<void(WriteOutcome)> completion);
    void loadVoucherGenerators(std::function<void(std::optional<QList<std::shared_ptr<VoucherGenerators>>>)> completion);
    // The first generator of the style, or null.
    void getVoucherGeneratorForStyle(qint64 styleId, std::function<void(std::shared_ptr<VoucherGenerators>)> completion);
    // The one generator whose prefix begins `voucherCode`; null unless exactly one came back.
    void getVoucherGeneratorByPrefix(const QString& voucherCode,
                                     std::function<void(std::shared_ptr<VoucherGenerators>)> completion);
    // Tries the voucher of the current work order; null without a work order.
    void tryUseVoucher(std::function<void(std::shared_ptr<UseVoucherResult>)> completion);
    // The same use read as every write is: refused by a result code other than 0 or an error,
    // else done with the reply (a UseVoucherResult, which says whether it was redeemed) in
    // WriteOutcome::body; lost without an answer; unsent without a work order.
    void tryUseVoucherWrite(std::function<void(WriteOutcome)> completion);
    // Sends the card without its card info and card type; the card passed in keeps both. An
    // entity write: its status says it all.
    void createFidelityCard(std::shared_ptr<FidelityCard> card, std::function<void(WriteOutcome)> completion);
    void getFidelityCardInfo(std::shared_ptr<GetCardInfoRequest> request,
                             std::function<void(std::shared_ptr<FidelityResponse>)> completion);
    // Done unless refused (a result code, when the reply gives one, of 0), the reply (a
    // GetRedemptionRulesResponse) in WriteOutcome::body.
    void getRedemptionRules(std::shared_ptr<GetRedemptionRulesRequest> request, std::function<void(WriteOutcome)> completion);
    // Fills _fidelityCardTypes from every decoded reply (an empty list too) and reports true.
    void loadFidelityCardTypes(std::function<void(bool)> completion);
    // The enrolments: done only with the loyalty customer's id ("FidelityCustomerId"), the
    // body a RegisterClientFidelityResponse; a result code other than 0 or an error message is
    // a refusal.
    void requestVirtualFidelity(std::shared_ptr<RegisterClientFidelityRequest> request,
                                std::function<void(WriteOutcome)> completion);
    void registerClientFidelity(std::shared_ptr<RegisterClientFidelityRequest> request,
                                std::function<void(WriteOutcome)> completion);
    // Done only with ResultCode 0.
    void updateClientFidelity(std::shared_ptr<RegisterClientFidelityRequest> request,
                              std::function<void(WriteOutcome)> completion);
    // Done unless refused (a result code, when the reply gives one, of 0), the body a
    // WelcomeVoucherResponse. A request without its user or store is not sent (Unsent).
    void tryGenerateWelcomeVoucher(std::shared_ptr<WelcomeVoucherRequest> request, std::function<void(WriteOutcome)> completion);
    void loadContactVouchers(std::shared_ptr<ContactVouchersRequest> request,
                             std::function<void(std::shared_ptr<ContactVouchersResponse>)> completion);
    // The same read for a look-up: null when the vouchers could not be read (no answer, a
    // refusal, a reply without its list), never an empty list in their place.
    void readContactVouchers(std::shared_ptr<ContactVouchersRequest> request,
                             std::function<void(std::shared_ptr<ContactVouchersResponse>)> completion);
    // The overlay and the indicator only with `showProgress`.
    void loadSatispayPendingPayments(bool showProgress,
                                     std::function<void(std::shared_ptr<GetPendingPaymentsResponse>)> completion);
    // The accept, cancel and void, read as every write is: refused by a status of 300 or above, a
    // ResultCode other than 0 or an error (with the back office's reasons), else done, or lost.
    void acceptSatispayPaymentWrite(const QString& paymentId, std::function<void(WriteOutcome)> completion);
    void cancelSatispayPaymentWrite(const QString& paymentId, std::function<void(WriteOutcome)> completion);
    void voidSatispayPaymentWrite(const QString& paymentId, double amount, std::function<void(WriteOutcome)> completion);

    // ---- Product containers and goods entrance ------------------------------------------------
    void loadProductContainers(std::function<void(std::optional<QList<std::shared_ptr<ProductContainer>>>)> completion);
    // The container's writes, sent through the write road (WriteRoad): done on ResultCode 0,
    // refused with the reply's reasons, lost without an answer that reads. Save sends the whole
    // container with its rows (created or replaced by its id); delete names it in the query.
    void saveProductContainer(std::shared_ptr<ProductContainer> container, std::function<void(WriteOutcome)> completion);
    void deleteProductContainer(std::shared_ptr<ProductContainer> container, std::function<void(WriteOutcome)> completion);
    void loadProductContainerDetails(std::shared_ptr<ProductContainer> container,
                                     std::function<void(std::shared_ptr<DecodeStylesAndBarcodes::DecodeStylesResult>)>
                                         completion);
    // One product by its barcode alone; null when the code could not be looked up
    // (completion::lookupResult).
    void decodeStylesAndBarcode(std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeRequest> request,
                                std::function<void(std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult>)>
                                    completion);
    // The store's goods entrances; the dates filter only when both are given (local days).
    void loadEntranceGoods(std::optional<bool> certified, const std::optional<QDateTime>& fromDate,
                           const std::optional<QDateTime>& toDate, std::optional<qint64> supplierId,
                           std::function<void(std::optional<QList<std::shared_ptr<EntranceGoods>>>)> completion);
    // One entrance with its rows, or null.
    void loadEntranceGoodsDetails(const QUuid& entranceGoodsId,
                                  std::function<void(std::shared_ptr<EntranceGoods>)> completion);
    // The rows as one JSON array (by the write road: catalog/entrance/EntranceWrites); done with
    // result code 0.
    void postEntranceGoodsDetails(const QList<std::shared_ptr<EntranceGoodsDetails>>& details,
                                  std::function<void(WriteOutcome)> completion);

    // ---- Contacts ----------------------------------------------------------------------------
    // Writes of the customer record. Create and update send every key of the record, null
    // for what is unset (card, country and cluster links included: they are saved by their
    // own calls), and complete with what the write came to (a 2xx is done, the body may be
    // empty); delete sends the record as it is. Status flag.
    void createContact(std::shared_ptr<Contact> contact, std::function<void(WriteOutcome)> completion);
    void updateContact(std::shared_ptr<Contact> contact, std::function<void(WriteOutcome)> completion);
    // Whether the store keeps the customer of that id ("Contacts(guid'…')"): true when the
    // record comes back, false when the store answers that there is none (404), nothing when
    // it cannot be told.
    void findContact(const QString& contactId, std::function<void(std::optional<bool>)> completion);
    void deleteContact(std::shared_ptr<Contact> contact, std::function<void(std::optional<bool>)> completion);
    // An entity write: its status says it all.
    void createProspect(std::shared_ptr<Prospect> prospect, std::function<void(WriteOutcome)> completion);
    // Whether the store keeps the prospect of that id ("Prospects(guid'…')"), as findContact.
    void findProspect(const QString& prospectsId, std::function<void(std::optional<bool>)> completion);
    // The customer of that id with its loyalty card ("FidelityCards", its type too) and its
    // loyalty customer id: null when the store answers that there is none (404), nothing when
    // it cannot be told.
    void getContactWithCard(const QString& contactId, std::function<void(std::optional<std::shared_ptr<Contact>>)> completion);
    // A page of the store's customers into _contacts, newest first: offset 0 replaces the
    // list, a later offset extends it. With a search text the completion gets true whatever
    // the hits; without one, whether the page held anyone. None when nothing was read.
    void searchContacts(int pageSize, int offset, const std::optional<QString>& searchText,
                        std::function<void(std::optional<bool>)> completion);
    // The hits of the head office's customer base into _contacts, each marked as coming
    // from there; on failure _contacts is emptied and the completion gets false.
    void searchContactOnCentralDB(const QString& searchText, std::function<void(bool)> completion);
    // Has the back office copy one customer of the central base into the store's; the
    // reply's value as it came (true, false or none).
    void downloadContactFromCentralDB(const QString& fiscalCode, std::function<void(std::optional<bool>)> completion);
    void downloadContactByContactId(const QString& contactId, std::function<void(std::optional<bool>)> completion);
    // Customers that share one of the given keys, in the store's base or (searchOnCentralDB)
    // the head office's; each text is sent when neither null nor empty, the contact id and
    // country id when not null.
    void searchContactDuplicates(const std::optional<QString>& contactId, const std::optional<QString>& fiscalCode,
                                 const std::optional<QString>& vatCode, const std::optional<QString>& cardBarcode,
                                 const std::optional<QString>& email, const std::optional<QString>& mobile,
                                 std::optional<qint64> countryId, bool isLegalPerson, bool searchOnCentralDB,
                                 std::function<void(std::optional<QList<std::shared_ptr<ContactDuplicate>>>)> completion);
    // The fiscal code the server computes from the personal data (names and city trimmed).
    void getFiscalCode(const QString& firstName, const QString& lastName, const QString& birthCity,
                       const QString& gender, const QDateTime& birthDate,
                       std::function<void(std::optional<QString>)> completion);
    void decodeFiscalCode(const QString& fiscalCode, std::function<void(std::shared_ptr<DecodeFiscalCodeResponse>)> completion);
    // True only when the server read the code's check digit as right.
    void validateFiscalCodeCheckDigit(const QString& fiscalCode, std::function<void(bool)> completion);
    // The store's next customer number, incremented on the server.
    void getNextContactProgressive(std::function<void(std::shared_ptr<DefaultResponse>)> completion);
    // The countries, kept only when at least one came; the completion tells whether they were.
    void loadCountries(std::function<void(bool)> completion);
    // The cities by name into _cities, filtered when a text is given (an empty one too).
    void loadCities(const std::optional<QString>& nameText, std::function<void(bool)> completion);
    // The address of a place id, from the geocoding service of the setting "ST_GEOCODINGSERVICE"
    // (the public service by default). The overlay shows only while the request is being sent.
    void geocodePlace(const QString& placeId, std::function<void(std::shared_ptr<GoogleAddress>)> completion);
    // The addresses the same service finds for a typed text, with the store's places key (none
    // sent without a key: no reply). No overlay, no indicator.
    void findPlacePredictions(const QString& text, std::function<void(std::shared_ptr<GoogleAddress>)> completion);


    // ---- Clinical statuses, clinical parameters and prescribers -------------------------------
    // Prescriptions into _clinicalStatus, newest first: one customer's (of one type when
    // given), or with no contact id the store's, a page at a time. Offset 0 replaces the
    // list, a later offset extends it. Stored-count flag.
    void loadClinicalStatuses(const std::optional<QString>& contactId, const std::optional<QString>& prescriptionType,
                              int pageSize, int offset, std::function<void(std::optional<bool>)> completion);
    // The newest prescription of a customer of one type ("GL", "CL"), or null.
    void getContactClinicalStatuses(const QString& contactId, const QString& prescriptionType,
                                    std::function<void(std::shared_ptr<ClinicalStatus>)> completion);
    // The store's highest prescription number, 1 when the store has none; nothing when the
    // request failed or its reply could not be read.
    void getLastClinicalStatusNumber(std::function<void(std::optional<qint64>)> completion);
    // Send the prescription without its customer, prescriber and optician, every key
    // written, null for what is unset; complete with what the write came to.
    void createClinicalStatus(std::shared_ptr<ClinicalStatus> status, std::function<void(WriteOutcome)> completion);
    void updateClinicalStatus(std::shared_ptr<ClinicalStatus> status, std::function<void(WriteOutcome)> completion);
    // Whether the store keeps the prescription of that id ("ClinicalStatus(guid'…')"): true
    // when it comes back, false when the store answers that there is none (404), nothing when
    // it cannot be told.
    void findClinicalStatus(const QString& clinicalStatusId, std::function<void(std::optional<bool>)> completion);
    // Every clinical parameter into _clinicalParameters: those whose value is not a number
    // first, then the others ascending by value.
    void loadClinicalParameters(std::function<void(bool)> completion);
    // Prescribers (id and name) by name, filtered when a text is given (an empty one too).
    void loadPrescribers(const std::optional<QString>& nameText,
                         std::function<void(std::optional<QList<std::shared_ptr<Prescriber>>>)> completion);
    // An entity write: its status says it all.
    void createPrescriber(std::shared_ptr<Prescriber> prescriber, std::function<void(WriteOutcome)> completion);


    // ---- Consents, clusters, documents and appointments ---------------------------------------
    // Uploads a customer's document: done when the server answered below 300 with a result
    // message and a result code of 0 or none; a reply without its message tells nothing.
    void saveAttachments(std::shared_ptr<Attachment> attachment, std::function<void(WriteOutcome)> completion);
    // The store's unsigned consent requests into _authorizationRequests (an empty list too;
    // a failure leaves it). Overlay and indicator only with showProgress.
    void loadAuthorizationRequests(bool showProgress, std::function<void()> completion);
    // An entity write: its status says it all.
    void updateAuthorizationRequest(std::shared_ptr<AuthorizationRequest> request, std::function<void(WriteOutcome)> completion);
    // The active customer clusters by name; not kept.
    void loadContactClusters(std::function<void(std::optional<QList<std::shared_ptr<ContactClusters>>>)> completion);
    // The customer's clusters; done only with ResultCode 0.
    void saveContactClusterDetails(std::shared_ptr<SaveContactClusterDetailsRequest> request,
                                   std::function<void(WriteOutcome)> completion);
    // Has the back office pass a customer's privacy data to the consent service. Always a
    // reply: the one read, else status 0 with an empty message. The overlay shows only
    // while the request is being sent.
    void postGDPRData(std::shared_ptr<RetrieveAndPostDataRequest> request,
                      std::function<void(std::shared_ptr<RetrieveAndPostDataResponse>)> completion);
    // The store's appointments from a month ago to a month ahead into _appointments, newest
    // first with their customers; one customer's when a contact id is given.
    void loadAppointments(const std::optional<QString>& contactId, std::function<void(bool)> completion);
    // Whether a customer's appointments of that window were read, and how many there are.
    void getContactAppointments(const QString& contactId, std::function<void(bool, qint64)> completion);
    // The store's appointments (one customer's when a contact id is given) that start on or
    // after the start of the day `from` and end by the start of the day `to`; not kept; none
    // when they could not be read.
    void findAppointments(const QDate& from, const QDate& to, const std::optional<QString>& contactId,
                          std::function<void(std::optional<QList<std::shared_ptr<Appointment>>>)> completion);
    // Send a copy of the appointment without its customer, and complete with what the write
    // came to; update and delete of an appointment without a UniqueID complete unsent.
    void createAppointment(std::shared_ptr<Appointment> appointment, std::function<void(WriteOutcome)> completion);
    void updateAppointment(std::shared_ptr<Appointment> appointment, std::function<void(WriteOutcome)> completion);
    void deleteAppointment(std::shared_ptr<Appointment> appointment, std::function<void(WriteOutcome)> completion);


    // ---- Receipts, documents, sales and day closes --------------------------------------------
    // Day and period texts ("yyyy-MM-dd") go inside datetime literals; customer ids into guid
    // literals (an id of another form sends nothing and completes with the failure value).
    // The cached movement reads leave _movementView empty when they fail.
    void loadReceiptsOfDay(const QString& day, std::function<void(bool)> completion);
    // The same receipts handed to the completion (none when they could not be read), leaving
    // _receiptView as the receipts screens last loaded it.
    void findReceiptsOfDay(const QString& day,
                           std::function<void(std::optional<QList<std::shared_ptr<Receipt>>>)> completion);
    // The receipts of the store filed under `day` for that register and receipt number, every
    // page of them (a paging service links the next page by "odata.nextLink"; only a link to
    // the same service and entity set is followed). None when a page could not be read, or a
    // link was of another address.
    void findReceiptsByNumber(const QString& day, qint64 cashRegister, qint64 receiptNumber,
                              std::function<void(std::optional<QList<std::shared_ptr<Receipt>>>)> completion);
    void loadReceiptMovements(const QUuid& receiptId, std::function<void(bool)> completion);
    // The loads of _receiptView (receipts of a day, of a customer) and of _commissionView
    // replace the list: only the latest load of a list applies. The reply of a load that a
    // later one replaced is dropped, the list left alone and its completion not called.
    // Keeps the days whose sales or orders amount is not zero in _commissionView, which is
    // emptied when the request is sent.
    void loadCommissions(const QString& from, const QString& to, std::function<void(bool)> completion);
    void loadContactReceipts(const QString& contactId, std::function<void(bool)> completion);
    // An empty list when the read fails.
    void loadContactBestsellers(const QString& contactId,
                                std::function<void(QList<std::shared_ptr<ContactBestseller>>)> completion);
    void getDocumentData(const QString& contactId, const QString& documentId,
                         std::function<void(std::optional<QList<std::shared_ptr<Document>>>)> completion);
    void loadContactDocuments(const QString& contactId,
                              std::function<void(std::optional<QList<std::shared_ptr<Document>>>)> completion);
    // Whether the list came, and how many documents it holds (false and 0 when it did not).
    void loadContactDocumentIds(const QString& contactId, std::function<void(bool, qint64)> completion);
    void loadAttachmentTypes(std::function<void(bool)> completion);
    // Without a product family nothing is sent: false and an empty _movementView.
    void loadContactMovements(const QString& contactId, const QList<qint64>& productFamilyIds,
                              std::function<void(bool)> completion);
    // The first invoice of the receipt, null when there is none.
    void loadReceiptInvoice(const QString& receiptId, std::function<void(std::shared_ptr<LoadedInvoice>)> completion);
    void loadReceiptPayments(const QString& receiptId,
                             std::function<void(QList<std::shared_ptr<ReceiptPayment>>)> completion);
    void getReceiptMovements(const QUuid& receiptId,
                             std::function<void(std::optional<QList<std::shared_ptr<Movement>>>)> completion);
    // The receipt when exactly one came back, else null.
    void getReceipt(const QString& receiptId, std::function<void(std::shared_ptr<Receipt>)> completion);
    void loadSales(std::function<void(std::optional<QList<std::shared_ptr<Sales>>>)> completion);
    void loadFamilySales(std::function<void(QList<std::shared_ptr<ContactBestseller>>)> completion);
    // The closes of the logged-in user; null at once when no user name is saved.
    void loadFiscalDayCloses(const QString& start, const QString& end,
                             std::function<void(std::optional<QList<std::shared_ptr<FiscalDayClosesViewer>>>)>
                                 completion);
    void loadStoreDayCloses(const std::optional<QUuid>& storeDayCloseId, const std::optional<QString>& start,
                            const std::optional<QString>& end,
                            std::function<void(std::shared_ptr<StoreDayClosesResponse>)> completion);
    // By the write road (reports/DayCloseWrites): done with the saved close's id in the reply,
    // which is the close (WriteOutcome::body).
    void saveStoreDayClose(std::shared_ptr<StoreDayClosesRequest> request, std::function<void(WriteOutcome)> completion);
    // The invoices of a period, listed ("L") or handed over ("E", by the write road); done with
    // result code 0, the reply (an ElectronicInvoiceResponse) in WriteOutcome::body.
    void loadElectronicInvoice(std::shared_ptr<ElectronicInvoiceRequest> request,
                               std::function<void(WriteOutcome)> completion);
    // By the write road; done with result code 0.
    void addElectronicInvoiceSender(std::shared_ptr<EIAddSenderRequest> request, std::function<void(WriteOutcome)> completion);
    // Done with result code 0, the reply (a HealthInsuranceResponse) in WriteOutcome::body.
    void loadHealthInsurance(std::shared_ptr<HealthInsuranceRequest> request, std::function<void(WriteOutcome)> completion);

    // ---- Server reports and e-mail -------------------------------------------------------------
    // Each report completes with the reply as it came (whatever its ResultCode), else with an
    // empty reply whose ResultCode is -1. A request that names no real receipt, customer,
    // order, row or prescription (hasReferenceId()) is not sent and gets that empty reply.
    void getInvoice(std::shared_ptr<InvoiceRequest> request, std::function<void(std::shared_ptr<InvoiceResult>)> completion);
    void getDataReport(std::shared_ptr<DataReportRequest> request,
                       std::function<void(std::shared_ptr<ReportResult>)> completion);
    void loadDataReport(const QString& attachmentId, std::function<void(std::shared_ptr<ReportResult>)> completion);
    void getConformityReport(std::shared_ptr<ConformityReportRequest> request,
                             std::function<void(std::shared_ptr<ReportResult>)> completion);
    void getWorkOrderReport(std::shared_ptr<WorkOrderReportRequest> request,
                            std::function<void(std::shared_ptr<WorkOrderReportResult>)> completion);
    void getClinicalStatusReport(std::shared_ptr<ClinicalStatusReportRequest> request,
                                 std::function<void(std::shared_ptr<ClinicalStatusReportResult>)> completion);
    // Done only with ResultCode 0.
    void sendEmail(std::shared_ptr<EmailRequest> request, std::function<void(WriteOutcome)> completion);
    void sendWorkOrderEmail(std::shared_ptr<EmailWORequest> request, std::function<void(WriteOutcome)> completion);

    // ---- Catalogue master data -----------------------------------------------------------------
    // A search text narrows a list to the entries whose name holds it (an empty text too);
    // none sends no text filter. The loads that fill a cached field complete with whether
    // a list arrived; a failed load leaves the field as it was.
    void loadSeasons(const std::optional<QString>& searchText, std::function<void(bool)> completion);
    // Matches the name or the code.
    void loadSizeClasses(const std::optional<QString>& searchText, std::function<void(bool)> completion);
    // The one size class of that id, else null. Quiet: no overlay, no indicator.
    void getSizeClass(qint64 sizeClassId, std::function<void(std::shared_ptr<SizeClass>)> completion);
    // Quiet: no overlay, no indicator.
    void loadVats(const std::optional<QString>& searchText, std::function<void(bool)> completion);
    // The one VAT code of that id, else null.
    void getVat(qint64 vatId, std::function<void(std::shared_ptr<Vat>)> completion);
    void loadProducers(const std::optional<QString>& searchText, std::function<void(bool)> completion);
    // In the server's order.
    void loadProducerLines(qint64 producerId, const std::optional<QString>& searchText,
                           std::function<void(bool)> completion);
    // Stored with the codes that are not whole numbers first, then the numeric ones ascending.
    void loadSizes(qint64 sizeClassId, std::function<void(bool)> completion);
    void loadColors(qint64 colorGroupId, const std::optional<QString>& searchText, std::function<void(bool)> completion);
    // The first group of that name; a group of id -1 without a name when none has it; null
    // when no list came.
    void getColorGroup(const QString& name, std::function<void(std::shared_ptr<ColorGroup>)> completion);
    // The new barcode of a style, or the empty text.
    void generateBarcode(qint64 barcodeTypeId, qint64 styleId, bool isDefault, std::function<void(QString)> completion);
    // The VAT rates of the login's country; only a list with entries replaces countryVats().
    void loadCountryVats(std::function<void(bool)> completion);
    // Two-level trees: parent 0 gives the first level, an entry's keyId the entries under it.
    void loadFrameProducerLines(
        qint64 parentId, const std::optional<QString>& searchText,
        std::function<void(std::optional<QList<std::shared_ptr<WSFramesProducerLinesView>>>)> completion);
    void loadLensProducerLines(
        qint64 parentId, const std::optional<QString>& searchText,
        std::function<void(std::optional<QList<std::shared_ptr<WSLensProducerLinesView>>>)> completion);
    void loadTreatmentProducerLines(
        qint64 parentId, const std::optional<QString>& searchText,
        std::function<void(std::optional<QList<std::shared_ptr<WSTreatmentsProducerLinesView>>>)> completion);

    // ---- Product editor data -------------------------------------------------------------------
    // The generic attribute lists, null when none came; lists 0 to 7 with the names that are
    // not whole numbers first, then the numeric ones ascending; 8 and 9 in the server's order.
    void loadProductAttributes0(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute0>>>)> completion);
    void loadProductAttributes1(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute1>>>)> completion);
    void loadProductAttributes2(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute2>>>)> completion);
    void loadProductAttributes3(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute3>>>)> completion);
    void loadProductAttributes4(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute4>>>)> completion);
    void loadProductAttributes5(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute5>>>)> completion);
    void loadProductAttributes6(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute6>>>)> completion);
    void loadProductAttributes7(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute7>>>)> completion);
    void loadProductAttributes8(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute8>>>)> completion);
    void loadProductAttributes9(std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute9>>>)> completion);
    // Posts the whole product (by the write road: catalog/ProductWrites); done with result code 0.
    void saveCustomProduct(std::shared_ptr<CustomProduct> product, std::function<void(WriteOutcome)> completion);
    void loadMaterials(std::function<void(std::optional<QList<std::shared_ptr<Material>>>)> completion);
    // The companies of type SUP.
    void loadSuppliers(const std::optional<QString>& searchText,
                       std::function<void(std::optional<QList<std::shared_ptr<Company>>>)> completion);
    // A text resource in languageCode, or null. Quiet: no overlay, no indicator.
    void getCustomResource(const QString& name, const QString& category,
                           std::function<void(std::optional<QString>)> completion);
    // True when the server answered that no product has the code, false when one has it;
    // none when no answer came.
    void findProductByCode(const QString& code, std::function<void(std::optional<bool> isFree)> completion);
    // The products that have the code, with their id, code, name and barcode; none when no list came.
    void findProductsWithCode(const QString& code,
                              std::function<void(std::optional<QList<std::shared_ptr<CustomProduct>>>)> completion);
    // The features of the family or of the subfamily, with their values.
    void loadFeatures(std::optional<qint64> productFamilyId, std::optional<qint64> productSubfamilyId,
                      std::function<void(std::optional<QList<std::shared_ptr<Features>>>)> completion);
    // The visible values of a feature.
    void loadFeatureValues(qint64 featureId,
                           std::function<void(std::optional<QList<std::shared_ptr<FeatureValues>>>)> completion);
    void loadProductFeatures(const QString& productId,
                             std::function<void(std::optional<QList<std::shared_ptr<FeaturesForProduct>>>)> completion);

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
    // The same, told apart: `answered` false when the read failed (no answer, a refusal, a body
    // that does not read); answered without a time when the back office has no such order.
    void readWorkOrderModifyTime(std::function<void(bool answered, std::optional<QDateTime> time)> completion);
    // The order of that id as the back office files it (its own fields, no rows, customer or
    // actions); the shared state is not touched. None when it could not be read; a null order
    // when the back office has none of that id.
    void findWorkOrder(const QString& orderId, std::function<void(std::optional<std::shared_ptr<WorkOrder>>)> completion);
    // Removes the order's delivery action; done only with ResultCode 0.
    void removeExistingRVSAction(const QString& actionId, std::function<void(WriteOutcome)> completion);
    // The rows (or the actions) of `order` into the current order, when that is still the
    // order of the same id. When no list comes, or the current order is another by then, the
    // current order keeps the rows (actions) it had and the completion gets false.
    void loadWorkOrderDetails(std::shared_ptr<WorkOrder> order, std::function<void(bool)> completion);
    void loadWorkOrderActions(std::shared_ptr<WorkOrder> order, std::function<void(bool)> completion);
    // Whether an action of the receipt exists; none when no list came. Shows no overlay.
    void hasOrderActionForReceipt(const QUuid& receiptId, std::function<void(std::optional<bool>)> completion);
    // Posts the action without its receipt (the action's receipt is cleared). Done on a 2xx.
    void createOrderAction(std::shared_ptr<WorkOrderAction> action, std::function<void(WriteOutcome)> completion);
    void confirmOrderAndDetails(std::function<void(bool)> completion);
    // The confirmation of the order of that id read as every write is: done when the reply's
    // value is true, refused when it is false or an error, lost without an answer.
    void confirmOrderAndDetails(const QString& orderId, std::function<void(WriteOutcome)> completion);
    // Done only with ResultCode 0 (its body the TransactionResponse, which sets transactionId
    // when it names one); a write on the write road.
    void saveWorkOrderTransaction(std::shared_ptr<WorkOrder> order, std::function<void(WriteOutcome)> completion);
    // True for a response below 300. A kit without a whole-number store and till or a
    // parent row id sends nothing and gives false.
    void assembleKit(const AssembleKit& kit, std::function<void(bool)> completion);
    // Done only with ResultCode 0; a refusal's reasons also go to the log. A write on the
    // write road.
    void saveWorkOrder(std::shared_ptr<WorkOrder> order, std::function<void(WriteOutcome)> completion);
    void loadItemTemplates(std::optional<qint64> itemTemplateId, const std::optional<QString>& name,
                           std::function<void(std::optional<QList<std::shared_ptr<ItemTemplate>>>)> completion);
    // The text of the order's SMS: done only with ResultCode 0, its body the WOSMSMessageResponse.
    void getWorkOrderSMSMessage(std::shared_ptr<WOSMSMessageRequest> request, std::function<void(WriteOutcome)> completion);
    // Done only with ResultCode 0.
    void sendWorkOrderSMS(std::shared_ptr<WOSendSMSRequest> request, std::function<void(WriteOutcome)> completion);
    // The id of the current order's delivery ("RVS") action.
    void getDeliveryActionId(std::function<void(std::optional<QString>)> completion);
    // Work orders price themselves through the promotions engine of the shared instance
    // (the request of calculatePromotions), unless another engine was set
    // (WorkOrder::setPromotionsEngine).
    static void installWorkOrderPromotionsEngine();

private:
    struct Session;

    StateController();
    static std::shared_ptr<StateController>& sharedSlot();
    bool isShared() const;

    // A handler that runs only while its load is the latest of `loads` (begun now).
    ReplyHandler latestLoad(Generation StateController::*loads, ReplyHandler handler);
    // The current work order's voucher use, answered to `handler`.
    void sendVoucherUse(ReplyHandler handler);
    // A charge of `amount` on the payment terminal, answered to `handler`.
    void sendTerminalPayment(double amount, ReplyHandler handler);

    std::shared_ptr<Session> session_;
    // The loads that replace _receiptView, and _commissionView.
    Generation receiptViewLoads_;
    Generation commissionViewLoads_;
    std::optional<QList<std::shared_ptr<Country>>> countries_;
    std::optional<QList<std::shared_ptr<CountryVat>>> countryVats_;
};
