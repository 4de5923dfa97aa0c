// Certificates of the back office are verified, unless the fingerprint setting names the one
// it presents: then that one alone is accepted.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/BackOfficeCompletions.h"

#include <QSslConfiguration>
#include <QTest>

using namespace backoffice_testing;

namespace {
constexpr BackOfficeOperation trustStoresRead{.name = "test stores", .path = "Stores", .overlayKey = "Loading"};
}

class ServerTrustTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_{FakeHttpServer::Transport::Tls};
    QSslConfiguration savedTls_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.isListening());
        server_.on("GET", odataPath + "Stores", Reply::json(200, R"({"value":[]})"));
        savedTls_ = QSslConfiguration::defaultConfiguration();
    }

    void cleanup() { QSslConfiguration::setDefaultConfiguration(savedTls_); }

    void acceptsOnlyThePinnedCertificate_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<bool>("answered");
        const QString localhost = QStringLiteral("localhost");
        const QString otherName = QStringLiteral("other-name");
        const QString verifying = QStringLiteral("authority-signed");
        QTest::newRow("no fingerprint: verification refuses a self-signed certificate")
            << localhost << QString() << false;
        QTest::newRow("the server's fingerprint") << localhost << FakeHttpServer::certificateFingerprint() << true;
        QTest::newRow("the fingerprint in lower case without colons")
            << localhost << FakeHttpServer::certificateFingerprint().remove(QLatin1Char(':')).toLower() << true;
        QTest::newRow("another fingerprint") << localhost << QStringLiteral("00:").repeated(31) + QStringLiteral("00")
                                             << false;
        QTest::newRow("text that is no fingerprint") << localhost << QStringLiteral("trust me") << false;
        QTest::newRow("made for another name, reached by address, its fingerprint")
            << otherName << FakeHttpServer::certificateFingerprint(otherName) << true;
        QTest::newRow("verifies through an authority, no fingerprint") << verifying << QString() << true;
        QTest::newRow("verifies through an authority, another fingerprint")
            << verifying << FakeHttpServer::certificateFingerprint() << false;
    }
    void acceptsOnlyThePinnedCertificate()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, fingerprint);
        QFETCH(bool, answered);
        // The test authority stands for a public one.
        QSslConfiguration trusting = savedTls_;
        trusting.addCaCertificate(FakeHttpServer::authorityCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        server_.presentCertificate(certificate);
        UserDefaults::standard().removeAll();
        UserDefaults::standard().setString(SettingsController::Keys::dataService, hostOf(server_));
        UserDefaults::standard().setFlag(SettingsController::Keys::enableSSL, true);
        if (!fingerprint.isNull())
            UserDefaults::standard().setString(SettingsController::Keys::dataServiceCertificateSHA256, fingerprint);
        StateController& state = StateController::replaceShared();
        QVERIFY(StateController::odataBaseUrl().startsWith(QLatin1String("https://")));

        auto done = outcome<std::optional<bool>>();
        state.sendQuery(trustStoresRead, StateController::address(trustStoresRead),
                        completion::completeWithStatus(done->completion()));
        QVERIFY(done->wait());
        // A refused certificate fails like no connection.
        QCOMPARE(done->value, answered ? std::optional<bool>(true) : std::optional<bool>());
        QCOMPARE(ProgressOverlay::current().count(), 0);
    }
};

BREVAN_TEST(ServerTrustTests)
#include "ServerTrustTests.moc"
