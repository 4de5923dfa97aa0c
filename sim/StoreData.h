#pragma once
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace sim {

// The store the simulated back office serves, as the JSON objects it answers with: the
// setup, users, payment types and VAT rates of the seed file (":/sim/store.json"), and the
// catalogue, customers, receipts, day closes, work orders and documents made from it. What
// is made is the same on every start for the same day: numbers come from a fixed seed, dates
// count back from `today`. A larger size makes the same store with a larger catalogue (every
// family as many times larger) and more customers (the demo's first 50 among them, the same),
// for measuring: `chain` is a chain's.
struct StoreSize
{
    int products = 0; // 0: the seed's families as they stand (about 200)
    int customers = 50;
};

class StoreData
{
public:
    using Size = StoreSize;
    static constexpr Size demo{};
    static constexpr int demoCustomers = demo.customers;
    static constexpr Size chain{20000, 100000};

    explicit StoreData(QDate today = QDate::currentDate(), Size size = demo);

    QDate today() const { return today_; }
    qint64 storeId() const;
    QJsonObject store() const { return seed_.value(QLatin1String("store")).toObject(); }
    QJsonObject company() const { return seed_.value(QLatin1String("company")).toObject(); }
    QJsonObject country() const { return seed_.value(QLatin1String("country")).toObject(); }
    QJsonObject setup() const { return seed_.value(QLatin1String("setup")).toObject(); }
    // One value of the setup changed for the rest of the run: a store configured otherwise
    // than the seed's (its privacy report types, say).
    void setSetupValue(const QString& key, const QJsonValue& value);
    QJsonArray users() const { return seed_.value(QLatin1String("users")).toArray(); }
    QJsonArray cashRegisters() const { return seed_.value(QLatin1String("cashRegisters")).toArray(); }
    QJsonArray paymentTypes() const { return seed_.value(QLatin1String("paymentTypes")).toArray(); }
    QJsonArray vats() const { return seed_.value(QLatin1String("vats")).toArray(); }
    // The fiscal printer's programming: the VAT group (0 to 4) of each department, from the
    // VAT table.
    QHash<int, int> printerDepartmentGroups() const;
    QJsonArray families() const { return seed_.value(QLatin1String("families")).toArray(); }
    QJsonArray promotions() const { return seed_.value(QLatin1String("promotions")).toArray(); }
    QJsonArray voucherGenerators() const { return seed_.value(QLatin1String("voucherGenerators")).toArray(); }

    // The user of that name (compared without case), when there is one.
    std::optional<QJsonObject> user(const QString& userName) const;

    // Products as the product views give them (WSBarcodeInfo's keys, with their brand and
    // creation time), in code order.
    const QJsonArray& products() const { return products_; }
    // The product at a barcode: its own, or one of its other styles' (StoreCatalogue.cpp), then
    // with that style's id, barcode, colour, size and stock.
    std::optional<QJsonObject> productByBarcode(const QString& barcode) const;
    std::optional<QJsonObject> productByCode(const QString& code) const;
    std::optional<QJsonObject> productById(const QString& productId) const;
    // The product sold under a style id: its own style, or one of its other styles' (then with
    // that style's id, barcode, colour, size and stock).
    std::optional<QJsonObject> productByStyle(qint64 styleId) const;
    // A product the editors saved, kept in the catalogue so that every view reads it as saved
    // (StoreCatalogue.cpp). A product of the same id is changed by the keys `product` carries:
    // its stock, creation and other styles stay the store's, the styles take its price. Another
    // is added with its one style, given a style id no style has when it brings none. Returns
    // the product as the catalogue keeps it.
    QJsonObject putProduct(const QJsonObject& product);

    // The catalogue's facets (StoreCatalogue.cpp): brands (the seed's "producers") and features
    // with their values (the seed's "features", each listing the family codes it describes).
    QJsonArray producers() const { return seed_.value(QLatin1String("producers")).toArray(); }
    QJsonArray features() const { return seed_.value(QLatin1String("features")).toArray(); }
    // The feature values of a product, by id; one per feature of its family.
    QList<qint64> featureValuesOf(const QString& productId) const { return featureValues_.value(productId.toLower()); }
    // A product's styles (WSStylesView's keys), its own first. Frames and sunglasses come in
    // three colours and two sizes, one of the six without a barcode in every fourth product;
    // the others have their one style.
    QJsonArray stylesOf(const QString& productId) const { return styles_.value(productId.toLower()); }
    // The pieces of the product the past weeks' receipts sold.
    qint64 soldQuantityOf(const QString& productId) const { return sold_.value(productId.toLower()); }

    // The store's one loyalty-card type (FidelityCardTypes' keys): a point for every euro spent.
    QJsonObject fidelityCardType() const;

    // Customers with their loyalty cards ("FidelityCards", with their type) and prescriptions.
    const QJsonArray& customers() const { return customers_; }
    std::optional<QJsonObject> customerById(const QString& contactId) const;
    // The customer whose loyalty card has this barcode.
    std::optional<QJsonObject> customerByCard(const QString& cardBarcode) const;
    // Adds a customer (at the end), or replaces the one with the same "ContactId"; its card
    // is found by its barcode from then on.
    void putCustomer(const QJsonObject& customer);
    // Takes `points` off the available points of the card of the customer with that id; false
    // (and nothing taken) for no such customer or too few points.
    bool spendPoints(const QString& contactId, qint64 points);
    // Adds `points` to the card of the customer with that id (false for none); a negative number
    // takes them back, never below none.
    bool addPoints(const QString& contactId, qint64 points);

    // Vouchers and gift cards as the validation answers them (VoucherInfo's keys).
    std::optional<QJsonObject> voucher(const QString& code) const;
    // Marks a voucher used; false when there is none of that code.
    bool useVoucher(const QString& code);
    // A new voucher of the generator with that code, not yet active (status 0), kept with the
    // others; none for an unknown generator.
    std::optional<QJsonObject> createVoucher(const QString& generatorCode, double amount, qint64 transactionNumber);
    // A sold voucher becomes active (false for an unknown code).
    bool activateVoucher(const QString& code);
    // Every voucher the store keeps, those created while running included.
    QList<QJsonObject> vouchers() const { return vouchers_.values(); }

    // Satispay payments waiting at the register; more can be added while running.
    QJsonArray& satispayPayments() { return satispay_; }

    // Receipts of the past weeks (Receipt's keys, "Day" and "CreateTime" local times).
    const QJsonArray& pastReceipts() const { return receipts_; }
    const QJsonArray& dayCloses() const { return dayCloses_; }

    // Glasses work orders of the past weeks, in every state (Orders' keys, without the
    // customer), their rows (OrderDetails': a "GL" header over frame and lenses) and their
    // actions (OrderActions'); an advance or a delivery names its receipt, one of pastReceipts.
    const QJsonArray& workOrders() const { return workOrders_; }
    const QJsonArray& workOrderDetails() const { return workOrderDetails_; }
    const QJsonArray& workOrderActions() const { return workOrderActions_; }
    // A work order saved from the till (StoreWorkOrders.cpp): the order takes the place of the
    // one of the same id (a new one gets the next number and a barcode), its rows the place of
    // that order's rows; its modification time becomes `now`. Returns the order as kept.
    QJsonObject keepWorkOrder(QJsonObject order, const QDateTime& now);

    // Glasses kits (StoreGlasses.cpp): the kit templates (ItemTemplates' keys, with their
    // "ItemTemplateDetails"), each made from a kit product of its own family, which is added
    // after everything else so that the receipts and orders of the catalogue stay as they are.
    const QJsonArray& itemTemplates() const { return itemTemplates_; }
    QJsonObject kitFamily() const;
    // The features the glasses read besides the catalogue's (a frame's measures, the custom
    // features of glasses), listed by family like those.
    QJsonArray glassesFeatures() const { return seed_.value(QLatin1String("glassesFeatures")).toArray(); }
    // A frame's measures ("Calibro" from its size, "Ponte"), as WSProductsGetFeaturesForProduct
    // lists them; none for other products.
    QJsonArray frameMeasuresOf(const QString& productId) const;
    // Takes a delivery ("RVS") action off its order; false when there is no such action.
    bool removeDeliveryAction(const QString& actionId);
    // What the app writes of them (advances, actions, confirmations, SMS), kept for the run.
    QJsonArray& changedWorkOrders() { return workOrders_; }
    QJsonArray& changedWorkOrderActions() { return workOrderActions_; }
    QJsonArray& changedWorkOrderDetails() { return workOrderDetails_; }

    // The kinds of customer document (AttachmentTypes' keys) and each customer's documents
    // (WSDocumentsView's keys, without the data), each named with the extension of its file: a
    // scanned page ".jpg", a report of the back office ".pdf"; a document's page as lines of text.
    QJsonArray attachmentTypes() const { return seed_.value(QLatin1String("attachmentTypes")).toArray(); }
    const QJsonArray& documents() const { return documents_; }
    QStringList documentPage(const QString& documentId) const { return documentPages_.value(documentId); }

    // What the store keeps of what changed in it, for a data folder (StoreChanges.cpp). From
    // trackChanges() on, each takeChanges() gives what changed since the call before, as the
    // data folder's journal keeps it ("store"): the customers, vouchers and products changed,
    // each whole ("customers", "vouchers", "products"), the count of vouchers made
    // ("createdVouchers"), and the work orders, their rows and actions, the Satispay payments
    // waiting and the setup, each whole when it changed ("workOrders", "workOrderDetails",
    // "workOrderActions", "satispay", "setup"). applyChanges() puts such changes on the store as
    // it was made, as they were when taken.
    void trackChanges();
    QJsonObject takeChanges();
    void applyChanges(const QJsonObject& changes);

    // An EAN-13 code from its first twelve digits.
    static QString ean13(const QString& twelveDigits);
    // Local date and time as the back office writes them: yyyy-MM-ddTHH:mm:ss.
    static QString timeText(const QDateTime& time);

private:
    void makeCatalogue();
    void makeCatalogueFacets(); // StoreCatalogue.cpp, after makeCatalogue
    void countSoldQuantities(); // StoreCatalogue.cpp, after makeReceipts
    void makeCustomers();
    void makeReceipts();
    void makeVouchers();
    void makeWorkOrders(); // StoreRecords.cpp, after makeReceipts: its receipts join the days'
    void makeDocuments();  // StoreRecords.cpp, after makeWorkOrders
    void makeGlassesKits(); // StoreGlasses.cpp, last
    void indexStyles();     // StoreCatalogue.cpp, after everything else

    QDate today_;
    Size size_;
    QJsonObject seed_;
    QJsonArray products_;
    QJsonArray customers_;
    QJsonArray receipts_;
    QJsonArray dayCloses_;
    QJsonArray workOrders_;
    QJsonArray workOrderDetails_;
    QJsonArray workOrderActions_;
    QJsonArray itemTemplates_;
    QJsonArray documents_;
    QHash<QString, QStringList> documentPages_;
    QJsonArray satispay_;
    QHash<QString, QJsonObject> vouchers_;
    // Where each product and customer is in its list, by its codes (upper case) and ids.
    QHash<QString, qsizetype> productsByBarcode_;
    QHash<QString, qsizetype> productsByCode_;
    QHash<QString, qsizetype> productsById_; // lower case
    QHash<qint64, qsizetype> productsByStyle_; // every style of every product
    // The other styles' barcodes: the product and the style.
    QHash<QString, std::pair<qsizetype, QJsonObject>> stylesByBarcode_;
    QHash<QString, QJsonArray> styles_;          // by product id, lower case
    QHash<QString, QList<qint64>> featureValues_; // by product id, lower case
    QHash<QString, qint64> sold_;                // by product id, lower case
    QHash<QString, qsizetype> customersById_;
    QHash<QString, qsizetype> customersByCard_;
    int createdVouchers_ = 0;
    // What changed since the last takeChanges(), while changes are tracked: ids upper case,
    // product ids lower case; the values compared whole, as they were last taken.
    QJsonObject wholeValues() const;
    bool tracking_ = false;
    QSet<QString> changedCustomers_;
    QSet<QString> changedVouchers_;
    QSet<QString> changedProducts_;
    QJsonObject takenWholes_;
};

}
