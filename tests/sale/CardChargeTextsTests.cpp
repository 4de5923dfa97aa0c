// The card charges of a sale left while it was being paid, as the staff are told them after a
// restart: each amount with two decimals in the store's culture, as every other amount shown.
#include "TestRegistry.h"

#include "backoffice/SettingsController.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "sale/CardChargeNote.h"

#include <QTest>

class CardChargeTextsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { SettingsController::shared().setUserSettings(std::make_shared<UserValidationResponse>()); }

    void chargesAreNamedWithTwoDecimalsInTheStoresCulture_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::addColumn<QString>("text");
        QTest::newRow("no culture: the device's") << "" << "188.90 (STAN 000002), 4.00, 1,234.50";
        QTest::newRow("Italian") << "it" << "188,90 (STAN 000002), 4,00, 1.234,50";
    }
    void chargesAreNamedWithTwoDecimalsInTheStoresCulture()
    {
        QFETCH(QString, culture);
        QFETCH(QString, text);
        auto login = std::make_shared<UserValidationResponse>();
        login->twoLettersISOCultureCode = culture;
        SettingsController::shared().setUserSettings(login);
        CardChargeNote approved = CardChargeNote::sent(18890);
        approved.state = CardChargeNote::State::Approved;
        approved.payment = std::make_shared<Payment>();
        approved.payment->STAN = QStringLiteral("000002");
        QCOMPARE(cardcharges::describe({approved, CardChargeNote::sent(400), CardChargeNote::sent(123450)}), text);
    }
};

BREVAN_TEST(CardChargeTextsTests)
#include "CardChargeTextsTests.moc"
