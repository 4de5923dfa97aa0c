// Certificates of the back office are verified, unless the fingerprint setting names the one
// it presents: then that one alone is accepted.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/BackOfficeCompletions.h"

#include <QSslConfiguration>
#include <QTest>

using namespace backoffice_testing;

namespace {
// The path has to match the route that initTestCase registers, as that is the one request the
// server is told to answer.
constexpr BackOfficeOperation trustStoresRead{.name = "test stores", .path = "Stores", .overlayKey = "Loading"};
}

// One listening TLS server serves the rows that send a request. A row varies three things: the
// certificate presented, the process-wide default TLS configuration and the stored settings. The
// second test only builds URLs and sends nothing.
class ServerTrustTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_{FakeHttpServer::Transport::Tls};
    // Copied before a row adds the test authority, so it serves both as the base of each row's
    // configuration and as the state to go back to.
    QSslConfiguration savedTls_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.isListening());
        server_.on("GET", odataPath + "Stores", Reply::json(200, R"({"value":[]})"));
        savedTls_ = QSslConfiguration::defaultConfiguration();
    }

    // Qt Test runs this after each row, also after a failed one, so the test authority does not
    // stay in the process-wide configuration.
    void cleanup() { QSslConfiguration::setDefaultConfiguration(savedTls_); }

    // A null fingerprint means the setting is not stored at all, which is a different case from
    // text that matches nothing.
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
        // Case and colons do not count when fingerprints are compared: "AB:CD" and "abcd" name the
        // same bytes.
        QTest::newRow("the fingerprint in lower case without colons")
            << localhost << FakeHttpServer::certificateFingerprint().remove(QLatin1Char(':')).toLower() << true;
        // 31 times "00:" plus "00" gives 32 bytes, the length of a SHA-256 digest. The text is
        // well formed, so the refusal comes from the mismatch.
        QTest::newRow("another fingerprint") << localhost << QStringLiteral("00:").repeated(31) + QStringLiteral("00")
                                             << false;
        QTest::newRow("text that is no fingerprint") << localhost << QStringLiteral("trust me") << false;
        // A matching fingerprint also stands in for the host name check, which this certificate
        // would not pass.
        QTest::newRow("made for another name, reached by address, its fingerprint")
            << otherName << FakeHttpServer::certificateFingerprint(otherName) << true;
        QTest::newRow("verifies through an authority, no fingerprint") << verifying << QString() << true;
        // The same certificate is accepted in the row before. With a fingerprint set, a valid
        // chain is no longer enough.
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
        // The authority is added in every row, so the self-signed certificate is refused even
        // though an extra authority is trusted.
        trusting.addCaCertificate(FakeHttpServer::authorityCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        server_.presentCertificate(certificate);
        // Clears the fingerprint of the row before, which a row without one would otherwise still
        // use.
        UserDefaults::standard().removeAll();
        UserDefaults::standard().setString(SettingsController::Keys::dataService, hostOf(server_));
        UserDefaults::standard().setFlag(SettingsController::Keys::enableSSL, true);
        if (!fingerprint.isNull())
            UserDefaults::standard().setString(SettingsController::Keys::dataServiceCertificateSHA256, fingerprint);
        // Replaced after the settings and the TLS configuration are in place, so no row works with
        // the controller of an earlier one.
        StateController& state = StateController::replaceShared();
        QVERIFY(StateController::odataBaseUrl().startsWith(QLatin1String("https://")));

        auto done = outcome<std::optional<bool>>();
        state.sendQuery(trustStoresRead, StateController::address(trustStoresRead),
                        completion::completeWithStatus(done->completion()));
        // The completion has to run for a refused certificate too. Whether there was an answer is
        // then read from the value: true, or empty and not false.
        QVERIFY(done->wait());
        // A refused certificate fails like no connection.
        QCOMPARE(done->value, answered ? std::optional<bool>(true) : std::optional<bool>());
        // The operation has an overlay key, and its overlay must be gone after a failure as well
        // as after a success.
        QCOMPARE(ProgressOverlay::current().count(), 0);
    }

    // A pin means HTTPS to the back office whatever "ST_ENABLESSL" says, and to the payment
    // terminal's service when that runs on the back office's host (the pin is that host's);
    // without a pin the switch decides for both.
    void aPinChoosesHttpsForItsHost_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("terminalHost");
        QTest::addColumn<QString>("schemes"); // the back office's, then the terminal service's
        const QString fingerprint = FakeHttpServer::certificateFingerprint();
        QTest::newRow("no pin, switch off") << false << QString() << "office.example:8080" << "http http";
        QTest::newRow("no pin, switch on") << true << QString() << "terminal.example" << "https https";
        QTest::newRow("pin, switch off") << false << fingerprint << "terminal.example" << "https http";
        // Hosts are compared without port and without regard to case, so "OFFICE.example:9000"
        // counts as the host of "office.example:8080".
        QTest::newRow("pin, switch off, terminal on the pinned host") << false << fingerprint << "OFFICE.example:9000"
                                                                     << "https https";
        QTest::newRow("a pin that is no fingerprint still asks for TLS") << false << "trust me" << "office.example"
                                                                         << "https https";
        // Two spaces are not null, so the setting is stored, yet it counts as no pin and the
        // switch decides. The unreadable text of the row above does force HTTPS.
        QTest::newRow("a blank pin is none") << false << "  " << "office.example" << "http http";
    }
    void aPinChoosesHttpsForItsHost()
    {
        QFETCH(bool, switchOn);
        QFETCH(QString, pin);
        QFETCH(QString, terminalHost);
        QFETCH(QString, schemes);
        UserDefaults::standard().removeAll();
        UserDefaults::standard().setString(SettingsController::Keys::dataService, QStringLiteral("office.example:8080"));
        UserDefaults::standard().setFlag(SettingsController::Keys::enableSSL, switchOn);
        if (!pin.isNull())
            UserDefaults::standard().setString(SettingsController::Keys::dataServiceCertificateSHA256, pin);
        UserDefaults::standard().setString(SettingsController::Keys::wsTerminalIp, terminalHost);
        const auto scheme = [](const QString& url) { return url.section(QStringLiteral("://"), 0, 0); };
        const QString office = scheme(StateController::odataBaseUrl());
        // The promotion address has no column of its own because it follows the back office's
        // scheme in every row.
        QCOMPARE(scheme(StateController::promoEngineBaseUrl()), office);
        QCOMPARE(office + QLatin1Char(' ') + scheme(StateController::paymentTerminalBaseUrl()), schemes);
    }
};

BREVAN_TEST(ServerTrustTests)
#include "ServerTrustTests.moc"
