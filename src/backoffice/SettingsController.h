#pragma once
#include "backoffice/ICustomerDiplay.h"
#include "backoffice/IPrinter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class StoreSetup_Result;
class UserDefaults;
class UserValidationResponse;

// The settings store: the device settings (the "ST_" keys, which survive restarts), the
// login reply and store setup of the current login, and the current printer driver and
// customer display, rebuilt from the settings whenever the printer settings change.
//
// Settings are read afresh at every use, so a change is seen by the next reader. The login
// password is the one setting kept elsewhere: in the credential store, never in the
// settings file.
class SettingsController
{
public:
    // The device settings. An absent key reads as an absent text, 0 or off.
    struct Keys
    {
        static inline const QString dataService = QStringLiteral("ST_DATASERVICE");
        static inline const QString fiscalPrinter = QStringLiteral("ST_FISCALPRINTER");
        static inline const QString storeId = QStringLiteral("ST_STOREID");
        static inline const QString printerType = QStringLiteral("ST_PRINTERTYPE");
        static inline const QString printerManufacturer = QStringLiteral("ST_PRINTERMANUFACTURER");
        static inline const QString printerModel = QStringLiteral("ST_PRINTERMODEL");
        static inline const QString fiscalDocumentType = QStringLiteral("ST_FISCALDOCUMENTTYPE");
        static inline const QString cashRegister = QStringLiteral("ST_CASHREGISTER");
        static inline const QString printerLabel = QStringLiteral("ST_PRINTERLABEL");
        static inline const QString printerColumns = QStringLiteral("ST_PRINTERCOLUMNS");
        static inline const QString terminalId = QStringLiteral("ST_TERMINALID");
        static inline const QString terminalIp = QStringLiteral("ST_TERMINALIP");
        static inline const QString terminalPort = QStringLiteral("ST_TERMINALPORT");
        static inline const QString enablePrinter = QStringLiteral("ST_ENABLEPRINTER");
        static inline const QString printerFont = QStringLiteral("ST_PRINTERFONT");
        static inline const QString wsTerminalIp = QStringLiteral("ST_WSTERMINALIP");
        static inline const QString printerRowNumber = QStringLiteral("ST_PRINTERROWNUMBER");
        static inline const QString loggedInUserName = QStringLiteral("ST_LOGGEDINUSERNAME");
        static inline const QString loggedInUserId = QStringLiteral("ST_LOGGEDINUSERID");
        // Names the password's entry in the credential store; never a settings key.
        static inline const QString loggedInUserPassword = QStringLiteral("ST_LOGGEDINUSERPASSWORD");
        static inline const QString enableSSL = QStringLiteral("ST_ENABLESSL");
        // Whether the first-configuration screen announces the device on the local network
        // (off when absent: a desktop has no permission prompt for it to raise).
        static inline const QString localNetworkProbe = QStringLiteral("ST_LOCALNETWORKPROBE");
        static inline const QString storeCode = QStringLiteral("ST_STORECODE");
        static inline const QString loggedInUserCode = QStringLiteral("ST_LOGGEDINUSERCODE");
        // Lists of texts, kept as JSON array text (see textList()).
        static inline const QString loggedInUserRoles = QStringLiteral("ST_LOGGEDINUSERROLES");
        static inline const QString loggedInUserPermissions = QStringLiteral("ST_LOGGEDINUSERPERMISSONS");
        // The SHA-256 fingerprint of the certificate to accept from the back-office host when
        // it is not signed by a trusted authority (hex pairs, colons allowed). Absent: only
        // certificates that verify are accepted.
        static inline const QString dataServiceCertificateSHA256 = QStringLiteral("ST_DATASERVICECERTSHA256");
        // Scheme and host of the geocoding service that turns a place id into an address.
        static inline const QString geocodingService = QStringLiteral("ST_GEOCODINGSERVICE");
        // The longest reply body taken from the back office, in bytes; a longer one fails as
        // no reply. Absent, 0 or less: the built-in limit.
        static inline const QString maximumReplyBytes = QStringLiteral("ST_MAXREPLYBYTES");
    };

    // The printer makers offered by the settings screen.
    static inline const QString epsonIntelligent = QStringLiteral("EPSON INTELLIGENT");
    static inline const QString epsonIntelligentNonFiscal = QStringLiteral("EPSON INTELLIGENT (NON FISCAL)");
    static inline const QString ditron = QStringLiteral("DITRON");

    static SettingsController& shared();
    SettingsController();
    ~SettingsController();

    // Where every setting is read and written.
    UserDefaults& defaults() const;

    // ---- Readers -------------------------------------------------------------------------
    std::optional<QString> text(const QString& key) const;
    qint64 integer(const QString& key) const;
    bool flag(const QString& key) const;
    QStringList textList(const QString& key) const;
    void setTextList(const QString& key, const QStringList& list);
    // "ST_DATASERVICE", or the built-in server when absent (an empty text stays empty).
    QString dataService() const;
    // "ST_FISCALPRINTER", or the built-in printer address when absent.
    QString fiscalPrinterAddress() const;
    // "ST_PRINTERCOLUMNS", 42 when 0 or absent.
    int printerColumns() const;
    // "ST_MAXREPLYBYTES", the built-in limit when not above 0.
    qint64 maximumReplyBytes() const;

    // ---- Printer -------------------------------------------------------------------------
    // The current driver and display; null while printing is disabled or before the first
    // setupPrinter().
    std::shared_ptr<IPrinter> printer() const { return printer_; }
    std::shared_ptr<ICustomerDiplay> customerDisplay() const { return customerDisplay_; }

    qint64 printerType() const;
    // Stores the type, rebuilds the driver and asks the new one for its identity.
    void setPrinterType(qint64 type);
    qint64 printerLabel() const;
    // Stores the label printer choice and derives printerDiscoverType from it.
    void setPrinterLabel(qint64 label);
    // The label-printer discovery connection type (the kit's value: 2 for the stored
    // choice 0, 1 for any other); none until the first printerLabel write or login.
    std::optional<int> printerDiscoverType() const { return printerDiscoverType_; }
    // Derives printerDiscoverType from the stored label printer choice (the login does this).
    void applyPrinterLabelSetting();

    // Rebuilds the driver and display from "ST_ENABLEPRINTER", "ST_PRINTERTYPE",
    // "ST_PRINTERMANUFACTURER" and the store setup's printer model. A combination that
    // builds nothing leaves both as they were. Sends nothing to either.
    void setupPrinter();
    // Asks the current driver for its serial number and status: an 11-character serial
    // number becomes the shared state's fiscalPrinterSN, a firmware release its
    // firmwareVersion. The two answers arrive in any order; other answers are ignored.
    void readPrinterIdentity();

    // ---- Login ---------------------------------------------------------------------------
    // The last successful login's reply and store setup; new empty records before any.
    // Setting them also tells the records what they need of the login.
    std::shared_ptr<UserValidationResponse> userSettings() const { return userSettings_; }
    void setUserSettings(std::shared_ptr<UserValidationResponse> reply);
    std::shared_ptr<StoreSetup_Result> storeSetupSettings() const { return storeSetupSettings_; }
    void setStoreSetupSettings(std::shared_ptr<StoreSetup_Result> storeSetup);

    // The password saved for the automatic login, in the credential store. Without a working
    // secret store nothing is saved (done(false)) and nothing loads: the user logs in again.
    void saveLoginPassword(const QString& password, std::function<void(bool saved)> done = {});
    void loadLoginPassword(std::function<void(std::optional<QString> password)> done);
    // What a login reply says of the user, written by both logins (by hand and automatic):
    // "ST_STOREID", "ST_STORECODE", the user's name, id and code, and the user's permissions and
    // roles, so that a right taken away at the back office goes at the next login of either
    // kind. A name, id or code the reply lacks is removed; a reply without rights leaves none;
    // one without a store id leaves the store's settings as they are.
    // The password is not in the reply: the login by hand saves it (saveLoginPassword).
    void storeLoggedInUser(const UserValidationResponse& reply);
    // Forgets the user saved for the automatic login: "ST_LOGGEDINUSERNAME",
    // "ST_LOGGEDINUSERID" and the password (logout, failed automatic login), and with them the
    // other secrets the run holds for the user: the lens supplier's credentials of the store
    // setup, and whatever the areas named with forgetAtLogout() keep.
    void forgetLoggedInUser(std::function<void()> done = {});
    // An area above this one that keeps a secret of the session (the lens supplier's login)
    // names here what forgets it; naming it again under the same key replaces the earlier.
    static void forgetAtLogout(const QString& key, std::function<void()> forget);

private:
    std::shared_ptr<IPrinter> printer_;
    std::shared_ptr<ICustomerDiplay> customerDisplay_;
    std::optional<int> printerDiscoverType_;
    std::shared_ptr<UserValidationResponse> userSettings_;
    std::shared_ptr<StoreSetup_Result> storeSetupSettings_;
};
