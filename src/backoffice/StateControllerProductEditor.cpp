// The product editor's data: the ten generic attribute lists, materials, suppliers, the
// features of a family with their values and the features of one product, text resources
// in the device's language, the check that a product code is free, and the product save.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/CatalogueOperations.h"
#include "backoffice/JsonBody.h"
#include "backoffice/NumericOrdering.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/StateController.h"
#include "records/CatalogueLookupRecords.h"
#include "records/GenericResponses.h"
#include "records/ProductEditorRecords.h"
#include "records/StoreSetupRecords.h"

namespace {
// Attribute list N: ProductAttributes<N> without options. The pickers of lists 0 to 7 show
// the names that are not whole numbers first, then the numeric ones in ascending order.
template <int N>
void loadAttributeList(StateController& state,
                       std::function<void(std::optional<QList<std::shared_ptr<NumberedProductAttribute<N>>>>)> completion)
{
    using Attribute = NumberedProductAttribute<N>;
    // The list number doubles as the index into the table of operations, so the table's order must
    // follow the numbers 0 to 9. N is fixed at compile time, which also ties the record type to
    // the operation.
    const BackOfficeOperation& operation = operations::loadProductAttributes[N];
    state.sendQuery(operation, StateController::address(operation),
                    completion::listResult<ODataListResponse<Attribute>>(
                        [completion = std::move(completion)](std::optional<QList<std::shared_ptr<Attribute>>> list) {
                            // Sorting by number instead of by text puts 9 before 10: the names 10,
                            // S, 9 come out as S, 9, 10. Lists 8 and 9 skip this step and keep the
                            // order of the reply. An absent list is passed on as absent.
                            if (list && N <= 7)
                                list = orderByNumericKey<Attribute>(*list, &Attribute::name, NumericKeyKind::WholeNumber);
                            completion(std::move(list));
                        }));
}
}

// These ten methods give each list its own record type in the interface, while loadAttributeList
// does the work. The number in the template argument has to agree with the one in the completion's
// record type.
void StateController::loadProductAttributes0(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute0>>>)> completion)
{
    loadAttributeList<0>(*this, std::move(completion));
}

void StateController::loadProductAttributes1(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute1>>>)> completion)
{
    loadAttributeList<1>(*this, std::move(completion));
}

void StateController::loadProductAttributes2(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute2>>>)> completion)
{
    loadAttributeList<2>(*this, std::move(completion));
}

void StateController::loadProductAttributes3(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute3>>>)> completion)
{
    loadAttributeList<3>(*this, std::move(completion));
}

void StateController::loadProductAttributes4(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute4>>>)> completion)
{
    loadAttributeList<4>(*this, std::move(completion));
}

void StateController::loadProductAttributes5(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute5>>>)> completion)
{
    loadAttributeList<5>(*this, std::move(completion));
}

void StateController::loadProductAttributes6(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute6>>>)> completion)
{
    loadAttributeList<6>(*this, std::move(completion));
}

void StateController::loadProductAttributes7(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute7>>>)> completion)
{
    loadAttributeList<7>(*this, std::move(completion));
}

void StateController::loadProductAttributes8(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute8>>>)> completion)
{
    // The first of the two lists that loadAttributeList leaves unsorted; the caller sees the
    // entries as the server sent them.
    loadAttributeList<8>(*this, std::move(completion));
}

void StateController::loadProductAttributes9(
    std::function<void(std::optional<QList<std::shared_ptr<ProductAttribute9>>>)> completion)
{
    // The highest number in use. A further list would need an entry in the operations table and a
    // decision on its order, as the numeric sort stops at 7.
    loadAttributeList<9>(*this, std::move(completion));
}

// The product is passed on without a null check here, and success again means result code 0. The
// caller gets only the outcome, so it has to load the product again to see what the server made of
// it.
void StateController::saveCustomProduct(std::shared_ptr<CustomProduct> product,
                                        std::function<void(WriteOutcome)> completion)
{
    request_records::send(*this, operations::saveCustomProduct, product,
                          completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

void StateController::loadMaterials(std::function<void(std::optional<QList<std::shared_ptr<Material>>>)> completion)
{
    UrlText url = address(operations::loadMaterials);
    // The server sorts by name, so the list can be shown as it arrives; nothing here sorts it
    // again.
    url.fixed(u"?$orderby=Name");
    sendQuery(operations::loadMaterials, url, completion::listResult<MaterialResponse>(std::move(completion)));
}

// Suppliers are company records of one type, which is why the completion gets Company objects.
void StateController::loadSuppliers(const std::optional<QString>& searchText,
                                    std::function<void(std::optional<QList<std::shared_ptr<Company>>>)> completion)
{
    UrlText url = address(operations::loadSuppliers);
    // The type condition is always present, and the query ends inside the filter. The search text
    // can thus be added with and; placing another parameter between the two would break the
    // filter.
    url.fixed(u"?$orderby=Name&$filter=Type eq 'SUP'");
    // With the text ros the filter reads Type eq 'SUP' and substringof('ros',Name). The code is
    // not searched here, unlike in the search for stores.
    if (searchText)
        url.fixed(u" and substringof('").literal(*searchText).fixed(u"',Name)");
    sendQuery(operations::loadSuppliers, url, completion::listResult<CompaniesResponse>(std::move(completion)));
}

void StateController::getCustomResource(const QString& name, const QString& category,
                                        std::function<void(std::optional<QString>)> completion)
{
    UrlText url = address(operations::getCustomResource);
    // A text is addressed by name, category and language together. The language is the state's
    // languageCode at the moment of the call, so a later change of language doesn't affect a
    // request already sent.
    url.fixed(u"?Name='")
        .literal(name)
        .fixed(u"'&Category='")
        .literal(category)
        .fixed(u"'&LanguageISOCode='")
        .literal(languageCode)
        .fixed(u"'");
    sendQuery(operations::getCustomResource, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto resource = completion::decoded<StringResponse>(reply);
                  // A failed reply and a reply without a text look the same to the caller: both
                  // give no value. A fallback text has to be supplied there.
                  completion(resource ? resource->value : std::nullopt);
              });
}

// The answer is true when the code is free, not when a product was found, which is the reverse of
// what the name suggests.
void StateController::findProductByCode(const QString& code, std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::findProductByCode);
    // The check needs to know only whether a product exists, so one field is selected to keep the
    // reply small.
    url.fixed(u"?$select=ProductCode&$filter=ProductCode eq '").literal(code).fixed(u"'");
    sendQuery(operations::findProductByCode, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  // Free only on an answer that lists no product; without a list the
                  // check has no answer, which the caller tells apart from a taken code.
                  const auto products = completion::decoded<CustomProductResponse>(reply);
                  // The missing record is tested before the missing list, as the list is read
                  // through the record.
                  if (!products || !products->value)
                      completion(std::nullopt);
                  else
                      completion(products->value->isEmpty());
              });
}

void StateController::findProductsWithCode(
    const QString& code, std::function<void(std::optional<QList<std::shared_ptr<CustomProduct>>>)> completion)
{
    // This uses the same operation as findProductByCode and differs only in the query and the
    // handling of the reply. A change to that operation's descriptor affects both methods.
    UrlText url = address(operations::findProductByCode);
    // Four fields are selected, so the products in the list are partial: their other fields are
    // not filled from the server. They suit showing who holds a code, not saving back.
    url.fixed(u"?$select=ProductId,ProductCode,ProductName,Barcode&$filter=ProductCode eq '").literal(code).fixed(u"'");
    sendQuery(operations::findProductByCode, url, completion::listResult<CustomProductResponse>(std::move(completion)));
}

// A feature can belong to a family or to a subfamily. The two conditions are joined with or, so a
// product's editor gets the features of both levels in one list.
void StateController::loadFeatures(std::optional<qint64> productFamilyId, std::optional<qint64> productSubfamilyId,
                                   std::function<void(std::optional<QList<std::shared_ptr<Features>>>)> completion)
{
    // With neither id the filter stays empty, as the server has always been asked.
    UrlText url = address(operations::loadFeatures);
    // The values are expanded into the same reply, which saves a request for each feature. The
    // filter comes last in the query, so the conditions below can simply be appended.
    url.fixed(u"?$expand=FeatureValues&$orderby=SortIndex&$filter=");
    if (productFamilyId)
        url.fixed(u"ProductFamilyId eq ").wholeNumber(*productFamilyId);
    // The joining word is written only between two conditions. Family 3 and subfamily 8 give
    // ProductFamilyId eq 3 or ProductSubfamilyId eq 8; with one id alone there is no or.
    if (productFamilyId && productSubfamilyId)
        url.fixed(u" or ");
    if (productSubfamilyId)
        url.fixed(u"ProductSubfamilyId eq ").wholeNumber(*productSubfamilyId);
    sendQuery(operations::loadFeatures, url, completion::listResult<FeaturesResponse>(std::move(completion)));
}

void StateController::loadFeatureValues(
    qint64 featureId, std::function<void(std::optional<QList<std::shared_ptr<FeatureValues>>>)> completion)
{
    UrlText url = address(operations::loadFeatureValues);
    // Hidden values are left out by the server. The values that loadFeatures expands carry no such
    // condition, so the two methods can return different sets for the same feature.
    url.fixed(u"?$orderby=SortIndex&$filter=FeatureId eq ").wholeNumber(featureId).fixed(u" and IsVisible eq true");
    sendQuery(operations::loadFeatureValues, url, completion::listResult<FeatureValuesResponse>(std::move(completion)));
}

// The product id is text and goes in quotes, unlike the numeric feature and family ids, which are
// written bare.
void StateController::loadProductFeatures(
    const QString& productId, std::function<void(std::optional<QList<std::shared_ptr<FeaturesForProduct>>>)> completion)
{
    UrlText url = address(operations::loadProductFeatures);
    // The id is passed as a parameter of its own and not within a filter, so no further condition
    // can be appended to it with and.
    url.fixed(u"?ProductId='").literal(productId).fixed(u"'");
    sendQuery(operations::loadProductFeatures, url,
              completion::listResult<FeaturesForProductResponse>(std::move(completion)));
}
