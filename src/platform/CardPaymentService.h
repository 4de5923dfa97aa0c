#pragma once
#include <QString>

// The card-payment SDK, set up once at start-up with the application's key. The key is a secret:
// it stays in memory for the checkout and is never written to the console, a file or the screen.
class CardPaymentService
{
public:
    // The bundle setting that holds the key.
    static inline const QString kApiKeySetting = QStringLiteral("API_KEY_SUMUP");

    // Sets the SDK up with `key`; an empty key leaves card payments unavailable.
    static void setup(const QString& key);
    // setup() with the bundle's key (BundleInfo, kApiKeySetting).
    static void setupFromBundle();
    static bool isSetUp();
    // For the checkout.
    static QString apiKey();
    // Forgets the key (tests).
    static void reset();
};
