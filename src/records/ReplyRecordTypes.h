/*
 * Ties a compile-time list of reply types to a run-time number, so that one generic visitor can be
 * run on a type picked by index. The caller passes an index and a visitor to visit(), which wraps
 * the index into range and calls the visitor's templated call operator for the type at that place.
 * The type travels only as a template argument: no record is created here, and the visitor makes
 * its own if it needs one. Nothing is stored, so calls do not depend on each other.
 */
#pragma once
// Every record that a back-office reply is read into, in one list: the OData list replies
// and the single-object replies. Whatever walks all replies (the fuzz target of the reply
// reader, checks over every record) takes them from here; a new reply record joins the list.

#include "records/AuthorizationRecords.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ClinicalStatus.h"
#include "records/Contact.h"
#include "records/ContainerRecords.h"
#include "records/CustomerCompanionRecords.h"
#include "records/DayCloseRecords.h"
#include "records/DocumentRecords.h"
#include "records/ElectronicInvoiceRecords.h"
#include "records/GenericResponses.h"
#include "records/HealthInsuranceRecords.h"
#include "records/LoyaltyRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/PlaceRecords.h"
#include "records/PrescriberRecords.h"
#include "records/ProductEditorRecords.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderDetail.h"
#include "records/WorkOrderDetailGlasses.h"
#include "records/WorkOrderRequests.h"
#include "records/WorkOrderSupportRecords.h"
#include "records/WorkOrderViews.h"

#include <cstddef>
#include <utility>

// The RecordType constraint is checked for each entry, so a type that is not a record stops the
// build here and not inside a visitor. Order matters to callers that keep an index: inserting a
// type moves the ones after it, and any change in length also changes where larger indexes wrap
// to. A type listed twice would be reached by two indexes.
template <RecordType... R>
struct RecordTypeList
{
    // Indexes from 0 to size - 1 reach each entry once, which is how a caller walks the whole
    // list. The list needs at least one type, because visit() divides by this number.
    static constexpr std::size_t size = sizeof...(R);

    // Calls visit.template operator()<R>() with the record at `index` (taken modulo size).
    template <class Visit>
    static void visit(std::size_t index, Visit&& visit)
    {
        // Wrapping lets a caller pass any number, such as one taken from fuzz input, without a
        // range check. With three types, index 4 becomes 1 and picks the second type, and index 3
        // becomes 0 and picks the first.
        index %= size;
        // Counts through the pack in the fold below, which runs left to right and raises position
        // once per type, so exactly one comparison matches. The visitor's operator is compiled for
        // every type in the list although one call runs it for a single type, so its body must be
        // valid for all of them. The trailing 0 gives both branches of the conditional the same
        // type, so the visitor may return void; whatever it returns is dropped.
        std::size_t position = 0;
        ((position++ == index ? (visit.template operator()<R>(), 0) : 0), ...);
    }
};

using ReplyRecordTypes = RecordTypeList<
    // OData list replies ({"value": [...]}).
    AppointmentsResponse,
    AuthorizationRequestResponse,
    BarcodeTypesResponse,
    CitiesResponse,
    ClinicalParameterResponse,
    ClinicalStatusResponse,
    ColorGroupsResponse,
    ColorsResponse,
    CommissionsResponse,
    CompaniesResponse,
    ContactBestsellerResponse,
    ContactClusterDetailsResponse,
    ContactClustersResponse,
    ContactDuplicatesResponse,
    ContactsResponse,
    CountriesResponse,
    CountryVatsResponse,
    CustomProductResponse,
    DiscountCausesResponse,
    DocumentTypesResponse,
    DocumentsResponse,
    FeatureValuesResponse,
    FeaturesForProductResponse,
    FeaturesResponse,
    FidelityCardResponse,
    FidelityCardTypesResponse,
    FiscalDayClosesViewerResponse,
    ItemTemplateDetailResponse,
    ItemTemplateResponse,
    LoadInvoiceResponse,
    MaterialResponse,
    MovementsResponse,
    PaymentTypesResponse,
    PrescriberResponse,
    ProducerLinesResponse,
    ProducersResponse,
    ProducersViewResponse,
    ProductAttribute0Response,
    ProductAttribute1Response,
    ProductAttribute2Response,
    ProductAttribute3Response,
    ProductAttribute4Response,
    ProductAttribute5Response,
    ProductAttribute6Response,
    ProductAttribute7Response,
    ProductAttribute8Response,
    ProductAttribute9Response,
    ProductContainerDetailsResponse,
    ProductContainerResponse,
    ProductFamiliesResponse,
    ProductFeaturesResponse,
    ProductImagesResponse,
    ProductSubfamiliesResponse,
    ReceiptPaymentResponse,
    ReceiptsResponse,
    SalesResponse,
    SeasonsResponse,
    SecuritySystemUserResponse,
    SizeClassesResponse,
    SizesResponse,
    StoresResponse,
    StyleAttributesResponse,
    StyleBarcodesResponse,
    UserRolesResponse,
    VatsResponse,
    VoucherGeneratorsResponse,
    WSBarcodeInfoResponse,
    WSFramesProducerLinesViewResponse,
    WSLensProducerLinesViewResponse,
    WSProductsViewResponse,
    WSStylesViewResponse,
    WSTreatmentsProducerLinesViewResponse,
    WSWorkOrderDetailsViewResponse,
    WSWorkOrdersViewResponse,
    WorkOrderActionsResponse,
    WorkOrderDetailCustomizationsResponse,
    WorkOrderDetailDiscountsResponse,
    WorkOrderDetailGlassesResponse,
    WorkOrderDetailsResponse,
    WorkOrdersResponse,
    // Single-object replies.
    BooleanResponse,
    ContactVouchersResponse,
    CreateVoucherResponse,
    DecodeBarcodeResult,
    DecodeFiscalCodeResponse,
    DecodeStylesAndBarcodes::DecodeBarcodeResult,
    DefaultPromoEngineResponse,
    DefaultResponse,
    ElectronicInvoiceResponse,
    FidelityCardTypeEngineResponse,
    FidelityResponse,
    FiscalCodeResponse,
    GetPendingPaymentsResponse,
    GetRedemptionRulesResponse,
    GoogleAddress,
    HealthInsuranceResponse,
    IntegerResponse,
    InvoiceResult,
    PTTransactionResult,
    PromoEngineResponse,
    RegisterClientFidelityResponse,
    StoreDayClosesResponse,
    StoreInformationResponse,
    StoreSetup_Result,
    StringResponse,
    TransactionResponse,
    UseVoucherResult,
    UserValidationResponse,
    ValidateFiscalCodeCheckDigitResponse,
    ValidateVoucherResponse,
    WelcomeVoucherResponse>;
