// Sale operations: the barcode decoder, the promotions engine, payment types, transaction
// numbers, the saving of a sale and the payment terminal.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/JsonBody.h"
#include "backoffice/SaleOperations.h"
#include "backoffice/StateController.h"
#include "records/PromotionRecords.h"

void StateController::calculatePromotions(std::shared_ptr<PromoShoppingCart> cart,
                                          std::function<void(std::shared_ptr<PromoEngineResponse>)> completion)
{
    const std::optional<QString> body = cart ? jsonText(*cart) : std::nullopt;
    sendBody(operations::calculatePromotions, address(operations::calculatePromotions), body,
             completion::recordResult<PromoEngineResponse>(std::move(completion),
                                                           std::make_shared<PromoEngineResponse>()));
}
