/*
 * Describes the two electronic invoice writes as WriteRoad::Write values: a key, a mode, the
 * screen, a failure text and the function that sends. Nothing is sent here; that happens when
 * `send` is called.
 */
#include "documents/InvoiceWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/DeviceSettings.h"
#include "records/ElectronicInvoiceRecords.h"

namespace invoicewrites {

// Store and register both count, so two registers of one store have separate hand-over keys.
QString handOverKey()
{
    return WriteRoad::key(QStringLiteral("ElectronicInvoices"),
                          DeviceSettings::storeIdText() + QLatin1Char('-') + DeviceSettings::cashRegisterText());
}

// No register in this key: all registers of a store share it.
QString senderKey()
{
    return WriteRoad::key(QStringLiteral("ElectronicInvoiceSender"), DeviceSettings::storeIdText());
}

WriteRoad::Write handOver(std::shared_ptr<ElectronicInvoiceRequest> request, ViewController* screen)
{
    WriteRoad::Write write;
    write.key = handOverKey();
    write.mode = WriteRoad::Mode::Update;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("InvoicesNotHandedOver"));
    // Holding the shared pointer keeps the request alive until the write is dropped; each attempt
    // passes the same request.
    write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().loadElectronicInvoice(request, std::move(sent));
    };
    return write;
}

WriteRoad::Write saveSender(std::shared_ptr<EIAddSenderRequest> request, ViewController* screen)
{
    WriteRoad::Write write;
    write.key = senderKey();
    write.mode = WriteRoad::Mode::Update;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("SenderNotSaved"));
    write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().addElectronicInvoiceSender(request, std::move(sent));
    };
    return write;
}

}
