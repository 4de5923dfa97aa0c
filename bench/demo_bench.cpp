// The demo store's sign-in, timed: Brevan's own screens, offscreen, against the simulated store
// served in this process over TLS with its pinned certificate, as `bash scripts/run --demo`
// sets it up. Prints the time from tapping Sign In to the first working screen and the
// resident memory afterwards; with a folder argument it also writes pictures of the steps.
//   demo_bench [PICTURES_DIR]
#include "app/AppScreens.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "platform/MemoryTuning.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "sale/ShoppingCartViewController.h"
#include "shell/LoginViewController.h"
#include "sim/BackOffice.h"
#include "sim/FakeHttpServer.h"
#include "sim/StoreCertificate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {
// The resident memory of this process in MB, from /proc; 0 where there is none.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

template <class T>
T* visible(const QWidget& window)
{
    for (T* candidate : window.findChildren<T*>()) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

void picture(QWidget& window, const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    window.grab().toImage().convertToFormat(QImage::Format_RGB888).scaledToWidth(800, Qt::SmoothTransformation).save(path);
    std::printf("picture        %s\n", qPrintable(path));
}
}

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QTemporaryDir scratch;
    if (!scratch.isValid() || !Profile::use(scratch.filePath(QStringLiteral("profile"))))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevan"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    const QString pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!pictures.isEmpty())
        QDir().mkpath(pictures);
    initBrevanResources();

    // The store, in this process, on free loopback ports.
    QString error;
    const auto certificate = sim::StoreCertificate::inFolder(scratch.filePath(QStringLiteral("store")), &error);
    if (!certificate) {
        std::fprintf(stderr, "demo_bench: %s\n", qPrintable(error));
        return 1;
    }
    sim::FakeHttpServer server(sim::FakeHttpServer::Transport::Tls);
    server.setRecording(false);
    server.presentCertificate(certificate->certificate, certificate->key);
    sim::BackOffice office(server);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());

    // The settings scripts/demo writes.
    using Keys = SettingsController::Keys;
    UserDefaults& settings = UserDefaults::standard();
    settings.setString(Keys::dataService, host);
    settings.setFlag(Keys::enableSSL, true);
    settings.setString(Keys::dataServiceCertificateSHA256, certificate->fingerprint());
    settings.setString(Keys::storeId, QString::number(office.data().storeId()));
    settings.setString(Keys::cashRegister, QStringLiteral("1"));
    settings.setString(Keys::wsTerminalIp, host);
    settings.sync();

    Window window;
    installAppScreens();
    AppDelegate delegate(&window);
    delegate.didFinishLaunching();

    QPointer<LoginViewController> login;
    if (!QTest::qWaitFor([&] { return (login = visible<LoginViewController>(window)) != nullptr; }, 10000)) {
        std::fprintf(stderr, "demo_bench: the login screen did not appear\n");
        return 1;
    }
    QTest::qWait(200);
    const QJsonObject user = office.data().users().first().toObject();
    // Typed as a user types: the button is enabled by the edits.
    QTest::keyClicks(login->tfUsername, user.value(QLatin1String("UserName")).toString());
    QTest::keyClicks(login->tfPassword, user.value(QLatin1String("Password")).toString());
    picture(window, pictures, QStringLiteral("demo-1-login"));

    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(login->btSignIn, Qt::LeftButton);
    const bool arrived = QTest::qWaitFor(
        [&] { return (!login || !login->isVisible()) && ProgressOverlay::current().count() == 0; }, 15000);
    const double signInMs = timer.nsecsElapsed() / 1e6;
    if (!arrived) {
        picture(window, pictures, QStringLiteral("demo-stuck"));
        std::fprintf(stderr, "demo_bench: still on the login screen after 15 s\n");
        return 1;
    }
    QTest::qWait(300);
    picture(window, pictures, QStringLiteral("demo-2-first-screen"));

    if (!visible<ShoppingCartViewController>(window)) {
        std::fprintf(stderr, "demo_bench: the first screen is not the sale screen\n");
        return 1;
    }

    std::printf("sign in        %.0f ms (goal under 500 ms)\n", signInMs);
    std::printf("resident       %.1f MB with the store loaded (goal under 100 MB)\n", residentMegabytes());
    return 0;
}
