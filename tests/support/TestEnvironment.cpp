/*
 * Isolates the test binary from the machine and the test classes from one another. main calls
 * setUpProcess once after creating the application, then setUpClass before constructing each test
 * object. Settings and default grabs share one temporary folder.
 */
#include "TestEnvironment.h"
#include "GuiTestHelpers.h"

#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/LocalNetworkProbe.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/UuidSource.h"

#include <QDir>
#include <QHostAddress>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

// Q_INIT_RESOURCE declares a function in the enclosing scope, so it must be used outside any
// namespace.
static void initFixtureResources()
{
    Q_INIT_RESOURCE(fixtures);
}

namespace testing_support {
namespace {
QTemporaryDir& scratch()
{
    // Created on first use and removed with its contents at normal exit.
    static QTemporaryDir dir;
    return dir;
}

class SilentSender : public LocalNetworkProbe::DatagramSender
{
public:
    // Reports success, so a caller sees an opened sender although nothing is sent.
    bool open(QAbstractSocket::NetworkLayerProtocol) override { return true; }
    void send(QAbstractSocket::NetworkLayerProtocol, const QHostAddress&, quint16, const QByteArray&) override {}
    void close() override {}
};
}

void TestEnvironment::setUpProcess()
{
    initBrevanResources();
    initFixtureResources();
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    // Rome time, from TZ; a run under with-system-zone.sh keeps TZ unset and has the system
    // zone set instead.
    if (qEnvironmentVariableIsSet("BREVAN_TEST_SYSTEM_ZONE"))
        qunsetenv("TZ");
    else
        qputenv("TZ", "Europe/Rome");
    isolateNetworkProbe();
}

void TestEnvironment::isolateNetworkProbe()
{
    LocalNetworkProbe::setInterfaceList([] {
        return QList<LocalNetworkProbe::InterfaceAddress>{
            {QStringLiteral("lo"), false, QHostAddress(QHostAddress::LocalHost)}};
    });
    LocalNetworkProbe::setDatagramSenderFactory([] { return std::make_unique<SilentSender>(); });
}

void TestEnvironment::setUpClass()
{
    static int classNumber = 0;
    // The counter gives each class its own file, settings-1.ini, then settings-2.ini, so saved
    // values do not carry over.
    UserDefaults::useFile(scratch().filePath(QStringLiteral("settings-%1.ini").arg(++classNumber)));
    Localization::setLanguage(QStringLiteral("en"));
    // These seams are static and outlive a test class, so they are set again for each one.
    Analytics::setSink(nullptr);
    Clock::setSource(nullptr);
    UuidSource::setSource(nullptr);
    CredentialStore::setCurrent(std::make_unique<MemoryCredentialStore>());
    installUiTestSeams();
}

QString TestEnvironment::grabDirectory()
{
    QString dir = qEnvironmentVariable("BREVAN_GRAB_DIR");
    if (dir.isEmpty())
        dir = scratch().filePath(QStringLiteral("grabs"));
    // Creates missing parent folders too, and succeeds if the folder exists.
    QDir().mkpath(dir);
    return dir;
}
}
