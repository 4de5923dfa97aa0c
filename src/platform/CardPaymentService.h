#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class ViewController;

// What the card reader's service reports when something fails: its error domain (the
// service's own is kErrorDomain), a code and a description for the console.
struct CardReaderError
{
    QString domain;
    qint64 code = 0;
    QString description;
};

// The merchant logged in to the card reader's service.
struct CardReaderMerchant
{
    // ISO code of the merchant's currency; absent when the service does not say.
    std::optional<QString> currencyCode;
};

// A checkout to start: the total as decimal text (exact, "12.5"), a title shown to the
// customer, the merchant's currency and an identifier of ours for the transaction.
struct CardCheckoutRequest
{
    QString total;
    QString title;
    QString currencyCode;
    QString foreignTransactionId;

    static CardCheckoutRequest make(const QString& total, const QString& title, const QString& currencyCode);
    void setForeignTransactionId(const QString& id) { foreignTransactionId = id; }
};

// How a checkout ended. additionalInfo holds "transaction_code" (text) and "card" (a map with
// "last_4_digits" and "type"), each possibly missing.
struct CardCheckoutResult
{
    bool success = false;
    std::optional<QString> transactionCode;
    QVariantMap additionalInfo;
};

// The card reader's service as the payment screens use it. Completions run on the main thread.
class CardReader
{
public:
    using LoginCompletion = std::function<void(bool success, std::optional<CardReaderError> error)>;
    using CheckoutCompletion =
        std::function<void(std::optional<CardCheckoutResult> result, std::optional<CardReaderError> error)>;

    virtual ~CardReader() = default;

    virtual bool isLoggedIn() const = 0;
    // Shows the service's merchant login over `from`.
    virtual void presentLogin(ViewController* from, bool animated, LoginCompletion completion) = 0;
    virtual std::optional<CardReaderMerchant> currentMerchant() const = 0;
    // Starts a checkout over `from`; the service shows its own screens until it ends.
    virtual void checkout(const CardCheckoutRequest& request, ViewController* from, CheckoutCompletion completion) = 0;
    // Whether a checkout is running (asked right after starting one).
    virtual bool isCheckoutInProgress() const = 0;
};

// The card-payment service, set up once at start-up with the application's key. The key is a
// secret: it stays in memory for the checkout and is never written to the console, a file or
// the screen.
//
// A desktop has no card reader: the standard reader has no merchant, its login screen says
// that no reader is available and ends with an error, and a checkout ends with the
// not-logged-in error. Tests install a scripted reader.
class CardPaymentService
{
public:
    // The bundle setting that holds the key.
    static inline const QString kApiKeySetting = QStringLiteral("API_KEY_SUMUP");
    // The service's own error domain, and its code for "no merchant logged in".
    static inline const QString kErrorDomain = QStringLiteral("CardReaderErrorDomain");
    static constexpr qint64 kNotLoggedInErrorCode = 21;
    // The code of the desktop's "no reader" login.
    static constexpr qint64 kNoReaderErrorCode = 1;

    // Sets the SDK up with `key`; an empty key leaves card payments unavailable.
    static void setup(const QString& key);
    // setup() with the bundle's key (BundleInfo, kApiKeySetting).
    static void setupFromBundle();
    static bool isSetUp();
    // For the checkout.
    static QString apiKey();
    // Forgets the key (tests).
    static void reset();

    // The current reader: the one installed, else the desktop's.
    static CardReader& reader();
    // Null returns to the desktop's.
    static void setReader(std::shared_ptr<CardReader> reader);
};
