#include "platform/CardPaymentService.h"

#include "platform/BundleInfo.h"

#include <QDebug>

namespace {
QString& storedKey()
{
    static QString key;
    return key;
}
}

void CardPaymentService::setup(const QString& key)
{
    storedKey() = key.trimmed();
    // Only the setting's name ever reaches the console.
    if (storedKey().isEmpty())
        qInfo().noquote() << "Card payments: no key in" << kApiKeySetting << "- card payments are unavailable.";
    else
        qInfo().noquote() << "Card payments: set up with the key of" << kApiKeySetting;
}

void CardPaymentService::setupFromBundle()
{
    setup(BundleInfo::value(kApiKeySetting).value_or(QString()));
}

bool CardPaymentService::isSetUp()
{
    return !storedKey().isEmpty();
}

QString CardPaymentService::apiKey()
{
    return storedKey();
}

void CardPaymentService::reset()
{
    storedKey().clear();
}
