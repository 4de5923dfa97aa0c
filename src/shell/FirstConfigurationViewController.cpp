/*
 * Builds the welcome card of an unconfigured device and carries out both ways of configuring it.
 * By hand, the connection settings are emptied and the settings screen is pushed. Automatically,
 * applyAutomaticConfiguration stores the given values, points the session manager at the server
 * and requests the store's setup; applyStoreSetupReply then either copies that setup into the
 * settings and leads to the login screen, or wipes what is stored. Both ways work on the
 * UserDefaults held by SettingsController, which is also where the later steps read the values
 * back.
 */
#include "shell/FirstConfigurationViewController.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/LocalNetworkProbe.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "records/StoreSetupRecords.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FirstConfigurationViewController::FirstConfigurationViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("firstConfigurationViewController"));
}

FirstConfigurationViewController::~FirstConfigurationViewController() = default;

void FirstConfigurationViewController::viewDidLoad()
{
    setTitle(QStringLiteral("Brevan"));

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("firstConfigurationCard"));
    // Has Qt paint the background that the stylesheet gives this plain widget.
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setFixedWidth(480);

    auto* heading = new QLabel(QStringLiteral("Brevan"), card);
    heading->setObjectName(QStringLiteral("firstConfigurationHeading"));
    heading->setAlignment(Qt::AlignCenter);
    auto* message = new QLabel(localized(QStringLiteral("firstConfigurationWelcome")), card);
    message->setObjectName(QStringLiteral("firstConfigurationMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);

    manualConfigurationButton = new QPushButton(localized(QStringLiteral("Manual configuration")), card);
    manualConfigurationButton->setObjectName(QStringLiteral("manualConfigurationButton"));
    connect(manualConfigurationButton, &QPushButton::clicked, this,
            &FirstConfigurationViewController::manualConfiguration_Click);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(36, 32, 36, 32);
    cardLayout->setSpacing(18);
    cardLayout->addWidget(heading);
    cardLayout->addWidget(message);
    cardLayout->addWidget(manualConfigurationButton);

    // Equal stretches on both sides, here across and below from top to bottom, keep the card of
    // fixed width in the middle at any window size.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
}

void FirstConfigurationViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    sendLocalNetworkProbe();
}

// The reset comes first, so that the settings screen opens on the emptied values and not on old
// ones.
void FirstConfigurationViewController::manualConfiguration_Click()
{
    resetForManualConfiguration();
    openSettingsInPreConfiguration();
}

QList<QPair<QHostAddress, quint16>> FirstConfigurationViewController::interfaceAddresses() const
{
    return LocalNetworkProbe::addresses();
}

void FirstConfigurationViewController::sendLocalNetworkProbe()
{
    if (SettingsController::shared().flag(SettingsController::Keys::localNetworkProbe))
        LocalNetworkProbe::send();
}

// Empties the server, printer address, store and cash register and turns the printer and SSL off.
// The text keys are overwritten and not removed; the keys not named here keep their values.
void FirstConfigurationViewController::resetForManualConfiguration()
{
    using Keys = SettingsController::Keys;
    SettingsController& settings = SettingsController::shared();
    UserDefaults& defaults = settings.defaults();
    for (const QString& key : {Keys::dataService, Keys::fiscalPrinter, Keys::storeId, Keys::storeCode, Keys::cashRegister})
        defaults.setString(key, QString());
    defaults.setFlag(Keys::enablePrinter, false);
    defaults.setFlag(Keys::enableSSL, false);
    settings.setPrinterType(0);
    defaults.sync();
}

void FirstConfigurationViewController::openSettingsInPreConfiguration()
{
    // A screen that was not made from a storyboard has no storyboard name, so the main one is
    // used.
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    ViewController* settings = Storyboard::instantiate(storyboard, QStringLiteral("settingsViewController"));
    if (!settings)
        return;
    // Tells the settings screen, before it is pushed, that it serves a first configuration.
    settings->setProperty("isInPreConfigState", true);
    NavigationController* navigation = navigationController();
    if (!navigation) {
        // Without a navigation controller nothing takes the new screen over, so it is deleted
        // here.
        delete settings;
        return;
    }
    navigation->pushViewController(settings, true);
}

// Starts the automatic configuration and returns before its result is known. The values are stored
// before the server has confirmed them; applyStoreSetupReply removes them again if no setup comes
// back.
void FirstConfigurationViewController::applyAutomaticConfiguration(const QString& host, qint64 storeId,
                                                                   qint64 cashRegister, const QString& storeCode)
{
    using Keys = SettingsController::Keys;
    UserDefaults& defaults = SettingsController::shared().defaults();
    defaults.setString(Keys::dataService, host);
    // The numbers are kept as text: store 12 and cash register 3 are stored as "12" and "3".
    defaults.setString(Keys::storeId, QString::number(storeId));
    defaults.setString(Keys::cashRegister, QString::number(cashRegister));
    defaults.setString(Keys::storeCode, storeCode);
    defaults.sync();

    StateController& state = StateController::shared();
    // Reads the server back from the settings, so it has to follow the writes above, and it has to
    // precede the request, which goes to that server.
    state.configureSessionManager(SettingsController::shared().dataService());
    // The reply may come after this screen is gone; it is then dropped.
    QPointer<FirstConfigurationViewController> self(this);
    state.loadStoreSetupSettings([self](std::shared_ptr<StoreSetup_Result> storeSetup) {
        if (self)
            self->applyStoreSetupReply(std::move(storeSetup));
    });
}

// Finishes the automatic configuration: a setup means success, null means that it could not be
// read.
void FirstConfigurationViewController::applyStoreSetupReply(std::shared_ptr<StoreSetup_Result> storeSetup)
{
    QPointer<FirstConfigurationViewController> self(this);
    if (storeSetup) {
        SettingsController::shared().setStoreSetupSettings(storeSetup);
        // Reads the setup back from SettingsController, so it must follow the line that stores it
        // there.
        copyStoreSetupToSettings();
        // This is the code applyAutomaticConfiguration stored; it ends the message in brackets, so
        // code "A7" gives "(A7)".
        const QString storeCode =
            SettingsController::shared().text(SettingsController::Keys::storeCode).value_or(QString());
        Util::showWarningAlert(this,
                               localized(QStringLiteral("Automatic configuration succeeded!")) + QStringLiteral(" (")
                                   + storeCode + QLatin1Char(')'),
                               [self] {
                                   // The login screen is opened from the alert's callback and not
                                   // at once, as it takes the place of this screen, over which the
                                   // alert is shown.
                                   if (self)
                                       self->openLoginScreen();
                               });
        return;
    }
    // A device with half a configuration would try to log in at the next start: start afresh.
    UserDefaults& defaults = SettingsController::shared().defaults();
    // Clears every stored value and not just the four written before. With none left,
    // AppDelegate::isConfigurationMissing holds again and the next start shows this screen.
    defaults.removeAll();
    defaults.sync();
    Util::showWarningAlert(this, localized(QStringLiteral("Automatic configuration failed!")) + QStringLiteral(" (SS_READ_FAILED)"),
                           {});
}

// Spreads the store's setup over the single settings. Without a setup it returns before the first
// write, so the settings stay as they were.
void FirstConfigurationViewController::copyStoreSetupToSettings()
{
    using Keys = SettingsController::Keys;
    SettingsController& settings = SettingsController::shared();
    UserDefaults& defaults = settings.defaults();
    const auto setup = settings.storeSetupSettings();
    if (!setup)
        return;
    defaults.setFlag(Keys::enableSSL, false);
    // The printer is on exactly when the setup names an address for it; an empty address switches
    // it off.
    defaults.setFlag(Keys::enablePrinter, !setup->printerEthernetIp.isEmpty());
    // Type 1 is for this one manufacturer value; any other, an empty one included, gives type 0.
    settings.setPrinterType(setup->printerManufacturer == SettingsController::epsonIntelligentNonFiscal ? 1 : 0);
    defaults.setString(Keys::fiscalPrinter, setup->printerEthernetIp);
    defaults.setString(Keys::printerManufacturer, setup->printerManufacturer);
    defaults.setString(Keys::printerModel, setup->printerModel);
    // The one address here that comes from the device's own server setting and not from the
    // store's setup.
    defaults.setString(Keys::wsTerminalIp, settings.dataService());
    defaults.setString(Keys::terminalPort, setup->terminalPort);
    defaults.setString(Keys::terminalIp, setup->terminalIp);
    defaults.setString(Keys::terminalId, setup->terminalId);
    defaults.sync();
}

// Keeps what replaceMainScreen returns, the navigation controller around the login screen and not
// the login screen itself.
void FirstConfigurationViewController::openLoginScreen()
{
    loginViewController = SlideMenu::replaceMainScreen(
        this, Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("loginViewController")));
}
