#include "TestEnvironment.h"
#include "GuiTestHelpers.h"

#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/UuidSource.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

static void initFixtureResources()
{
    Q_INIT_RESOURCE(fixtures);
}

namespace testing_support {
namespace {
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}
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
}

void TestEnvironment::setUpClass()
{
    static int classNumber = 0;
    UserDefaults::useFile(scratch().filePath(QStringLiteral("settings-%1.ini").arg(++classNumber)));
    Localization::setLanguage(QStringLiteral("en"));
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
    QDir().mkpath(dir);
    return dir;
}
}
