// Work orders: the store's order search, the current order with its rows and actions, the
// modification check before a save, advances and the delivery action, confirming and
// saving an order and its transaction, assembled kits, kit templates and the order's SMS.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/BackOfficeLog.h"
#include "backoffice/JsonBody.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/SaleOperations.h"
#include "backoffice/StateController.h"
#include "backoffice/WorkOrderOperations.h"
#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"
#include "records/PrescriberRecords.h"
#include "records/PromotionRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"
#include "records/WorkOrderSupportRecords.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ops = operations::workorder;

namespace {
// The current order of `sender` when it is the order a reply was asked for: the screens
// may have moved on to another order meanwhile.
std::shared_ptr<WorkOrder> currentOrderWithId(const StateController& sender, const QString& orderId)
{
    // The reference is to the member itself, but the return copies the shared pointer, so a caller
    // keeps the order alive even if the controller moves to another one.
    const auto& current = sender._workOrder;
    // GUID text for one order can come in either case, so the comparison ignores case; an exact
    // comparison would take a reply for the current order as one for another order.
    if (!current || current->OrderId.compare(orderId, Qt::CaseInsensitive) != 0)
        return nullptr;
    return current;
}
}

void StateController::installWorkOrderPromotionsEngine()
{
    // The first installation stays in force: a later call returns here and leaves the existing
    // engine in place.
    if (WorkOrder::promotionsEngine())
        return;
    // Unlike calculatePromotions, which hands its callers an empty priced cart, the order
    // is told that no price came: null without an answer, on an error status or when the
    // reply does not decode.
    WorkOrder::setPromotionsEngine([](std::shared_ptr<PromoShoppingCart> cart,
                                      std::function<void(std::shared_ptr<PromoEngineResponse>)> done) {
        // The stored function outlives this call, so it captures no controller and asks for the
        // shared one each time a cart is priced.
        request_records::send(StateController::shared(), operations::calculatePromotions, cart,
                              [done = std::move(done)](StateController&, const HttpResponse& reply) {
                                  // The status is dereferenced only after arrived() has said there
                                  // is a reply. A status of 200 goes on to decoding, while 300 or
                                  // 500 gives null.
                                  const bool answered = reply.arrived() && *reply.status < 300;
                                  done(answered ? completion::decoded<PromoEngineResponse>(reply) : nullptr);
                              });
    });
}

// Reports none when no list could be decoded, and otherwise whether the screen has something to
// show for this request. The orders themselves go into _workOrders, not to the completion.
void StateController::searchWorkOrders(std::shared_ptr<Contact> contact, qint64 top, qint64 skip,
                                       const std::optional<QString>& searchText,
                                       std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(ops::searchWorkOrders);
    // Paging and the store filter are part of each search. The filter is left open at its end so
    // that the contact and text conditions below can be joined with "and"; a store id that is no
    // whole number makes the address invalid.
    url.fixed(u"?$expand=Contacts&$top=")
        .wholeNumber(top)
        .fixed(u"&$skip=")
        .wholeNumber(skip)
        .fixed(u" &$orderby=CreateTime desc &$filter=CreateStoreId eq ")
        .wholeNumber(DeviceSettings::storeIdText());
    if (contact)
        url.fixed(u" and CreateContactId eq (guid'").guid(contact->ContactId).fixed(u"')");
    const bool withText = searchText && !searchText->isEmpty();
    if (withText) {
        // The text is tried against both name orders, so "Ann Lee" and "Lee Ann" find the same
        // contact, and against the barcode. The outer parentheses matter: "and" binds tighter than
        // "or" in OData, so without them a barcode match would bypass the store and contact
        // conditions. literal() doubles quotes, turning O'Neil into O''Neil inside the literal.
        url.fixed(u" and ((substringof('")
            .literal(*searchText)
            .fixed(u"',concat(concat(Contacts/FirstName,' '),Contacts/LastName)) or substringof('")
            .literal(*searchText)
            .fixed(u"',concat(concat(Contacts/LastName,' '),Contacts/FirstName)))")
            .fixed(u" or substringof('")
            .literal(*searchText)
            .fixed(u"',Barcode))");
    }
    sendQuery(ops::searchWorkOrders, url,
              [skip, withText, completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto orders = completion::decoded<WorkOrdersResponse>(reply);
                  // A reply without a list returns before _workOrders is touched, so the pages
                  // already loaded stay.
                  if (!orders || !orders->value) {
                      completion(std::nullopt);
                      return;
                  }
                  const bool any = !orders->value->isEmpty();
                  // The first page replaces the list and later ones extend it: with a page size of
                  // 20, skip 0 starts over, and skip 20 and 40 append. Pages must therefore be
                  // asked for in order, starting with 0.
                  if (skip == 0)
                      sender._workOrders = *orders->value;
                  else
                      sender._workOrders.append(*orders->value);
                  // With a search text the answer is true even for an empty page. Without one, an
                  // empty page gives false, which also marks the end when paging: with 40 orders
                  // and pages of 20, skip 40 reports false.
                  completion(withText || any);
              });
}

// Reads the current order again by its id. With no current order the id is empty text, which
// guid() rejects, so the address becomes invalid.
void StateController::loadWorkOrder(std::function<void(bool)> completion)
{
    UrlText url = address(ops::loadWorkOrder);
    url.fixed(u"?$expand=Contacts/FidelityCards/FidelityCardTypes&$filter=OrderId eq (guid'")
        .guid(_workOrder ? _workOrder->OrderId : QString())
        .fixed(u"')");
    sendQuery(ops::loadWorkOrder, url,
              [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto orders = completion::decoded<WorkOrdersResponse>(reply);
                  // The list may hold a null entry, so the first one is tested as well before it
                  // replaces the current order; on failure the current order stays as it was.
                  if (!orders || !orders->value || orders->value->isEmpty() || !orders->value->first()) {
                      completion(false);
                      return;
                  }
                  // This installs a new object, so pointers taken earlier still refer to the
                  // previous one. Rows and actions are not among the expanded data;
                  // loadWorkOrderDetails and loadWorkOrderActions fetch them.
                  sender._workOrder = orders->value->first();
                  completion(true);
              });
}

// Drops the "answered" flag, so none can mean a failed read, an order not found or an order
// without a time. Where that difference matters, readWorkOrderModifyTime gives it.
void StateController::getWorkOrderModifyTime(std::function<void(std::optional<QDateTime>)> completion)
{
    readWorkOrderModifyTime([completion = std::move(completion)](bool, std::optional<QDateTime> time) { completion(time); });
}

// Passes on two facts: whether the back office answered with a list, and the time if there was
// one. Selecting just ModifyTime avoids fetching the whole order for a comparison.
void StateController::readWorkOrderModifyTime(std::function<void(bool answered, std::optional<QDateTime> time)> completion)
{
    UrlText url = address(ops::getWorkOrderModifyTime);
    url.fixed(u"?$select=ModifyTime&$filter=OrderId eq (guid'")
        .guid(_workOrder ? _workOrder->OrderId : QString())
        .fixed(u"')");
    sendQuery(ops::getWorkOrderModifyTime, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto orders = completion::decoded<WorkOrdersResponse>(reply);
                  if (!orders || !orders->value) {
                      completion(false, std::nullopt);
                      return;
                  }
                  // An empty list is still an answer: the pair (true, none) says that the order
                  // was not found, while (false, none) above says that nothing is known.
                  if (orders->value->isEmpty() || !orders->value->first()) {
                      completion(true, std::nullopt);
                      return;
                  }
                  completion(true, orders->value->first()->ModifyTime);
              });
}

// The result has two levels. An empty optional means the question was not answered, and an
// optional holding a null pointer means the answer came without this order. Testing the optional
// alone does not tell that the order exists.
void StateController::findWorkOrder(const QString& orderId,
                                    std::function<void(std::optional<std::shared_ptr<WorkOrder>>)> completion)
{
    UrlText url = address(ops::findWorkOrder);
    url.fixed(u"?$filter=OrderId eq (guid'").guid(orderId).fixed(u"')");
    sendQuery(ops::findWorkOrder, url,
              [orderId, completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto orders = completion::decoded<WorkOrdersResponse>(reply);
                  // An error reply counts as no answer even if it decodes to a list; otherwise a
                  // failure could pass for "order not found".
                  if (!orders || !orders->value || errorreply::isError(reply)) {
                      completion(std::nullopt);
                      return;
                  }
                  std::shared_ptr<WorkOrder> filed;
                  // The id is checked again on the reply, ignoring case, so an order with another
                  // id is not reported as found. If several entries match, the last one is kept.
                  for (const auto& order : *orders->value) {
                      if (order && order->OrderId.compare(orderId, Qt::CaseInsensitive) == 0)
                          filed = order;
                  }
                  // A null pointer passed here still fills the optional, which keeps "not found"
                  // apart from the none sent above.
                  completion(filed);
              });
}

// The id goes in as a query parameter of the operation, not in an OData filter. Success is judged
// by result code 0 in the reply, not by the status alone.
void StateController::removeExistingRVSAction(const QString& actionId, std::function<void(WriteOutcome)> completion)
{
    UrlText url = address(ops::removeExistingRVSAction);
    url.fixed(u"?ActionId=guid'").guid(actionId).fixed(u"'");
    sendQuery(ops::removeExistingRVSAction, url, completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

// Fetches the rows of the given order but stores them in the controller's current order, provided
// that it has the same id when the reply comes. The two may be different objects, and then the one
// passed in is left unchanged.
void StateController::loadWorkOrderDetails(std::shared_ptr<WorkOrder> order, std::function<void(bool)> completion)
{
    UrlText url = address(ops::loadWorkOrderDetails);
    url.fixed(u"?$expand=FiscalExpenseTypes,OrderDetailDiscounts,OrderDetailGlasses,OrderDetailCustomizations/Features,"
              u"ItemTemplates&$filter=OrderId eq (guid'")
        .guid(order ? order->OrderId : QString())
        .fixed(u"')");
    // The lambda keeps the id instead of the order, so the reply is matched with whatever order is
    // current by then. A null order gives an empty id and thus an invalid address.
    sendQuery(ops::loadWorkOrderDetails, url,
              [orderId = order ? order->OrderId : QString(),
               completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto rows = completion::decoded<WorkOrderDetailsResponse>(reply);
                  const auto current = currentOrderWithId(sender, orderId);
                  // Without a list the order keeps its rows: emptied, a later save would
                  // send it without any.
                  if (!rows || !rows->value || !current) {
                      completion(false);
                      return;
                  }
                  // Clearing comes after the checks above, so the old rows go only when a new list
                  // is there to take their place.
                  current->OrderDetail.clear();
                  for (const auto& row : std::as_const(*rows->value)) {
                      // Null entries and rows with no positive quantity are left out: of the
                      // quantities 2, 0 and -1, only the row with 2 is kept. A later save of this
                      // order therefore works from the reduced list.
                      if (row && row->OrderedQuantity > 0)
                          current->OrderDetail.append(row);
                  }
                  // Grouping runs after the loop, when the new list is complete; done per row, it
                  // could meet a child before its parent has been added.
                  current->groupDetailsUnderParents();
                  completion(true);
              });
}

// Works like loadWorkOrderDetails: the id is captured, and the actions are dropped with a false
// result if another order has become current meanwhile.
void StateController::loadWorkOrderActions(std::shared_ptr<WorkOrder> order, std::function<void(bool)> completion)
{
    UrlText url = address(ops::loadWorkOrderActions);
    url.fixed(u"?$expand=Receipts/ReceiptPayments/PosPaymentTypes&$filter=OrderId eq (guid'")
        .guid(order ? order->OrderId : QString())
        .fixed(u"')");
    sendQuery(ops::loadWorkOrderActions, url,
              [orderId = order ? order->OrderId : QString(),
               completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto actions = completion::decoded<WorkOrderActionsResponse>(reply);
                  const auto current = currentOrderWithId(sender, orderId);
                  if (!actions || !actions->value || !current) {
                      completion(false);
                      return;
                  }
                  // The list is taken over whole, without filtering, so unlike the rows it may
                  // contain null entries if the reply did.
                  current->OrderAction = *actions->value;
                  completion(true);
              });
}

// Asks for the action ids alone, since the test is whether the list is empty. The id is a QUuid,
// so its text form cannot make the address invalid.
void StateController::hasOrderActionForReceipt(const QUuid& receiptId,
                                               std::function<void(std::optional<bool>)> completion)
{
    UrlText url = address(ops::hasOrderActionForReceipt);
    url.fixed(u"?$select=OrderActionId&$filter=ReceiptId eq (guid'").guid(receiptId).fixed(u"')");
    sendQuery(
        ops::hasOrderActionForReceipt, url,
        [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
            const auto actions = completion::decoded<WorkOrderActionsResponse>(reply);
            // None means the check gave no answer and false means there is no action for the
            // receipt; a caller that merges the two would treat a failed read as a free receipt.
            if (!actions || !actions->value)
                completion(std::nullopt);
            else
                completion(!actions->value->isEmpty());
        },
        false);
}

// Sends the action as JSON and judges the result by the HTTP status alone, unlike the saves here
// that look for a result code in the body.
void StateController::createOrderAction(std::shared_ptr<WorkOrderAction> action, std::function<void(WriteOutcome)> completion)
{
    std::optional<QString> body;
    if (action) {
        // The receipt is removed from the caller's own object, not from a copy, so it stays off
        // the action after this call whether or not the write succeeds.
        action->receipt = nullptr;
        body = jsonText(*action);
    }
    sendBody(ops::createOrderAction, address(ops::createOrderAction), body,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}

// Confirms the current order and folds a missing reply, a reply without a value and a plain
// refusal into false. The overload that takes an id keeps these apart as a WriteOutcome.
void StateController::confirmOrderAndDetails(std::function<void(bool)> completion)
{
    UrlText url = address(ops::confirmOrderAndDetails);
    url.fixed(u"?OrderId=guid'").guid(_workOrder ? _workOrder->OrderId : QString()).fixed(u"'");
    sendQuery(ops::confirmOrderAndDetails, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto confirmed = completion::decoded<BooleanResponse>(reply);
                  completion(confirmed && confirmed->value ? *confirmed->value : false);
              });
}

void StateController::confirmOrderAndDetails(const QString& orderId, std::function<void(WriteOutcome)> completion)
{
    UrlText url = address(ops::confirmOrderAndDetails);
    url.fixed(u"?OrderId=guid'").guid(orderId).fixed(u"'");
    // An order id that is no GUID leaves the address invalid: not sent. A refusal may come as a
    // result code with its message instead of the value.
    sendQuery(ops::confirmOrderAndDetails, url,
              completion::writeResult(WriteSuccess::resultCodeIfAny(0), [completion = std::move(completion)](WriteOutcome outcome) {
                  // Only a write that counts as done is examined further; a refusal or loss found
                  // earlier goes through with its own message. For the rest the value decides:
                  // true stays done, false becomes refused, and a body without a value becomes
                  // lost, because it does not tell whether the order was confirmed.
                  if (outcome.isDone()) {
                      const auto confirmed = decodeRecord<BooleanResponse>(outcome.body);
                      if (!confirmed || !confirmed->value)
                          outcome = WriteOutcome::lost();
                      else if (!*confirmed->value)
                          outcome = WriteOutcome::refused({});
                  }
                  completion(std::move(outcome));
              }));
}

// Besides reporting the outcome, a successful save updates the controller's transactionId. It
// reads the reply itself instead of using completion::writeResult, because it needs the controller
// and the body for that.
void StateController::saveWorkOrderTransaction(std::shared_ptr<WorkOrder> order, std::function<void(WriteOutcome)> completion)
{
    const std::optional<QString> body = order ? jsonText(*order) : std::nullopt;
    sendBody(ops::saveWorkOrderTransaction, address(ops::saveWorkOrderTransaction), body,
             [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                 WriteOutcome outcome = writeoutcome::read(reply, WriteSuccess::resultCode(0));
                 // Only a transaction saved names the transaction saved last.
                 if (outcome.isDone() && outcome.body.contains(QLatin1String("TransactionId"))) {
                     if (const auto saved = decodeRecord<TransactionResponse>(outcome.body))
                         sender.transactionId = saved->transactionId;
                 }
                 completion(std::move(outcome));
             });
}

// Missing kit values become empty text, which is neither a whole number nor a GUID. A kit lacking
// its store, register or parent row thus makes the address invalid instead of sending blank
// parameters.
void StateController::assembleKit(const AssembleKit& kit, std::function<void(bool)> completion)
{
    UrlText url = address(ops::assembleKit);
    url.fixed(u"?StoreId=")
        .wholeNumber(kit.storeId.value_or(QString()))
        .fixed(u"&CashRegister=")
        .wholeNumber(kit.cashRegister.value_or(QString()))
        .fixed(u"&ParentOrderDetailId=guid'")
        .guid(kit.parentId.value_or(QString()))
        .fixed(u"'");
    sendQuery(ops::assembleKit, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  // A reply without a readable flag counts as not assembled.
                  completion(completion::statusFlag(reply).value_or(false));
              });
}

// Saves the order with its rows as they stand in memory. A null order gives no body; success needs
// result code 0.
void StateController::saveWorkOrder(std::shared_ptr<WorkOrder> order, std::function<void(WriteOutcome)> completion)
{
    const std::optional<QString> body = order ? jsonText(*order) : std::nullopt;
    sendBody(ops::saveWorkOrder, address(ops::saveWorkOrder), body,
             completion::writeResult(WriteSuccess::resultCode(0), [completion = std::move(completion)](WriteOutcome outcome) {
                 // Just a refusal is logged, since it carries the back office's message. The log
                 // line has to precede the move, which may leave the outcome empty.
                 if (outcome.kind == WriteOutcome::Kind::Refused)
                     qCInfo(lcBackOffice).noquote() << outcome.message();
                 completion(std::move(outcome));
             }));
}

// Both criteria are optional and narrow the search together: id 7 and name "kit" give "IsEnabled
// eq true and ItemTemplateId eq 7 and substringof('kit',Name)". With neither, the enabled
// templates are requested without further conditions.
void StateController::loadItemTemplates(
    std::optional<qint64> itemTemplateId, const std::optional<QString>& name,
    std::function<void(std::optional<QList<std::shared_ptr<ItemTemplate>>>)> completion)
{
    UrlText url = address(ops::loadItemTemplates);
    url.fixed(u"?$expand=ItemTemplateDetails&$filter=IsEnabled eq true");
    if (itemTemplateId)
        url.fixed(u" and ItemTemplateId eq ").wholeNumber(*itemTemplateId);
    if (name)
        url.fixed(u" and substringof('").literal(*name).fixed(u"',Name)");
    sendQuery(ops::loadItemTemplates, url, completion::listResult<ItemTemplateResponse>(std::move(completion)));
}

// Uses a write outcome although it asks for a text, so the caller gets the reply body on success
// and the refusal on a result code other than 0.
void StateController::getWorkOrderSMSMessage(std::shared_ptr<WOSMSMessageRequest> request,
                                             std::function<void(WriteOutcome)> completion)
{
    const std::optional<QString> body = request ? jsonText(*request) : std::nullopt;
    sendBody(ops::getWorkOrderSMSMessage, address(ops::getWorkOrderSMSMessage), body,
             completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

// Sending is a separate request from getWorkOrderSMSMessage; nothing from that call is kept here,
// so the request record must carry what is to be sent.
void StateController::sendWorkOrderSMS(std::shared_ptr<WOSendSMSRequest> request, std::function<void(WriteOutcome)> completion)
{
    const std::optional<QString> body = request ? jsonText(*request) : std::nullopt;
    sendBody(ops::sendWorkOrderSMS, address(ops::sendWorkOrderSMS), body,
             completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

// Looks for an action of type RVS on the current order and hands back its id. Without a current
// order the empty id makes the address invalid.
void StateController::getDeliveryActionId(std::function<void(std::optional<QString>)> completion)
{
    UrlText url = address(ops::getDeliveryActionId);
    url.fixed(u"?$select=OrderActionId,OrderId&$filter=OrderId eq (guid'")
        .guid(_workOrder ? _workOrder->OrderId : QString())
        .fixed(u"') and ActionType eq 'RVS'");
    sendQuery(ops::getDeliveryActionId, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto actions = completion::decoded<WorkOrderActionsResponse>(reply);
                  // A failed read and an order without such an action both end in none, so the
                  // caller cannot conclude from none that the action does not exist.
                  if (!actions || !actions->value || actions->value->isEmpty() || !actions->value->first()) {
                      completion(std::nullopt);
                      return;
                  }
                  completion(actions->value->first()->OrderActionId);
              });
}
