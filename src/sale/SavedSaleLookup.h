#pragma once
#include <QDate>
#include <QUuid>
#include <functional>
#include <optional>

// Whether a sale whose save went unanswered reached the back office after all: among the
// receipts of the day it was paid, one of this register with its transaction number. The
// completion gets no value when the receipts could not be read, else whether it was found and
// the receipt's id.
void lookUpSavedSale(qint64 transactionNumber, const QDate& paidDay,
                     std::function<void(std::optional<bool> saved, QUuid receiptId)> completion);
