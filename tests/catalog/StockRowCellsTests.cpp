// The two stock row cells (container row, goods-entrance row): the quantity field takes only
// what leaves a whole number of at least 0, typing's end reports that number (1 when none
// reads), the stepper reports its whole value, and a cell without a delegate reports nothing.
#include "CatalogTestSupport.h"
#include "TestRegistry.h"

#include "catalog/containers/ProductContainerDetailCell.h"
#include "catalog/entrance/EntranceGoodsDetailCell.h"
#include "platform/Stepper.h"

#include <QLineEdit>
#include <QTest>

using namespace catalog_testing;

namespace {
// Records every call of both protocols as text.
class RowCellRecorder : public ProductContainerDetailCellDelegate, public EntranceGoodsDetailCellDelegate
{
public:
    QStringList calls;
    void quantityStepperChanged(ProductContainerDetailCell*, qint64 quantity) override
    {
        calls << QStringLiteral("stepper %1").arg(quantity);
    }
    void quantityTyped(ProductContainerDetailCell*, qint64 quantity) override { calls << QStringLiteral("typed %1").arg(quantity); }
    void quantityEditingBegan(ProductContainerDetailCell*) override { calls << QStringLiteral("began"); }
    void countedQuantityStepperChanged(EntranceGoodsDetailCell*, qint64 value) override
    {
        calls << QStringLiteral("stepper %1").arg(value);
    }
    void countedQuantityTyped(EntranceGoodsDetailCell*, qint64 value) override { calls << QStringLiteral("typed %1").arg(value); }
    void countedQuantityEditingBegan(EntranceGoodsDetailCell*) override { calls << QStringLiteral("began"); }
};
}

class StockRowCellsTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }

    void wholeNumbersAreRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("digits") << "007" << "7";
        QTest::newRow("a plus") << "+5" << "5";
        QTest::newRow("a minus") << "-12" << "-12";
        QTest::newRow("zero") << "0" << "0";
        QTest::newRow("the largest") << "9223372036854775807" << "9223372036854775807";
        QTest::newRow("the smallest") << "-9223372036854775808" << "-9223372036854775808";
        QTest::newRow("one past the largest") << "9223372036854775808" << "none";
        QTest::newRow("empty") << "" << "none";
        QTest::newRow("a lone sign") << "+" << "none";
        QTest::newRow("a blank") << " 5" << "none";
        QTest::newRow("a decimal point") << "1.5" << "none";
        QTest::newRow("two signs") << "--1" << "none";
        QTest::newRow("other digits") << QString::fromUtf8("٣") << "none";
    }
    void wholeNumbersAreRead()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        const auto number = stockrows::readWholeNumber(text);
        QCOMPARE(number ? QString::number(*number) : QStringLiteral("none"), read);
        QCOMPARE(stockrows::typedQuantity(text), number.value_or(1));
    }

    // The change check: the field's text followed by the insertion, wherever the caret is.
    void insertionsMustLeaveAQuantity_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a digit after digits") << "12" << "3" << true;
        QTest::newRow("a deletion") << "12" << "" << true;
        QTest::newRow("a minus") << "" << "-" << false;
        QTest::newRow("a letter") << "12" << "a" << false;
        QTest::newRow("a blank") << "1" << " " << false;
        QTest::newRow("a separator") << "1" << "," << false;
        QTest::newRow("a plus alone") << "" << "+" << false;
        QTest::newRow("a plus with digits, pasted") << "" << "+5" << true;
        QTest::newRow("beyond 64 bits") << "922337203685477580" << "8" << false;
    }
    void insertionsMustLeaveAQuantity()
    {
        QFETCH(QString, current);
        QFETCH(QString, replacement);
        QFETCH(bool, taken);
        QCOMPARE(QuantityRowCell::shouldChangeCharacters(current, replacement), taken);
    }

    // Both cells through the real field: typed keys are refused or taken, the start of typing
    // is reported before any change, its end reports the number (1 for an empty field), the
    // stepper its whole value without writing the field; no delegate, no report.
    void theCellsReportToTheirDelegate()
    {
        RowCellRecorder recorder;
        ProductContainerDetailCell container;
        EntranceGoodsDetailCell entrance;
        const QList<std::tuple<QuantityRowCell*, QLineEdit*, Stepper*>> cells{
            {&container, container.tfQuantity, container.stQuantity},
            {&entrance, entrance.tfProductQuantity, entrance.stProductQuantity}};
        for (const auto& [cell, field, stepper] : cells) {
            recorder.calls.clear();
            container.delegate = nullptr;
            entrance.delegate = nullptr;
            cell->show();
            QVERIFY(QTest::qWaitForWindowExposed(cell));
            // The window's first field may take the focus when shown: with no delegate, unreported.
            field->clearFocus();
            field->setText(QStringLiteral("12"));
            cell->quantityStepper_ValueChanged(4.0);
            cell->textFieldDidBeginEditing();
            cell->textFieldDidEndEditing();
            QVERIFY(recorder.calls.isEmpty());

            container.delegate = &recorder;
            entrance.delegate = &recorder;
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
            QTest::keyClicks(field, QStringLiteral("-a3"));
            QCOMPARE(field->text(), QStringLiteral("123"));
            field->home(false);
            QTest::keyClicks(field, QStringLiteral("4"));
            QCOMPARE(field->text(), QStringLiteral("4123"));
            QTest::keyClick(field, Qt::Key_End);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(field, Qt::Key_Backspace);
            QCOMPARE(field->text(), QString());
            field->clearFocus();
            stepper->setValue(3);
            stepper->increment();
            QCOMPARE(field->text(), QString());
            cell->quantityStepper_ValueChanged(4.9);
            QCOMPARE(recorder.calls, (QStringList{"began", "typed 1", "stepper 4", "stepper 4"}));
            cell->hide();
        }
    }
};

BREVAN_TEST(StockRowCellsTests)
#include "StockRowCellsTests.moc"
