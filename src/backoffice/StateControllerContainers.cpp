// Product containers and goods entrance: the operations of the stock screens. Nothing is
// kept in the state: every result goes to the caller.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/ContainerOperations.h"
#include "backoffice/JsonBody.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/StateController.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/ContainerRecords.h"
#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"

#include <QDateTime>

// ---- Product containers --------------------------------------------------------------------

void StateController::loadProductContainers(
    std::function<void(std::optional<QList<std::shared_ptr<ProductContainer>>>)> completion)
{
    // The order is part of the query, so the server does the sorting by creation time, newest
    // first, and the list reaches the caller in the order it was received.
    UrlText url = address(operations::loadProductContainers);
    url.fixed(u"?$filter=StoreId eq ")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&$orderby=CreateTime desc");
    sendQuery(operations::loadProductContainers, url,
              completion::listResult<ProductContainerResponse>(std::move(completion)));
}

// The container goes to the shared record sender as it is, with no null check here. Result code 0
// is what the reply handler is told to take as success.
void StateController::saveProductContainer(std::shared_ptr<ProductContainer> container,
                                           std::function<void(WriteOutcome)> completion)
{
    request_records::send(*this, operations::saveProductContainer, container,
                          completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

void StateController::deleteProductContainer(std::shared_ptr<ProductContainer> container,
                                             std::function<void(WriteOutcome)> completion)
{
    // The handler is built before the null check because both routes end in it. After this line
    // the completion has been moved from, so nothing below may use it directly.
    auto handler = completion::writeResult(WriteSuccess::resultCode(0), std::move(completion));
    // The key is read from the container further down, so a null pointer has to leave here. The
    // caller still gets its outcome, through the same handler as a real reply.
    if (!container) {
        failAtOnce(operations::deleteProductContainer, std::move(handler), QStringLiteral("no container given"));
        return;
    }
    UrlText url = address(operations::deleteProductContainer);
    url.fixed(u"?ProductContainerId=").guid(container->productContainerId);
    // The key travels in the query; the body is empty.
    sendBody(operations::deleteProductContainer, url, QString(), std::move(handler));
}

void StateController::loadProductContainerDetails(
    std::shared_ptr<ProductContainer> container,
    std::function<void(std::shared_ptr<DecodeStylesAndBarcodes::DecodeStylesResult>)> completion)
{
    // One handler serves the refused call and the sent one, so the caller gets its result in the
    // same form either way.
    auto handler = completion::recordResult<DecodeStylesAndBarcodes::DecodeStylesResult>(std::move(completion));
    if (!container) {
        failAtOnce(operations::loadProductContainerDetails, std::move(handler), QStringLiteral("no container given"));
        return;
    }
    // Only the container's key is read from the record; the other fields of the caller's object
    // play no part. The store id comes from the device settings, not from the container.
    UrlText url = address(operations::loadProductContainerDetails);
    url.fixed(u"?ProductContainerId=")
        .guid(container->productContainerId)
        .fixed(u"&StoreId=")
        .wholeNumber(DeviceSettings::storeIdText());
    // A GET that carries an empty body.
    sendBody(operations::loadProductContainerDetails, url, QString(), std::move(handler));
}

void StateController::decodeStylesAndBarcode(
    std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeRequest> request,
    std::function<void(std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult>)> completion)
{
    // A null request is turned into an absent body instead of being dereferenced. The call still
    // goes through sendBody, so the completion is handled on the usual route.
    sendBody(operations::decodeStylesAndBarcode, address(operations::decodeStylesAndBarcode),
             request ? jsonText(*request) : std::nullopt,
             completion::lookupResult<DecodeStylesAndBarcodes::DecodeBarcodeResult>(std::move(completion)));
}

// ---- Goods entrance --------------------------------------------------------------------------

void StateController::loadEntranceGoods(
    std::optional<bool> certified, const std::optional<QDateTime>& fromDate, const std::optional<QDateTime>& toDate,
    std::optional<qint64> supplierId,
    std::function<void(std::optional<QList<std::shared_ptr<EntranceGoods>>>)> completion)
{
    // Dates are the device's calendar days.
    const auto day = [](const QDateTime& date) { return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")); };

    UrlText url = address(operations::loadEntranceGoods);
    // Each parameter name is written even when its value is missing. For store 5, no dates,
    // supplier 12 and certified false the query is
    // ?StoreId=5&FromDate=&ToDate=&SupplierId=12&IsCertified=false.
    url.fixed(u"?StoreId=").wholeNumber(DeviceSettings::storeIdText());
    // The period counts only as a pair: with one date missing, both parameters are sent empty. The
    // conversion to local time matters near midnight, as 23:30 UTC is already the next day on a
    // device one hour ahead.
    if (fromDate && toDate)
        url.fixed(u"&FromDate=").value(day(*fromDate)).fixed(u"&ToDate=").value(day(*toDate));
    else
        url.fixed(u"&FromDate=&ToDate=");
    url.fixed(u"&SupplierId=");
    if (supplierId)
        url.wholeNumber(*supplierId);
    url.fixed(u"&IsCertified=");
    // The flag has three states: true, false and not given. Testing the optional first keeps
    // false, which asks for uncertified entrances, apart from an empty value.
    if (certified)
        url.fixed(*certified ? u"true" : u"false");
    sendQuery(operations::loadEntranceGoods, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto entrances = completion::decoded<EntranceGoodsResponse>(reply);
                  // A reply that can't be decoded gives no list, which the caller can tell from an
                  // empty one.
                  completion(entrances ? entrances->entranceGoods : std::nullopt);
              });
}

void StateController::loadEntranceGoodsDetails(const QUuid& entranceGoodsId,
                                               std::function<void(std::shared_ptr<EntranceGoods>)> completion)
{
    UrlText url = address(operations::loadEntranceGoodsDetails);
    url.fixed(u"?EntranceGoodsId=").guid(entranceGoodsId);
    sendQuery(operations::loadEntranceGoodsDetails, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  // The reply wraps the entrance in an outer record. The caller gets the inner
                  // one, or null when the wrapper can't be decoded.
                  const auto entrance = completion::decoded<EntranceGoodsAndDetailsResponse>(reply);
                  completion(entrance ? entrance->entranceGoods : nullptr);
              });
}

void StateController::postEntranceGoodsDetails(const QList<std::shared_ptr<EntranceGoodsDetails>>& details,
                                               std::function<void(WriteOutcome)> completion)
{
    // The whole list travels as one JSON body in one request, so the caller gets a single outcome
    // for all lines and not one for each.
    sendBody(operations::postEntranceGoodsDetails, address(operations::postEntranceGoodsDetails), jsonText(details),
             completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}
