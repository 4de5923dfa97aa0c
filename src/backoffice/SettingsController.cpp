/*
 * Keeps two kinds of state: device settings, which go through UserDefaults at each use, and the
 * login records and printer drivers held in memory. A login puts its reply and store setup here,
 * and the setters pass them on to RecordContext. The printer model in the store setup also takes
 * part in choosing the driver, so setupPrinter() has to run after the store setup is set for a new
 * model to count. Logout removes the saved user, wipes the secrets held in memory, and deletes the
 * password from the credential store last.
 */
#include "backoffice/SettingsController.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/PrinterRegistry.h"
#include "backoffice/StateController.h"
#include "platform/CredentialStore.h"
#include "platform/UserDefaults.h"
#include "records/Formatting.h"
#include "records/RecordContext.h"
#include "records/StoreSetupRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <map>

// Built at the first call. The constructor is public too: a separate instance reads the same
// device settings but has its own drivers and login records.
SettingsController& SettingsController::shared()
{
    static SettingsController instance;
    return instance;
}

SettingsController::SettingsController()
    : userSettings_(std::make_shared<UserValidationResponse>())
    , storeSetupSettings_(std::make_shared<StoreSetup_Result>())
{
}

SettingsController::~SettingsController() = default;

UserDefaults& SettingsController::defaults() const
{
    return UserDefaults::standard();
}

std::optional<QString> SettingsController::text(const QString& key) const
{
    return defaults().string(key);
}

qint64 SettingsController::integer(const QString& key) const
{
    // An absent key and a stored 0 look the same to the caller; use defaults() directly where the
    // difference matters.
    return defaults().integer(key).value_or(0);
}

bool SettingsController::flag(const QString& key) const
{
    return defaults().flag(key, false);
}

QStringList SettingsController::textList(const QString& key) const
{
    QStringList list;
    const auto stored = defaults().string(key);
    if (!stored)
        return list;
    // Text that is not valid JSON, or not an array, gives an empty list. An element that is not a
    // string becomes an empty text: ["a",1] reads as "a" and "".
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    const QJsonArray array = document.array();
    for (const QJsonValue& element : array)
        list.append(element.toString());
    return list;
}

void SettingsController::setTextList(const QString& key, const QStringList& list)
{
    defaults().setString(key, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact)));
}

QString SettingsController::dataService() const
{
    return text(Keys::dataService).value_or(DefaultsController::shared().defaultDataService);
}

QString SettingsController::fiscalPrinterAddress() const
{
    return text(Keys::fiscalPrinter).value_or(DefaultsController::shared().defaultFiscalPrinter);
}

qint64 SettingsController::maximumReplyBytes() const
{
    const qint64 limit = integer(Keys::maximumReplyBytes);
    return limit > 0 ? limit : DefaultsController::shared().defaultMaximumReplyBytes;
}

int SettingsController::printerColumns() const
{
    const qint64 columns = integer(Keys::printerColumns);
    return columns == 0 ? DefaultsController::shared().defaultPrinterColumns : int(columns);
}

qint64 SettingsController::printerType() const
{
    return integer(Keys::printerType);
}

void SettingsController::setPrinterType(qint64 type)
{
    // The order matters: setupPrinter() reads the type back from the settings, and
    // readPrinterIdentity() must ask the driver it has just built. With printing disabled there is
    // no driver, and nothing is asked.
    defaults().setInteger(Keys::printerType, type);
    setupPrinter();
    readPrinterIdentity();
}

qint64 SettingsController::printerLabel() const
{
    return integer(Keys::printerLabel);
}

void SettingsController::setPrinterLabel(qint64 label)
{
    defaults().setInteger(Keys::printerLabel, label);
    applyPrinterLabelSetting();
}

void SettingsController::applyPrinterLabelSetting()
{
    printerDiscoverType_ = printerLabel() == 0 ? 2 : 1;
}

void SettingsController::setupPrinter()
{
    if (!flag(Keys::enablePrinter)) {
        // This gives up the controller's share alone; a caller still holding the pointer from
        // printer() keeps that driver alive.
        printer_.reset();
        customerDisplay_.reset();
        return;
    }
    const qint64 type = printerType();
    // Type 1 ignores the manufacturer setting. An absent type reads as 0 and goes on to the choice
    // by manufacturer below; a type such as 2 builds nothing.
    if (type == 1) {
        printer_ = PrinterRegistry::makePrinter(PrinterKind::EpsonNonFiscal);
        customerDisplay_ = PrinterRegistry::makeCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal);
        return;
    }
    if (type != 0)
        return;
    const QString manufacturer = text(Keys::printerManufacturer).value_or(epsonIntelligent);
    if (manufacturer == epsonIntelligent) {
        // Only the exact model text "RT" selects the RT driver; any other model, or an empty store
        // setup, gives the plain fiscal one.
        const bool rt = storeSetupSettings_ && storeSetupSettings_->printerModel == QLatin1String("RT");
        printer_ = PrinterRegistry::makePrinter(rt ? PrinterKind::EpsonFiscalRT : PrinterKind::EpsonFiscal);
        customerDisplay_ = PrinterRegistry::makeCustomerDisplay(CustomerDisplayKind::EpsonFiscal);
    } else if (manufacturer == ditron) {
        printer_ = PrinterRegistry::makePrinter(PrinterKind::DitronFiscal);
        // No display is made for this manufacturer, so one left from an earlier setup must go, or
        // it would stay paired with the new driver.
        customerDisplay_.reset();
    }
}

void SettingsController::readPrinterIdentity()
{
    // The local copy keeps the driver alive through the call even if printer_ is replaced
    // meanwhile. The callbacks capture nothing of this object and write to the shared state, so a
    // late answer does not depend on it.
    if (const auto driver = printer_) {
        driver->readPrinterSerialNumber([](std::optional<QString> serialNumber) {
            if (serialNumber && serialNumber->size() == 11)
                StateController::shared().fiscalPrinterSN = serialNumber;
        });
    }
    if (const auto driver = printer_) {
        driver->queryPrinterStatus([](std::optional<QString> firmware) {
            if (firmware)
                StateController::shared().firmwareVersion = firmware;
        });
    }
}

// Replaces the login reply and passes its country, company and user on to RecordContext. A null
// reply becomes an empty record, so the reads through userSettings_ are valid. The culture
// provider holds its own share of the reply and goes on using it until the next call installs
// another.
void SettingsController::setUserSettings(std::shared_ptr<UserValidationResponse> reply)
{
    userSettings_ = reply ? std::move(reply) : std::make_shared<UserValidationResponse>();
    RecordContext::setLoginCountryCode(userSettings_->countryCode);
    RecordContext::setLoginCompanyId(userSettings_->companyId);
    RecordContext::setLoginUserId(userSettings_->userId);
    // Amounts on screens and slips take the login's culture (an Italian store shows 1.234,50
    // whatever the device's language).
    setAmountCultureProvider([reply = userSettings_] { return reply->twoLettersISOCultureCode; });
}

void SettingsController::setStoreSetupSettings(std::shared_ptr<StoreSetup_Result> storeSetup)
{
    storeSetupSettings_ = storeSetup ? std::move(storeSetup) : std::make_shared<StoreSetup_Result>();
    RecordContext::setStoreSetup(storeSetupSettings_);
}

void SettingsController::saveLoginPassword(const QString& password, std::function<void(bool)> done)
{
    // The wrapper lets callers leave out the callback: calling an empty std::function would throw.
    CredentialStore::current().save(Keys::loggedInUserPassword, password, [done = std::move(done)](bool saved) {
        if (done)
            done(saved);
    });
}

void SettingsController::loadLoginPassword(std::function<void(std::optional<QString>)> done)
{
    CredentialStore::current().load(Keys::loggedInUserPassword, std::move(done));
}

// Writes the reply's user into the device settings, removing what the reply lacks so that two
// users' data never mix. The user id is stored in upper case without braces, so {3f2a...} becomes
// 3F2A...; code that compares it must expect that form.
void SettingsController::storeLoggedInUser(const UserValidationResponse& reply)
{
    UserDefaults& settings = defaults();
    // A reply without its store (a broken one) leaves the device's store as it was set.
    if (reply.storeId >= 0) {
        // 0 counts as a store id; a negative one, such as -1, skips both store settings. The
        // number is kept as text.
        settings.setString(Keys::storeId, QString::number(reply.storeId));
        settings.setString(Keys::storeCode, reply.storeCode);
    }
    if (reply.userName)
        settings.setString(Keys::loggedInUserName, *reply.userName);
    else
        settings.remove(Keys::loggedInUserName);
    // A reply without a user id leaves no stale id of an earlier user behind.
    if (reply.userId)
        settings.setString(Keys::loggedInUserId, reply.userId->toString(QUuid::WithoutBraces).toUpper());
    else
        settings.remove(Keys::loggedInUserId);
    if (reply.userCode)
        settings.setString(Keys::loggedInUserCode, QString::number(*reply.userCode));
    else
        settings.remove(Keys::loggedInUserCode);
    // Written even when empty: the setting then holds [], which replaces the rights of the user
    // before.
    setTextList(Keys::loggedInUserPermissions, reply.userPermissions);
    setTextList(Keys::loggedInUserRoles, reply.userRoles);
}

namespace {
std::map<QString, std::function<void()>>& logoutForgetters()
{
    // A local static is built on first use, so an area may register while its own statics are
    // being initialized. The map is sorted, so the functions run in the order of their keys, not
    // of registration.
    static std::map<QString, std::function<void()>> forgetters;
    return forgetters;
}
}

void SettingsController::forgetAtLogout(const QString& key, std::function<void()> forget)
{
    logoutForgetters()[key] = std::move(forget);
}

void SettingsController::forgetLoggedInUser(std::function<void()> done)
{
    defaults().remove(Keys::loggedInUserName);
    defaults().remove(Keys::loggedInUserId);
    // The rest of the store setup stays until the next login replaces it; its secrets do not.
    if (storeSetupSettings_) {
        // Cleared in place, not by replacing the record, so everyone sharing this store setup
        // loses the secrets as well.
        storeSetupSettings_->securityKey.clear();
        storeSetupSettings_->loginName.clear();
        storeSetupSettings_->loginPassword.clear();
    }
    for (const auto& [key, forget] : logoutForgetters()) {
        if (forget)
            forget();
    }
    // Never written here; removed in case a settings file from elsewhere holds it in clear.
    defaults().remove(Keys::loggedInUserPassword);
    // The result is ignored: done runs once the credential store has answered, whether or not
    // there was an entry to remove. By then the settings and in-memory secrets above have already
    // been dealt with.
    CredentialStore::current().remove(Keys::loggedInUserPassword, [done = std::move(done)](bool) {
        if (done)
            done();
    });
}
