/*
 * Builds a whole simulated store in memory from the seed JSON in the resources, then answers
 * lookups and takes changes. The constructor's steps run in a fixed order, as later ones read what
 * earlier ones made: receipts pick from the products and customers. Those two are JSON objects in
 * arrays, with hashes from a key to a place, so a lookup hands out a copy and a change must be
 * written back. Products, customers and receipts draw from separate generators with fixed seeds.
 * While tracking_ is set, changed customers, vouchers and products are noted by key for
 * takeChanges.
 */
#include "sim/StoreData.h"
#include "sim/FiscalCodes.h"
#include "sim/JsonValues.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <cmath>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one. Resources linked
// in from a static library may not be registered without this call.
static void initSimData()
{
    Q_INIT_RESOURCE(sim_data);
}

namespace sim {
namespace {
// The seed of everything made: the same store on every start.
constexpr quint32 dataSeed = 20261214;

// Ends the program when the seed cannot be opened or parsed, or is not an object, so the
// constructor never goes on with an empty store.
QJsonObject readSeed()
{
    // Has to come before the file is opened, as the path is inside those resources.
    initSimData();
    QFile file(QStringLiteral(":/sim/store.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the simulator's seed data is missing");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("the simulator's seed data does not read: %s", qPrintable(error.errorString()));
    return document.object();
}

// Whole cents: prices end in .00, .50 or .90 as shop prices do.
double shopPrice(QRandomGenerator& random, double low, double high)
{
    // The draw lies from 0 up to, but not including, the span. Between 40 and 90, a draw of 23.7
    // gives a base of 63, and the ending 0.9 makes it 63.90. Whole limits thus keep the price
    // below the high one.
    const double base = std::floor(low + random.bounded(high - low));
    static constexpr double endings[] = {0.0, 0.5, 0.9};
    return base + endings[random.bounded(3)];
}

// A stable identifier made from a kind and a number, so that every start names the same
// record the same way.
QString stableId(const QString& kind, qint64 number)
{
    // A version 5 UUID is a hash of the namespace and the text, so equal input gives an equal id.
    // The kind keeps contact 5 apart from prescription 5. Changing the namespace would change
    // every id made here.
    return QUuid::createUuidV5(QUuid(QStringLiteral("{6c1f9a52-3d7e-4b8a-9f10-5e2d7c4b3a21}")),
                               kind + QString::number(number))
        .toString(QUuid::WithoutBraces);
}

// A name as an e-mail address writes it: plain lower-case letters ("D'Angelo" as dangelo).
QString mailName(const QString& name)
{
    // The decomposed form splits an accented letter into the plain letter and its mark, and the
    // mark then fails the test: "Nicolò" becomes nicolo. Spaces and apostrophes drop out the same
    // way.
    QString plain;
    for (const QChar c : name.toLower().normalized(QString::NormalizationForm_D)) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            plain += c;
    }
    return plain;
}

// Takes one draw from the generator; the list must not be empty.
QString pick(const QJsonArray& list, QRandomGenerator& random)
{
    return list.at(random.bounded(int(list.size()))).toString();
}

// A generator as a voucher carries it: its lowest and highest value as decimal text (the list
// of generators gives them as numbers).
QJsonObject voucherGenerator(const QJsonValue& generator)
{
    return amountsAsText(generator, {QStringLiteral("MinValue"), QStringLiteral("MaxValue")}).toObject();
}
}

StoreData::StoreData(QDate today, Size size)
    : today_(today)
    , size_(size)
    , seed_(readSeed())
{
    // The facets need the products, and the receipts copy whole products and customers, so both
    // have to be complete by then. The sold quantities are counted from those receipts.
    makeCatalogue();
    makeCatalogueFacets();
    makeCustomers();
    makeVouchers();
    makeReceipts();
    countSoldQuantities();
    makeWorkOrders();
    makeDocuments();
    makeGlassesKits();
    // Reads styles_ and productsById_, so it follows the steps that fill them.
    indexStyles();
    // Copied out of the seed so that it can change on its own; takeChanges compares it as a whole.
    satispay_ = seed_.value(QLatin1String("satispay")).toArray();
}

qint64 StoreData::storeId() const
{
    return store().value(QLatin1String("StoreId")).toInteger();
}

QString StoreData::ean13(const QString& twelveDigits)
{
    // Digits at even places weigh 1 and those at odd places 3. For 200100000001 that is 2 + 3 + 3
    // = 8, so the check digit is 2. At least twelve digits are needed, and any beyond them would
    // be passed on unsummed.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelveDigits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten, so that one digit is
    // added and not two.
    return twelveDigits + QString::number((10 - sum % 10) % 10);
}

QString StoreData::timeText(const QDateTime& time)
{
    // Carries no time zone or offset, so a reader has to take it as the store's local time.
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QHash<int, int> StoreData::printerDepartmentGroups() const
{
    // When two VAT entries name the same department, the later one's group stays.
    QHash<int, int> groups;
    for (const QJsonValue& vat : vats())
        groups.insert(vat.toObject().value(QLatin1String("FiscalPrinterDepartment")).toInt(),
                      vat.toObject().value(QLatin1String("PrinterVatGroup")).toInt());
    return groups;
}

void StoreData::setSetupValue(const QString& key, const QJsonValue& value)
{
    // JSON objects are values: the setup is copied out, changed and put back, or the seed would
    // not see the change. No key is noted for tracking, as takeChanges compares the setup as a
    // whole.
    QJsonObject setup = seed_.value(QLatin1String("setup")).toObject();
    setup.insert(key, value);
    seed_.insert(QStringLiteral("setup"), setup);
}

std::optional<QJsonObject> StoreData::user(const QString& userName) const
{
    // User names match without regard to case, and the first match wins.
    for (const QJsonValue& user : users()) {
        if (user.toObject().value(QLatin1String("UserName")).toString().compare(userName, Qt::CaseInsensitive) == 0)
            return user.toObject();
    }
    return std::nullopt;
}

void StoreData::makeCatalogue()
{
    // Each product draws its price, then its stock unless it is a service, then colour and size if
    // it is a frame. A draw added, removed or moved changes every product that comes after it.
    QRandomGenerator random(dataSeed);
    QHash<qint64, QJsonObject> vatById;
    for (const QJsonValue& vat : vats())
        vatById.insert(vat.toObject().value(QLatin1String("VatId")).toInteger(), vat.toObject());
    // StoreCatalogue.cpp looks these names up in its own lists, so a name changed here has to
    // change there too.
    static const char* const colours[] = {"Nero", "Tartaruga", "Oro", "Argento", "Blu", "Havana", "Trasparente"};
    static const char* const sizes[] = {"50", "52", "54", "56"};
    // Raised before use, so the first product has style 1001.
    qint64 styleId = 1000;
    // The chain's catalogue: every family as many times larger, the rest of the count to the last.
    int seeded = 0;
    // The seed's total count is the divisor when the families are scaled to the size asked for.
    for (const QJsonValue& family : families())
        seeded += family.toObject().value(QLatin1String("Count")).toInt();
    int made = 0;
    // The kit products (StoreGlasses.cpp) count among the products asked for.
    const int sizedCatalogue = size_.products
        - int(seed_.value(QLatin1String("glassesKits")).toObject().value(QLatin1String("templates")).toArray().size());
    const qsizetype familyCount = families().size();
    qsizetype familyIndex = 0;
    for (const QJsonValue& familyValue : families()) {
        const QJsonObject family = familyValue.toObject();
        const qint64 familyId = family.value(QLatin1String("ProductFamilyId")).toInteger();
        const QString familyCode = family.value(QLatin1String("Code")).toString();
        // Product codes start with the family's code unless the family names a prefix of its own.
        const QString codePrefix = family.value(QLatin1String("CodePrefix")).toString(familyCode);
        const QJsonArray subfamilies = family.value(QLatin1String("Subfamilies")).toArray();
        const QJsonArray words = family.value(QLatin1String("Words")).toArray();
        const QJsonObject vat = vatById.value(family.value(QLatin1String("VatId")).toInteger());
        int count = family.value(QLatin1String("Count")).toInt();
        // Multiplying before dividing keeps the share from rounding to zero: 15 of 60 seeded
        // products, in a catalogue of 996, become 15 * 996 / 60 = 249. The last family takes what
        // the others left, so that rounding loses no product. With no size asked for, the seed's
        // counts stand.
        if (size_.products > 0 && seeded > 0)
            count = ++familyIndex == familyCount ? sizedCatalogue - made : count * sizedCatalogue / seeded;
        made += count;
        // These two families get a colour and a size, which later bring them their further styles.
        const bool isFrame = familyCode == QLatin1String("MNT") || familyCode == QLatin1String("SOL");
        const bool isService = familyCode == QLatin1String("SRV");
        for (int n = 1; n <= count; ++n) {
            // Subfamilies and words are taken in turn and start again at the end, so neither list
            // may be empty for a family that has products.
            const QJsonObject subfamily = subfamilies.at((n - 1) % subfamilies.size()).toObject();
            QString name = words.at((n - 1) % words.size()).toString();
            // The number tells apart products that share a word: with five words the first and the
            // sixth have the same one, but end in 101 and 106. Services keep the bare word.
            if (!isService)
                name += QStringLiteral(" %1").arg(100 + n);
            // The number is padded to four digits, so the third product of prefix MON is MON0003.
            // makeCatalogueFacets reads it back from this code.
            const QString code = QStringLiteral("%1%2").arg(codePrefix).arg(n, 4, 10, QLatin1Char('0'));
            // Two digits for the family and eight for the number bring the text to the twelve that
            // ean13 needs. The leading 20 sets products apart from further styles with 21 and
            // fidelity cards with 29.
            const QString barcode =
                ean13(QStringLiteral("20%1%2").arg(familyId, 2, 10, QLatin1Char('0')).arg(n, 8, 10, QLatin1Char('0')));
            // The id is made from family and number together, 20003 for the third product of
            // family 2, so it stays unique while a family has no more than 10000 products.
            QJsonObject product{
                {QStringLiteral("ProductId"), stableId(QStringLiteral("product"), familyId * 10000 + n)},
                {QStringLiteral("Code"), code},
                {QStringLiteral("Name"), name},
                {QStringLiteral("Barcode"), barcode},
                {QStringLiteral("StyleId"), ++styleId},
                {QStringLiteral("StoreId"), storeId()},
                {QStringLiteral("SalePrice"), shopPrice(random, family.value(QLatin1String("MinPrice")).toDouble(),
                                                        family.value(QLatin1String("MaxPrice")).toDouble())},
                {QStringLiteral("Discount"), 0},
                {QStringLiteral("FiscalPrinterDepartment"), vat.value(QLatin1String("FiscalPrinterDepartment"))},
                {QStringLiteral("VatId"), vat.value(QLatin1String("VatId"))},
                // Rates as fractions (0.22), as every product view gives them; a work order sells
                // it at the same VAT.
                {QStringLiteral("VatRate"), vat.value(QLatin1String("Rate")).toDouble() / 100},
                {QStringLiteral("WOVatId"), vat.value(QLatin1String("VatId"))},
                {QStringLiteral("WOVatRate"), vat.value(QLatin1String("Rate")).toDouble() / 100},
                {QStringLiteral("UnitOfMeasure"), QStringLiteral("PZ")},
                {QStringLiteral("DecimalPlaces"), 0},
                {QStringLiteral("IsPriceChangeRequired"), false},
                {QStringLiteral("IsPosSaleEnabled"), true},
                {QStringLiteral("IsOutOfStockSaleEnabled"), isService},
                {QStringLiteral("IsWorkOrderSaleEnabled"), !isService},
                {QStringLiteral("IsDiscountEnabled"), true},
                {QStringLiteral("MedicalDevice"), family.value(QLatin1String("MedicalDevice")).toBool()},
                {QStringLiteral("AvailableStockQuantity"), isService ? 0 : qint64(random.bounded(0, 12))},
                {QStringLiteral("Description"), family.value(QLatin1String("Name")).toString() + QStringLiteral(" ")
                                                    + subfamily.value(QLatin1String("Name")).toString()},
                // The line the receipt prints under the product.
                {QStringLiteral("Product"), subfamily.value(QLatin1String("Name")).toString() + QStringLiteral(" - ") + code},
                {QStringLiteral("HasSerialNumber"), false},
                {QStringLiteral("ProductFamilyId"), familyId},
                {QStringLiteral("ProductFamilyCode"), familyCode},
                {QStringLiteral("ProductFamilyName"), family.value(QLatin1String("Name"))},
                {QStringLiteral("ProductSubfamilyId"), subfamily.value(QLatin1String("Id"))},
                {QStringLiteral("ProductSubfamilyCode"), subfamily.value(QLatin1String("Code"))},
                {QStringLiteral("ProductSubfamilyName"), subfamily.value(QLatin1String("Name"))},
            };
            // The bounds 7 and 4 are the lengths of the two lists and must change with them.
            if (isFrame) {
                product.insert(QStringLiteral("ColorName"), QLatin1String(colours[random.bounded(7)]));
                product.insert(QStringLiteral("SizeCode"), QLatin1String(sizes[random.bounded(4)]));
            }
            // Before the append, the list's size is the place the product is about to take, so the
            // indexes have to be filled first.
            productsByBarcode_.insert(barcode, products_.size());
            productsByCode_.insert(code.toUpper(), products_.size());
            products_.append(product);
        }
    }
}

namespace {
// The entry of `list` that `index` finds under `key`.
std::optional<QJsonObject> indexed(const QJsonArray& list, const QHash<QString, qsizetype>& index, const QString& key)
{
    // The entry comes back as a copy; changing it does not change the list.
    const auto found = index.constFind(key);
    if (found == index.constEnd())
        return std::nullopt;
    return list.at(*found).toObject();
}
}

std::optional<QJsonObject> StoreData::productByBarcode(const QString& barcode) const
{
    // A product's own barcode is tried first; only then is the code looked for among the further
    // colours and sizes.
    if (auto product = indexed(products_, productsByBarcode_, barcode))
        return product;
    const auto style = stylesByBarcode_.constFind(barcode);
    if (style == stylesByBarcode_.constEnd())
        return std::nullopt;
    QJsonObject product = products_.at(style->first).toObject();
    // Makes the product look like the style scanned. Name, price and VAT stay those of the product
    // as it is now, so a price changed by putProduct shows at once for each of its styles.
    for (const char* key : {"StyleId", "Barcode", "ColorName", "SizeCode", "AvailableStockQuantity"})
        product.insert(QLatin1String(key), style->second.value(QLatin1String(key)));
    return product;
}

std::optional<QJsonObject> StoreData::productById(const QString& productId) const
{
    // Ids are indexed in lower case and codes in upper case, so each lookup folds its argument to
    // match and callers may write either case.
    return indexed(products_, productsById_, productId.toLower());
}

std::optional<QJsonObject> StoreData::productByCode(const QString& code) const
{
    return indexed(products_, productsByCode_, code.toUpper());
}

void StoreData::makeCustomers()
{
    // With a seed of its own, a change in how the catalogue draws leaves the customers' draws as
    // they were.
    QRandomGenerator random(dataSeed + 1);
    const QJsonObject people = seed_.value(QLatin1String("people")).toObject();
    const QJsonArray femaleNames = people.value(QLatin1String("FemaleNames")).toArray();
    const QJsonArray maleNames = people.value(QLatin1String("MaleNames")).toArray();
    const QJsonArray lastNames = people.value(QLatin1String("LastNames")).toArray();
    const QJsonArray birthTowns = people.value(QLatin1String("BirthTowns")).toArray();
    const QJsonArray streets = people.value(QLatin1String("Streets")).toArray();
    const QJsonArray cities = people.value(QLatin1String("Cities")).toArray();
    for (int n = 1; n <= size_.customers; ++n) {
        // Three women in five; names of their sex, surnames spread over the list (the steps of 7
        // through lists of lengths prime to 7 meet a name again only after the whole list).
        const bool female = n % 5 == 0 || n % 5 == 2 || n % 5 == 3;
        const QJsonArray& names = female ? femaleNames : maleNames;
        const QString first = names.at((n * 7) % names.size()).toString();
        const QString last = lastNames.at((n * 7) % lastNames.size()).toString();
        const QJsonArray town = birthTowns.at(n % birthTowns.size()).toArray();
        // The first draw for a customer; points, sphere, street and house number follow in that
        // order, which has to stay for the people to remain the same.
        const QJsonArray city = cities.at(random.bounded(int(cities.size()))).toArray();
        const QString contactId = stableId(QStringLiteral("contact"), n);
        const QString cardBarcode = ean13(QStringLiteral("29%1").arg(n, 10, 10, QLatin1Char('0')));
        const int points = int(random.bounded(0, 900));
        // The store's customers came over three years, more of them lately: the demo's last ones
        // in the past weeks; a chain's others anywhere in those years.
        const int daysBack = n <= demoCustomers
            ? 7 + int(std::lround(1085.0 * std::pow(double(demoCustomers - n) / double(demoCustomers - 1), 2)))
            : 7 + (n * 7919) % 1085;
        // Days back run from 1092 for the first customer to 7 for the last demo one. Because the
        // ratio is squared, a customer halfway came only about 278 days ago. The hour falls
        // between 9 and 17.
        const QDateTime created(today_.addDays(-daysBack), QTime(9 + n % 9, (n * 17) % 60));
        // The day stops at 28, so that it exists in every month, February included.
        const QDate birthDay(1950 + (n * 13) % 55, 1 + n % 12, 1 + n % 28);
        // The total is the available points plus the 100 blocked ones; addPoints and spendPoints
        // move both figures by the same amount and so keep that difference.
        const QJsonObject card{
            {QStringLiteral("ContactId"), contactId},
            {QStringLiteral("FidelityCardTypeId"), 1},
            {QStringLiteral("CardBarcode"), cardBarcode},
            {QStringLiteral("IsEnabled"), true},
            {QStringLiteral("ActivationStoreId"), storeId()},
            {QStringLiteral("ActivationTime"), timeText(created)},
            {QStringLiteral("FidelityCardTypes"), fidelityCardType()},
            {QStringLiteral("CardInfo"),
             QJsonObject{{QStringLiteral("TotalPointsAmount"), points + 100},
                         {QStringLiteral("AvailablePointsAmount"), points},
                         {QStringLiteral("BlockedPointsAmount"), 100},
                         {QStringLiteral("CardStatus"), 1}}},
        };
        // Right and left eye, as the optometrist wrote them at the last visit: for those who
        // order glasses (the first orders' customers) some weeks before the orders, for the others
        // a few days after they came. The addition grows with the age from 43.
        const double sphere = (int(random.bounded(0, 25)) - 16) * 0.25;
        // Never further back than the day the customer came. Customer 5 gets 22 + 85 % 40 = 27
        // days if they came that long ago; one past the first 35 visits up to four days after
        // coming, and at least a day before today.
        const int visitBack = std::min(daysBack, n <= 35 ? 22 + (n * 17) % 40 : std::max(1, daysBack - (n * 3) % 5));
        const QDateTime visit(today_.addDays(-visitBack), QTime(10 + n % 7, (n * 23) % 60));
        // The difference in years is one too many when the birthday had not yet come round in the
        // year of the visit.
        int age = visit.date().year() - birthDay.year();
        if (QDate(visit.date().year(), birthDay.month(), birthDay.day()) > visit.date())
            --age;
        // The division is whole, so the addition rises by a quarter every three years: at 49 it is
        // 0.75 + 0.25 * 2 = 1.25. It reaches its limit of 2.5 at 64.
        const double addition = age < 43 ? 0.0 : std::min(2.5, 0.75 + 0.25 * double((age - 43) / 3));
        // The ranges follow from the remainders: spheres from -4 to +2 on the right and at most
        // half a unit away on the left, cylinders from 0 to -2, and axes from 5 to 180 in steps of
        // 5.
        const QJsonArray prescriptions{QJsonObject{
            {QStringLiteral("PrescriptionId"), stableId(QStringLiteral("prescription"), n)},
            {QStringLiteral("ContactId"), contactId},
            {QStringLiteral("PrescriptionDate"), timeText(visit)},
            {QStringLiteral("RightSphere"), sphere},
            {QStringLiteral("LeftSphere"), sphere + 0.25 * double(n % 5 - 2)},
            {QStringLiteral("RightCylinder"), -0.25 * double((n * 7) % 9)},
            {QStringLiteral("LeftCylinder"), -0.25 * double((n * 5 + 3) % 9)},
            {QStringLiteral("RightAxis"), ((n * 7) % 36 + 1) * 5},
            {QStringLiteral("LeftAxis"), ((n * 11 + 4) % 36 + 1) * 5},
            {QStringLiteral("Addition"), addition},
        }};
        // Contact ids are indexed in upper case, where product ids use lower case; customerById
        // and the point methods fold their argument to match.
        customersById_.insert(contactId.toUpper(), customers_.size());
        customersByCard_.insert(cardBarcode, customers_.size());
        // Card and prescriptions are held inside the customer, so one lookup brings them all. The
        // fiscal code is worked out from the same name, birth date, sex and town that the record
        // shows.
        customers_.append(QJsonObject{
            {QStringLiteral("ContactId"), contactId},
            {QStringLiteral("NumericId"), 5000 + n},
            {QStringLiteral("ExternalCode"), QStringLiteral("C%1").arg(n, 5, 10, QLatin1Char('0'))},
            {QStringLiteral("FirstName"), first},
            {QStringLiteral("LastName"), last},
            // Sixteen characters shaped as a fiscal code; no real person's.
            {QStringLiteral("FiscalCode"), fiscalCodeOf(last, first, birthDay, female, town.at(1).toString())},
            {QStringLiteral("StreetName"), pick(streets, random)},
            {QStringLiteral("StreetNumber"), QString::number(random.bounded(1, 120))},
            {QStringLiteral("PostalCode"), city.at(1).toString()},
            {QStringLiteral("City"), city.at(0).toString()},
            {QStringLiteral("RegionCode"), city.at(2).toString()},
            {QStringLiteral("CountryId"), 1},
            {QStringLiteral("Mobile"), QStringLiteral("+39 333 %1").arg(1000000 + n * 7919)},
            {QStringLiteral("Email"), QStringLiteral("%1.%2@mail.example").arg(mailName(first), mailName(last))},
            {QStringLiteral("BirthDate"), timeText(QDateTime(birthDay, QTime(0, 0)))},
            {QStringLiteral("BirthCity"), town.at(0).toString()}, // the town of the fiscal code
            {QStringLiteral("Gender"), female ? QStringLiteral("F") : QStringLiteral("M")},
            {QStringLiteral("CreateTime"), timeText(created)},
            {QStringLiteral("CreateStoreId"), storeId()},
            {QStringLiteral("IsUE"), true},
            {QStringLiteral("IsLegalPerson"), false},
            {QStringLiteral("AuthSensitiveData"), true},
            {QStringLiteral("AuthMarketingNotifications"), n % 2 == 0},
            {QStringLiteral("AuthMarketingAnalysis"), n % 3 == 0},
            {QStringLiteral("AuthThirdPartiesAnalysis"), false},
            {QStringLiteral("PrivacySignTime"), timeText(created)},
            {QStringLiteral("FidelityCards"), card},
            {QStringLiteral("Prescriptions"), prescriptions},
        });
    }
}

std::optional<QJsonObject> StoreData::customerById(const QString& contactId) const
{
    return indexed(customers_, customersById_, contactId.toUpper());
}

// Replaces the whole record, so the caller must pass a complete customer: a key left out is lost.
// A customer with an unknown id is added at the end.
void StoreData::putCustomer(const QJsonObject& customer)
{
    const QString key = customer.value(QLatin1String("ContactId")).toString().toUpper();
    const auto found = customersById_.constFind(key);
    // The place for a new customer, replaced below when the id is already known.
    qsizetype at = customers_.size();
    if (found != customersById_.constEnd()) {
        at = *found;
        customers_[at] = customer;
    } else {
        customersById_.insert(key, at);
        customers_.append(customer);
    }
    // A customer without a card is not indexed by card, as an empty barcode would then find them.
    const QString card = customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString();
    if (!card.isEmpty())
        customersByCard_.insert(card, at);
    if (tracking_)
        changedCustomers_.insert(key);
}

QJsonObject StoreData::fidelityCardType() const
{
    // Type 1 and the prefix 29 agree with the cards that makeCustomers hands out; changing one
    // side means changing the other.
    return {{QStringLiteral("FidelityCardTypeId"), 1},
            {QStringLiteral("Name"), QStringLiteral("Carta Amici della Vista")},
            {QStringLiteral("CompanyId"), company().value(QLatin1String("CompanyId"))},
            // Amounts, as the service writes them: decimal text.
            {QStringLiteral("SpendAmountForPoint"), QStringLiteral("1")},
            {QStringLiteral("Discount"), QStringLiteral("0")},
            {QStringLiteral("IsEnabled"), true},
            {QStringLiteral("Code"), QStringLiteral("AMICI")},
            {QStringLiteral("IsDefault"), true},
            {QStringLiteral("MaxAllowedPointsPerTransaction"), 1000},
            // Kept by the chain's own back office, none of the outside loyalty services (HWS, ECRM,
            // PBK): enrolment asks nothing more of the customer.
            {QStringLiteral("RepositoryType"), QStringLiteral("POS")},
            {QStringLiteral("Prefix"), QStringLiteral("29")},
            {QStringLiteral("CanEnrollVirtual"), true},
            {QStringLiteral("CanEnrollCustomer"), true},
            {QStringLiteral("CanUpdateCustomer"), true}};
}

// Takes points off the card, all or none. It gives false, with nothing changed, for an unknown
// customer, for zero or fewer points, and for more than are available.
bool StoreData::spendPoints(const QString& contactId, qint64 points)
{
    const auto found = customersById_.constFind(contactId.toUpper());
    if (found != customersById_.constEnd()) {
        // A reference into the array, so assigning to it at the end stores the customer. The card
        // and its info are copies and have to be put back one inside the other, innermost first.
        QJsonValueRef entry = customers_[*found];
        QJsonObject customer = entry.toObject();
        QJsonObject card = customer.value(QLatin1String("FidelityCards")).toObject();
        QJsonObject info = card.value(QLatin1String("CardInfo")).toObject();
        const qint64 available = info.value(QLatin1String("AvailablePointsAmount")).toInteger();
        if (points <= 0 || points > available)
            return false;
        // Spending 50 with 250 available and a total of 350 leaves 200 and 300.
        info.insert(QStringLiteral("AvailablePointsAmount"), available - points);
        info.insert(QStringLiteral("TotalPointsAmount"), info.value(QLatin1String("TotalPointsAmount")).toInteger() - points);
        card.insert(QStringLiteral("CardInfo"), info);
        customer.insert(QStringLiteral("FidelityCards"), card);
        entry = customer;
        // The index's own key is noted, which is in upper case whatever case the caller used.
        if (tracking_)
            changedCustomers_.insert(found.key());
        return true;
    }
    return false;
}

// Also takes points away when given a negative number, but then goes down to zero at most, where
// spendPoints would refuse.
bool StoreData::addPoints(const QString& contactId, qint64 points)
{
    const auto found = customersById_.constFind(contactId.toUpper());
    if (found == customersById_.constEnd())
        return false;
    QJsonValueRef entry = customers_[*found];
    QJsonObject customer = entry.toObject();
    QJsonObject card = customer.value(QLatin1String("FidelityCards")).toObject();
    QJsonObject info = card.value(QLatin1String("CardInfo")).toObject();
    const qint64 available = info.value(QLatin1String("AvailablePointsAmount")).toInteger();
    // Limits a deduction to what is there: -300 with 120 available becomes -120, which leaves 0.
    // The result is true even then, so callers cannot tell from it how much was moved.
    const qint64 added = std::max(points, -available);
    info.insert(QStringLiteral("AvailablePointsAmount"), available + added);
    info.insert(QStringLiteral("TotalPointsAmount"), info.value(QLatin1String("TotalPointsAmount")).toInteger() + added);
    card.insert(QStringLiteral("CardInfo"), info);
    customer.insert(QStringLiteral("FidelityCards"), card);
    entry = customer;
    if (tracking_)
        changedCustomers_.insert(found.key());
    return true;
}

std::optional<QJsonObject> StoreData::customerByCard(const QString& cardBarcode) const
{
    return indexed(customers_, customersByCard_, cardBarcode);
}

void StoreData::makeVouchers()
{
    // Generators by id, with their limits already turned into text, so that each voucher below can
    // carry a whole copy of its own.
    QHash<qint64, QJsonObject> generators;
    for (const QJsonValue& generator : voucherGenerators())
        generators.insert(generator.toObject().value(QLatin1String("VoucherGeneratorId")).toInteger(), voucherGenerator(generator));
    const QDateTime issued(today_.addMonths(-2), QTime(10, 0));
    for (const QJsonValue& value : seed_.value(QLatin1String("vouchers")).toArray()) {
        const QJsonObject voucher = value.toObject();
        const int status = voucher.value(QLatin1String("Status")).toInt();
        // Two months are at least 59 days, so a voucher of status 4 ended before today, while the
        // others run for some ten months more.
        const QDateTime ends = status == 4 ? issued.addDays(30) : issued.addYears(1);
        // A voucher with a series comes also numbered, one for each sale of a long day.
        QStringList codes{voucher.value(QLatin1String("VoucherCode")).toString()};
        // A voucher without a series gives 0 here and keeps its one code. With a series of 2, ABC
        // is joined by ABC-001 and ABC-002.
        for (int n = 1; n <= voucher.value(QLatin1String("Series")).toInt(); ++n)
            codes << QStringLiteral("%1-%2").arg(codes.first()).arg(n, 3, 10, QLatin1Char('0'));
        // Each code becomes a voucher of its own with the same amount, status and dates, so using
        // one leaves the rest of the series as they are.
        for (const QString& code : std::as_const(codes)) {
            vouchers_.insert(code, QJsonObject{
                                       {QStringLiteral("Generator"), generators.value(voucher.value(QLatin1String("Generator")).toInteger())},
                                       {QStringLiteral("VoucherCode"), code},
                                       {QStringLiteral("Amount"), voucher.value(QLatin1String("Amount"))},
                                       {QStringLiteral("Status"), status},
                                       {QStringLiteral("ActivationTime"), timeText(issued)},
                                       {QStringLiteral("ValidityStartDate"), timeText(issued)},
                                       {QStringLiteral("ValidityEndDate"), timeText(ends)},
                                       {QStringLiteral("CreateTime"), timeText(issued)},
                                       {QStringLiteral("CurrencyId"), country().value(QLatin1String("CurrencyId"))},
                                       {QStringLiteral("ResultCode"), QStringLiteral("0")},
                                   });
        }
    }
}

std::optional<QJsonObject> StoreData::voucher(const QString& code) const
{
    // Codes match exactly, case included, unlike product codes.
    const auto found = vouchers_.constFind(code);
    if (found == vouchers_.constEnd())
        return std::nullopt;
    return *found;
}

bool StoreData::useVoucher(const QString& code)
{
    // A find that is not const gives access to the voucher in the hash itself, so the new status
    // needs no writing back.
    const auto found = vouchers_.find(code);
    if (found == vouchers_.end())
        return false;
    found->insert(QStringLiteral("Status"), 3);
    if (tracking_)
        changedVouchers_.insert(code);
    return true;
}

// Makes a voucher from the first generator with this code. An unknown generator gives no value and
// leaves the counter and the vouchers as they were.
std::optional<QJsonObject> StoreData::createVoucher(const QString& generatorCode, double amount, qint64 transactionNumber)
{
    for (const QJsonValue& value : voucherGenerators()) {
        const QJsonObject generator = value.toObject();
        if (generator.value(QLatin1String("VoucherGeneratorCode")).toString() != generatorCode)
            continue;
        QString code;
        // The counter goes up on each try, so a code already taken is passed over: after 4,
        // generator BV tries BV000005 and, if that exists, BV000006. takeChanges keeps the
        // counter, so numbering goes on after a restart.
        do {
            code = QStringLiteral("%1%2").arg(generatorCode).arg(++createdVouchers_, 6, 10, QLatin1Char('0'));
        } while (vouchers_.contains(code));
        // The clock's time and not today_, from which the vouchers of the seed are dated.
        const QDateTime now = QDateTime::currentDateTime();
        // Starts at status 0 without an activation time; activateVoucher sets both. It is valid
        // for 365 days when the generator names no number of days.
        const QJsonObject voucher{
            {QStringLiteral("Generator"), voucherGenerator(generator)},
            {QStringLiteral("VoucherCode"), code},
            {QStringLiteral("Amount"), amount},
            {QStringLiteral("Status"), 0},
            {QStringLiteral("ValidityStartDate"), timeText(now)},
            {QStringLiteral("ValidityEndDate"), timeText(now.addDays(generator.value(QLatin1String("ValidityDays")).toInt(365)))},
            {QStringLiteral("CreateTime"), timeText(now)},
            {QStringLiteral("CurrencyId"), country().value(QLatin1String("CurrencyId"))},
            {QStringLiteral("TransactionNumber"), QString::number(transactionNumber)},
            {QStringLiteral("ResultCode"), QStringLiteral("0")},
        };
        vouchers_.insert(code, voucher);
        if (tracking_)
            changedVouchers_.insert(code);
        return voucher;
    }
    return std::nullopt;
}

bool StoreData::activateVoucher(const QString& code)
{
    // Gives false only for an unknown code; otherwise the status and time change in place in the
    // hash.
    const auto found = vouchers_.find(code);
    if (found == vouchers_.end())
        return false;
    found->insert(QStringLiteral("Status"), 2);
    found->insert(QStringLiteral("ActivationTime"), timeText(QDateTime::currentDateTime()));
    if (tracking_)
        changedVouchers_.insert(code);
    return true;
}

void StoreData::makeReceipts()
{
    // Draws from a third seed, but picks by place from the products and customers, so their number
    // and order still decide what is sold to whom.
    QRandomGenerator random(dataSeed + 2);
    qint64 zNumber = 100;
    // Three weeks back, closed days only: today's receipts are the ones the app saves.
    for (int back = 21; back >= 1; --back) {
        const QDate day = today_.addDays(-back);
        // Leaves before any draw and before zNumber goes up, so the reports of open days are
        // numbered without a gap.
        if (day.dayOfWeek() == Qt::Sunday)
            continue;
        double dayTotal = 0;
        // The upper bound is left out, so a day has three to eight receipts.
        const int count = int(random.bounded(3, 9));
        for (int n = 1; n <= count; ++n) {
            // Whole copies go into the receipt, so a later change to the product or customer does
            // not alter past sales.
            const QJsonObject product = products_.at(random.bounded(int(products_.size()))).toObject();
            const QJsonObject customer = customers_.at(random.bounded(int(customers_.size()))).toObject();
            const double amount = product.value(QLatin1String("SalePrice")).toDouble();
            // The day counts in hundreds, so receipt 3 of 21 days ago is 2103 and no two are
            // alike. It counts back from today and not by date, so the same id belongs to another
            // date on another day.
            const QString receiptId = stableId(QStringLiteral("receipt"), back * 100 + n);
            // The hour grows with the receipt's number, from 10 for the first to 17 for an eighth,
            // so numbers and times rise together.
            const QDateTime time(day, QTime(9 + n, int(random.bounded(0, 60))));
            dayTotal += amount;
            // One piece without discount, so the unit value, the row, the total and the payment
            // are all the same amount. countSoldQuantities later reads the product's id from the
            // row's WSStyleInfo. Even receipts are paid with payment type 1, odd ones with 2.
            receipts_.append(QJsonObject{
                {QStringLiteral("ReceiptId"), receiptId},
                {QStringLiteral("StoreId"), storeId()},
                {QStringLiteral("CashRegister"), 1},
                {QStringLiteral("Day"), timeText(QDateTime(day, QTime(0, 0)))},
                {QStringLiteral("CreateTime"), timeText(time)},
                {QStringLiteral("ReceiptNumber"), n},
                {QStringLiteral("TotalAmount"), amount},
                {QStringLiteral("DiscountValue"), 0},
                {QStringLiteral("TransactionSign"), 1},
                // A sale of goods: an economic receipt, whose rows the receipt screens open.
                {QStringLiteral("ReceiptType"), QStringLiteral("E")},
                {QStringLiteral("ContactId"), customer.value(QLatin1String("ContactId"))},
                {QStringLiteral("Contacts2"), customer},
                {QStringLiteral("ZReportNumber"), zNumber},
                {QStringLiteral("FiscalPrinterSN"), QStringLiteral("99SIM000001")},
                {QStringLiteral("HasLotteryCode"), false},
                {QStringLiteral("ReceiptLines"), product.value(QLatin1String("Name")).toString()
                                                     + QStringLiteral(" ") + QString::number(amount, 'f', 2)},
                // The receipt's one row, as the movements view gives it.
                {QStringLiteral("Movements"),
                 QJsonArray{QJsonObject{{QStringLiteral("MovementId"), stableId(QStringLiteral("movement"), back * 100 + n)},
                                        {QStringLiteral("MovementTime"), timeText(time)},
                                        {QStringLiteral("MovementNumber"), 1},
                                        {QStringLiteral("StoreId"), storeId()},
                                        {QStringLiteral("CashRegister"), 1},
                                        {QStringLiteral("StyleId"), product.value(QLatin1String("StyleId"))},
                                        {QStringLiteral("GrossUnitValueVatIncluded"), amount},
                                        {QStringLiteral("NetRowValueVatIncluded"), amount},
                                        {QStringLiteral("NetUnitValueVatIncluded"), amount},
                                        {QStringLiteral("Quantity"), 1},
                                        {QStringLiteral("TotalDiscountValue"), 0},
                                        {QStringLiteral("ReceiptId"), receiptId},
                                        {QStringLiteral("ReceiptNumber"), n},
                                        {QStringLiteral("WSStyleInfo"), product},
                                        // The movements view gives the family as text.
                                        {QStringLiteral("ProductFamilyId"),
                                         QString::number(product.value(QLatin1String("ProductFamilyId")).toInteger())},
                                        {QStringLiteral("VatId"), product.value(QLatin1String("VatId"))},
                                        {QStringLiteral("VatRate"), product.value(QLatin1String("VatRate"))},
                                        {QStringLiteral("MedicalDevice"), product.value(QLatin1String("MedicalDevice"))}}}},
                {QStringLiteral("ReceiptPayments"),
                 QJsonArray{QJsonObject{{QStringLiteral("ReceiptPaymentId"), stableId(QStringLiteral("payment"), back * 100 + n)},
                                        {QStringLiteral("ReceiptId"), receiptId},
                                        {QStringLiteral("PosPaymentTypeId"), n % 2 == 0 ? 1 : 2},
                                        {QStringLiteral("Amount"), amount}}}},
            });
        }
        // Closes the day under the same report number its receipts carry. The total is rounded to
        // cents because adding prices as doubles can leave a tiny remainder.
        dayCloses_.append(QJsonObject{
            {QStringLiteral("StoreId"), storeId()},
            {QStringLiteral("CashRegister"), 1},
            {QStringLiteral("Day"), timeText(QDateTime(day, QTime(0, 0)))},
            {QStringLiteral("ZReportNumber"), zNumber},
            {QStringLiteral("ReceiptCount"), count},
            {QStringLiteral("TotalAmount"), std::round(dayTotal * 100) / 100},
        });
        ++zNumber;
    }
}

}
