#pragma once
// The electronic invoices' writes on the write road (WriteRoad): the hand-over of a period's
// invoices and the save of who sends them, each once at a time. Both may be sent again as
// they are after a lost answer: a hand-over sends only the invoices not yet sent, and the
// sender is replaced whole.

#include "backoffice/WriteRoad.h"

#include <memory>

class EIAddSenderRequest;
class ElectronicInvoiceRequest;
class ViewController;

namespace invoicewrites {

// "ElectronicInvoices/<store>-<register>" and "ElectronicInvoiceSender/<store>".
QString handOverKey();
QString senderKey();
// The period's invoices handed over (an "E" request).
WriteRoad::Write handOver(std::shared_ptr<ElectronicInvoiceRequest> request, ViewController* screen);
WriteRoad::Write saveSender(std::shared_ptr<EIAddSenderRequest> request, ViewController* screen);

}
