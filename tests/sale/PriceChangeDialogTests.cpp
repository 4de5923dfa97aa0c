// The price-change dialog: what it shows, the cross computation of its three fields, and what
// Apply, Clear and Cancel report. Pictures of it in English and Italian.
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "SaleTestSupport.h"
#include "TestRegistry.h"

#include "platform/AlertSheetPresenter.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "records/CatalogueLookupRecords.h"
#include "records/PromotionRecords.h"
#include "sale/PriceChangeDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace sale_testing;
using namespace testing_support;

namespace {
// Drives the price-change dialog as a user would and checks three things: the texts in its fields,
// whether Apply is enabled, and what reaches the delegate. RecordingReceiver stands in for that
// delegate and notes each call with the result it was given. Tests open the dialog over a real
// screen, fill fields and tap buttons by way of AlertRecorder, then compare. The picture test
// swaps the recorder for the standard presenter, because it needs real widgets to measure and
// grab. Fields are addressed by index throughout: 0 price, 1 percentage, 2 amount.
class RecordingReceiver : public QObject, public PriceChangeDelegate
{
    Q_OBJECT
public:
    // Kept in order of arrival, so comparing the whole list also shows that nothing else was
    // reported before or after.
    QStringList calls;
    // Stays null after a cancellation, which carries no result.
    std::shared_ptr<PriceChangeResult> result;
    void priceChangeApplied(std::shared_ptr<PriceChangeResult> applied) override
    {
        calls << QStringLiteral("applied");
        result = std::move(applied);
    }
    void priceChangeCleared(std::shared_ptr<PriceChangeResult> cleared) override
    {
        calls << QStringLiteral("cleared");
        result = std::move(cleared);
    }
    void priceChangeCancelled() override { calls << QStringLiteral("cancelled"); }
};

// A row with no discount: net is gross times quantity. originalPrice is 22 whatever the gross, so
// a test with gross 20 can tell a return to the product's own price from a return to the row's.
// maxDiscount is a fraction, 0.5 meaning 50 %.
std::shared_ptr<PriceChangeItem> rowItem(double gross, double maxDiscount = 1.0, double quantity = 1.0)
{
    auto item = std::make_shared<PriceChangeItem>();
    item->rowNumber = 4;
    item->name = QStringLiteral("Frame");
    item->code = QStringLiteral("F1");
    item->originalPrice = 22;
    item->grossUnitValue = gross;
    item->netRowValue = gross * quantity;
    item->quantity = quantity;
    item->discountCause->maxDiscount = maxDiscount;
    return item;
}

// The texts in field order, so one comparison covers the typed field and the two computed from it.
QStringList texts(const AlertController& alert)
{
    QStringList values;
    for (const AlertTextField* field : alert.textFields())
        values << field->text();
    return values;
}

// Shows alerts through the standard in-window presenter for the life of a test.
struct StandardAlertsInUse
{
    // Bound to a scope so that the recorder is put back even when a failed QVERIFY returns early
    // from the test. It always puts the recorder back, not whatever was current before, so it
    // suits tests that start with the recorder in use.
    StandardAlertsInUse() { AlertPresenter::setCurrent(&AlertPresenter::standard()); }
    ~StandardAlertsInUse() { AlertPresenter::setCurrent(&AlertRecorder::instance()); }
};

// Tells whether a grab shows nothing but one colour. It samples every seventh pixel in both
// directions against the top left one, so detail finer than that can be missed; that is enough to
// notice a window that was not painted.
bool isUniform(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}
}

class PriceChangeDialogTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window> window_;
    // Goes null by itself once the controller is deleted; the test never deletes it directly.
    QPointer<ViewController> screen_;
    // The dialog is given the bare pointer, so ownership stays here and a test can destroy the
    // receiver while the dialog is still open.
    std::unique_ptr<RecordingReceiver> receiver_;

    // A dialog for the item, shown over the test's screen.
    PriceChangeDialog* open(std::shared_ptr<PriceChangeItem> item)
    {
        auto* dialog = new PriceChangeDialog(std::move(item), receiver_.get());
        screen_->present(dialog->alert, false);
        return dialog;
    }

    AlertRecorder& alerts() { return AlertRecorder::instance(); }

private Q_SLOTS:
    // Runs before every data row, so each starts with an empty recorder and a fresh receiver.
    // Language and login come before any dialog is opened, as the expected texts are in English
    // with euro amounts.
    void init()
    {
        alerts().clear();
        Localization::setLanguage(QStringLiteral("en"));
        logInWithEuros();
        screen_ = new ViewController;
        window_ = showInWindow(screen_);
        window_->resize(1024, 768);
        receiver_ = std::make_unique<RecordingReceiver>();
    }

    // The window goes first and the events it leaves behind are processed while the user settings
    // are still there; only then are the settings taken away.
    void cleanup()
    {
        window_.reset();
        flushEvents();
        SettingsController::shared().setUserSettings(nullptr);
    }

    // Current values are given per unit. For the first row: net 30 / 2 = 15.00, discount 10 / 2 =
    // 5.00, and 10 of the full 2 × 20 = 40 is 25 %. With quantity 0 there is nothing to divide by,
    // and the fields must show zeros whatever net and discount hold.
    void theDialogShowsTheRowAndItsCurrentValues_data()
    {
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QStringList>("placeholders");
        QTest::newRow("two units with a discount") << 20.0 << 30.0 << 2.0 << 10.0
                                                   << QStringList{"15.00€", "25.00 %", "5.00€"};
        QTest::newRow("no discount") << 20.0 << 20.0 << 1.0 << 0.0 << QStringList{"20.00€", "0.00 %", "0.00€"};
        QTest::newRow("quantity 0 and a free item") << 0.0 << 5.0 << 0.0 << 3.0
                                                   << QStringList{"0.00€", "0.00 %", "0.00€"};
    }
    void theDialogShowsTheRowAndItsCurrentValues()
    {
        QFETCH(double, gross);
        QFETCH(double, net);
        QFETCH(double, quantity);
        QFETCH(double, discount);
        QFETCH(QStringList, placeholders);
        auto item = rowItem(gross, 1.0, quantity);
        // Set after rowItem, which would otherwise derive the net from gross and quantity and lose
        // the discount under test.
        item->netRowValue = net;
        item->discountValue = discount;
        PriceChangeDialog* dialog = open(item);

        const auto shown = alerts().last();
        QCOMPARE(shown.title, QStringLiteral("Change price or discount"));
        QCOMPARE(shown.message, QStringLiteral("Frame\nF1"));
        QCOMPARE(shown.actionTitles, (QStringList{"Apply", "Clear", "Cancel"}));
        QCOMPARE(dialog->alert->actions().at(0)->style(), AlertAction::Style::Default);
        QCOMPARE(dialog->alert->actions().at(1)->style(), AlertAction::Style::Default);
        QCOMPARE(dialog->alert->actions().at(2)->style(), AlertAction::Style::Destructive);
        QStringList shownPlaceholders;
        QStringList labels;
        // The current values are placeholders only. The texts start empty, so a field with text in
        // it means the user typed something or it was computed from what was typed.
        for (const auto& field : shown.fields) {
            shownPlaceholders << field.placeholder;
            QCOMPARE(field.text, QString());
            QCOMPARE(field.keyboard, AlertTextField::KeyboardKind::Decimal);
        }
        for (AlertTextField* field : dialog->alert->textFields())
            labels << field->findChild<QLabel*>(QStringLiteral("promptRightView"))->text();
        QCOMPARE(shownPlaceholders, placeholders);
        QCOMPARE(labels, (QStringList{"Price €", "Discount %", "Discount €"}));
        QVERIFY(dialog->alert->action(QStringLiteral("Apply"))->isEnabled());
    }

    // A price out of range is refused: it stays as typed, the other two are emptied and Apply is
    // disabled. A percentage or amount out of range is instead pulled to the nearest limit, the
    // typed field included, and Apply stays enabled.
    void typingOneValueFillsTheOtherTwo_data()
    {
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("maxDiscount");
        QTest::addColumn<int>("field"); // 0 price, 1 percentage, 2 amount
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("applyEnabled");
        QTest::newRow("price below the gross") << 20.0 << 1.0 << 0 << "15" << QStringList{"15", "25.00", "5.00"} << true;
        // A price above the gross is a raise, not a negative discount, so both discount fields
        // show zero.
        QTest::newRow("price above the gross") << 20.0 << 1.0 << 0 << "25" << QStringList{"25", "0.00", "0.00"} << true;
        QTest::newRow("negative price") << 20.0 << 1.0 << 0 << "-1" << QStringList{"-1", "", ""} << false;
        // The lowest price allowed is 20 × (1 - 0.5) = 10, so 9 is refused and 10 itself, in the
        // next row but one's sense of a limit, is still accepted.
        QTest::newRow("price below the cause's floor") << 20.0 << 0.5 << 0 << "9" << QStringList{"9", "", ""} << false;
        QTest::newRow("price at the floor") << 20.0 << 0.5 << 0 << "10" << QStringList{"10", "50.00", "10.00"} << true;
        // QString's own conversion to double would take 1e3 as 1000, so this row keeps exponent
        // notation out.
        QTest::newRow("price that is no number") << 20.0 << 1.0 << 0 << "1e3" << QStringList{"1e3", "", ""} << false;
        QTest::newRow("percentage above the maximum") << 20.0 << 0.5 << 1 << "60"
                                                      << QStringList{"10.00", "50.00", "10.00"} << true;
        // 10 % of 19.99 is 1.999, shown as 2.00, which leaves 17.99. The typed 10 is within limits
        // and keeps its form, without added decimals.
        QTest::newRow("percentage of 19.99") << 19.99 << 1.0 << 1 << "10" << QStringList{"17.99", "10", "2.00"} << true;
        QTest::newRow("negative percentage") << 20.0 << 1.0 << 1 << "-5" << QStringList{"20.00", "0.00", "0.00"} << true;
        QTest::newRow("percentage that is no number") << 20.0 << 1.0 << 1 << "1,5" << QStringList{"", "1,5", ""}
                                                      << false;
        QTest::newRow("amount above the maximum") << 20.0 << 0.5 << 2 << "15" << QStringList{"10.00", "50.00", "10.00"}
                                                  << true;
        QTest::newRow("amount") << 20.0 << 1.0 << 2 << "5" << QStringList{"15.00", "25.00", "5"} << true;
        QTest::newRow("negative amount") << 20.0 << 1.0 << 2 << "-3" << QStringList{"20.00", "0.00", "0.00"} << true;
        QTest::newRow("amount of 0") << 20.0 << 1.0 << 2 << "0" << QStringList{"20.00", "0.00", "0"} << true;
        // The third decimal is dropped from the typed field first and the others follow from
        // 12.34: 20 - 12.34 = 7.66, and 7.66 / 20 = 38.30 %.
        QTest::newRow("12.345 as price") << 20.0 << 1.0 << 0 << "12.345" << QStringList{"12.34", "38.30", "7.66"} << true;
        // Computed from 12.34 % as well: 20 × 0.1234 = 2.468, shown as 2.47, and the price as
        // 17.53.
        QTest::newRow("12.345 as percentage") << 20.0 << 1.0 << 1 << "12.345" << QStringList{"17.53", "12.34", "2.47"}
                                              << true;
        QTest::newRow("12.345 as amount") << 20.0 << 1.0 << 2 << "12.345" << QStringList{"7.66", "61.70", "12.34"}
                                          << true;
        // With a gross of 0 the largest possible discount is 0, so the typed 5 is pulled down to
        // it, and the percentage must come out as 0.00 rather than from a division by zero.
        QTest::newRow("amount on a free item") << 0.0 << 1.0 << 2 << "5" << QStringList{"0.00", "0.00", "0.00"} << true;
        QTest::newRow("price 0 on a free item") << 0.0 << 1.0 << 0 << "0" << QStringList{"0", "0.00", "0.00"} << true;
        // A cause out of 0–100 % is held to it: no price below zero, no discount below zero.
        QTest::newRow("a cause above 100 %: percentage") << 20.0 << 1.5 << 1 << "150"
                                                         << QStringList{"0.00", "100.00", "20.00"} << true;
        QTest::newRow("a cause above 100 %: amount") << 20.0 << 1.5 << 2 << "30"
                                                     << QStringList{"0.00", "100.00", "20.00"} << true;
        QTest::newRow("a cause below 0: percentage") << 20.0 << -0.5 << 1 << "10"
                                                     << QStringList{"20.00", "0.00", "0.00"} << true;
        // Held to 0 %, the cause permits no discount, so the lowest price is the full 20 and 15 is
        // refused.
        QTest::newRow("a cause below 0: price") << 20.0 << -0.5 << 0 << "15" << QStringList{"15", "", ""} << false;
    }
    void typingOneValueFillsTheOtherTwo()
    {
        QFETCH(double, gross);
        QFETCH(double, maxDiscount);
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, fields);
        QFETCH(bool, applyEnabled);
        PriceChangeDialog* dialog = open(rowItem(gross, maxDiscount));
        QVERIFY(alerts().fillTextField(field, typed));
        QCOMPARE(texts(*dialog->alert), fields);
        QCOMPARE(dialog->alert->action(QStringLiteral("Apply"))->isEnabled(), applyEnabled);
    }

    // Keys arrive one at a time, and each edit triggers the computation, which may rewrite the
    // very field being typed in. The end result has to equal that of setting the text in one go.
    void typedKeysKeepTwoDecimals()
    {
        PriceChangeDialog* dialog = open(rowItem(20));
        AlertTextField* price = dialog->alert->textFields().at(0);
        QTest::keyClicks(price, QStringLiteral("12.345"));
        QCOMPARE(texts(*dialog->alert), (QStringList{"12.34", "38.30", "7.66"}));
    }

    // A refusal must not outlast the value that caused it. Emptying a field clears the other two,
    // so that no computed value is left without its source; this is tried from the price and from
    // the amount.
    void anEditEnablesApplyAgainAndAnEmptyFieldEmptiesTheOthers()
    {
        PriceChangeDialog* dialog = open(rowItem(20));
        AlertAction* apply = dialog->alert->action(QStringLiteral("Apply"));
        QVERIFY(alerts().fillTextField(0, QStringLiteral("-1")));
        QVERIFY(!apply->isEnabled());
        QVERIFY(alerts().fillTextField(0, QStringLiteral("16")));
        QVERIFY(apply->isEnabled());
        QCOMPARE(texts(*dialog->alert), (QStringList{"16", "20.00", "4.00"}));
        QVERIFY(alerts().fillTextField(0, QString()));
        QCOMPARE(texts(*dialog->alert), (QStringList{"", "", ""}));
        QVERIFY(alerts().fillTextField(2, QStringLiteral("2")));
        QVERIFY(alerts().fillTextField(2, QString()));
        QCOMPARE(texts(*dialog->alert), (QStringList{"", "", ""}));
    }

    // The row has gross 20 and quantity 3. The discount is reported for the whole row, while the
    // net for a reduction is that of one unit: price 15 gives net 15 and discount 3 × 5 = 15.
    void applyReportsTheTypedChange_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("percentage");
        QTest::newRow("a lower price: the unit price as net value") << 0 << "15" << 15.0 << 20.0 << 15.0 << 25.0;
        // The raise goes into the gross value and leaves no discount; the net expected is 60, the
        // row's own 3 × 20.
        QTest::newRow("a higher price: a new gross value") << 0 << "25" << 60.0 << 25.0 << 0.0 << 0.0;
        QTest::newRow("a discount amount per unit") << 2 << "2.5" << 17.5 << 20.0 << 7.5 << 12.5;
        // Rounding comes before multiplying: 33.33 % of 20 is 6.666, so 6.67 per unit, net 13.33,
        // and 3 × 6.67 = 20.01 rather than 20.00.
        QTest::newRow("a percentage") << 1 << "33.33" << 13.33 << 20.0 << 20.01 << 33.33;
    }
    void applyReportsTheTypedChange()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(double, net);
        QFETCH(double, gross);
        QFETCH(double, discount);
        QFETCH(double, percentage);
        auto item = rowItem(20, 1.0, 3);
        // Any value other than PD% will do; it shows that Apply replaces the category instead of
        // passing on the item's.
        item->effectCategory = QStringLiteral("X");
        open(item);
        QVERIFY(alerts().fillTextField(field, typed));
        QVERIFY(alerts().tap(QStringLiteral("Apply")));
        QCOMPARE(receiver_->calls, QStringList{"applied"});
        const auto result = receiver_->result;
        QCOMPARE(result->rowNumber, qint64(4));
        // QCOMPARE allows doubles a tiny relative difference, so the computed values need not
        // match the literals to the last bit.
        QCOMPARE(result->netRowValueVatIncluded, net);
        QCOMPARE(result->grossUnitValueVatIncluded, gross);
        QCOMPARE(result->discountValue, discount);
        QCOMPARE(result->discountPercentage, percentage);
        QCOMPARE(result->effectCategory, QStringLiteral("PD%"));
        QVERIFY(!result->canApplyPromotions);
        QCOMPARE(result->discountCause, item->discountCause);
        QVERIFY(!alerts().openAlert());
    }

    // Apply has its own check of the three texts, apart from the one that enables the button. Each
    // row leaves the button enabled but at least one field unreadable, and the tap must then
    // report nothing, not even a cancellation. All empty is also how the dialog looks when just
    // opened.
    void applyWithFieldsThatCannotBeReadReportsNothing_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("all empty") << QStringList{"", "", ""};
        QTest::newRow("price not a number") << QStringList{"x", "25.00", "5.00"};
        QTest::newRow("amount not a number") << QStringList{"15", "25.00", ""};
        QTest::newRow("percentage not a number") << QStringList{"15", "%", "5.00"};
    }
    void applyWithFieldsThatCannotBeReadReportsNothing()
    {
        QFETCH(QStringList, fields);
        PriceChangeDialog* dialog = open(rowItem(20));
        // Put there as they stand, without the cross computation that would mend them.
        for (int i = 0; i < 3; ++i) {
            AlertTextField* field = dialog->alert->textFields().at(i);
            // Lives for one turn of the loop, so signals are blocked only around this field's
            // setText and work again before the tap.
            const QSignalBlocker blocker(field);
            field->setText(fields.at(i));
        }
        QVERIFY(alerts().tap(QStringLiteral("Apply")));
        QCOMPARE(receiver_->calls, QStringList());
    }

    // Clear ignores the typed 12 and reports originalPrice, 22, as both net and gross, per unit
    // although the quantity is 2. The discount amount drops to 0 and promotions are allowed again,
    // unlike after Apply, while percentage, category and cause come back as the item had them.
    void clearReturnsToTheProductsOwnPrice()
    {
        auto item = rowItem(20, 1.0, 2);
        item->discountValue = 6;
        item->discountPercentage = 15;
        item->effectCategory = QStringLiteral("PD%");
        open(item);
        QVERIFY(alerts().fillTextField(0, QStringLiteral("12")));
        QVERIFY(alerts().tap(QStringLiteral("Clear")));
        QCOMPARE(receiver_->calls, QStringList{"cleared"});
        const auto result = receiver_->result;
        QCOMPARE(result->netRowValueVatIncluded, 22.0);
        QCOMPARE(result->grossUnitValueVatIncluded, 22.0);
        QCOMPARE(result->discountValue, 0.0);
        QVERIFY(result->canApplyPromotions);
        QCOMPARE(result->discountPercentage, 15.0);
        QCOMPARE(result->effectCategory, QStringLiteral("PD%"));
        QCOMPARE(result->discountCause, item->discountCause);
    }

    void cancelReportsOnlyTheCancellation()
    {
        open(rowItem(20));
        QVERIFY(alerts().fillTextField(0, QStringLiteral("12")));
        QVERIFY(alerts().tap(QStringLiteral("Cancel")));
        QCOMPARE(receiver_->calls, QStringList{"cancelled"});
    }

    // The receiver is destroyed while the dialog still holds a pointer to it, so the tap on Apply
    // must not reach it. The dialog is checked only after events have run, since its deletion need
    // not happen within the tap itself.
    void theDialogGoesWithItsAlertAndOutlivesNoReceiver()
    {
        QPointer<PriceChangeDialog> dialog = open(rowItem(20));
        QVERIFY(alerts().fillTextField(0, QStringLiteral("15")));
        receiver_.reset();
        QVERIFY(alerts().tap(QStringLiteral("Apply")));
        flushEvents();
        QVERIFY(!dialog);
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        // Replaces the English set by init, and has to come before the dialog is built so that its
        // texts are made in this language.
        Localization::setLanguage(language);
        const StandardAlertsInUse presenter;
        auto* dialog = new PriceChangeDialog(rowItem(20), receiver_.get());
        screen_->present(dialog->alert, false);
        flushEvents();
        // The cast relies on the standard presenter being an AlertSheetPresenter, the type that
        // can hand out the card widget drawn for an alert.
        QWidget* card = static_cast<AlertSheetPresenter&>(AlertPresenter::standard()).cardOf(dialog->alert);
        QVERIFY(card);
        const QList<AlertTextField*> fields = dialog->alert->textFields();
        for (AlertTextField* field : fields) {
            QVERIFY(field->isVisible());
            // Label texts differ in length between languages, so the room for typing and the
            // label's right edge are checked in each.
            QVERIFY(field->width() >= 200);
            QLabel* label = field->findChild<QLabel*>(QStringLiteral("promptRightView"));
            QVERIFY(label->isVisible());
            QVERIFY(label->geometry().right() <= field->width());
        }
        // Found by its translated text, and left null if no button carries it, which is why it is
        // verified before use further down.
        QPushButton* apply = nullptr;
        for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton"))) {
            if (button->text() == localized(QStringLiteral("Apply")))
                apply = button;
        }
        QVERIFY(apply);
        QVERIFY(!isUniform(window_->grab().toImage()));
        grabToPng(window_.get(), QStringLiteral("price_change_empty_") + language);

        // Set directly on the field with signals on, so the cross computation runs as it does for
        // typing: 5 off 20 is 25 %.
        fields.at(0)->setText(QStringLiteral("15"));
        flushEvents();
        QCOMPARE(fields.at(1)->text(), QStringLiteral("25.00"));
        QCOMPARE(fields.at(2)->text(), QStringLiteral("5.00"));
        grabToPng(window_.get(), QStringLiteral("price_change_15_of_20_") + language);

        fields.at(0)->setText(QStringLiteral("-1"));
        flushEvents();
        // Asks the button widget, not the alert's action, to show that the refusal reaches what
        // the user sees.
        QVERIFY(!apply->isEnabled());
        grabToPng(window_.get(), QStringLiteral("price_change_refused_") + language);
        // Closed while the standard presenter is still current; the recorder takes over again when
        // the function returns.
        dialog->alert->dismiss();
    }
};

// As this .cpp declares classes with Q_OBJECT, RecordingReceiver among them, the .moc include that
// follows is needed for the build.
BREVAN_TEST(PriceChangeDialogTests)
#include "PriceChangeDialogTests.moc"
