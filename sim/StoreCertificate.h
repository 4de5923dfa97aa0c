#pragma once
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <optional>

namespace sim {

// The simulated store's own TLS certificate: self-signed for 127.0.0.1 and localhost, made
// with the openssl command in a folder at the first start ("store.crt", and "store.key"
// readable by its owner alone) and read from there on later starts, so that a pin set once
// stays good for that folder.
struct StoreCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    // The pin a client sets for it: SHA-256 as upper-case hex pairs joined by colons.
    QString fingerprint() const;

    // The certificate in `folder`, made there first when it has none. None, with the reason
    // in `error`, when openssl is missing or fails or the files do not read.
    static std::optional<StoreCertificate> inFolder(const QString& folder, QString* error);
};

}
