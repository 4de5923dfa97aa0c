#pragma once
// What the printing tests share: a fake fiscal printer that the settings point at, a fixed
// day and store, the records of a sale built small, the expected documents on disk, and a
// window whose screen shows the driver's alerts.

#include "../backoffice/BackOfficeTestSupport.h"

#include "AlertRecorder.h"
#include "FakeFiscalPrinter.h"
#include "GuiTestHelpers.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "sale/SaleServices.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"
#include "sim/BackOffice.h"
#include "sim/EntityTypes.h"
#include "sim/StoreData.h"

#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>
#include <QTest>

namespace printing_testing {

using namespace backoffice_testing;
using testing_support::AlertRecorder;
using testing_support::FakeFiscalPrinter;
using Keys = SettingsController::Keys;

// VAT ids and the fiscal departments the VAT list gives them.
using VatDepartments = QList<std::pair<std::optional<qint64>, std::optional<qint64>>>;

// 15 March 2024, 10:30 in Rome.
inline QDateTime saleTime()
{
    return QDateTime(QDate(2024, 3, 15), QTime(10, 30), QTimeZone("Europe/Rome"));
}

// Store 12, cash register 3, transaction 57, selling in euros in Italy; the printer at the fake.
inline StateController& useFakePrinter(FakeFiscalPrinter& printer)
{
    printer.reset();
    StateController& state = useBackOffice(QStringLiteral("127.0.0.1:1"));
    UserDefaults::standard().setString(Keys::fiscalPrinter, printer.address());
    UserDefaults::standard().setInteger(Keys::printerType, 0);
    UserDefaults::standard().setString(Keys::storeId, QStringLiteral("12"));
    UserDefaults::standard().setString(Keys::cashRegister, QStringLiteral("3"));
    Clock::setSource([] { return saleTime(); });
    auto login = std::make_shared<UserValidationResponse>();
    login->currencyId = QStringLiteral("EUR");
    login->countryCode = QStringLiteral("ITA");
    login->companyName = QStringLiteral("Ottica Brevan");
    SettingsController::shared().setUserSettings(login);
    SettingsController::shared().setStoreSetupSettings(std::make_shared<StoreSetup_Result>());
    state.newTransactionNumber = 57;
    state.receiptFiscalNumber = -1;
    state.zReportNumber = -1;
    Localization::setLanguage(QStringLiteral("en"));
    return state;
}

inline StoreSetup_Result& storeSetup()
{
    return *SettingsController::shared().storeSetupSettings();
}

inline std::shared_ptr<WSBarcodeInfo> product(const QString& name, std::optional<qint64> department,
                                              const QString& productText = {})
{
    auto info = std::make_shared<WSBarcodeInfo>();
    info->Code = name.left(3).toUpper();
    info->Name = name;
    info->Product = productText;
    info->FiscalPrinterDepartment = department;
    return info;
}

// A priced cart row.
inline std::shared_ptr<ShoppingCartItem> row(std::shared_ptr<WSBarcodeInfo> info, double quantity, double unitPrice,
                                             double discount = 0, double discountPercent = 0)
{
    auto item = std::make_shared<ShoppingCartItem>();
    item->barcodeInfo = std::move(info);
    item->Quantity = quantity;
    item->GrossUnitValue = unitPrice;
    item->DiscountValue = discount;
    item->DiscountPercentage = discountPercent;
    item->NetRowValue = quantity * unitPrice - discount;
    return item;
}

inline std::shared_ptr<PaymentType> paymentType(const QString& code, const std::optional<QString>& category)
{
    auto type = std::make_shared<PaymentType>();
    type->Code = code;
    type->Name = code;
    type->CategoryCode = category;
    return type;
}

inline std::shared_ptr<Payment> payment(const QString& name, double amount, const QString& code,
                                        const std::optional<QString>& category)
{
    auto paid = Payment::initWithPaymentType(paymentType(code, category), amount);
    paid->name = name;
    return paid;
}

inline std::shared_ptr<ShoppingCart> cartOf(QList<std::shared_ptr<ShoppingCartItem>> rows,
                                            QList<std::shared_ptr<Payment>> payments)
{
    auto cart = std::make_shared<ShoppingCart>();
    cart->cartItems = std::move(rows);
    cart->payments = std::move(payments);
    double net = 0;
    for (const auto& item : std::as_const(cart->cartItems))
        net += item->NetRowValue;
    cart->netValue = net;
    return cart;
}

// A customer with a loyalty card of 120 points whose type gives a point per 10 euros.
inline std::shared_ptr<Contact> cardHolder()
{
    auto contact = std::make_shared<Contact>();
    contact->FirstName = QStringLiteral("Anna");
    contact->LastName = QStringLiteral("Rossi");
    auto card = std::make_shared<FidelityCard>();
    card->cardBarcode = QStringLiteral("2900001234567");
    card->cardInfo = std::make_shared<CardInfo>();
    card->cardInfo->availablePointsAmount = 120;
    card->fidelityCardType = std::make_shared<FidelityCardTypes>();
    card->fidelityCardType->spendAmountForPoint = 10;
    contact->FidelityCard = card;
    return contact;
}

inline std::shared_ptr<VoucherInfo> giftCard(const QString& code, double amount, double initialAmount,
                                             std::optional<VoucherStates> action)
{
    auto voucher = std::make_shared<VoucherInfo>();
    voucher->voucherCode = code;
    voucher->amount = amount;
    voucher->initialAmount = initialAmount;
    voucher->voucherAction = action;
    voucher->generator->categoryCode = VoucherCategory::GFT;
    voucher->generator->voucherType = VoucherType::FIN;
    voucher->generator->voucherGeneratorName = QStringLiteral("Gift card");
    return voucher;
}

// ---- Goods given back ------------------------------------------------------------------------

// Products of the demo store by code, each with its quantity (negative: given back).
using Goods = QList<std::pair<QString, double>>;

// The demo store's data, made once.
inline const sim::StoreData& demoStore()
{
    static const sim::StoreData data;
    return data;
}

// A cart of the demo store's products, each with its quantity (negative: given back), priced by
// the store's promotions engine as the till has it priced: sunglasses (SOL…) 20 % off, contact
// lenses (LAC…) the second at half price. Null when a code is none of the store's or the engine
// refused the cart.
inline std::shared_ptr<ShoppingCart> pricedByTheStore(const Goods& rows)
{
    const sim::entities::EntityType* productType = sim::entities::entityType(QStringLiteral("WSBarcodeInfo"));
    auto cart = std::make_shared<ShoppingCart>();
    for (const auto& [code, quantity] : rows) {
        const std::optional<QJsonObject> product = demoStore().productByCode(code);
        if (!product || !productType)
            return nullptr;
        // As the store's product view gives it to the till.
        cart->addItem(decodeRecord<WSBarcodeInfo>(sim::entities::shapedEntity(*productType, *product, {})));
        cart->cartItems.last()->Quantity = quantity;
    }
    const QJsonObject request = QJsonDocument::fromJson(encodeJSONBody(*cart->toPromoShoppingCart())).object();
    const auto reply = decodeRecord<PromoEngineResponse>(sim::priceCart(request, demoStore()));
    if (!reply || reply->resultCode != std::optional<qint64>(0) || !reply->shoppingCart
        || !cart->applyPromoEngineResponse(*reply->shoppingCart))
        return nullptr;
    return cart;
}

// A cart's amount in cents.
inline qint64 centsOf(double amount)
{
    return std::llround(amount * 100);
}

// ---- Expected documents ----------------------------------------------------------------------

// Compares with golden/<name>; BREVAN_WRITE_GOLDEN=1 writes the file instead (then read it!).
inline bool matchesGolden(const QString& name, const QByteArray& actual)
{
    const QString path = QStringLiteral(PRINTING_GOLDEN_DIR "/") + name;
    QFile file(path);
    if (qEnvironmentVariableIntValue("BREVAN_WRITE_GOLDEN") == 1) {
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(actual);
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("missing golden document %s", qPrintable(name));
        return false;
    }
    const QByteArray expected = file.readAll();
    if (expected == actual)
        return true;
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        if (want.value(i) != got.value(i)) {
            qWarning("%s differs at line %lld:\n  expected: %s\n  actual:   %s", qPrintable(name), qint64(i + 1),
                     want.value(i).constData(), got.value(i).constData());
            break;
        }
    }
    return false;
}

// ---- Running a job -------------------------------------------------------------------------

// Every console line written while it lives, with its category.
struct ConsoleCapture
{
    static inline QStringList lines;
    QtMessageHandler previous;
    ConsoleCapture() : previous(qInstallMessageHandler(&capture)) { lines.clear(); }
    ~ConsoleCapture() { qInstallMessageHandler(previous); }
    static void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        lines << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
    }
};


// A window whose root screen presents the driver's alerts.
struct AlertScreen
{
    AlertScreen() : screen(new ViewController), window(testing_support::showInWindow(screen)) {}
    ViewController* screen;
    std::unique_ptr<Window> window;
};

}

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<std::shared_ptr<Payment>>)
Q_DECLARE_METATYPE(QList<std::shared_ptr<ShoppingCartItem>>)
Q_DECLARE_METATYPE(testing_support::FakeFiscalPrinter::Answer)
Q_DECLARE_METATYPE(PrintResult)
Q_DECLARE_METATYPE(AdvanceSlipCopy)
Q_DECLARE_METATYPE(std::optional<QList<std::shared_ptr<Effect>>>)
Q_DECLARE_METATYPE(printing_testing::VatDepartments)
Q_DECLARE_METATYPE(printing_testing::Goods)
