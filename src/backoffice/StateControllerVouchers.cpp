// Vouchers and gift cards, the loyalty programme and Satispay payments: the operations of
// the sale, payment, customer and work-order screens.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/JsonBody.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/VoucherOperations.h"
#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"
#include "records/LoyaltyRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// "?storeId=…&cashRegister=…" of the Satispay calls.
UrlText satispayAddress(const BackOfficeOperation& operation)
{
    // Opens the query with "?", so whatever a caller appends has to begin with "&".
    UrlText url = StateController::address(operation);
    url.fixed(u"?storeId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&cashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText());
    return url;
}

// The address of an accept, cancel or void of the Satispay payment `paymentId`.
UrlText satispayChangeAddress(const BackOfficeOperation& operation, const QString& paymentId)
{
    // Adds the payment id behind the store and register; voidSatispayPaymentWrite appends its
    // amount after that.
    UrlText url = satispayAddress(operation);
    url.fixed(u"&id=").value(paymentId);
    return url;
}

// An enrolment is done when the reply names the loyalty customer it made.
WriteSuccess enrolmentSuccess()
{
    // Kept in one place so that requestVirtualFidelity and registerClientFidelity judge their
    // replies alike. updateClientFidelity makes no new customer and goes by the result code
    // instead.
    return WriteSuccess::idMember(QStringLiteral("FidelityCustomerId"));
}
}

// ---- Vouchers and gift cards ---------------------------------------------------------------

void StateController::validateVoucher(std::shared_ptr<ValidateVoucherRequest> request,
                                      std::function<void(std::shared_ptr<ValidateVoucherResponse>)> completion)
{
    // The caller gets a default ValidateVoucherResponse when no usable reply comes, so its result
    // has to be read from the fields and not from a null test.
    request_records::send(*this, operations::validateVoucher, request,
                          completion::recordResult<ValidateVoucherResponse>(
                              std::move(completion), std::make_shared<ValidateVoucherResponse>()));
}

void StateController::createVoucher(std::shared_ptr<CreateVoucherRequest> request,
                                    std::function<void(std::shared_ptr<CreateVoucherResponse>)> completion)
{
    // Its descriptor has no overlay: nothing is shown, so nothing is released either.
    request_records::send(*this, operations::createVoucher, request,
                          completion::recordResult<CreateVoucherResponse>(std::move(completion)));
}

void StateController::createVoucherWrite(std::shared_ptr<CreateVoucherRequest> request,
                                         std::function<void(WriteOutcome)> completion)
{
    // Sends the same request as createVoucher but judges the reply: a reply without a result code
    // can still be a success, while one that carries a code needs it to be 0.
    request_records::send(*this, operations::createVoucher, request,
                          completion::writeResult(WriteSuccess::resultCodeIfAny(0), std::move(completion)));
}

void StateController::loadVoucherGenerators(
    std::function<void(std::optional<QList<std::shared_ptr<VoucherGenerators>>>)> completion)
{
    sendQuery(operations::loadVoucherGenerators, address(operations::loadVoucherGenerators),
              completion::listResult<VoucherGeneratorsResponse>(std::move(completion)));
}

// Passes on a single generator or null. Null covers both a failed request and a style without a
// generator, so the caller cannot tell the two apart.
void StateController::getVoucherGeneratorForStyle(qint64 styleId,
                                                  std::function<void(std::shared_ptr<VoucherGenerators>)> completion)
{
    UrlText url = address(operations::getVoucherGeneratorForStyle);
    url.fixed(u"?$top=1&$filter=StyleId eq ").wholeNumber(styleId);
    sendQuery(operations::getVoucherGeneratorForStyle, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto generators = completion::decoded<VoucherGeneratorsResponse>(reply);
                  // A reply may decode and still lack its list, so the list is tested before it is
                  // asked whether it is empty.
                  if (generators && generators->value && !generators->value->isEmpty())
                      completion(generators->value->first());
                  else
                      completion(nullptr);
              });
}

void StateController::getVoucherGeneratorByPrefix(const QString& voucherCode,
                                                  std::function<void(std::shared_ptr<VoucherGenerators>)> completion)
{
    UrlText url = address(operations::getVoucherGeneratorByPrefix);
    // The arguments are the reverse of the usual order: the whole voucher code is the text
    // searched and the Prefix column is what it must start with. Code "AB123" thus finds a
    // generator with prefix "AB", but not one with prefix "AB9".
    url.fixed(u"?$top=1&$filter=startswith('").literal(voucherCode).fixed(u"',Prefix)");
    sendQuery(operations::getVoucherGeneratorByPrefix, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto generators = completion::decoded<VoucherGeneratorsResponse>(reply);
                  // Exactly one generator is accepted; an empty list, or one longer than the
                  // single row asked for, gives null.
                  if (generators && generators->value && generators->value->size() == 1)
                      completion(generators->value->first());
                  else
                      completion(nullptr);
              });
}

void StateController::tryUseVoucher(std::function<void(std::shared_ptr<UseVoucherResult>)> completion)
{
    // This method and tryUseVoucherWrite send the same request through sendVoucherUse. Here the
    // caller receives the decoded record and judges it itself.
    sendVoucherUse(completion::recordResult<UseVoucherResult>(std::move(completion)));
}

void StateController::tryUseVoucherWrite(std::function<void(WriteOutcome)> completion)
{
    // The outcome is judged as in createVoucherWrite: a result code may be absent, but one given
    // has to be 0.
    sendVoucherUse(completion::writeResult(WriteSuccess::resultCodeIfAny(0), std::move(completion)));
}

// Takes everything from the current work order, so the voucher's code, value and unlock code have
// to be set on it before tryUseVoucher or tryUseVoucherWrite is called.
void StateController::sendVoucherUse(ReplyHandler handler)
{
    // The local reference keeps this order alive while the address is built, whatever happens to
    // _workOrder.
    const std::shared_ptr<WorkOrder> order = _workOrder;
    if (!order) {
        // The handler is run through failAtOnce so that the caller's completion still gets an
        // answer. The handler is moved away here, hence the return.
        failAtOnce(operations::tryUseVoucher, std::move(handler), QStringLiteral("there is no current work order"));
        return;
    }
    // Fields the order leaves unset are still sent: the two codes as empty text and the value as
    // 0, so the set of parameters stays the same.
    UrlText url = address(operations::tryUseVoucher);
    url.fixed(u"?OrderId=")
        .value(order->OrderId)
        .fixed(u"&VoucherCode=")
        .value(order->VoucherCode.value_or(QString()))
        .fixed(u"&VoucherValue=")
        .decimal(order->VoucherValue.value_or(0.0))
        .fixed(u"&UnlockCode=")
        .value(order->VoucherUnlockCode.value_or(QString()))
        .fixed(u"&StoreId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&CashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText());
    // A GET that carries an empty body.
    sendBody(operations::tryUseVoucher, url, QString(), std::move(handler));
}

// ---- Loyalty -------------------------------------------------------------------------------

void StateController::createFidelityCard(std::shared_ptr<FidelityCard> card, std::function<void(WriteOutcome)> completion)
{
    // Stays without a value for a null card, which leaves that case to sendBody.
    std::optional<QString> body;
    if (card) {
        // The two members are cleared on a copy, so the caller's card keeps its cardInfo and
        // fidelityCardType for the screen while the body goes out without them.
        const std::shared_ptr<FidelityCard> sent = card->copy();
        sent->cardInfo = nullptr;
        sent->fidelityCardType = nullptr;
        body = jsonText(*sent);
    }
    // The HTTP status alone decides success; the reply's body is not consulted for a result code.
    sendBody(operations::createFidelityCard, address(operations::createFidelityCard), body,
             completion::writeResult(WriteSuccess::statusOnly(), std::move(completion)));
}

void StateController::getFidelityCardInfo(std::shared_ptr<GetCardInfoRequest> request,
                                          std::function<void(std::shared_ptr<FidelityResponse>)> completion)
{
    request_records::send(*this, operations::getFidelityCardInfo, request,
                          completion::recordResult<FidelityResponse>(std::move(completion)));
}

void StateController::getRedemptionRules(std::shared_ptr<GetRedemptionRulesRequest> request,
                                         std::function<void(WriteOutcome)> completion)
{
    request_records::send(*this, operations::getRedemptionRules, request,
                          completion::writeResult(WriteSuccess::resultCodeIfAny(0), std::move(completion)));
}

void StateController::loadFidelityCardTypes(std::function<void(bool)> completion)
{
    // The login supplies the company id of the query, so without one the request cannot be
    // addressed.
    const auto login = SettingsController::shared().userSettings();
    // Made before the login is checked because both paths need it: the failure path and the real
    // request report through the same handler.
    const auto handler = [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
        // An error reply, or one without its list, says nothing of the card types: the list
        // held stays. An empty list is an answer.
        const auto types = reply.arrived() && *reply.status < 300
            ? completion::decoded<FidelityCardTypeEngineResponse>(reply)
            : nullptr;
        // The raw JSON is read beside the decoded record so that the list itself can be tested. A
        // body that is no JSON object gives an empty object here and so fails the test below.
        const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
        // An absent or null FidelityCardTypes is not an array and answers false; [] is one, so it
        // replaces the held list with an empty one and answers true.
        if (!types || !object.value(QLatin1String("FidelityCardTypes")).isArray()) {
            completion(false);
            return;
        }
        // Assigned before completion runs, so a caller told true can read the new list at once.
        sender._fidelityCardTypes = types->fidelityCardTypes;
        completion(true);
    };
    // The handler is const and therefore copied into either call, which is why it is not moved as
    // in the other methods.
    if (!login) {
        failAtOnce(operations::loadFidelityCardTypes, handler, QStringLiteral("nobody is logged in"));
        return;
    }
    UrlText url = address(operations::loadFidelityCardTypes);
    url.fixed(u"?CompanyId=")
        .wholeNumber(login->companyId)
        .fixed(u"&StoreId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&CashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText());
    sendQuery(operations::loadFidelityCardTypes, url, handler);
}

void StateController::requestVirtualFidelity(std::shared_ptr<RegisterClientFidelityRequest> request,
                                             std::function<void(WriteOutcome)> completion)
{
    // Success needs the new customer's id in the reply, so a reply that arrives without
    // FidelityCustomerId is not reported as an enrolment.
    request_records::send(*this, operations::requestVirtualFidelity, request,
                          completion::writeResult(enrolmentSuccess(), std::move(completion)));
}

void StateController::registerClientFidelity(std::shared_ptr<RegisterClientFidelityRequest> request,
                                             std::function<void(WriteOutcome)> completion)
{
    // Takes the same request type and the same success rule as requestVirtualFidelity; the
    // operation is what differs.
    request_records::send(*this, operations::registerClientFidelity, request,
                          completion::writeResult(enrolmentSuccess(), std::move(completion)));
}

void StateController::updateClientFidelity(std::shared_ptr<RegisterClientFidelityRequest> request,
                                           std::function<void(WriteOutcome)> completion)
{
    // A result code of 0 is required here, where the enrolments look for an id.
    request_records::send(*this, operations::updateClientFidelity, request,
                          completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

void StateController::tryGenerateWelcomeVoucher(std::shared_ptr<WelcomeVoucherRequest> request,
                                                std::function<void(WriteOutcome)> completion)
{
    // A reply without a result code may pass, unlike in updateClientFidelity, but a code other
    // than 0 is a refusal.
    request_records::send(*this, operations::tryGenerateWelcomeVoucher, request,
                          completion::writeResult(WriteSuccess::resultCodeIfAny(0), std::move(completion)));
}

// Suits callers that just show the list: a failed request gives them an empty response, which
// looks the same as a customer without vouchers. readContactVouchers keeps the two apart.
void StateController::loadContactVouchers(std::shared_ptr<ContactVouchersRequest> request,
                                          std::function<void(std::shared_ptr<ContactVouchersResponse>)> completion)
{
    request_records::send(*this, operations::loadContactVouchers, request,
                          completion::recordResult<ContactVouchersResponse>(
                              std::move(completion), std::make_shared<ContactVouchersResponse>()));
}

// Sends the same operation as loadContactVouchers but answers null when the vouchers could not be
// read. A response with an empty list therefore means that the customer has none.
void StateController::readContactVouchers(std::shared_ptr<ContactVouchersRequest> request,
                                          std::function<void(std::shared_ptr<ContactVouchersResponse>)> completion)
{
    request_records::send(*this, operations::loadContactVouchers, request,
                          [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                              // An error reply is replaced by an empty object, so it fails the
                              // list test below without a branch of its own. The status is
                              // dereferenced after arrived() has confirmed that there is one.
                              const QJsonObject object = reply.arrived() && *reply.status < 300
                                  ? QJsonDocument::fromJson(reply.body).object()
                                  : QJsonObject();
                              // Both conditions are needed: a reply may carry the array and still
                              // explain a refusal in a message, and such a list is not taken as an
                              // answer.
                              const bool listed = object.value(QLatin1String("ContactVouchers")).isArray()
                                               && writeoutcome::messagesOf(object).isEmpty();
                              // Decodes the object already parsed, so the test and the record rest
                              // on the same content.
                              completion(listed ? decodeRecord<ContactVouchersResponse>(object) : nullptr);
                          });
}

// ---- Satispay ------------------------------------------------------------------------------

void StateController::loadSatispayPendingPayments(
    bool showProgress, std::function<void(std::shared_ptr<GetPendingPaymentsResponse>)> completion)
{
    // showProgress is handed on to sendQuery, so the caller decides for each call whether progress
    // is shown.
    sendQuery(operations::loadSatispayPendingPayments, satispayAddress(operations::loadSatispayPendingPayments),
              completion::recordResult<GetPendingPaymentsResponse>(std::move(completion)), showProgress);
}

void StateController::acceptSatispayPaymentWrite(const QString& paymentId, std::function<void(WriteOutcome)> completion)
{
    // The same operation is named twice, once for the address and once for the request; the two
    // must stay in step when this is copied for another change.
    sendQuery(operations::acceptSatispayPayment, satispayChangeAddress(operations::acceptSatispayPayment, paymentId),
              completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

void StateController::cancelSatispayPaymentWrite(const QString& paymentId, std::function<void(WriteOutcome)> completion)
{
    // Differs from accepting in the operation alone: payment id, store, register and the required
    // result code 0 are the same.
    sendQuery(operations::cancelSatispayPayment, satispayChangeAddress(operations::cancelSatispayPayment, paymentId),
              completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}

// Unlike accept and cancel, a void also names an amount, so it needs the address in a variable to
// extend it.
void StateController::voidSatispayPaymentWrite(const QString& paymentId, double amount,
                                               std::function<void(WriteOutcome)> completion)
{
    UrlText url = satispayChangeAddress(operations::voidSatispayPayment, paymentId);
    // Comes last, giving storeId, cashRegister, id and amount in that order.
    url.fixed(u"&amount=").decimal(amount);
    sendQuery(operations::voidSatispayPayment, url, completion::writeResult(WriteSuccess::resultCode(0), std::move(completion)));
}
