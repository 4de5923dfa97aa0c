// The search bar: what it reports of the user's doing and what it keeps quiet about (changes
// made from code), its Cancel button and its scope buttons.
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/SearchBar.h"
#include "platform/SegmentedControl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace testing_support;

class SearchBarTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Typing is reported, text set from code is not; Return is the search key, Cancel its own.
    void reportsWhatTheUserDoes()
    {
        QWidget host;
        auto* bar = new SearchBar(&host);
        host.resize(600, 120);
        bar->resize(600, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!bar->isEditing());
        QSignalSpy began(bar, &SearchBar::textDidBeginEditing);
        QSignalSpy changed(bar, &SearchBar::textDidChange);
        // Shown beside another field, the bar does not take the keyboard by itself.
        auto* other = new QLineEdit(&host);
        other->move(0, 80);
        other->show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        other->setFocus();
        other->hide();
        QTest::qWait(20);
        QVERIFY(!bar->isEditing());
        QCOMPARE(began.count(), 0);
        QSignalSpy searched(bar, &SearchBar::searchButtonClicked);
        QSignalSpy cancelled(bar, &SearchBar::cancelButtonClicked);

        bar->setText(QStringLiteral("from code"));
        QCOMPARE(bar->text(), QStringLiteral("from code"));
        QCOMPARE(changed.count(), 0);

        bar->setText(QString());
        bar->beginEditing();
        QTRY_COMPARE(began.count(), 1);
        QVERIFY(bar->isEditing());
        QTest::keyClicks(bar->searchField(), QStringLiteral("abc"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("abc"));
        QTest::keyClick(bar->searchField(), Qt::Key_Return);
        QCOMPARE(searched.count(), 1);

        QVERIFY(!bar->cancelButton()->isVisible());
        bar->setShowsCancelButton(true, true);
        QVERIFY(bar->showsCancelButton());
        QVERIFY(bar->cancelButton()->isVisible());
        QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
        // The owner decides what Cancel does: the bar keeps its text until told.
        QCOMPARE(bar->text(), QStringLiteral("abc"));
        bar->setShowsCancelButton(false, false);
        QVERIFY(!bar->cancelButton()->isVisible());
        bar->endEditing();
        QVERIFY(!bar->isEditing());
        QCOMPARE(changed.count(), 3);
    }

    // Scope buttons show only with titles; a tap is reported, an index set from code is not.
    void scopeButtons()
    {
        QWidget host;
        auto* bar = new SearchBar(&host);
        host.resize(600, 140);
        bar->resize(600, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!bar->scopeBar()->isVisible());
        QVERIFY(bar->scopeButtonTitles().isEmpty());
        bar->setScopeButtonTitles({QStringLiteral("Nome"), QStringLiteral("Codice"), QStringLiteral("Barcode")});
        QVERIFY(bar->scopeBar()->isVisible());
        QCOMPARE(bar->scopeButtonTitles(), (QStringList{"Nome", "Codice", "Barcode"}));
        QSignalSpy chosen(bar, &SearchBar::selectedScopeButtonIndexDidChange);
        bar->setSelectedScopeButtonIndex(2);
        QCOMPARE(bar->selectedScopeButtonIndex(), 2);
        QCOMPARE(chosen.count(), 0);
        QTest::mouseClick(bar->scopeBar(), Qt::LeftButton, {}, bar->scopeBar()->segmentRect(1).center());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.last().at(0).toInt(), 1);
        QCOMPARE(bar->selectedScopeButtonIndex(), 1);
        bar->setScopeButtonTitles({});
        QVERIFY(!bar->scopeBar()->isVisible());
    }
};

BREVAN_TEST(SearchBarTests)
#include "SearchBarTests.moc"
