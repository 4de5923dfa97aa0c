// How much pricing a cart costs on top of parsing the engine's reply: a 100-row cart takes a
// recorded reply of the promotions engine with promotions on most rows. Timed: reply bytes →
// PromoEngineResponse → applyRecalculationResult → both customer-display lines (to a recording
// display), beside the parse alone of the same bytes into a QJsonDocument. Prints both, best of
// seven runs, and their ratio.

#include "BenchTiming.h"
#include "platform/MemoryTuning.h"
#include "backoffice/PrinterRegistry.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/UserDefaults.h"
#include "records/Mapper.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "sale/SaleServices.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>

namespace {
class RecordingDisplay : public ICustomerDiplay
{
public:
    int writes = 0;
    QString last;
    void clear() override {}
    void showLines(const QString& line1, const QString& line2) override
    {
        ++writes;
        last = line1 + QLatin1Char('|') + line2;
    }
};

}

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    QFile file(QStringLiteral(CART_BENCH_REPLY));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", CART_BENCH_REPLY);
        return 1;
    }
    const QByteArray reply = file.readAll();

    // The current sale's cart with a display, so that the display lines are written too.
    installSaleServices();
    auto display = std::make_shared<RecordingDisplay>();
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal, [display] { return display; });
    UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
    UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 1);
    SettingsController::shared().setupPrinter();
    auto login = std::make_shared<UserValidationResponse>();
    login->currencyId = QStringLiteral("EUR");
    SettingsController::shared().setUserSettings(login);

    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    for (int row = 1; row <= 100; ++row) {
        auto product = std::make_shared<WSBarcodeInfo>();
        product->Code = QStringLiteral("P%1").arg(row, 5, 10, QLatin1Char('0'));
        product->Name = QStringLiteral("Product number %1").arg(row);
        product->SalePrice = 10 + row;
        product->VatRate = 22;
        cart->addItem(product);
    }

    int applied = 0;
    const auto price = [&] {
        auto response = decodeRecord<PromoEngineResponse>(reply);
        cart->applyRecalculationResult(std::move(response), [&] { ++applied; });
    };
    price();
    if (!cart->isRecalculated || display->writes != 1) {
        std::fprintf(stderr, "the reply was not applied\n");
        return 1;
    }

    const int repetitions = 50;
    const double parse = bestOfSeven(repetitions, [&] {
        const QJsonDocument document = QJsonDocument::fromJson(reply);
        if (document.isNull())
            std::abort();
    });
    const double pricing = bestOfSeven(repetitions, price);

    std::printf("reply %lld bytes, %lld rows, net %.2f, display \"%s\"\n", static_cast<long long>(reply.size()),
                static_cast<long long>(cart->cartItems.size()), cart->netValue, qPrintable(display->last));
    std::printf("parse only:                       %.3f ms\n", parse);
    std::printf("parse, decode, apply and display: %.3f ms\n", pricing);
    std::printf("ratio:                            %.2f\n", pricing / parse);
    return applied > 0 ? 0 : 1;
}
