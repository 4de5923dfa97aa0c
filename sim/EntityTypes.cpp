/*
 * Holds the data model of the simulated store, and checks and shapes OData requests against it.
 * Compact declaration texts are parsed once, on first use, into a table of entity types that then
 * stays unchanged, and the pointers handed out by the lookups lead into it. For a read, queryFault
 * resolves the paths and has filterFault type the $filter, while shaped and shapedEntity apply
 * $expand and $select to the records. A body to be written is held against the same table by
 * bodyFault. The shaping relies on a check made while the table is built: each navigation leads to
 * a declared type.
 */
#include "sim/EntityTypes.h"
#include "sim/JsonValues.h"
#include "sim/RequestBodies.h"


namespace sim::entities {
namespace {

// Each type as "Name:type" words: int, num, dec, text, bool, date, guid and obj ("!" after the
// type for a member a body must carry), and its navigations as "Name:Target" ("*" after the
// target for a list).
struct Declaration
{
    // The key in the type table. makeTypes inserts by name, so of two declarations with one name
    // only the later would remain.
    const char* name;
    // Null marks a type whose members are made by code; makeTypes then takes
    // clinicalStatusMembers().
    const char* members;
    // Empty for a type that leads nowhere, so that a declaration may leave it out.
    const char* navigations = "";
};

// What the three product views share (WSBarcodeInfo, WSStyleInfo, WSProductsView).
#define BREVAN_PRODUCT_MEMBERS                                                                                          \
    "ProductId:text Code:text Name:text Barcode:text StyleId:int StoreId:int ColorName:text SizeCode:text SalePrice:dec " \
    "Discount:dec FiscalPrinterDepartment:int VatId:int VatRate:dec WOVatId:int WOVatRate:dec UnitOfMeasure:text "       \
    "DecimalPlaces:int IsPriceChangeRequired:bool IsPosSaleEnabled:bool IsOutOfStockSaleEnabled:bool "                   \
    "IsWorkOrderSaleEnabled:bool IsDiscountEnabled:bool MedicalDevice:bool AvailableStockQuantity:int Description:text " \
    "ImageIcon:text FiscalExpenseTypeId:int FiscalExpenseTypeCode:text HasSerialNumber:bool SerialNumber:text "          \
    "ProductFamilyId:int ProductFamilyCode:text ProductFamilyName:text ProductSubfamilyId:int ProductSubfamilyCode:text " \
    "ProductSubfamilyName:text Product:text Quantity:dec ProducerId:int ProducerCode:text ProducerName:text "            \
    "CreateTime:date "

// Only the identifier and the two names are required in a body. This text has no space at its end,
// so a word joined after it would need one in front. The product text above does end in a space,
// and its users join their own words to it directly.
#define BREVAN_CONTACT_MEMBERS                                                                                           \
    "ContactId:guid! NumericId:int ExternalCode:text FirstName:text! LastName:text! VatCode:text FiscalCode:text "       \
    "StreetName:text StreetNumber:text ApartmentNumber:int PostalCode:text City:text RegionCode:text CountryId:int "     \
    "RestrictedTrafficZone:bool Lift:bool Tel:text Mobile:text Fax:text Email:text BirthDate:date BirthCity:text "       \
    "Gender:text CreateTime:date LastUpdateTime:date TransferTime:date Notes:text CreateStoreId:int IsUE:bool "           \
    "IsLegalPerson:bool AuthMarketingNotifications:bool AuthMarketingAnalysis:bool AuthSensitiveData:bool "              \
    "AuthThirdPartiesAnalysis:bool PublicAdministrationCode:text EIDestinationCode:text PrivacySignTime:date "           \
    "FidelityCustomerId:text"

// The compiler joins the neighbouring literals into one text, so a broken line must end in a
// space: "Code:text" and "Name:text" joined without one would read as a member Code of the unknown
// type "textName:text" and stop the program. The order of the entries is free, because navigation
// targets are checked after all are read. One entry governs filters, $select, answers and bodies
// alike, and a record's key that is not declared here is left out of answers.
const Declaration declarations[] = {
    // The store and its setup.
    {"Stores",
     "StoreId:int Code:text ExternalCode:text Name:text Description:text Address:text StreetNumber:text "
     "ApartmentNumber:text PostalCode:text City:text RegionCode:text Tel:text Fax:text Email:text",
     "Companies:Companies"},
    {"Companies",
     "CompanyId:int Code:text ExternalCode:text Name:text Description:text VatCode:text FiscalCode:text Type:text "
     "IsConsignment:bool IsDefaultCompany:bool Address:text PostalCode:text City:text RegionCode:text Tel:text Fax:text "
     "Email:text StreetNumber:text ApartmentNumber:text PaymentTypeId:int BanckId:int VatId:int IsGoodsSupplier:bool "
     "ZoneId:int IsolationLevel:int OwnerName:text HealthInsuranceCode:text DocumentHeaderImage:text"},
    {"PosPaymentTypes",
     "PosPaymentTypeId:int Name:text IsMoneyMovementEnabled:bool Code:text CategoryCode:text ImageIcon:text "
     "IsEnabled:bool PaymentIndex:int BackColor1:text BackColor2:text ExternalCode:text IsRefundEnabled:bool "
     "RoundingMode:int"},
    {"Vats", "VatId:int Code:text Name:text"},
    {"CountryVats",
     "CountryVatId:int Code:text Name:text VatId:int CountryId:int Rate:num FiscalPrinterDepartment:int "
     "IsPosVisible:bool PrinterVatGroup:int"},
    {"DiscountCauses",
     "DiscountCauseId:int Code:text Name:text CountryId:int MaxDiscount:dec MaxValoricDiscount:dec IsEnabled:bool "
     "IsFixedDiscount:bool"},
    {"VoucherGenerators",
     "VoucherGeneratorId:int Code:text Name:text StyleId:int VoucherType:text IsGiftCard:bool IsolationLevel:int "
     "ValidityDays:int ValidityStartDate:date IsPlasticGift:bool Message:text MinValue:num MaxValue:num "
     "IsRefundable:bool AssignExistingCode:bool MaxUseCount:int Cumulative:bool IsScalable:bool IsPOSVisible:bool "
     "PrintBarcode:bool RepositoryType:text RepositoryWSAddress:text AllowReuse:bool CategoryCode:text "
     "IsRedeemedByPromotion:bool CumulativeCount:int CodeAssignmentMode:text PosPaymentTypeId:int DiscountCauseId:int "
     "Prefix:text RedemptionType:int"},
    // The catalogue.
    {"ProductFamilies", "ProductFamilyId:int Code:text Name:text SizeClassId:int VatId:int"},
    {"ProductSubfamilies", "ProductSubfamilyId:int Code:text Name:text ProductFamilyId:int"},
    {"WSBarcodeInfo", BREVAN_PRODUCT_MEMBERS},
    {"WSStyleInfo", BREVAN_PRODUCT_MEMBERS "IsDefault:bool"},
    {"WSProductsView",
     BREVAN_PRODUCT_MEMBERS "CountryVatId:int DefaultBarcode:text DisableTime:date SoldQuantity:int VatName:text "
                            "VatCode:text ProducerLineId:int ProducerLineName:text SeasonId:int SeasonName:text "
                            "SizeClassId:int SizeClassName:text"},
    {"WSStylesView",
     "StoreId:int StyleId:int Barcode:text ProductId:text ProductName:text ColorId:int ColorName:text SizeId:int "
     "SizeCode:text AvailableStockQuantity:int SalePrice:dec Discount:dec StyleAttributeId:int StyleAttributeName:text "
     "ColorGroupId:int ColorGroupName:text"},
    {"ProductImages", "ProductImageId:int ProductId:text ProductImage:text ProductImageIcon:text IsDefault:bool"},
    {"WSProductInfo",
     "StoreId:int ProductId:text StyleId:int ProductCode:text ProductName:text Barcode:text ProducerId:int "
     "ProducerCode:text ProducerName:text ProducerLineId:int ProducerLineName:text SupplierId:int SupplierName:text "
     "SeasonId:int SeasonName:text MaterialId:int MaterialName:text ColorGroupId:int ColorGroupName:text ColorId:int "
     "ColorName:text ProductSubfamilyId:int ProductSubfamilyName:text ProductFamilyName:text ProductFamilyId:int "
     "SizeClassId:int SizeClassName:text SizeId:int SizeCode:text SeasonalityName:text ProductTypeName:text "
     "ProductGroupName:text CompositionName:text ThemeName:text EventName:text LinkageName:text "
     "UnitOfMeasureName:text OriginCountryName:text VatCode:text VatName:text CustomCode:text Description:text "
     "IsPriceChangeRequired:bool IsManualVoucher:bool HasSerialNumber:bool MedicalDevice:bool IsSensitive:bool "
     "IsReplenishable:bool IsReorderable:bool IsNickelFree:bool IsPosSaleEnabled:bool IsWorkOrderSaleEnabled:bool "
     "IsOutOfStockEnabled:bool IsDiscountEnabled:bool IsSyncEnabled:bool VolumeInCm3:int WeightInGrams:int "
     "MinReorderQty:int SalePrice:dec AcquisitionPrice:dec AvailableStockQuantity:int Attribute0Id:int "
     "Attribute0Name:text Attribute0Code:text Attribute1Id:int Attribute1Name:text Attribute1Code:text "
     "Attribute2Id:int Attribute2Name:text Attribute2Code:text Attribute3Id:int Attribute3Name:text "
     "Attribute3Code:text Attribute4Id:int Attribute4Name:text Attribute4Code:text Aattribute5Id:int "
     "Attribute5Name:text Attribute5Code:text Attribute6Id:int Attribute6Name:text Attribute6Code:text "
     "Attribute7Id:int Attribute7Name:text Attribute7Code:text Attribute8Id:int Attribute8Name:text "
     "Attribute8Code:text Attribute9Id:int Attribute9Name:text Attribute9Code:text",
     "ProductImages:ProductImages*"},
    {"SizeClasses", "SizeClassId:int Code:text Name:text"},
    {"Sizes", "SizeId:int Code:text SizeClassId:int"},
    {"Producers", "ProducerId:int Code:text Name:text ProducerTypeId:int"},
    {"ProducerLines", "ProducerLineId:int Code:text Name:text ProducerId:int"},
    // The pickers' trees: a producer under 0 with its own key, its lines under that key (the
    // producer's id negated).
    {"WSFramesProducerLinesView", "ParentId:int KeyId:int Name:text"},
    {"WSLensProducerLinesView", "ParentId:int KeyId:int Name:text"},
    {"WSTreatmentsProducerLinesView", "ParentId:int KeyId:int Name:text"},
    {"ColorGroups", "ColorGroupId:int Name:text"},
    {"Colors", "ColorId:int Code:text Name:text ColorGroupId:int"},
    {"Seasons", "SeasonId:int Code:int Name:text StartDate:date EndDate:date IsEnabled:bool"},
    {"Materials", "MaterialId:int Code:text Name:text"},
    {"Features",
     "FeatureId:int ProductFamilyId:int ProductSubfamilyId:int Name:text Code:text EditorType:text IsVisible:bool "
     "IsRequired:bool DefaultValueId:int SortIndex:int",
     "FeatureValues:FeatureValues*"},
    {"FeatureValues", "FeatureValueId:int FeatureId:int Value:text SortIndex:int IsVisible:bool"},
    {"FiscalExpenseTypes", "FiscalExpenseTypeId:int Code:text Name:text"},
    // Receipts and their rows.
    {"Receipts",
     "ReceiptId:guid StoreId:int CashRegister:int Day:date CreateTime:date ReceiptNumber:int InvoiceNumber:text "
     "TotalAmount:dec DiscountValue:dec FiscalCode:text TransactionSign:int ReceiptBarcode:text OrderId:guid "
     "ReceiptType:text ContactId:guid ReceiptLines:text ZReportNumber:int FiscalPrinterSN:text HasLotteryCode:bool "
     "ReceiptFiscalNumber:int TransactionNumber:int",
     "Contacts2:Contacts ReceiptPayments:ReceiptPayments*"},
    {"ReceiptPayments", "ReceiptPaymentId:guid ReceiptId:guid PosPaymentTypeId:int Amount:dec",
     "PosPaymentTypes:PosPaymentTypes"},
    {"WSMovementsView",
     "MovementId:guid MovementTime:date MovementNumber:int StoreId:int CashRegister:int StyleId:int "
     "GrossUnitValueVatIncluded:dec NetRowValueVatIncluded:dec NetUnitValueVatIncluded:dec NetRowValueVatExcluded:dec "
     "Quantity:dec TotalDiscountValue:dec ReceiptId:guid ReceiptNumber:int ContactId:guid ProductFamilyId:int "
     "VatId:int VatRate:num FiscalExpenseTypeId:int MedicalDevice:bool",
     "WSStyleInfo:WSStyleInfo WSBarcodeInfo:WSBarcodeInfo"},
    {"Invoices",
     "InvoiceId:guid StoreId:int InvoiceNumber:text InvoiceDate:date DocumentType:text SourceCompanyId:int "
     "PaymentTypeId:int Notes:text GrossValueVatExcluded:dec Discount:dec VatValue:dec NetValueVatIncluded:dec "
     "CurrencyId:text PdfDocument:text ReceiptId:guid ContactId:guid Sent:bool",
     "Contacts:Contacts"},
    {"WSSalesView", "RowNumber:int Month:int Year:int Total:dec StoreId:int"},
    {"WSFamilySalesView", "StoreId:int ProductFamilyId:int ProductFamilyName:text SalesNetValue:dec CreateTime:int"},
    {"WSCommissionsView", "StoreId:int Day:date OrdersAmount:dec SalesAmount:dec"},
    // Customers.
    {"Contacts", BREVAN_CONTACT_MEMBERS,
     "FidelityCards:FidelityCards Countries:Countries ContactClusterDetails:ContactClusterDetails*"},
    {"FidelityCards",
     "ContactId:guid! FidelityCardTypeId:int! CardBarcode:text! IsEnabled:bool ActivationStoreId:int "
     "ActivationTime:date PendingRequestTime:date CardInfo:obj",
     "FidelityCardTypes:FidelityCardTypes"},
    {"FidelityCardTypes",
     "FidelityCardTypeId:int Name:text CompanyId:int SpendAmountForPoint:dec Discount:dec IsEnabled:bool "
     "FidelityRedemptionTypeId:int Code:text IsDefault:bool MaxAllowedPointsPerTransaction:int RepositoryType:text "
     "Prefix:text VoucherGeneratorId:int VoucherValue:dec CanEnrollVirtual:bool CanEnrollCustomer:bool "
     "CanUpdateCustomer:bool"},
    {"Countries", "CountryId:int Code:text NumericCode:int IsUE:bool Name:text CurrencyId:text CodeISO2:text"},
    {"Cities", "CityId:int Code:text Name:text RegionCode:text"},
    {"ContactClusters", "ContactClusterId:int Code:text Name:text ClusterCategoryId:int Notes:text IsActive:bool"},
    {"ContactClusterDetails",
     "ContactClusterDetailId:int ContactClusterId:int ContactId:guid ContactExternalCode:text IsEnabled:bool "
     "TransferTime:date LastUpdateTime:date",
     "ContactClusters:ContactClusters"},
    {"AuthorizationRequests",
     "AuthorizationRequestId:int! StoreId:int CashRegister:int Reason:text Signature:text Document:text "
     "AuthMarketingNotifications:bool AuthMarketingAnalysis:bool AuthSensitiveData:bool AuthThirdPartiesAnalysis:bool"},
    {"Prospects",
     "ProspectsId:guid! FirstName:text! LastName:text! Tel:text Email:text! Notes:text AuthSensitiveData:bool!"},
    {"Appointments",
     "UniqueID:int StartDate:date! EndDate:date! AllDay:bool Subject:text Location:text Description:text Status:int "
     "Label:int StoreId:int! ContactId:guid",
     "Contacts:Contacts"},
    {"WSDocumentsView",
     "DocumentId:text Name:text CreateTime:date ContactId:text DocumentType:int LayoutId:int LayoutType:text "
     "BinaryData:text InvoiceNumber:text DocumentTypeName:text"},
    {"AttachmentTypes", "AttachmentTypeId:int Description:text"},
    {"WSContactBestsellersView",
     "ContactId:guid ProductFamilyId:int ProductFamilyName:text Quantity:dec SalesNetValue:dec CreateTime:int"},
    // Prescriptions.
    {"ClinicalStatus", nullptr, // made below, with its refraction texts
     "Contacts:Contacts Prescribers:Prescribers SecuritySystemUser1:SecuritySystemUser"},
    {"SecuritySystemUser", "Oid:guid UserName:text"},
    {"ClinicalParameters", "ClinicalParameterId:int Name:text Value:text"},
    {"Prescribers",
     "PrescriberId:guid! Type:text Name:text! StoreId:int Address:text Region:text Tel:text Notes:text CountryId:int "
     "City:text"},
    // Work orders.
    {"Orders",
     "OrderId:guid OrderNumber:int Name:text ExternalCode:text Barcode:text CreateContactId:guid CreateStoreId:int "
     "CreateCompanyId:int AlternativeAddressId:text DestinationStoreId:int DeliveryStoreId:int CreateTime:date "
     "CreateUserId:guid DeliveryDate:date OrderTypeId:int PaymentTypeId:int CertifyTime:date Notes:text "
     "CloseTime:date SupplierCompanyId:int ExpireTime:date IsInvoiceMandatory:bool PrintInvoice:bool CancelTime:date "
     "VoucherValue:dec NetValueVatIncluded:dec LastActionIndex:int TotalGrossValueVatExcluded:num TrackingNumber:text "
     "GrossValueVatIncluded:dec DiscountValue:dec AdvanceRequiredValue:dec AdvancePayedValue:dec CurrencyId:text "
     "SaleState:int ModifyTime:date TransferTime:date ReceivedTime:date ReceivedState:int VatId:int "
     "AllowSendToHealthInsurance:bool PosAllowModifyContact:bool PosAllowAddProducts:bool PosAllowChangePrices:bool "
     "PosAllowApplyPromotions:bool VoucherCode:text VoucherUnlockCode:text",
     "Contacts:Contacts OrderDetails:OrderDetails* OrderActions:OrderActions*"},
    {"OrderDetails",
     "OrderDetailId:guid OrderId:guid ParentOrderDetailId:guid OrderDetailRowNumber:int RowType:text Barcode:text "
     "ProductCode:text ProductName:text ProductFamilyName:text ProductFamilyCode:text ProductSubfamilyName:text "
     "ProductSubfamilyCode:text StyleId:int OrderedQuantity:dec UnitOfMeasureName:text GrossUnitValueVatIncluded:dec "
     "DiscountValue:dec NetRowValueVatIncluded:dec VatId:int VatRate:dec VatValue:dec ApprovedQuantity:dec "
     "WorkApprovedQuantity:dec ApproveTime:date ProcessTime:date CloseTime:date SN:text IsOriginalPriceChanged:bool "
     "DeliveredQuantity:dec ReturnedQuantity:dec SaleState:int PurchaseState:int Notes:text OriginalPrice:dec "
     "FiscalPrinterDepartment:int OperationType:text PrintType:text FiscalExpenseTypeId:int MedicalDevice:bool "
     "ItemTemplateId:int ApplyPromoEngine:bool",
     "FiscalExpenseTypes:FiscalExpenseTypes ItemTemplates:ItemTemplates OrderDetailDiscounts:OrderDetailDiscounts* "
     "OrderDetailGlasses:OrderDetailGlasses OrderDetailCustomizations:OrderDetailCustomizations*"},
    {"OrderDetailDiscounts",
     "OrderDiscountId:text OrderDetailId:guid DiscountType:text DiscountValue:dec PromotionId:int DiscountCauseId:int"},
    {"OrderDetailCustomizations", "OrderDetailCustomizationId:text OrderDetailId:guid FeatureId:int FeatureValue:text",
     "Features:Features"},
    {"OrderDetailGlasses",
     "OrderDetailId:guid ClinicalStatusId:guid GlassesDistanceType:text FrameSuppliedByCustomer:bool FrameA:text "
     "FrameB:text FrameDE:text FrameDistance:text FrameSpace:text LensSaleType:text LensLeftIsNear:bool "
     "LensLeftIsIntermediate:bool LensLeftIsFar:bool LensLeftPD:text LensLeftHorizontalDecentration:text "
     "LensLeftHeight:text LensLeftSpecialBC:text LensLeftVerticalOC:text LensLeftSphere:text LensLeftCylinder:text "
     "LensLeftAxis:text LensLeftAdd:text LensLeftPrism1:text LensLeftBase1:text LensLeftPrism2:text "
     "LensLeftBase2:text LensRightIsNear:bool LensRightIsIntermediate:bool LensRightIsFar:bool LensRightPD:text "
     "LensRightHorizontalDecentration:text LensRightHeight:text LensRightSpecialBC:text LensRightVerticalOC:text "
     "LensRightAxis:text LensRightSphere:text LensRightCylinder:text LensRightAdd:text LensRightPrism1:text "
     "LensRightBase1:text LensRightPrism2:text LensRightBase2:text LensLeftRB:text LensRightRB:text "
     "LensLeftDiameter:int LensRightDiameter:int LensLeftOpticalZone:text LensRightOpticalZone:text "
     "LensLeftFlange:text LensRightFlange:text LensLength:dec LensHeight:dec Bridge:dec SPDFarRight:dec "
     "SPDFarLeft:dec SPDNearRight:dec SPDNearLeft:dec OpticalCenterHeightRight:text OpticalCenterHeightLeft:text "
     "SegmentHeightRight:text SegmentHeightLeft:text DecentralizationRight:text DecentralizationLeft:text "
     "CornealDistanceRight:text CornealDistanceLeft:text PantoscopicAngle:text WindingAngle:text "
     "ClinicalStatusWarnings:text UserPreliminaryWarnings:text LiabilityConfirmed:bool AdoptedSolutions:text "
     "ProvidedIndications:text IsTrainingRequired:bool IsPeriodicalControlRequired:bool "
     "IsPeriodicalMaintenanceRequired:bool ProductionType:text ProductionLocationName:text "
     "AdditionalInterventions:text FilterCategory:text"},
    {"OrderActions",
     "OrderActionId:guid! OrderId:guid! ActionIndex:int ActionIndexRowNumber:int ActionType:text! CreateTime:date "
     "ExpiryTime:date VoucherGeneratorId:int VoucherValue:dec ActionState:int ReceiptId:guid Description:text "
     "TransferTime:date ModifyTime:date Amount:dec CreateUserId:text",
     "Receipts:Receipts"},
    {"ItemTemplates",
     "ItemTemplateId:int Code:text Name:text ProductId:guid Price:dec ModifyTime:date IsEnabled:bool "
     "MinimumAdvanceRequired:num",
     "ItemTemplateDetails:ItemTemplateDetails*"},
    {"ItemTemplateDetails",
     "ItemTemplateDetailId:int ItemTemplateId:int RowType:text MinQuantity:dec Quantity:dec ProductsCriteria:text "
     "Price:dec"},
    // Stock.
    {"ProductContainers",
     "ProductContainerId:guid ProductContainerName:text StoreId:int ProductContainerTypeId:int CreateTime:date "
     "Notes:text DeliveryStoreId:int CauseId:int TransferTime:date EntranceGoodsId:guid"},
};

// Translates a type word of the declarations, already without its "!", into a Type. The words
// match with case.
Type typeNamed(const QString& word)
{
    static const QHash<QString, Type> types{
        {QStringLiteral("int"), Type::Whole},    {QStringLiteral("num"), Type::Number},
        {QStringLiteral("dec"), Type::Decimal},  {QStringLiteral("text"), Type::Text},
        {QStringLiteral("bool"), Type::Truth},   {QStringLiteral("date"), Type::DateTime},
        {QStringLiteral("guid"), Type::Guid},    {QStringLiteral("obj"), Type::Complex},
    };
    const auto found = types.constFind(word);
    // Ends the program the first time the table is used. A misspelt type word is a mistake in the
    // declarations, and no request could be answered sensibly with it.
    if (found == types.constEnd())
        qFatal("the simulated store declares a member of an unknown type: %s", qPrintable(word));
    return *found;
}

// Turns a declaration text into members, in the order of the text. Repeated spaces are skipped.
// The generated types use it as well as the declared ones.
QList<Member> membersOf(const QString& declared)
{
    QList<Member> members;
    for (const QString& word : declared.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // "ContactId:guid!" is cut at the colon into ContactId and "guid!". The mark has to be
        // read and chopped off before typeNamed, which knows only the bare words.
        QString type = word.section(QLatin1Char(':'), 1);
        const bool required = type.endsWith(QLatin1Char('!'));
        if (required)
            type.chop(1);
        members.append({word.section(QLatin1Char(':'), 0, 0), typeNamed(type), required});
    }
    return members;
}

// A prescription's own values: its dates, who made it and the refraction texts of each eye
// at each distance (no addition far, a segment height only in between, a decentration per eye).
QList<Member> clinicalStatusMembers()
{
    // The 19 members that follow no pattern are declared as words like those of the other types;
    // the refraction texts are added below by combining eye, distance and quantity.
    QList<Member> members = membersOf(QStringLiteral(
        "ClinicalStatusId:guid! ClinicalStatusNumber:int! StoreId:int! ContactId:guid! ExpiryDate:date! "
        "CreateTime:date! CreateUserId:guid ModifyTime:date DisableTime:date TransferTime:date ReceiveTime:date "
        "PERFORMED_BY_TYPE:text PERFORMED_BY_NAME:text NOTES:text PrescriptionType:text FirstTransferTime:date "
        "MeasurementMethod:text PrescriberId:guid OpticianId:guid"));
    // These become the last part of a member's name, so they must be spelled exactly as the
    // records' keys are.
    const QStringList quantities{QStringLiteral("ACUITY"), QStringLiteral("ACUITYAIDED"), QStringLiteral("SPHERE"),
                                 QStringLiteral("CYLINDER"), QStringLiteral("AXIS"), QStringLiteral("ADD"),
                                 QStringLiteral("PRISM1"), QStringLiteral("BASE1"), QStringLiteral("PRISM2"),
                                 QStringLiteral("BASE2"), QStringLiteral("PD"), QStringLiteral("SEG_HEIGHT"),
                                 QStringLiteral("RB"), QStringLiteral("DIAMETER")};
    for (const char* eye : {"R", "L"}) {
        // Added outside the loop over distances, since there is one for each eye and not one for
        // each distance.
        members.append({QStringLiteral("%1_HORZ_DECENTRATION").arg(QLatin1String(eye)), Type::Text});
        for (const char* distance : {"DIST", "INTER", "NEAR"}) {
            for (const QString& quantity : quantities) {
                // qstrcmp compares the characters; == on these pointers would compare addresses.
                const bool far = qstrcmp(distance, "DIST") == 0;
                // Of the 14 quantities DIST keeps 12, without ADD and SEG_HEIGHT, INTER keeps all
                // 14, and NEAR keeps 13, without SEG_HEIGHT. With the decentration that makes 40
                // members for an eye and 80 for both, so the type has 99 in all.
                if ((far && quantity == QLatin1String("ADD"))
                    || (quantity == QLatin1String("SEG_HEIGHT") && qstrcmp(distance, "INTER") != 0))
                    continue;
                // The three parts give names such as "R_INTER_ADD" or "L_DIST_SPHERE".
                members.append({QStringLiteral("%1_%2_%3").arg(QLatin1String(eye), QLatin1String(distance), quantity),
                                Type::Text});
            }
        }
    }
    return members;
}

// Builds the whole table in three passes: the declared types, the generated attribute lists, and
// then the check of the navigations. It is run once, by allTypes, and ends the program on a
// declaration that does not hold together.
QHash<QString, EntityType> makeTypes()
{
    QHash<QString, EntityType> types;
    for (const Declaration& declaration : declarations) {
        EntityType type;
        type.name = QLatin1String(declaration.name);
        // QLatin1String gives the text without its closing zero; the null case has to be told
        // apart before, as a null here means members made by code and not a type without members.
        type.members = declaration.members ? membersOf(QLatin1String(declaration.members)) : clinicalStatusMembers();
        for (const QString& word : QString::fromLatin1(declaration.navigations).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // "OrderDetails:OrderDetails*" gives the name OrderDetails, the target OrderDetails
            // and many set. Name and target may differ, as in "Contacts2:Contacts", where the
            // record's key is Contacts2 and the type is Contacts.
            QString target = word.section(QLatin1Char(':'), 1);
            const bool many = target.endsWith(QLatin1Char('*'));
            if (many)
                target.chop(1);
            type.navigations.append({word.section(QLatin1Char(':'), 0, 0), target, many});
        }
        types.insert(type.name, type);
    }
    // The ten generic attribute lists of the product editors.
    for (int list = 0; list <= 9; ++list) {
        EntityType type;
        type.name = QStringLiteral("ProductAttributes%1").arg(list);
        // For list 3 this gives the type ProductAttributes3 with the members ProductAttribute3Id,
        // Code and Name. The type's name has an s that the member's name lacks.
        type.members = membersOf(QStringLiteral("ProductAttribute%1Id:int Code:text Name:text").arg(list));
        types.insert(type.name, type);
    }
    // This must wait until all types are in, since a declaration may lead to one that comes later,
    // as Stores does to Companies. It is what allows the code below to dereference
    // entityType(navigation.target) without a test.
    for (const EntityType& type : std::as_const(types)) {
        for (const Navigation& navigation : type.navigations) {
            if (!types.contains(navigation.target))
                qFatal("the simulated store's %s leads to an undeclared %s", qPrintable(type.name), qPrintable(navigation.target));
        }
    }
    return types;
}

// The table is made at the first call and not changed afterwards. Pointers to its types, members
// and navigations therefore stay valid for as long as the program runs.
const QHash<QString, EntityType>& allTypes()
{
    static const QHash<QString, EntityType> types = makeTypes();
    return types;
}

// Walks the whole expression tree and appends each member path it names, from left to right and
// with repeats. queryFault uses it to check the paths before anything is typed.
void collectMembers(const odata::Expression& expression, QStringList& paths)
{
    if (expression.kind == odata::Expression::Kind::Member)
        paths.append(expression.name);
    for (const odata::Expression& operand : expression.operands)
        collectMembers(operand, paths);
}

// Splits a comma list such as $select or $expand: " Code, Name,," gives Code and Name. An option
// that is absent or blank gives an empty list, which the callers read as not asked for.
QStringList listed(const QString& text)
{
    QStringList items;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!item.trimmed().isEmpty())
            items.append(item.trimmed());
    }
    return items;
}

// The paths under each first step: "A/B,A/C,D" gives A: {B, C}, D: {}.
QHash<QString, QStringList> firstSteps(const QStringList& paths)
{
    QHash<QString, QStringList> steps;
    for (const QString& path : paths) {
        const QString first = path.section(QLatin1Char('/'), 0, 0);
        // Keeps all the further steps together: "A/B/C" leaves "B/C" under A, which the next level
        // of the recursion splits again.
        const QString rest = path.section(QLatin1Char('/'), 1);
        // The subscript makes the entry even when nothing follows the first step, so a plain "D"
        // is present with an empty list. The reference is used before the next insertion, which
        // could move the entries.
        QStringList& under = steps[first];
        if (!rest.isEmpty())
            under.append(rest);
    }
    return steps;
}

// Declared ahead because a record is shaped through its navigations' values, and those are records
// or lists of records again.
QJsonValue shapedValue(const EntityType& type, const QJsonValue& value, const QStringList& expand, const QStringList& select);

// Works in two stages: first the declared members and the expanded navigations are copied from the
// record, then $select picks from that copy. Keys the type does not declare are dropped, so a
// record may carry more than an answer shows.
QJsonObject shapedRecord(const EntityType& type, const QJsonObject& record, const QStringList& expand, const QStringList& select)
{
    // From Orders, "Contacts,OrderDetails/FiscalExpenseTypes" gives Contacts with nothing further
    // and OrderDetails with FiscalExpenseTypes, which is then the $expand of each order detail.
    const QHash<QString, QStringList> expanded = firstSteps(expand);
    QJsonObject shapedObject;
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (const Member* member = type.member(it.key())) {
            QJsonValue value = it.value();
            // amountsAsText works on an object's named members, so the single value is wrapped in
            // one and taken out again. A decimal that is not a JSON number, such as a text or
            // null, is passed on as it stands.
            if (member->type == Type::Decimal && value.isDouble())
                value = amountsAsText(QJsonObject{{member->name, value}}, {member->name}).toObject().value(member->name);
            shapedObject.insert(it.key(), value);
        } else if (const Navigation* navigation = type.navigation(it.key()); navigation && expanded.contains(it.key())) {
            // Shaped without a selection, so the expanded records are complete here; the second
            // stage narrows them. A navigation that the record carries but $expand does not name
            // is left out, just like an undeclared key.
            shapedObject.insert(it.key(), shapedValue(*entityType(navigation->target), it.value(), expanded.value(it.key()), {}));
        }
    }
    // "*" anywhere in the list gives everything copied so far, whatever else is named beside it.
    if (select.isEmpty() || select.contains(QStringLiteral("*")))
        return shapedObject;
    QJsonObject chosen;
    const QHash<QString, QStringList> selected = firstSteps(select);
    // The hash gives its entries in no fixed order, which does not matter: QJsonObject keeps its
    // keys sorted.
    for (auto it = selected.cbegin(); it != selected.cend(); ++it) {
        const QJsonValue value = shapedObject.value(it.key());
        const Navigation* navigation = type.navigation(it.key());
        // With $expand=Contacts and $select=Contacts/City the expanded contact is shaped a second
        // time, now with City as its selection. Decimals that the first stage made into texts are
        // no longer numbers, so they are not converted again.
        if (navigation && !it.value().isEmpty() && (value.isObject() || value.isArray()))
            chosen.insert(it.key(), shapedValue(*entityType(navigation->target), value, {}, it.value()));
        else
            chosen.insert(it.key(), value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
    }
    return chosen;
}

// Applies shapedRecord to whatever a navigation holds: one record, or each record of a list.
// Anything else, such as the null of a navigation that leads to nothing, is returned unchanged,
// and so are items of a list that are not records.
QJsonValue shapedValue(const EntityType& type, const QJsonValue& value, const QStringList& expand, const QStringList& select)
{
    if (value.isObject())
        return shapedRecord(type, value.toObject(), expand, select);
    if (!value.isArray())
        return value;
    QJsonArray records;
    for (const QJsonValue& item : value.toArray())
        records.append(item.isObject() ? QJsonValue(shapedRecord(type, item.toObject(), expand, select)) : item);
    return records;
}

// Translates a declared type into the kind the body check works with. Decimal asks for DecimalText
// and Number for Number, which is why the declarations keep dec and num apart although filters
// treat them alike.
bodies::Kind kindOf(Type type)
{
    switch (type) {
    case Type::Whole: return bodies::Kind::WholeNumber;
    case Type::Number: return bodies::Kind::Number;
    case Type::Decimal: return bodies::Kind::DecimalText;
    case Type::Text: return bodies::Kind::Text;
    case Type::Truth: return bodies::Kind::Truth;
    case Type::DateTime: return bodies::Kind::DateTime;
    case Type::Guid: return bodies::Kind::Identifier;
    case Type::Complex: return bodies::Kind::Record;
    }
    return bodies::Kind::Text;
}

// The body's record of each type, made once.
const bodies::Schema& bodySchemaOf(const EntityType& type)
{
    // Stands for a member of type obj, whose inside is not declared. The schemas keep a pointer to
    // it, so it has to be static like them, and being static it can be used in the lambda without
    // a capture.
    static const bodies::Schema anything{QStringLiteral("Complex"), {}};
    // Made for all types at the first call, from the finished table, so the fields follow the
    // declarations without being listed a second time.
    static const QHash<QString, bodies::Schema> schemas = [] {
        QHash<QString, bodies::Schema> made;
        for (const EntityType& each : allTypes()) {
            bodies::Schema schema{each.name, {}};
            // Each field takes over the "!" of its declaration as its required flag, and only a
            // Complex member gets a schema for what is inside it.
            for (const Member& member : each.members)
                schema.fields.append({member.name, kindOf(member.type), member.required,
                                      member.type == Type::Complex ? &anything : nullptr});
            made.insert(each.name, schema);
        }
        return made;
    }();
    // Looked up by name and dereferenced without a test, so `type` must be one from the table, as
    // entityType gives it.
    return *schemas.constFind(type.name);
}
}

// Searches the members in turn and compares the names with case. The pointer leads into this
// type's own list, so it is valid only as long as the type is; null means there is no such member,
// which callers use as a test.
const Member* EntityType::member(const QString& name) const
{
    for (const Member& member : members) {
        if (member.name == name)
            return &member;
    }
    return nullptr;
}

// Works as member does. Members and navigations are separate lists, so callers ask both in turn to
// tell a value, a link to other records and an unknown name apart.
const Navigation* EntityType::navigation(const QString& name) const
{
    for (const Navigation& navigation : navigations) {
        if (navigation.name == name)
            return &navigation;
    }
    return nullptr;
}

// Gives null for a name that is not declared, which a caller with a name from outside must test.
// For the target of a navigation in the table the result is never null, because makeTypes has
// checked it.
const EntityType* entityType(const QString& name)
{
    const auto found = allTypes().constFind(name);
    return found == allTypes().constEnd() ? nullptr : &*found;
}

// One wording for an unknown name, used both by resolve and by the $expand check. The type named
// is the one where the step failed, which on a longer path is not the type the query began with.
QString missingProperty(const QString& name, const EntityType& type)
{
    return QStringLiteral("Could not find a property named '%1' on type '%2'.").arg(name, type.name);
}

// Follows a path step by step and describes where it ends: on a member, on a navigation, or at a
// fault. From Orders, "OrderDetails/Notes" ends on the member Notes with throughMany set,
// "OrderDetails" on the navigation with throughMany unset, and "City" gives a fault.
Resolved resolve(const EntityType& type, const QString& path)
{
    Resolved resolved;
    const EntityType* current = &type;
    bool throughMany = false;
    const QStringList steps = path.split(QLatin1Char('/'));
    for (qsizetype at = 0; at < steps.size(); ++at) {
        const QString& step = steps.at(at);
        // Begun afresh at each step, so the result tells only of the last one and a navigation
        // passed on the way does not remain in it.
        resolved = Resolved{};
        resolved.owner = current;
        // Holds what was crossed before this step. The step's own navigation is added below for
        // the next one, so a path that merely ends on a list does not count as going through it.
        resolved.throughMany = throughMany;
        // A member is accepted only as the last step. In "City/Name" City is followed by another
        // step, so it is looked up as a navigation, and the path is refused because there is none.
        if (const Member* member = current->member(step); member && at == steps.size() - 1) {
            resolved.member = member;
            return resolved;
        }
        const Navigation* navigation = current->navigation(step);
        if (!navigation) {
            resolved.fault = missingProperty(step, *current);
            return resolved;
        }
        resolved.navigation = navigation;
        throughMany = throughMany || navigation->many;
        current = entityType(navigation->target);
    }
    // Reached when the last step is a navigation: navigation is set, and member and fault are
    // empty. Callers that need a value test member for that.
    return resolved;
}

// Gives the first refusal found, or an empty text when the query can be answered. The options are
// checked in a fixed order, beginning with the $filter and ending with $expand, so a query with
// several mistakes reports only one. Values of $skip and $top are not examined here.
QString queryFault(const EntityType& type, const odata::Filter& filter, const QHash<QString, QString>& query)
{
    QStringList filtered;
    if (const odata::Expression* root = filter.root())
        collectMembers(*root, filtered);
    // The paths are checked before filterFault types the expression, because a path through a list
    // is refused only here: typed resolves paths as well but does not look at throughMany.
    for (const QString& path : std::as_const(filtered)) {
        const Resolved resolved = resolve(type, path);
        if (!resolved.fault.isEmpty())
            return resolved.fault;
        if (!resolved.member)
            return QStringLiteral("The navigation property '%1' is compared as a value.").arg(path);
        if (resolved.throughMany)
            return QStringLiteral("The path '%1' goes through a collection of entities; it names no single value.").arg(path);
    }
    if (const QString fault = filterFault(type, filter); !fault.isEmpty())
        return fault;
    // A selection may end on a navigation or go through a list, since it picks parts of a record
    // and needs no single value. Only a name that is not declared is refused.
    for (const QString& path : listed(query.value(QStringLiteral("$select")))) {
        if (path == QLatin1String("*"))
            continue;
        if (const Resolved resolved = resolve(type, path); !resolved.fault.isEmpty())
            return resolved.fault;
    }
    for (const QString& item : listed(query.value(QStringLiteral("$orderby")))) {
        const QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "Name desc" and "Name" pass, "Name down" and "Name asc desc" do not. listed has dropped
        // blank items, so there is at least one word and first() below has something to give.
        if (words.size() > 2 || (words.size() == 2 && words.at(1) != QLatin1String("asc") && words.at(1) != QLatin1String("desc")))
            return QStringLiteral("Syntax error in $orderby at '%1'.").arg(item);
        const Resolved resolved = resolve(type, words.first());
        if (!resolved.fault.isEmpty())
            return resolved.fault;
        // Sorting needs one comparable value for each record. A path that ends on a navigation has
        // none, one through a list would have several, and a complex value has no order.
        if (!resolved.member)
            return QStringLiteral("The navigation property '%1' cannot be sorted by.").arg(words.first());
        if (resolved.throughMany || resolved.member->type == Type::Complex)
            return QStringLiteral("The property '%1' cannot be sorted by.").arg(words.first());
    }
    // The test for the key tells an absent option, which is fine, from one given with an empty
    // value, which is refused like any other unknown word. $format below is treated in the same
    // way.
    if (const QString count = query.value(QStringLiteral("$inlinecount")).trimmed();
        query.contains(QStringLiteral("$inlinecount")) && count != QLatin1String("allpages") && count != QLatin1String("none"))
        return QStringLiteral("Invalid value '%1' for $inlinecount query option found. Valid values are 'allpages' and 'none'.").arg(count);
    if (const QString format = query.value(QStringLiteral("$format")).trimmed();
        query.contains(QStringLiteral("$format")) && format != QLatin1String("json"))
        return QStringLiteral("The format '%1' is not supported; this service answers in JSON.").arg(format);
    // Here each step has to be a navigation, unlike in the other options, where a path may end on
    // a member. Lists are allowed at any step.
    for (const QString& path : listed(query.value(QStringLiteral("$expand")))) {
        const EntityType* current = &type;
        for (const QString& step : path.split(QLatin1Char('/'))) {
            const Navigation* navigation = current->navigation(step);
            // Tells a name that exists but holds a plain value from one that does not exist: from
            // Orders, Notes gets the first message and an undeclared name the second.
            if (!navigation)
                return current->member(step)
                    ? QStringLiteral("The property '%1' on type '%2' is not a navigation property; it cannot be expanded.")
                          .arg(step, current->name)
                    : missingProperty(step, *current);
            // Moves to the target so that the next step is looked up there: in
            // "OrderDetails/OrderDetailGlasses" the second name is sought in the type OrderDetails
            // and not in Orders.
            current = entityType(navigation->target);
        }
    }
    return {};
}

// Shapes the rows of an answer; answered calls it with the page already cut out, so only rows that
// are sent are shaped. An array goes in and shapedValue gives an array back, so toArray loses
// nothing.
QJsonArray shaped(const EntityType& type, const QJsonArray& records, const QHash<QString, QString>& query)
{
    return shapedValue(type, records, listed(query.value(QStringLiteral("$expand"))),
                       listed(query.value(QStringLiteral("$select"))))
        .toArray();
}

// The same shaping for a single record, with the same reading of $expand and $select, so that an
// entity looks alike whether it is read alone or in a list.
QJsonObject shapedEntity(const EntityType& type, const QJsonObject& record, const QHash<QString, QString>& query)
{
    return shapedRecord(type, record, listed(query.value(QStringLiteral("$expand"))), listed(query.value(QStringLiteral("$select"))));
}

// Gives the first refusal of a body to be written, or an empty text. The names are checked first,
// key by key, so an unknown property is reported before any wrong or missing value.
QString bodyFault(const EntityType& type, const QJsonObject& body)
{
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (type.member(it.key()))
            continue;
        if (type.navigation(it.key())) {
            // A navigation may be present as null, which writes nothing, but not with records in
            // it.
            if (!it.value().isNull())
                return QStringLiteral("%1: the navigation property '%1' of '%2' is not written with it").arg(it.key(), type.name);
            continue;
        }
        return QStringLiteral("The property '%1' does not exist on type '%2'.").arg(it.key(), type.name);
    }
    // The schema carries each member's kind and whether it is required, both taken from the type's
    // declaration.
    return bodies::fault(body, bodySchemaOf(type));
}

}
