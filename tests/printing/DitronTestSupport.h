#pragma once
// What the web ECR printer's tests share: the fake printer the settings point at, its
// credentials stored as the driver reads them, and the small records the documents need.

#include "PrintingTestSupport.h"

#include "FakeWebEcr.h"

#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "printing/ditron/DitronFiscalPrinter.h"
#include "records/CatalogueLookupRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrderDetail.h"

namespace printing_testing {

using testing_support::FakeWebEcr;

inline const QString ecrUser = QStringLiteral("ecruser");
inline const QString ecrPassword = QStringLiteral("ecrpass");

// The sale of useFakePrinter() (store 12, cash register 3, transaction 57, euros) with the
// web ECR printer at `ecr`, its user in the settings and its password in the credential store.
inline StateController& useWebEcr(FakeWebEcr& ecr)
{
    FakeFiscalPrinter unused;
    StateController& state = useFakePrinter(unused);
    ecr.clear();
    ecr.setCredentials(ecrUser, ecrPassword);
    UserDefaults::standard().setString(Keys::fiscalPrinter, ecr.address());
    UserDefaults::standard().setString(DitronFiscalPrinter::userSetting, ecrUser);
    auto store = std::make_unique<MemoryCredentialStore>();
    store->save(DitronFiscalPrinter::passwordAccount, ecrPassword, {});
    CredentialStore::setCurrent(std::move(store));
    return state;
}

inline std::shared_ptr<CountryVat> countryVat(std::optional<qint64> vatId, std::optional<qint64> department)
{
    auto vat = std::make_shared<CountryVat>();
    vat->vatId = vatId;
    vat->fiscalPrinterDepartment = department;
    return vat;
}

inline std::shared_ptr<WorkOrderDetail> orderRow(const QString& id, const std::optional<QString>& parent,
                                                 const QString& name, const std::optional<QString>& code,
                                                 double price, std::optional<qint64> vatId = 22)
{
    auto row = std::make_shared<WorkOrderDetail>();
    row->OrderDetailId = id;
    row->ParentOrderDetailId = parent;
    row->ProductName = name;
    row->ProductCode = code;
    row->OrderedQuantity = 1;
    row->GrossUnitValueVatIncluded = price;
    row->NetRowValueVatIncluded = price;
    row->VatId = vatId;
    return row;
}

inline void deductible(WorkOrderDetail& row, const QString& code = QStringLiteral("AD"))
{
    row.FiscalExpenseType = std::make_shared<FiscalExpenseTypes>();
    row.FiscalExpenseType->fiscalExpenseTypeId = 1;
    row.FiscalExpenseType->code = code;
}

// Work order 812 of FIRST LAST: the glasses OCCHIALE (row "g", 390) with frame and lens under
// it, paid 390 by card; VAT 22 gives department 1.
inline std::shared_ptr<WorkOrder> glassesOrder()
{
    auto order = std::make_shared<WorkOrder>();
    order->OrderNumber = 812;
    order->Barcode = QStringLiteral("WO000812");
    order->contact->FirstName = QStringLiteral("FIRST");
    order->contact->LastName = QStringLiteral("LAST");
    order->OrderDetail = {orderRow("g", std::nullopt, "OCCHIALE", std::nullopt, 390),
                          orderRow("f", QStringLiteral("g"), "MONTATURA X", QStringLiteral("M123"), 150),
                          orderRow("l", QStringLiteral("g"), "LENTE DX", QStringLiteral("L456"), 240)};
    order->payments = {payment("Carta", 390, "EP1", "EFT")};
    StateController::shared().setCountryVats(QList<std::shared_ptr<CountryVat>>{countryVat(22, 1)});
    StateController::shared()._workOrder = order;
    return order;
}

inline std::shared_ptr<PTTransactionResult> terminalReply(const std::optional<QString>& ticket)
{
    auto reply = std::make_shared<PTTransactionResult>();
    reply->ticket = ticket;
    reply->pan = QStringLiteral("4111111111111111");
    reply->stan = QStringLiteral("000321");
    reply->transactionMessage = QStringLiteral("TRANSAZIONE NEGATA");
    return reply;
}

}
