// Certificates of the back office are verified; one of its own is accepted only through the
// fingerprint setting.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/BackOfficeCompletions.h"

#include <QTest>

using namespace backoffice_testing;

namespace {
constexpr BackOfficeOperation storesRead{.name = "test stores", .path = "Stores", .overlayKey = "Loading"};
}

class ServerTrustTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_{FakeHttpServer::Transport::Tls};

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.isListening());
        server_.on("GET", odataPath + "Stores", Reply::json(200, R"({"value":[]})"));
    }

    void acceptsOnlyThePinnedCertificate_data()
    {
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<bool>("answered");
        QTest::newRow("no fingerprint: verification refuses a self-signed certificate") << QString() << false;
        QTest::newRow("the server's fingerprint") << FakeHttpServer::certificateFingerprint() << true;
        QTest::newRow("the fingerprint in lower case without colons")
            << FakeHttpServer::certificateFingerprint().remove(QLatin1Char(':')).toLower() << true;
        QTest::newRow("another fingerprint") << QStringLiteral("00:").repeated(31) + QStringLiteral("00") << false;
        QTest::newRow("text that is no fingerprint") << QStringLiteral("trust me") << false;
    }
    void acceptsOnlyThePinnedCertificate()
    {
        QFETCH(QString, fingerprint);
        QFETCH(bool, answered);
        UserDefaults::standard().removeAll();
        UserDefaults::standard().setString(SettingsController::Keys::dataService, hostOf(server_));
        UserDefaults::standard().setFlag(SettingsController::Keys::enableSSL, true);
        if (!fingerprint.isNull())
            UserDefaults::standard().setString(SettingsController::Keys::dataServiceCertificateSHA256, fingerprint);
        StateController& state = StateController::replaceShared();
        QVERIFY(StateController::odataBaseUrl().startsWith(QLatin1String("https://")));

        auto done = outcome<std::optional<bool>>();
        state.sendQuery(storesRead, StateController::address(storesRead),
                        completion::completeWithStatus(done->completion()));
        QVERIFY(done->wait());
        // A refused certificate fails like no connection.
        QCOMPARE(done->value, answered ? std::optional<bool>(true) : std::optional<bool>());
        QCOMPARE(ProgressOverlay::current().count(), 0);
    }
};

BREVAN_TEST(ServerTrustTests)
#include "ServerTrustTests.moc"
