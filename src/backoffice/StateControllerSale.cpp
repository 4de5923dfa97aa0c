// Sale operations: the barcode decoder, the promotions engine, payment types, transaction
// numbers, the saving of a sale, the payment terminal, discount causes, the multi-use
// advance cart and the receipt lottery.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/BackOfficeLog.h"
#include "backoffice/IPrinter.h"
#include "backoffice/JsonBody.h"
#include "backoffice/SaleOperations.h"
#include "backoffice/SettingsController.h"
#include "backoffice/RequestRecords.h"
#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/CatalogueLookupRecords.h"
#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"
#include "records/PaymentServiceRecords.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A number the server hands out (a transaction or a progressive number): only from a reply
// that is no error, and only a positive one.
std::optional<qint64> handedOutNumber(const HttpResponse& reply, std::optional<qint64> number)
{
    // The order of the tests matters: the status is dereferenced after arrived() and the number
    // after its own presence test. A 200 reply with 17 gives 17, while a 200 reply with 0 or -1,
    // or a 500 reply with 17, gives nothing.
    if (!reply.arrived() || *reply.status >= 300 || !number || *number <= 0)
        return std::nullopt;
    return number;
}

StateController::AdvanceCartBuilder& advanceCartBuilder()
{
    // Built on first use and shared by the whole process, so every StateController sees the same
    // builder. It is empty until setAdvanceCartBuilder assigns through the returned reference, and
    // callers have to test it before calling it.
    static StateController::AdvanceCartBuilder builder;
    return builder;
}

// Versions as people read them: runs of digits compare by their value (5.10 after 5.9),
// everything else character by character.
int compareNumerically(QStringView a, QStringView b)
{
    // Each index walks its own text, because matching runs may differ in length, as "10" and "9"
    // do.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Both sides must be at a digit for a comparison by value; a digit facing another
        // character falls through to the plain comparison below.
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            // The runs are compared as text and never converted to an integer, so a very long run
            // of digits cannot overflow.
            QStringView runA = a.sliced(startA, i - startA);
            QStringView runB = b.sliced(startB, j - startB);
            // Leading zeros carry no value, so "01" equals "1". The size test keeps one digit, so
            // "00" becomes "0" and not an empty run.
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.sliced(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.sliced(1);
            // Without leading zeros the longer run is the larger number: for 5.10 against 5.9,
            // "10" has two digits and "9" one, so the result is 1. This must come after the
            // stripping, or "09" would beat "9".
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            // Runs of equal length order the same way as text and as numbers, for example "12"
            // before "19".
            if (const int order = runA.compare(runB); order != 0)
                return order < 0 ? -1 : 1;
            // Both indexes already stand behind their runs; stepping them again below would skip a
            // character.
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up and all before it was equal, so the text with something left is the
    // later version: 5.1.0 comes after 5.1.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

}

// The vouchers a saved sale generated, on the current driver when it prints vouchers. The
// sale is saved whatever comes of them.
bool StateController::printEffectVouchers(const QList<std::shared_ptr<EffectVoucher>>& vouchers)
{
    // Turns false when the driver cannot print vouchers. A print that fails later is only logged,
    // since its result arrives through the callback, so true means handed over and not printed. An
    // empty list gives true.
    bool allSent = true;
    for (const auto& voucher : vouchers) {
        // A missing voucher or one without lines has nothing to print and does not count as a
        // failure.
        if (!voucher || voucher->printableTicketLines.isEmpty())
            continue;
        const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
        auto* voucherPrinter = dynamic_cast<IVoucherPrinter*>(printer.get());
        // Voucher printing is an optional interface of a driver, found by the cast; having no
        // printer at all ends here as well, because casting a null pointer gives null.
        if (!voucherPrinter) {
            qCInfo(lcBackOffice).noquote() << "The current printer does not support voucher printing.";
            allSent = false;
            continue;
        }
        // The callback holds its own reference to the printer, so the driver outlives this loop
        // and a change of printer in the settings for as long as the callback is kept.
        voucherPrinter->printVoucher(voucher, [printer](PrintResult result) {
            qCInfo(lcBackOffice).noquote()
                << (result == PrintResult::Printed ? "Voucher printed successfully." : "Failed to print voucher.");
        });
    }
    return allSent;
}

// A failed calculation hands the caller an empty PromoEngineResponse in place of the reply.
void StateController::calculatePromotions(std::shared_ptr<PromoShoppingCart> cart,
                                          std::function<void(std::shared_ptr<PromoEngineResponse>)> completion)
{
    request_records::send(*this, operations::calculatePromotions, cart,
                          completion::recordResult<PromoEngineResponse>(std::move(completion),
                                                                        std::make_shared<PromoEngineResponse>()));
}

void StateController::decodeBarcode(std::shared_ptr<DecodeBarcodeRequest> request,
                                    std::function<void(std::shared_ptr<DecodeBarcodeResult>)> completion)
{
    request_records::send(*this, operations::decodeBarcode, request,
                          completion::lookupResult<DecodeBarcodeResult>(std::move(completion)));
}

// The list goes into _paymentType and the caller gets just a flag, so the types are read from the
// controller afterwards.
void StateController::loadPaymentTypes(std::function<void(bool)> completion)
{
    sendQuery(operations::loadPaymentTypes, address(operations::loadPaymentTypes),
              completion::storedListFlag<PaymentTypesResponse>(completion::replacing(&StateController::_paymentType),
                                                               std::move(completion)));
}

void StateController::saveShoppingCart(std::shared_ptr<PromoShoppingCart> cart,
                                       std::function<void(std::shared_ptr<TransactionResponse>)> completion)
{
    // Handed over when the reply cannot be decoded, so the caller gets a record in that case too.
    // transactionId then keeps its earlier value.
    auto unsaved = std::make_shared<TransactionResponse>();
    request_records::send(
        *this, operations::saveShoppingCart, cart,
        [completion = std::move(completion), unsaved](StateController& sender, const HttpResponse& reply) {
            auto saved = completion::decoded<TransactionResponse>(reply);
            if (!saved) {
                completion(unsaved);
                return;
            }
            // An error object decodes too, with a made-up id: only a saved sale has one, and an
            // error reply saved nothing whatever it carries.
            if (!errorreply::isError(reply)
                && QJsonDocument::fromJson(reply.body).object().contains(QLatin1String("TransactionId")))
                sender.transactionId = saved->transactionId;
            // Runs after transactionId is set and before the caller hears of the sale. The
            // returned flag is dropped, so printer trouble does not alter the response.
            printEffectVouchers(saved->effectVouchers);
            completion(std::move(saved));
        });
}

void StateController::saveShoppingCartWrite(std::shared_ptr<PromoShoppingCart> cart,
                                            std::function<void(WriteOutcome)> completion)
{
    // The same operation as saveShoppingCart, but judged by result code 0 and reported as a
    // WriteOutcome. The handler gets no controller here, so it captures shared_from_this(), which
    // keeps the controller alive until the reply and requires it to be owned by a shared_ptr.
    request_records::send(
        *this, operations::saveShoppingCart, cart,
        completion::writeResult(WriteSuccess::resultCode(0), [self = shared_from_this(), completion = std::move(completion)](
                                                                  WriteOutcome outcome) {
            // A refused or failed sale leaves transactionId as it was and prints nothing.
            if (outcome.isDone()) {
                // A body that does not decode costs the id and the vouchers but not the outcome:
                // the sale is still reported as done.
                if (const auto saved = decodeRecord<TransactionResponse>(outcome.body)) {
                    // Only a saved sale names the transaction saved last.
                    if (outcome.body.contains(QLatin1String("TransactionId")))
                        self->transactionId = saved->transactionId;
                    printEffectVouchers(saved->effectVouchers);
                }
            }
            completion(std::move(outcome));
        }));
}

void StateController::getNextTransactionNumber(std::function<void(bool)> completion)
{
    // Set before the request goes out, so 1 is what stays in place when no usable number comes
    // back. The flag passed to completion tells that 1 apart from a number the server gave.
    newTransactionNumber = 1;
    UrlText url = address(operations::getNextTransactionNumber);
    url.fixed(u"?StoreId=")
        .wholeNumber(DeviceSettings::storeIdText())
        .fixed(u"&CashRegister=")
        .wholeNumber(DeviceSettings::cashRegisterText());
    sendQuery(operations::getNextTransactionNumber, url,
              [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto decoded = completion::decoded<IntegerResponse>(reply);
                  const auto number = handedOutNumber(reply, decoded ? decoded->value : std::nullopt);
                  // Stored before completion runs, so the caller can read newTransactionNumber
                  // from inside its callback.
                  if (number)
                      sender.newTransactionNumber = *number;
                  completion(number.has_value());
              });
}

void StateController::getNextProgressive(const QString& tableName,
                                         std::function<void(std::optional<qint64>)> completion)
{
    // Forwards to the overload below and drops the server's message, for callers that need just
    // the number.
    getNextProgressive(tableName, [completion = std::move(completion)](std::optional<qint64> number,
                                                                       std::optional<QString>) { completion(number); });
}

void StateController::getNextProgressive(
    const QString& tableName, std::function<void(std::optional<qint64>, std::optional<QString>)> completion)
{
    UrlText url = address(operations::getNextProgressive);
    url.fixed(u"?StoreId=").wholeNumber(DeviceSettings::storeId()).fixed(u"&TableName='").literal(tableName).fixed(u"'");
    sendQuery(operations::getNextProgressive, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  // The reply has no field of its own for the number: resultCode carries it. A
                  // code of 42 is the number 42, while 0 or a negative code gives no number and
                  // leaves the message to explain.
                  const auto progressive = completion::decoded<DefaultResponse>(reply);
                  std::optional<QString> message = progressive ? progressive->resultMessage : std::nullopt;
                  // An empty message is turned into no message, so a caller has one case to test.
                  if (message && message->isEmpty())
                      message.reset();
                  completion(handedOutNumber(reply, progressive ? progressive->resultCode : std::nullopt),
                             std::move(message));
              });
}

void StateController::requestTerminalPayment(double amount,
                                             std::function<void(std::shared_ptr<PTTransactionResult>)> completion)
{
    // Both terminal methods share sendTerminalPayment and differ in the handler alone: this one
    // passes on the decoded record, the other a judged outcome.
    sendTerminalPayment(amount, completion::recordResult<PTTransactionResult>(std::move(completion)));
}

void StateController::requestTerminalPaymentWrite(double amount, std::function<void(WriteOutcome)> completion)
{
    // The terminal's answer carries no result code; one given must be the success.
    sendTerminalPayment(amount, completion::writeResult(WriteSuccess::resultCodeIfAny(0), std::move(completion)));
}

void StateController::sendTerminalPayment(double amount, ReplyHandler handler)
{
    const SettingsController& settings = SettingsController::shared();
    // An unset port reads as empty text, which the test below treats the same as one stored empty.
    const QString port = settings.text(SettingsController::Keys::terminalPort).value_or(QString());
    UrlText url = address(operations::requestTerminalPayment);
    url.fixed(u"?IpAddress='")
        .literal(settings.text(SettingsController::Keys::terminalIp).value_or(QString()))
        .fixed(u"'&Port=");
    // Without a port the parameter stays in the address with no value, so a missing port does not
    // make the address invalid; a port that is not a whole number does.
    if (!port.isEmpty())
        url.wholeNumber(port);
    url.fixed(u"&TerminalId='")
        .literal(settings.text(SettingsController::Keys::terminalId).value_or(QString()))
        .fixed(u"'&Amount=")
        .decimal(amount)
        .fixed(u"m");
    // Checked once all parts are in, since the port and the amount can each spoil the address. The
    // handler is still called, through failAtOnce, so the caller gets its answer; the return is
    // needed because the handler has been moved away.
    if (!url.isValid()) {
        failAtOnce(operations::requestTerminalPayment, std::move(handler),
                   QStringLiteral("the terminal port is not a whole number or the amount not finite"));
        return;
    }
    // Sent on the event loop like every request: the reply comes whenever the customer has
    // paid, within the descriptor's time-out.
    HttpRequest payment;
    payment.method = QByteArrayLiteral("GET");
    payment.url = url.encoded();
    payment.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    // The time-out comes from the operation because this request is put together by hand instead
    // of going through sendQuery.
    payment.timeout = timeoutOf(operations::requestTerminalPayment);
    send(operations::requestTerminalPayment, std::move(payment), std::move(handler));
}

void StateController::loadDiscountCauses(
    const std::optional<QString>& text,
    std::function<void(std::optional<QList<std::shared_ptr<DiscountCauses>>>)> completion)
{
    const auto login = SettingsController::shared().userSettings();
    UrlText url = address(operations::loadDiscountCauses);
    // With nobody logged in the filter asks for country -1, so the request still goes out and the
    // caller still gets an answer.
    url.fixed(u"?$filter=IsEnabled eq true and DiscountCauseId gt 0 and CountryId eq ")
        .wholeNumber(login ? login->countryId : -1);
    // In OData, substringof('x',Name) holds when Name contains x. Without a text the clause is
    // left out and the causes are not narrowed by name.
    if (text)
        url.fixed(u" and substringof('").literal(*text).fixed(u"',Name)");
    sendQuery(operations::loadDiscountCauses, url,
              completion::listResult<DiscountCausesResponse>(std::move(completion)));
}

void StateController::setAdvanceCartBuilder(AdvanceCartBuilder builder)
{
    advanceCartBuilder() = std::move(builder);
}

// Answers at once from the remembered product when it can, otherwise after a lookup. The
// completion may therefore run before this method returns.
void StateController::makeMultiUseAdvanceCart(double amount,
                                              std::function<void(std::shared_ptr<ShoppingCart>)> completion)
{
    // The stored product is never changed: the row is a copy at the advance's price.
    const auto cartOf = [amount](const WSBarcodeInfo& product) -> std::shared_ptr<ShoppingCart> {
        // Tested on each use, since the builder may be set after this lambda is made. The lambda
        // holds the amount by value, so it stays valid in the later callback.
        if (!advanceCartBuilder())
            return nullptr;
        auto row = product.copy();
        row->SalePrice = amount;
        return advanceCartBuilder()(std::move(row));
    };
    // The remembered product counts for the store it was loaded for; after a change of store the
    // ids differ and it is looked up again.
    if (_multiUseAdvanceProduct && !_multiUseAdvanceProduct->Code.isEmpty()
        && _multiUseAdvanceProduct->StoreId == storeId()) {
        completion(cartOf(*_multiUseAdvanceProduct));
        return;
    }
    loadBarcodeInfo(multiUseAdvanceProductCode,
                    [self = shared_from_this(), cartOf, completion = std::move(completion)](std::optional<bool>) {
                        // Without a product that has a code there is nothing to sell, so the
                        // caller gets a null cart and nothing is remembered.
                        if (!self->_barcodeInfo || self->_barcodeInfo->Code.isEmpty()) {
                            completion(nullptr);
                            return;
                        }
                        // A copy is kept because _barcodeInfo belongs to the general barcode
                        // lookup and may be changed by the next one.
                        self->_multiUseAdvanceProduct = self->_barcodeInfo->copy();
                        completion(cartOf(*self->_multiUseAdvanceProduct));
                    });
}

bool StateController::isLotteryEnabled() const
{
    const SettingsController& settings = SettingsController::shared();
    const auto setup = settings.storeSetupSettings();
    // Without store settings or a starting date the lottery counts as off.
    if (!setup || !setup->lotteryStartingDate)
        return false;
    // An unknown firmware version does not block the lottery. A known one has to be equal or
    // later: 5.10 against a required 5.9 compares as 1 and passes, 5.8 compares as -1 and does
    // not.
    const bool firmwareRecentEnough =
        !firmwareVersion || compareNumerically(*firmwareVersion, setup->lotteryStartingFirmwareVersion) >= 0;
    const auto login = settings.userSettings();
    if (!login || login->countryCode != QLatin1String("ITA"))
        return false;
    // The starting moment itself already counts as enabled.
    return firmwareRecentEnough && Clock::now() >= *setup->lotteryStartingDate;
}
