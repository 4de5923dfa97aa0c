#include "sale/SavedSaleLookup.h"

#include "backoffice/StateController.h"
#include "records/SalesDocumentRecords.h"

void lookUpSavedSale(qint64 transactionNumber, const QDate& paidDay,
                     std::function<void(std::optional<bool>, QUuid)> completion)
{
    StateController::shared().loadReceiptsOfDay(
        paidDay.toString(QStringLiteral("yyyy-MM-dd")), [transactionNumber, completion = std::move(completion)](bool read) {
            if (!read) {
                completion(std::nullopt, QUuid());
                return;
            }
            const qint64 cashRegister = StateController::cashRegister();
            for (const auto& receipt : StateController::shared()._receiptView) {
                if (receipt && receipt->receiptNumber == transactionNumber && receipt->cashRegister == cashRegister) {
                    completion(true, receipt->receiptId);
                    return;
                }
            }
            completion(false, QUuid());
        });
}
