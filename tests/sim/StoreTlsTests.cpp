// The simulated store over TLS with its own certificate: the app reaches it by pinning the
// certificate's fingerprint, as a store with a self-signed certificate is reached.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/StoreSetupRecords.h"
#include "sim/StoreCertificate.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace sim_testing;

namespace {
// The shared state pointed at `server` over HTTPS with `pin` for its certificate.
StateController& connectOverTls(const FakeHttpServer& server, const QString& pin)
{
    UserDefaults::standard().removeAll();
    UserDefaults::standard().setString(SettingsController::Keys::dataService, backoffice_testing::hostOf(server));
    UserDefaults::standard().setFlag(SettingsController::Keys::enableSSL, true);
    UserDefaults::standard().setString(SettingsController::Keys::dataServiceCertificateSHA256, pin);
    UserDefaults::standard().setString(SettingsController::Keys::storeId, QStringLiteral("1"));
    UserDefaults::standard().setString(SettingsController::Keys::cashRegister, QStringLiteral("1"));
    return StateController::replaceShared();
}

bool askedToSignIn(const FakeHttpServer& server)
{
    for (const auto& request : server.requests()) {
        if (request.path.contains("ValidateUser"))
            return true;
    }
    return false;
}
}

class StoreTlsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void certificateIsMadeOnceAndKeptPrivate()
    {
        QTemporaryDir folder;
        QString error;
        const auto made = sim::StoreCertificate::inFolder(folder.filePath(QStringLiteral("data")), &error);
        QVERIFY2(made, qPrintable(error));
        QCOMPARE(QFile::permissions(folder.filePath(QStringLiteral("data/store.key")))
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(made->certificate.subjectAlternativeNames().values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
        // A later start reads the same pair: the pin set in the app stays good.
        const auto again = sim::StoreCertificate::inFolder(folder.filePath(QStringLiteral("data")), &error);
        QVERIFY(again);
        QCOMPARE(again->fingerprint(), made->fingerprint());
        QCOMPARE(again->fingerprint().size(), 32 * 3 - 1);

        // Without openssl there is nothing to make it with, and the reason says so.
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        qputenv("PATH", "");
        QVERIFY(!sim::StoreCertificate::inFolder(folder.filePath(QStringLiteral("other")), &error));
        QVERIFY2(error.contains(QStringLiteral("openssl")), qPrintable(error));
    }

    void appSignsInWithThePinAndRefusesAnother()
    {
        QTemporaryDir folder;
        QString error;
        const auto certificate = sim::StoreCertificate::inFolder(folder.path(), &error);
        QVERIFY2(certificate, qPrintable(error));
        FakeHttpServer server(FakeHttpServer::Transport::Tls);
        server.presentCertificate(certificate->certificate, certificate->key);
        sim::BackOffice office(server);

        StateController& state = connectOverTls(server, certificate->fingerprint());
        auto signedIn = outcome<std::shared_ptr<UserValidationResponse>>();
        state.validateUser(QStringLiteral("demo"), QStringLiteral("Vista2026"), false, signedIn->completion());
        QVERIFY(signedIn->wait());
        QVERIFY(signedIn->value);
        QVERIFY(!signedIn->value->isUsernameOrPasswordInvalid);

        // Another certificate's pin: the connection is refused before the password goes out.
        server.clear();
        QString otherPin = certificate->fingerprint();
        otherPin[0] = otherPin[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        StateController& wrong = connectOverTls(server, otherPin);
        auto refused = outcome<std::shared_ptr<UserValidationResponse>>();
        wrong.validateUser(QStringLiteral("demo"), QStringLiteral("Vista2026"), false, refused->completion());
        QVERIFY(refused->wait());
        QVERIFY(!refused->value || refused->value->isUsernameOrPasswordInvalid);
        QVERIFY(!askedToSignIn(server));
    }

    // A pin is there to check a certificate, which only TLS shows: with one set the login goes
    // over HTTPS whatever "ST_ENABLESSL" says, and a plain listener on the back office's port
    // reads nothing of it (the password travels in the login's query). Without a pin the
    // switch left off keeps the plain HTTP a store chose.
    void aPinnedBackOfficeIsReachedOverHttpsOnly()
    {
        StateController::setTimeoutLimit(std::chrono::milliseconds(2000));
        const auto restore = qScopeGuard([] { StateController::setTimeoutLimit(std::nullopt); });
        const auto signIn = [](const FakeHttpServer& server, const QString& pin) {
            UserDefaults& settings = UserDefaults::standard();
            settings.removeAll();
            settings.setString(SettingsController::Keys::dataService, backoffice_testing::hostOf(server));
            settings.setFlag(SettingsController::Keys::enableSSL, false);
            if (!pin.isEmpty())
                settings.setString(SettingsController::Keys::dataServiceCertificateSHA256, pin);
            settings.setString(SettingsController::Keys::storeId, QStringLiteral("1"));
            settings.setString(SettingsController::Keys::cashRegister, QStringLiteral("1"));
            StateController& state = StateController::replaceShared();
            auto signedIn = outcome<std::shared_ptr<UserValidationResponse>>();
            state.validateUser(QStringLiteral("demo"), QStringLiteral("Vista2026"), false, signedIn->completion());
            return signedIn->wait() && signedIn->value && !signedIn->value->isUsernameOrPasswordInvalid;
        };
        const QString pin = FakeHttpServer::certificateFingerprint();
        quint16 port = 0;
        {
            FakeHttpServer tls(FakeHttpServer::Transport::Tls);
            sim::BackOffice office(tls);
            port = tls.serverPort();
            QVERIFY(signIn(tls, pin));
            QVERIFY(askedToSignIn(tls));
        }
        FakeHttpServer plain;
        QVERIFY(plain.listenOn(port));
        sim::BackOffice office(plain);
        for (const QString& setPin : {pin, QStringLiteral("not a fingerprint")}) {
            QVERIFY2(!signIn(plain, setPin), qPrintable(setPin));
            QVERIFY(plain.connectionCount() > 0);
            QCOMPARE(plain.requests().size(), 0);
        }
        QVERIFY(signIn(plain, QString()));
        QVERIFY(askedToSignIn(plain));
    }
};

BREVAN_TEST(StoreTlsTests)
#include "StoreTlsTests.moc"
