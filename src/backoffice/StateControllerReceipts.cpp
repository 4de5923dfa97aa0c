// Receipts, customer documents, sales figures and day closes: the operations of the
// receipts, documents, invoice, electronic-invoice, health-insurance, commissions, charts and
// day-close screens and of the customer dashboards.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/BackOfficeLog.h"
#include "backoffice/JsonBody.h"
#include "backoffice/ReceiptOperations.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/UserDefaults.h"
#include "records/CustomerCompanionRecords.h"
#include "records/DayCloseRecords.h"
#include "records/DeviceSettings.h"
#include "records/DocumentRecords.h"
#include "records/ElectronicInvoiceRecords.h"
#include "records/GenericResponses.h"
#include "records/HealthInsuranceRecords.h"
#include "records/SalesDocumentRecords.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
using completion::ListOf;

// The completion forms of these reads that the shared kinds do not cover.

// Cleared-list flag: as the stored-list flag, but a failed read leaves the field empty.
template <RecordType Response>
StateController::ReplyHandler clearedListFlag(QList<std::shared_ptr<typename Response::Element>> StateController::*field,
                                              std::function<void(bool)> done)
{
    // The handler refers to the list by member pointer and writes it on the controller passed in
    // as sender, so it keeps no pointer to a controller of its own.
    return [field, done = std::move(done)](StateController& sender, const HttpResponse& reply) {
        const auto record = completion::decoded<Response>(reply);
        // An empty list that did arrive still counts as received. Only a reply that does not
        // decode, or one without "value", gives false.
        const bool received = record && record->value;
        // The field is written before done runs, so the callback already sees the new rows, or the
        // emptied list after a failure.
        sender.*field = received ? *record->value : QList<std::shared_ptr<typename Response::Element>>();
        done(received);
    };
}

// List-or-empty result: the "value" list, an empty list when none came.
template <RecordType Response>
StateController::ReplyHandler listOrEmpty(std::function<void(ListOf<Response>)> done)
{
    return [done = std::move(done)](StateController&, const HttpResponse& reply) {
        const auto record = completion::decoded<Response>(reply);
        // The caller gets the same empty list for a failed read and for a read that found nothing.
        // Reads that must tell the two apart use completion::listResult or countResult instead.
        done(record ? record->items() : ListOf<Response>());
    };
}

// First-record result: the list's first entry, null when there is none.
template <RecordType Response>
StateController::ReplyHandler firstRecord(std::function<void(std::shared_ptr<typename Response::Element>)> done)
{
    return [done = std::move(done)](StateController&, const HttpResponse& reply) {
        const auto record = completion::decoded<Response>(reply);
        // The isEmpty test has to come before first(), which Qt allows only on a list that has
        // entries.
        done(record && record->value && !record->value->isEmpty() ? record->value->first() : nullptr);
    };
}

// Single-record result: the entry of a list of exactly one, null otherwise.
template <RecordType Response>
StateController::ReplyHandler singleRecord(std::function<void(std::shared_ptr<typename Response::Element>)> done)
{
    return [done = std::move(done)](StateController&, const HttpResponse& reply) {
        const auto record = completion::decoded<Response>(reply);
        // Two or more entries give null here, where firstRecord would hand over the first of them.
        // This suits a query by id, whose answer should be unique.
        done(record && record->value && record->value->size() == 1 ? record->value->first() : nullptr);
    };
}

// Count result: whether the list came and how many entries it holds.
template <RecordType Response>
StateController::ReplyHandler countResult(std::function<void(bool, qint64)> done)
{
    return [done = std::move(done)](StateController&, const HttpResponse& reply) {
        const auto record = completion::decoded<Response>(reply);
        if (record && record->value)
            done(true, record->value->size());
        else
            done(false, 0);
    };
}

// Appends "StoreId eq <store>" with the store setting checked as a whole number.
UrlText& storeCondition(UrlText& url)
{
    // The text starts with " and ", so a condition must already stand in the filter. The same
    // builder is returned, which lets callers chain the next part, such as the sort order.
    return url.fixed(u" and StoreId eq ").wholeNumber(DeviceSettings::storeIdText());
}
}

// ---- Receipts ----------------------------------------------------------------------------------

namespace {

// The address is taken by value, extended and returned. loadReceiptsOfDay and findReceiptsOfDay
// both build their query here, so the stored view and the handed-over list are selected and sorted
// alike.
UrlText receiptsOfDayQuery(UrlText url, const QString& day)
{
    url.fixed(u"?$expand=Contacts2,Contacts2/FidelityCards&$filter=Day eq datetime'").literal(day).fixed(u"'");
    // The sort option must follow the store condition, because "&" ends the filter. With store 7
    // the filter ends in "and StoreId eq 7&$orderby=CreateTime desc", newest receipt first.
    storeCondition(url).fixed(u"&$orderby=CreateTime desc");
    return url;
}

}

// Wraps a reply handler so that it runs only while its load is the newest one on the given
// counter. Loads that fill the same view must pass the same counter, or a slow older reply could
// overwrite newer rows.
StateController::ReplyHandler StateController::latestLoad(Generation StateController::*loads, ReplyHandler handler)
{
    // The ticket is drawn when the load is started, not when its reply comes. If load A starts,
    // then load B, and B's reply arrives first, A's later reply no longer holds the current ticket
    // and is ignored.
    const quint64 ticket = (this->*loads).begin();
    return [loads, ticket, handler = std::move(handler)](StateController& sender, const HttpResponse& reply) {
        // A dropped reply never reaches the wrapped handler, so the completion inside it is not
        // called either. Callers must not count on one callback per load.
        if (!(sender.*loads).isCurrent(ticket)) {
            qInfo().noquote() << "A later load replaced this one: its reply is dropped.";
            return;
        }
        handler(sender, reply);
    };
}

void StateController::loadReceiptsOfDay(const QString& day, std::function<void(bool)> completion)
{
    const UrlText url = receiptsOfDayQuery(address(operations::loadReceiptsOfDay), day);
    // The result goes into _receiptView, which loadContactReceipts fills too. Both therefore draw
    // from receiptViewLoads_, and starting either one makes the other's pending reply stale.
    sendQuery(operations::loadReceiptsOfDay, url,
              latestLoad(&StateController::receiptViewLoads_,
                         completion::storedListFlag<ReceiptsResponse>(
                             completion::replacing(&StateController::_receiptView), std::move(completion))));
}

void StateController::findReceiptsOfDay(const QString& day,
                                        std::function<void(std::optional<QList<std::shared_ptr<Receipt>>>)> completion)
{
    const UrlText url = receiptsOfDayQuery(address(operations::loadReceiptsOfDay), day);
    // No ticket is drawn, because the list goes straight to the caller and _receiptView stays as
    // it is. Several of these searches can run side by side, and none of them cancels a view load.
    sendQuery(operations::loadReceiptsOfDay, url, completion::listResult<ReceiptsResponse>(std::move(completion)));
}

namespace {

// Upper limit of pages for one search. Without it, replies whose links lead back to earlier pages
// would keep findReceiptsByNumber reading without end.
constexpr int kMaximumReceiptPages = 100;

// The next page's address when the reply links one: absent (none to read), or empty when the
// link cannot be followed (another scheme, host, port or entity set, or not an address).
std::optional<QByteArray> nextPageOf(const HttpResponse& reply, const QUrl& asked)
{
    // The link is read from the top level of the raw JSON body, beside the "value" list that the
    // record decoder takes.
    const QJsonValue link = QJsonDocument::fromJson(reply.body).object().value(QLatin1String("odata.nextLink"));
    if (link.isUndefined() || link.isNull())
        return std::nullopt;
    // A link that is present but not text must not look like the last page, or the caller would
    // take a shortened list for the whole. The empty address marks it as unusable.
    if (!link.isString())
        return QByteArray();
    // Resolving against the page just asked for lets the link be relative. With an asked path of
    // /data/Receipts, the link "Receipts?$skiptoken=50" becomes /data/Receipts?$skiptoken=50.
    const QUrl next = asked.resolved(QUrl(link.toString(), QUrl::StrictMode));
    // The query is left out of the comparison, since it is the part that changes from page to
    // page. QUrl::port() gives -1 when an address names no port, so a link that spells out the
    // default port differs from an asked address that does not.
    if (!next.isValid() || next.scheme() != asked.scheme() || next.host() != asked.host() || next.port() != asked.port()
        || next.path() != asked.path() || !next.userInfo().isEmpty())
        return QByteArray();
    // The bytes are already percent-encoded, and the page reader takes them as they are, so they
    // are not encoded a second time.
    return next.toEncoded();
}

}

// Collects the matching receipts over all linked pages, one request after the other, and calls the
// completion once at the end. The result is all or nothing: a page that fails or cannot be
// followed yields an empty optional, not the receipts read so far.
void StateController::findReceiptsByNumber(const QString& day, qint64 cashRegister, qint64 receiptNumber,
                                           std::function<void(std::optional<QList<std::shared_ptr<Receipt>>>)> completion)
{
    UrlText url = address(operations::loadReceiptsOfDay);
    url.fixed(u"?$filter=Day eq datetime'").literal(day).fixed(u"'");
    storeCondition(url)
        .fixed(u" and CashRegister eq ")
        .wholeNumber(cashRegister)
        .fixed(u" and ReceiptNumber eq ")
        .wholeNumber(receiptNumber)
        .fixed(u"&$orderby=CreateTime desc");
    // The register and receipt numbers arrive as integers, while the store id is text from the
    // settings, which is why the message names the store id. The return keeps the page reading
    // from starting with a bad address.
    if (!url.isValid()) {
        failAtOnce(operations::loadReceiptsOfDay, completion::listResult<ReceiptsResponse>(std::move(completion)),
                   QStringLiteral("the store id is not a whole number"));
        return;
    }
    using Found = std::optional<QList<std::shared_ptr<Receipt>>>;
    // The list is shared because each page has its own handler, and all of them append to it.
    // Pages are asked for strictly in turn, so their rows are joined in the order in which the
    // pages were linked.
    auto receipts = std::make_shared<QList<std::shared_ptr<Receipt>>>();
    // Each page's handler holds the reading until the next page is asked for.
    auto readPage = std::make_shared<std::function<void(StateController&, const QByteArray&, int)>>();
    *readPage = [again = std::weak_ptr(readPage), receipts, done = std::move(completion)](
                    StateController& state, const QByteArray& address, int read) {
        // The first address comes from url.encoded() and later ones from nextPageOf, both as
        // encoded bytes, so the builder is set to take a whole address.
        UrlText page(UrlText::Encoding::WholeUrl);
        page.encodedBytes(address);
        // Kept for the handler, which needs the address of this very page to resolve the next link
        // and compare it.
        const QUrl asked = QUrl::fromEncoded(address, QUrl::StrictMode);
        // The reading function holds only a weak pointer to itself, because a strong one would
        // form a cycle and never be freed. Locking it here gives the pending handler a strong
        // pointer, which keeps the function alive until the reply comes.
        state.send(operations::loadReceiptsOfDay, request(operations::loadReceiptsOfDay, page),
                   [next = again.lock(), receipts, done, asked, read](StateController& sender, const HttpResponse& reply) {
                       const auto list = completion::decoded<ReceiptsResponse>(reply);
                       // One unreadable page ends the whole search without a result, even when
                       // earlier pages were read.
                       if (!list || !list->value)
                           return done(Found());
                       *receipts += *list->value;
                       // The page's own rows are appended before the link is looked at, so the
                       // last page, which has no link, is included in the result.
                       const std::optional<QByteArray> link = nextPageOf(reply, asked);
                       if (!link)
                           return done(*receipts);
                       // Pages count from 1, so a result that ends on page 100 is delivered, while
                       // page 100 with a further link ends without a result. An empty optional
                       // tells the caller that the list would have been incomplete.
                       if (link->isEmpty() || read >= kMaximumReceiptPages || !next) {
                           qCInfo(lcBackOffice).noquote() << "findReceiptsByNumber: a next page that is not followed";
                           return done(Found());
                       }
                       (*next)(sender, *link, read + 1);
                   });
    };
    (*readPage)(*this, url.encoded(), 1);
}

void StateController::loadContactReceipts(const QString& contactId, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadContactReceipts);
    url.fixed(u"?$expand=Contacts2,Contacts2/FidelityCards&$filter=ContactId eq guid'").guid(contactId).fixed(u"'");
    // The store condition applies here too, so the view shows only the contact's receipts from the
    // configured store.
    storeCondition(url).fixed(u"&$orderby=CreateTime desc");
    sendQuery(operations::loadContactReceipts, url,
              latestLoad(&StateController::receiptViewLoads_,
                         completion::storedListFlag<ReceiptsResponse>(
                             completion::replacing(&StateController::_receiptView), std::move(completion))));
}

void StateController::getReceipt(const QString& receiptId, std::function<void(std::shared_ptr<Receipt>)> completion)
{
    UrlText url = address(operations::getReceipt);
    url.fixed(u"?$expand=Contacts2/Countries,ReceiptPayments/PosPaymentTypes&$filter=ReceiptId eq (guid'")
        .guid(receiptId)
        .fixed(u"')");
    // The filter asks for one receipt id, so any count other than one is answered with null. The
    // contact's country and the payments with their types are expanded into the same reply, which
    // saves further requests.
    sendQuery(operations::getReceipt, url, singleRecord<ReceiptsResponse>(std::move(completion)));
}

void StateController::loadReceiptInvoice(const QString& receiptId,
                                         std::function<void(std::shared_ptr<LoadedInvoice>)> completion)
{
    UrlText url = address(operations::loadReceiptInvoice);
    // Contacts has to stand in both $select and $expand: the first keeps it among the returned
    // fields, the second puts the contact itself into the reply instead of a link.
    url.fixed(u"?$select=InvoiceNumber,Contacts,PdfDocument&$expand=Contacts&$filter=ReceiptId eq (guid'")
        .guid(receiptId)
        .fixed(u"')");
    // If several invoices match the receipt, the first in the reply is used. The query asks for no
    // particular order.
    sendQuery(operations::loadReceiptInvoice, url, firstRecord<LoadInvoiceResponse>(std::move(completion)));
}

void StateController::loadReceiptPayments(const QString& receiptId,
                                          std::function<void(QList<std::shared_ptr<ReceiptPayment>>)> completion)
{
    UrlText url = address(operations::loadReceiptPayments);
    url.fixed(u"?$expand=PosPaymentTypes&$select=PosPaymentTypes/PosPaymentTypeId,PosPaymentTypes/Name"
              u"&$filter=ReceiptId eq (guid'")
        .guid(receiptId)
        .fixed(u"')");
    // An empty list can mean either no payments or a failed read, so it is no proof that the
    // receipt is unpaid.
    sendQuery(operations::loadReceiptPayments, url, listOrEmpty<ReceiptPaymentResponse>(std::move(completion)));
}

// ---- Receipt rows ------------------------------------------------------------------------------

void StateController::loadReceiptMovements(const QUuid& receiptId, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadReceiptMovements);
    url.fixed(u"?$expand=WSStyleInfo&$filter=ReceiptId eq (guid'").guid(receiptId).fixed(u"')");
    // Fills _movementView, the same list loadContactMovements uses, so each replaces the other's
    // rows. A failed read empties it, so the rows of the receipt shown before do not remain.
    sendQuery(operations::loadReceiptMovements, url,
              clearedListFlag<MovementsResponse>(&StateController::_movementView, std::move(completion)));
}

void StateController::getReceiptMovements(const QUuid& receiptId,
                                          std::function<void(std::optional<QList<std::shared_ptr<Movement>>>)> completion)
{
    UrlText url = address(operations::getReceiptMovements);
    url.fixed(u"?$expand=WSBarcodeInfo&$filter=ReceiptId eq (guid'").guid(receiptId).fixed(u"')");
    // Unlike loadReceiptMovements, this hands the rows to the caller, leaves _movementView
    // untouched and expands the barcode information instead of the style information.
    sendQuery(operations::getReceiptMovements, url, completion::listResult<MovementsResponse>(std::move(completion)));
}

void StateController::loadContactMovements(const QString& contactId, const QList<qint64>& productFamilyIds,
                                           std::function<void(bool)> completion)
{
    // Built before the check because both ways out need it, and the completion can be moved only
    // once.
    auto handler = clearedListFlag<MovementsResponse>(&StateController::_movementView, std::move(completion));
    // Without any family the filter would end in "and ()", which is not a valid expression, so no
    // request is sent.
    if (productFamilyIds.isEmpty()) {
        failAtOnce(operations::loadContactMovements, std::move(handler), QStringLiteral("no product family given"));
        return;
    }
    UrlText url = address(operations::loadContactMovements);
    // The bracket is needed because "and" binds tighter than "or". Without it, every family after
    // the first would match the rows of all contacts.
    url.fixed(u"?$expand=WSBarcodeInfo&$filter=ContactId eq (guid'").guid(contactId).fixed(u"') and (");
    // Families 3 and 8 give "(ProductFamilyId eq 3 or ProductFamilyId eq 8)", and a single family
    // gives no "or" at all.
    for (qsizetype i = 0; i < productFamilyIds.size(); ++i) {
        if (i > 0)
            url.fixed(u" or ");
        url.fixed(u"ProductFamilyId eq ").wholeNumber(productFamilyIds.at(i));
    }
    url.fixed(u")");
    sendQuery(operations::loadContactMovements, url, std::move(handler));
}

// ---- Commissions -------------------------------------------------------------------------------

void StateController::loadCommissions(const QString& from, const QString& to, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadCommissions);
    // Both limits belong to the range: ge and le include the first and the last day.
    url.fixed(u"?$filter=Day ge datetime'")
        .literal(from)
        .fixed(u"' and Day le datetime'")
        .literal(to)
        .fixed(u"'");
    storeCondition(url).fixed(u"&$orderby=Day desc");
    // Emptied before the request goes out, so figures of the former range are not shown while
    // waiting. The failure branch below can then simply report false, with the view already empty.
    _commissionView.clear();
    sendQuery(operations::loadCommissions, url,
              latestLoad(&StateController::commissionViewLoads_,
                         [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                             const auto commissions = completion::decoded<CommissionsResponse>(reply);
                             if (!commissions || !commissions->value) {
                                 completion(false);
                                 return;
                             }
                             // A day with neither sales nor orders is left out; a missing amount
                             // is not zero.
                             QList<std::shared_ptr<Commission>> kept;
                             for (const auto& commission : std::as_const(*commissions->value)) {
                                 // Sales 0 with orders 0 is dropped, while sales 0 with orders
                                 // 12.5 is kept. A null entry also makes this false and is kept,
                                 // so readers of the view must check each pointer.
                                 const bool nothing = commission && commission->salesAmount == 0.0
                                     && commission->ordersAmount == 0.0;
                                 if (!nothing)
                                     kept.append(commission);
                             }
                             // Stored before the completion is called, so the screen can read the
                             // filtered rows from inside its callback.
                             sender._commissionView = std::move(kept);
                             completion(true);
                         }));
}

// ---- Customer documents and bestsellers ----------------------------------------------------------

void StateController::loadContactBestsellers(const QString& contactId,
                                             std::function<void(QList<std::shared_ptr<ContactBestseller>>)> completion)
{
    UrlText url = address(operations::loadContactBestsellers);
    // Sorted by net sales value with the highest first, so a caller that needs only the top
    // products can take them from the front.
    url.fixed(u"?$filter=ContactId eq guid'").guid(contactId).fixed(u"'&$orderby=SalesNetValue desc");
    sendQuery(operations::loadContactBestsellers, url, listOrEmpty<ContactBestsellerResponse>(std::move(completion)));
}

void StateController::getDocumentData(const QString& contactId, const QString& documentId,
                                      std::function<void(std::optional<QList<std::shared_ptr<Document>>>)> completion)
{
    UrlText url = address(operations::getDocumentData);
    // Here the contact id is compared as a quoted string, without the guid prefix used in the
    // receipt queries. Only the content field is selected, since the caller already names the
    // document.
    url.fixed(u"?$select=BinaryData&$filter=ContactId eq '")
        .literal(contactId)
        .fixed(u"' and DocumentId eq '")
        .literal(documentId)
        .fixed(u"'");
    sendQuery(operations::getDocumentData, url, completion::listResult<DocumentsResponse>(std::move(completion)));
}

void StateController::loadContactDocuments(const QString& contactId,
                                           std::function<void(std::optional<QList<std::shared_ptr<Document>>>)> completion)
{
    UrlText url = address(operations::loadContactDocuments);
    // The field list leaves out BinaryData, so listing a contact's documents does not transfer
    // their contents. getDocumentData fetches the content of a single document when it is needed.
    url.fixed(u"?$select=DocumentId,Name,CreateTime,DocumentType,InvoiceNumber,DocumentTypeName,LayoutId,LayoutType"
              u"&$filter=ContactId eq '")
        .literal(contactId)
        .fixed(u"'&$orderby=CreateTime desc");
    sendQuery(operations::loadContactDocuments, url, completion::listResult<DocumentsResponse>(std::move(completion)));
}

void StateController::loadContactDocumentIds(const QString& contactId, std::function<void(bool, qint64)> completion)
{
    UrlText url = address(operations::loadContactDocumentIds);
    // Only the ids are selected, because the entries are merely counted and the caller never sees
    // them.
    url.fixed(u"?$select=DocumentId&$filter=ContactId eq '").literal(contactId).fixed(u"'");
    sendQuery(operations::loadContactDocumentIds, url, countResult<DocumentsResponse>(std::move(completion)));
}

void StateController::loadAttachmentTypes(std::function<void(bool)> completion)
{
    // The plain address is sent without a filter, so the types are not limited to a store or
    // contact. They are kept in _documentTypes for later use.
    sendQuery(operations::loadAttachmentTypes, address(operations::loadAttachmentTypes),
              completion::storedListFlag<DocumentTypesResponse>(
                  [](StateController& sender, QList<std::shared_ptr<DocumentType>> types) {
                      sender._documentTypes = std::move(types);
                  },
                  std::move(completion)));
}

// ---- Sales figures ------------------------------------------------------------------------------

void StateController::loadSales(std::function<void(std::optional<QList<std::shared_ptr<Sales>>>)> completion)
{
    // The store id text as saved, checked to be a number.
    UrlText url = address(operations::loadSales);
    // The store is the first condition here, so storeCondition with its leading " and " would not
    // fit. Sorting by year and then month puts the oldest month first.
    url.fixed(u"?$filter=StoreId eq ").wholeNumber(DeviceSettings::storeIdText()).fixed(u"&$orderby=Year,Month");
    sendQuery(operations::loadSales, url, completion::listResult<SalesResponse>(std::move(completion)));
}

void StateController::loadFamilySales(std::function<void(QList<std::shared_ptr<ContactBestseller>>)> completion)
{
    UrlText url = address(operations::loadFamilySales);
    url.fixed(u"?$filter=StoreId eq ")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&$orderby=CreateTime,SalesNetValue desc");
    sendQuery(operations::loadFamilySales, url, listOrEmpty<ContactBestsellerResponse>(std::move(completion)));
}

// ---- Day closes ---------------------------------------------------------------------------------

void StateController::loadFiscalDayCloses(
    const QString& start, const QString& end,
    std::function<void(std::optional<QList<std::shared_ptr<FiscalDayClosesViewer>>>)> completion)
{
    auto handler = completion::listResult<FiscalDayClosesViewerResponse>(std::move(completion));
    // The user name is a required parameter of this read. If none is saved, the handler gets a
    // failure at once and no request is sent.
    const std::optional<QString> userName = UserDefaults::standard().string(SettingsController::Keys::loggedInUserName);
    if (!userName) {
        failAtOnce(operations::loadFiscalDayCloses, std::move(handler), QStringLiteral("no user is logged in"));
        return;
    }
    UrlText url = address(operations::loadFiscalDayCloses);
    // These are named parameters of the service call rather than a $filter, so they are joined
    // with "&". Text is put in quotes and dates carry the datetime prefix, as OData literals
    // require.
    url.fixed(u"?StoreId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&CashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText())
        .fixed(u"&StartDate=datetime'")
        .literal(start)
        .fixed(u"'&EndDate=datetime'")
        .literal(end)
        .fixed(u"'&UserName='")
        .literal(*userName)
        .fixed(u"'");
    sendQuery(operations::loadFiscalDayCloses, url, std::move(handler));
}

void StateController::loadStoreDayCloses(const std::optional<QUuid>& storeDayCloseId,
                                         const std::optional<QString>& start, const std::optional<QString>& end,
                                         std::function<void(std::shared_ptr<StoreDayClosesResponse>)> completion)
{
    UrlText url = address(operations::loadStoreDayCloses);
    url.fixed(u"?");
    // An absent value leaves out its whole parameter instead of sending it empty. With only an id,
    // store 7 and register 2, the query is the id followed by "&StoreId=7&CashRegister=2".
    if (storeDayCloseId)
        url.fixed(u"StoreDayCloseId=").guid(*storeDayCloseId);
    if (start)
        url.fixed(u"&StartDate=").value(*start);
    if (end)
        url.fixed(u"&EndDate=").value(*end);
    // A missing user id only drops this parameter and the load goes on, whereas
    // loadFiscalDayCloses stops when it has no user name.
    if (const auto userId = DeviceSettings::loggedInUserIdText())
        url.fixed(u"&UserId=").value(*userId);
    url.fixed(u"&StoreId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&CashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText());
    // The caller gets the whole response record rather than a list taken out of it.
    sendQuery(operations::loadStoreDayCloses, url,
              completion::recordResult<StoreDayClosesResponse>(std::move(completion)));
}

void StateController::saveStoreDayClose(std::shared_ptr<StoreDayClosesRequest> request,
                                        std::function<void(WriteOutcome)> completion)
{
    // Success is judged by the storeDayCloseId member of the reply, not by a result code as in the
    // invoice and health-insurance calls below.
    request_records::send(*this, operations::saveStoreDayClose, request,
                          completion::writeResult(WriteSuccess::idMember(QStringLiteral("storeDayCloseId")),
                                                  std::move(completion)));
}

// ---- Electronic invoices and health-expense receipts ---------------------------------------------

void StateController::loadElectronicInvoice(std::shared_ptr<ElectronicInvoiceRequest> request,
                                            std::function<void(WriteOutcome)> completion)
{
    // Although it is named a load, this sends a request record and reports a WriteOutcome. Result
    // code 0 is the one that counts as success.
    request_records::send(*this, operations::loadElectronicInvoice, request,
                          completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

void StateController::addElectronicInvoiceSender(std::shared_ptr<EIAddSenderRequest> request,
                                                 std::function<void(WriteOutcome)> completion)
{
    // Uses the same success rule as loadElectronicInvoice, so a screen can treat the outcomes of
    // both calls alike.
    request_records::send(*this, operations::addElectronicInvoiceSender, request,
                          completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

void StateController::loadHealthInsurance(std::shared_ptr<HealthInsuranceRequest> request,
                                          std::function<void(WriteOutcome)> completion)
{
    // Nothing is stored on the controller here; the outcome reaches the caller only through the
    // completion.
    request_records::send(*this, operations::loadHealthInsurance, request,
                          completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}
