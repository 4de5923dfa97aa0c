/*
 * Keeps the payment key and the installed card reader in process-wide statics, and supplies the
 * reader used when none is installed. That reader has no merchant: its login shows a sheet that
 * ends with an error, and its checkout reports an error from the event loop. The key comes in
 * through setup(), and card payments count as set up while the stored text is not empty.
 */
#include "platform/CardPaymentService.h"

#include "platform/BundleInfo.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString& storedKey()
{
    static QString key;
    return key;
}

// The login sheet of a computer without a card reader: it says so, and closing it ends the
// login with the service's "no reader" error.
class NoCardReaderLoginViewController : public ViewController
{
public:
    explicit NoCardReaderLoginViewController(CardReader::LoginCompletion completion)
        : completion_(std::move(completion))
    {
        setObjectName(QStringLiteral("cardReaderLoginViewController"));
        setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        setPreferredContentSize(QSize(480, 260));
    }

    // A sheet that is destroyed without its button being clicked still reports the end of the
    // login. After a click, finish() finds no completion left and does nothing.
    ~NoCardReaderLoginViewController() override { finish(); }

protected:
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        setTitle(localized(QStringLiteral("CardReader")));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        layout->setSpacing(20);
        auto* message = new QLabel(localized(QStringLiteral("CardReaderNotAvailable")), this);
        message->setObjectName(QStringLiteral("lfMessage"));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        message->setStyleSheet(QStringLiteral("font-size: 17px;"));
        auto* close = new QPushButton(localized(QStringLiteral("Close")), this);
        close->setObjectName(QStringLiteral("btClose"));
        close->setMinimumHeight(48);
        layout->addStretch(1);
        layout->addWidget(message);
        layout->addWidget(close);
        layout->addStretch(1);
        connect(close, &QPushButton::clicked, this, [this] {
            finish();
            dismiss(true);
        });
    }

private:
    void finish()
    {
        if (!completion_)
            return;
        // The completion is taken out of the member before it runs, so if it leads back into
        // finish(), it is not called twice. The explicit null is needed because a moved-from
        // std::function is left in an unspecified state.
        auto completion = std::move(completion_);
        completion_ = nullptr;
        completion(false, CardReaderError{CardPaymentService::kErrorDomain, CardPaymentService::kNoReaderErrorCode,
                                          QStringLiteral("no card reader is connected to this computer")});
    }

    CardReader::LoginCompletion completion_;
};

class DesktopCardReader : public CardReader
{
public:
    bool isLoggedIn() const override { return false; }

    void presentLogin(ViewController* from, bool animated, LoginCompletion completion) override
    {
        auto* login = new NoCardReaderLoginViewController(std::move(completion));
        if (from)
            from->present(login, animated);
        else
            delete login; // ends the login with its error
    }

    std::optional<CardReaderMerchant> currentMerchant() const override { return std::nullopt; }

    void checkout(const CardCheckoutRequest&, ViewController*, CheckoutCompletion completion) override
    {
        // The zero timer runs the completion after checkout() has returned, so the caller can ask
        // isCheckoutInProgress() before the error arrives.
        QTimer::singleShot(0, [completion = std::move(completion)] {
            if (completion)
                completion(std::nullopt, CardReaderError{CardPaymentService::kErrorDomain,
                                                         CardPaymentService::kNotLoggedInErrorCode,
                                                         QStringLiteral("no merchant is logged in")});
        });
    }

    bool isCheckoutInProgress() const override { return false; }
};

std::shared_ptr<CardReader>& installedReader()
{
    static std::shared_ptr<CardReader> reader;
    return reader;
}
}

// The transaction identifier stays empty here; the caller adds it with setForeignTransactionId().
CardCheckoutRequest CardCheckoutRequest::make(const QString& total, const QString& title, const QString& currencyCode)
{
    CardCheckoutRequest request;
    request.total = total;
    request.title = title;
    request.currencyCode = currencyCode;
    return request;
}

void CardPaymentService::setup(const QString& key)
{
    // Trimming makes a key of nothing but spaces count as no key.
    storedKey() = key.trimmed();
    // Only the setting's name ever reaches the console.
    if (storedKey().isEmpty())
        qInfo().noquote() << "Card payments: no key in" << kApiKeySetting << "- card payments are unavailable.";
    else
        qInfo().noquote() << "Card payments: set up with the key of" << kApiKeySetting;
}

void CardPaymentService::setupFromBundle()
{
    // A missing setting becomes an empty key, which also replaces a key stored earlier.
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

// The reference does not keep an installed reader alive: a later setReader() may release the last
// owner, so fetch the reader anew instead of storing the reference.
CardReader& CardPaymentService::reader()
{
    static DesktopCardReader desktop;
    if (const auto& reader = installedReader())
        return *reader;
    return desktop;
}

void CardPaymentService::setReader(std::shared_ptr<CardReader> reader)
{
    installedReader() = std::move(reader);
}
