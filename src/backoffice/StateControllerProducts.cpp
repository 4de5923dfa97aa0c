// Product lookups and search: a product by barcode, code or style, a product's images, icon,
// styles and full record, product searches for the pickers, the catalogue's paged list and
// the product families and subfamilies.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/JsonBody.h"
#include "backoffice/ProductOperations.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/StateController.h"
#include "records/CatalogueLookupRecords.h"
#include "records/DeviceSettings.h"
#include "records/ProductEditorRecords.h"
#include "records/ProductRecords.h"
#include "records/ProductSearchRecords.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// For the lookups whose callers read _barcodeInfo right after the completion: the overlay
// and the indicator are gone by the time it runs. Shown here, sent without the template's
// own overlay; every path of the template runs the handler once, so the count comes back.
StateController::ReplyHandler releasingFirst(const BackOfficeOperation& operation, StateController::ReplyHandler handler)
{
    // Counted at the moment the handler is built, which is just before the request is sent. A
    // handler made here and never run would leave the progress shown, so build one only to pass it
    // straight to a send.
    RequestProgress::begin(operation);
    return [handler = std::move(handler)](StateController& sender, const HttpResponse& reply) {
        // Must stay ahead of the handler: the caller's completion may open a screen or start the
        // next lookup, and the progress of this one has to be over by then.
        RequestProgress::end();
        handler(sender, reply);
    };
}

// The handler the barcode and style lookups share: _barcodeInfo emptied, then the first
// product found; true for a product, false for an empty list, none without a list.
StateController::ReplyHandler foundFlag(std::function<void(std::optional<bool>)> completion)
{
    return [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
        // Emptied first, before the reply is looked at, so that a failed or empty lookup can't
        // leave the previous product in place for a caller that reads the member.
        sender._barcodeInfo = std::make_shared<WSBarcodeInfo>();
        const auto products = completion::decoded<WSBarcodeInfoResponse>(reply);
        // No list means that the lookup itself failed, so the caller gets no answer instead of
        // false, which would claim that the product doesn't exist.
        if (!products || !products->value) {
            completion(std::nullopt);
            return;
        }
        if (products->value->isEmpty()) {
            completion(false);
            return;
        }
        // A null entry is not stored, so _barcodeInfo keeps the new empty record and can be read
        // without a null check after the completion.
        if (const auto& first = products->value->first())
            sender._barcodeInfo = first;
        completion(true);
    };
}

// The conditions the two product searches share.
UrlText searchAddress(const BackOfficeOperation& operation, qint64 producerId)
{
    UrlText url = StateController::address(operation);
    // The address ends inside the filter, and the callers depend on that: they append their own
    // conditions, each starting with and. No other parameter may be added here after the filter.
    url.fixed(u"?$select=ProductId,Name,Code,ProducerId,ProducerLineId&$filter=StoreId eq ")
        .wholeNumber(DeviceSettings::storeId())
        .fixed(u" and ProducerId eq ")
        .wholeNumber(producerId);
    return url;
}

// Whether a decoded reply is a page: an error object decodes too, but carries no products,
// and an error reply is none whatever it carries.
bool isProductPage(const HttpResponse& reply)
{
    // Parsing the body again shows whether the member was really there, which the decoded record
    // can't tell. A body that is not JSON gives an empty object and so no page.
    return !errorreply::isError(reply)
        && QJsonDocument::fromJson(reply.body).object().contains(QLatin1String("ProductsView"));
}
}

void StateController::loadBarcodeInfo(const QString& barcode, std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::loadBarcodeInfo);
    // For 0123456789012 both that code and 123456789012 are looked for. In descending text order
    // the shorter form comes first, so with $top=1 it wins when both are stored. Barcodes of
    // another length or first digit take the exact match below.
    if (barcode.size() == 13 && barcode.front() == QLatin1Char('0')) {
        // EAN-13 with a leading zero: the product may be stored under its 12-character UPC.
        url.fixed(u"?$top=1&$orderby=Barcode desc &$filter=StoreId eq ")
            .wholeNumber(DeviceSettings::storeId())
            .fixed(u" and (Barcode eq '")
            .literal(barcode)
            .fixed(u"' or Barcode eq '")
            .literal(barcode.mid(1))
            .fixed(u"')");
    } else {
        // No limit is set on this query; if several products share the barcode, foundFlag takes
        // the first in the reply.
        url.fixed(u"?$filter=StoreId eq ").wholeNumber(DeviceSettings::storeId()).fixed(u" and Barcode eq '").literal(barcode).fixed(u"'");
    }
    // The final false turns off the progress that sendQuery would show itself, because
    // releasingFirst has already begun one. The two belong together: with true, the progress would
    // be shown twice.
    sendQuery(operations::loadBarcodeInfo, url, releasingFirst(operations::loadBarcodeInfo, foundFlag(std::move(completion))),
              false);
}

// The product id narrows the search to one product's styles, and the barcode picks the style. The
// result lands in _barcodeInfo, as with a scan, so callers can go on in the same way.
void StateController::loadStyleInfoByBarcode(const QString& productId, const std::optional<QString>& barcode,
                                             std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::loadStyleInfoByBarcode);
    url.fixed(u"?$top=1&$filter=StoreId eq ")
        .wholeNumber(DeviceSettings::storeId())
        .fixed(u" and ProductId eq '")
        .literal(productId)
        .fixed(u"'");
    // Without a barcode the default style is asked for. One of the two conditions is always
    // present, so $top=1 doesn't pick just any style of the product.
    if (barcode)
        url.fixed(u" and Barcode eq '").literal(*barcode).fixed(u"'");
    else
        url.fixed(u" and IsDefault eq true");
    sendQuery(operations::loadStyleInfoByBarcode, url,
              releasingFirst(operations::loadStyleInfoByBarcode, foundFlag(std::move(completion))), false);
}

void StateController::loadStyleInfoByCode(const QString& code, std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::loadStyleInfoByCode);
    // Compares the code as quoted text, so a code made of digits keeps its leading zeros.
    url.fixed(u"?$top=1&$filter=StoreId eq ").wholeNumber(DeviceSettings::storeId()).fixed(u" and Code eq '").literal(code).fixed(u"'");
    sendQuery(operations::loadStyleInfoByCode, url,
              releasingFirst(operations::loadStyleInfoByCode, foundFlag(std::move(completion))), false);
}

void StateController::loadStyleInfoByStyleId(qint64 styleId, std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(operations::loadStyleInfoByStyleId);
    // The style id is a number and is written without quotes. The store condition stays, as the
    // record is read for this device's store.
    url.fixed(u"?$top=1&$filter=StoreId eq ").wholeNumber(DeviceSettings::storeId()).fixed(u" and StyleId eq ").wholeNumber(styleId);
    sendQuery(operations::loadStyleInfoByStyleId, url,
              releasingFirst(operations::loadStyleInfoByStyleId, foundFlag(std::move(completion))), false);
}

// The images go into _productImages and the caller gets only a flag, so the member has to be read
// after the completion, and before another product's images are loaded.
void StateController::loadProductImages(const QString& productId, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadProductImages);
    url.fixed(u"?$filter=ProductId eq '").literal(productId).fixed(u"'");
    sendQuery(operations::loadProductImages, url,
              completion::storedListFlag<ProductImagesResponse>(
                  completion::replacing(&StateController::_productImages), std::move(completion)));
}

void StateController::getProductIcon(const QString& code, std::function<void(std::optional<QImage>)> completion)
{
    UrlText url = address(operations::getProductIcon);
    // Just the id and the icon are selected, so the rest of the product record isn't transferred
    // for a small picture. This lookup has no store condition, unlike the searches below.
    url.fixed(u"?$select=ProductId,ImageIcon&$top=1&$filter=Code eq '").literal(code).fixed(u"'");
    sendQuery(operations::getProductIcon, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto products = completion::decoded<WSProductsViewResponse>(reply);
                  // The entry itself may be null, so it is tested along with the list. A product
                  // without an icon and a code without a product both reach the caller as no
                  // image.
                  if (products && products->value && !products->value->isEmpty() && products->value->first())
                      completion(products->value->first()->ImageIcon);
                  else
                      completion(std::nullopt);
              });
}

void StateController::searchProducts(
    qint64 producerId, std::optional<qint64> producerLineId, const std::optional<QString>& familyCode,
    const std::optional<QString>& searchText,
    std::function<void(std::optional<QList<std::shared_ptr<WSProductView>>>)> completion)
{
    UrlText url = searchAddress(operations::searchProducts, producerId);
    // Disabled products are left out here. searchProductsInFamilies doesn't add this condition, so
    // the two searches can differ even with the same producer and line.
    url.fixed(u" and DisableTime eq null");
    if (producerLineId)
        url.fixed(u" and ProducerLineId eq ").wholeNumber(*producerLineId);
    if (familyCode)
        url.fixed(u" and ProductFamilyCode eq '").literal(*familyCode).fixed(u"'");
    // The outer parentheses are needed because and binds tighter than or in OData. Without them a
    // match on the code alone would bring in products of other stores and producers.
    if (searchText) {
        url.fixed(u" and (substringof('")
            .literal(*searchText)
            .fixed(u"',Name) or substringof('")
            .literal(*searchText)
            .fixed(u"',Code))");
    }
    sendQuery(operations::searchProducts, url, completion::listResult<WSProductsViewResponse>(std::move(completion)));
}

// Differs from searchProducts in taking several families and in looking for the text in the name
// but not in the code.
void StateController::searchProductsInFamilies(
    qint64 producerId, std::optional<qint64> producerLineId, const std::optional<QStringList>& familyCodes,
    const std::optional<QString>& searchText,
    std::function<void(std::optional<QList<std::shared_ptr<WSProductView>>>)> completion)
{
    UrlText url = searchAddress(operations::searchProductsInFamilies, producerId);
    if (producerLineId)
        url.fixed(u" and ProducerLineId eq ").wholeNumber(*producerLineId);
    // An empty list is treated like a missing one. Otherwise the filter would contain an empty
    // pair of parentheses, which is not a valid condition.
    if (familyCodes && !familyCodes->isEmpty()) {
        url.fixed(u" and (");
        // The first entry goes without the leading or. The codes A and B give (ProductFamilyCode
        // eq 'A' or ProductFamilyCode eq 'B'), and the parentheses keep the or from weakening the
        // conditions before it.
        for (qsizetype i = 0; i < familyCodes->size(); ++i)
            url.fixed(i == 0 ? u"ProductFamilyCode eq '" : u" or ProductFamilyCode eq '").literal(familyCodes->at(i)).fixed(u"'");
        url.fixed(u")");
    }
    if (searchText)
        url.fixed(u" and substringof('").literal(*searchText).fixed(u"',Name)");
    sendQuery(operations::searchProductsInFamilies, url,
              completion::listResult<WSProductsViewResponse>(std::move(completion)));
}

void StateController::loadFilteredProducts(std::shared_ptr<ProductsFilterRequest> request,
                                           std::function<void(std::optional<bool>)> completion)
{
    // Both flags are read before sending and captured by value. The request is shared with the
    // caller, who may already have set it up for the next page when the reply arrives.
    const bool nextPage = request && request->skip != 0;
    const bool withFilters = request && request->shouldLoadFilters;
    request_records::send(
        *this, operations::loadFilteredProducts, request,
        [completion = std::move(completion), nextPage, withFilters](StateController& sender, const HttpResponse& reply) {
            const auto page = completion::decoded<ProductsFilterResponse>(reply);
            // A refused page leaves the stored list untouched, so the products already shown stay
            // available.
            if (!page || !isProductPage(reply)) {
                completion(std::nullopt);
                return;
            }
            // Created on first use and then kept, since later pages are added to the same object.
            if (!sender.productsFilterResponse)
                sender.productsFilterResponse = std::make_shared<ProductsFilterResponse>();
            ProductsFilterResponse& list = *sender.productsFilterResponse;
            // A skip of 0 starts the list anew and any other value continues it: with skip 0 and
            // then 40, the second page is added behind the first. Replies are applied as they
            // arrive, with no check against the length of the stored list.
            if (nextPage)
                list.productsView.append(page->productsView);
            else
                list.productsView = page->productsView;
            // Taken from each page, so the count follows the latest reply and is not a sum over
            // the pages.
            list.productsCount = page->productsCount;
            // The filter lists are replaced only when this request asked for them. Otherwise the
            // page doesn't touch them, and the choices loaded earlier stay in place while the user
            // scrolls.
            if (withFilters) {
                list.producersView = page->producersView;
                list.producerLinesView = page->producerLinesView;
                list.featuresView = page->featuresView;
                list.featureValuesView = page->featureValuesView;
            }
            // The flag speaks of this page, not of the stored list: false means that the page
            // added nothing, which for a later page marks the end.
            completion(!page->productsView.isEmpty());
        });
}

// The completion carries no result. After a failed load _styleView still holds the styles of the
// earlier call, perhaps of another product.
void StateController::loadStyles(const QString& productId, std::function<void()> completion)
{
    UrlText url = address(operations::loadStyles);
    url.fixed(u"?$filter=StoreId eq ")
        .wholeNumber(DeviceSettings::storeId())
        .fixed(u" and ProductId eq '")
        .literal(productId)
        .fixed(u"'");
    sendQuery(operations::loadStyles, url,
              [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto styles = completion::decoded<WSStylesViewResponse>(reply);
                  // An empty list is stored too, so a product without styles clears the former
                  // ones; only a reply without a list leaves them.
                  if (styles && styles->value)
                      sender._styleView = *styles->value;
                  completion();
              });
}

// The families are kept in _productFamily and the caller gets a flag. The text, when given, is
// matched against the name.
void StateController::loadProductFamilies(const std::optional<QString>& text, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadProductFamilies);
    url.fixed(u"?$orderby=Name");
    if (text)
        url.fixed(u"&$filter = substringof('").literal(*text).fixed(u"',Name)");
    sendQuery(operations::loadProductFamilies, url,
              completion::storedListFlag<ProductFamiliesResponse>(
                  completion::replacing(&StateController::_productFamily), std::move(completion)));
}

void StateController::loadProductSubfamilies(qint64 familyId, const std::optional<QString>& text,
                                             std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadProductSubfamilies);
    // The family condition opens the filter and the text is added to it with and, so the sort
    // order has to wait until the filter is complete.
    url.fixed(u"?$filter=ProductFamilyId eq ").wholeNumber(familyId);
    if (text)
        url.fixed(u" and substringof('").literal(*text).fixed(u"',Name)");
    // Comes after the optional text condition: written earlier, it would end the filter and the
    // text would be added to the sort order instead.
    url.fixed(u" &$orderby=Name");
    sendQuery(operations::loadProductSubfamilies, url,
              completion::storedListFlag<ProductSubfamiliesResponse>(
                  completion::replacing(&StateController::_productSubfamily), std::move(completion)));
}

void StateController::getProductInfo(const QString& productId,
                                     std::function<void(std::shared_ptr<CustomProduct>)> completion)
{
    UrlText url = address(operations::getProductInfo);
    // The product's images are expanded into the same reply, so the full record needs one request.
    // The store condition picks this store's version of the product.
    url.fixed(u"?$top=1&$filter=ProductId eq '")
        .literal(productId)
        .fixed(u"' and StoreId eq ")
        .wholeNumber(DeviceSettings::storeId())
        .fixed(u"&$expand=ProductImages");
    sendQuery(operations::getProductInfo, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto products = completion::decoded<CustomProductResponse>(reply);
                  // A failed reply, a missing list and an empty list all give null, so the caller
                  // can't tell an unknown product from a failed request.
                  completion(products && products->value && !products->value->isEmpty() ? products->value->first()
                                                                                         : nullptr);
              });
}
