/*
 * Loads a self-signed certificate and its private key from a folder, and has the openssl command
 * make them when the certificate is not there. inFolder creates the folder if need be, calls make
 * only for a missing certificate, and then reads both files from disk, so that a new pair passes
 * the same check as an old one. It tests for the certificate alone, which works because make moves
 * the key into place first.
 */
#include "sim/StoreCertificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace sim {

namespace {
const QString certificateName = QStringLiteral("store.crt");
const QString keyName = QStringLiteral("store.key");

// A file that cannot be opened gives empty bytes, which then read as a null certificate or key, so
// inFolder reports both cases in one place.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the pair in a private scratch folder inside `folder` and moves it into place, so that
// the key is never readable by others, not even for a moment, and a start cut short leaves no
// half-made pair behind.
bool make(const QDir& folder, QString* error)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("the openssl command is needed to make the TLS certificate; bash scripts/setup installs it");
        return false;
    }
    // Being inside `folder`, it is on the same file system, so the moves below are plain renames.
    // It is removed with whatever is left in it on every return.
    QTemporaryDir scratch(folder.filePath(QStringLiteral(".certificate-XXXXXX"))); // made 0700
    if (!scratch.isValid()) {
        *error = QStringLiteral("cannot write in %1").arg(folder.absolutePath());
        return false;
    }
    // Joins openssl's error output to its normal output, so that readAll below has the reason for
    // a failure.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-sha256"),
                            QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=brevan-store"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                            scratch.filePath(keyName), QStringLiteral("-out"), scratch.filePath(certificateName)});
    // A command that never started, took over a minute, crashed or ended with an error code all
    // end here.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make the certificate: %1")
                     .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    QFile::setPermissions(scratch.filePath(keyName), QFile::ReadOwner | QFile::WriteOwner);
    // The key first: a certificate in place always has its key.
    if (!QFile::rename(scratch.filePath(keyName), folder.filePath(keyName))
        || !QFile::rename(scratch.filePath(certificateName), folder.filePath(certificateName))) {
        *error = QStringLiteral("cannot move the certificate into %1").arg(folder.absolutePath());
        return false;
    }
    return true;
}
}

QString StoreCertificate::fingerprint() const
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

std::optional<StoreCertificate> StoreCertificate::inFolder(const QString& folder, QString* error)
{
    // Callers may pass no `error`; the local text takes its place so that the code below can write
    // to it untested.
    QString ignored;
    if (!error)
        error = &ignored;
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make %1").arg(folder);
        return std::nullopt;
    }
    if (!QFile::exists(dir.filePath(certificateName)) && !make(dir, error))
        return std::nullopt;
    StoreCertificate made;
    made.certificate = QSslCertificate(contents(dir.filePath(certificateName)), QSsl::Pem);
    made.key = QSslKey(contents(dir.filePath(keyName)), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (made.certificate.isNull() || made.key.isNull()) {
        *error = QStringLiteral("%1 or %2 in %3 does not read; remove both to make a new pair")
                     .arg(certificateName, keyName, dir.absolutePath());
        return std::nullopt;
    }
    return made;
}

}
