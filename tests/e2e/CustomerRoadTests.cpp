// A new customer through the app's screens against the simulated store: the customer list that
// the sign-in opens, the person's editor with her fiscal code read back by the back office, her
// address from the geocoder's search, her consent, the save with its checks, and the record the
// back office kept, field by field, then her row at the top of the list.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "customers/EditViewController.h"
#include "platform/PlaceAutocomplete.h"
#include "platform/DatePicker.h"
#include "platform/Localization.h"
#include "platform/SegmentedControl.h"
#include "platform/Switch.h"
#include "sim/FiscalCodes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace e2e_testing;

namespace {
// Types into a field as a user does: a tap into it, then the keys (a character beyond Latin-1
// as the keyboard sends it, a key event with its text).
void typeIn(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    for (const QChar character : text) {
        if (character.unicode() < 0x100) {
            QTest::keyClick(field, character.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &release);
    }
}

void tapListRow(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}
}

class CustomerRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aNewCustomerIsKeptAsTyped()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);

        // The list: the store's customers, newest first.
        MasterViewController* list = app.customerList();
        QVERIFY(list);
        const QJsonArray seeded = store.office->data().customers();
        QCOMPARE(list->tableView->count(), int(seeded.size()));
        const QJsonObject newest = seeded.last().toObject();
        QCOMPARE(list->tableView->item(0)->text(),
                 newest.value("LastName").toString() + u' ' + newest.value("FirstName").toString());

        // Add, a person.
        const QDateTime openedFrom = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(tapBarItem(*app.window(), QStringLiteral("addButton")));
        QVERIFY(AlertRecorder::instance().tap(localized(QStringLiteral("Individual Person"))));
        QPointer<EditViewController> editor;
        QVERIFY(QTest::qWaitFor([&] { return (editor = qobject_cast<EditViewController*>(app.mainNavigation()->topViewController())); }));
        settle();
        const QString contactId = editor->contact->ContactId;

        // Her names (the keyboard's apostrophe in the surname) and her fiscal code: the back
        // office reads her birth data out of it when the field is left.
        const QString code = sim::fiscalCodeOf(QStringLiteral("D'Amico"), QStringLiteral("Nora"), QDate(1990, 5, 17), true,
                                               QStringLiteral("C933"));
        typeIn(editor->firstName, QStringLiteral("Nora"));
        typeIn(editor->lastName, QStringLiteral("D\u2019Amico"));
        typeIn(editor->fiscalCode, code.toLower());
        typeIn(editor->email, QStringLiteral("nora.damico@mail.example"));
        settle();
        QCOMPARE(editor->fiscalCode->text(), code);
        QCOMPARE(editor->birthCity->text(), QStringLiteral("Como"));
        QCOMPARE(editor->gender->selectedSegmentIndex(), EditViewController::kFemaleSegment);
        QCOMPARE(editor->birthDatePicker->date(), QDate(1990, 5, 17));
        typeIn(editor->mobile, QStringLiteral("+39 333 7654321"));

        // Her address, found by the geocoder.
        QVERIFY(testing_support::clickButton(editor, QStringLiteral("mapButton")));
        testing_support::flushEvents();
        auto* search = qobject_cast<AutocompleteViewController*>(editor->presentedViewController());
        QVERIFY(search);
        QTest::keyClicks(search->searchField(), QStringLiteral("vittorio emanuele como"));
        QVERIFY(search->firePendingSearch());
        QTRY_COMPARE(search->predictionsList()->count(), 1);
        tapListRow(search->predictionsList(), 0);
        QTRY_COMPARE(editor->streetName->text(), QStringLiteral("Via Vittorio Emanuele II"));
        settle();
        QCOMPARE(editor->streetNo->text(), QStringLiteral("12"));
        QCOMPARE(editor->postalCode->text(), QStringLiteral("22100"));
        QCOMPARE(editor->city->text(), QStringLiteral("Como"));
        QCOMPARE(editor->region->text(), QStringLiteral("CO"));
        QCOMPARE(editor->country->text(), QStringLiteral("Italia"));

        // The consent the store requires, then Save: the checks, the write, back on the list.
        QTest::mouseClick(editor->authSensitiveData.data(), Qt::LeftButton);
        QVERIFY(editor->authSensitiveData->isOn());
        const QDateTime savedFrom = QDateTime::currentDateTime().addSecs(-1);
        store.server.clear();
        QVERIFY(tapBarItem(*app.window(), QStringLiteral("save")));
        if (!QTest::qWaitFor([&] { return app.customerList() != nullptr && !editor; }, 15000)) {
            for (const auto& alert : AlertRecorder::instance().alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL("the editor did not save");
        }
        settle();

        // The checks in their order, the write, and the registration mail to her address.
        QStringList asked;
        for (const auto& request : store.server.requests()) {
            const QString target = QString::fromUtf8(QByteArray::fromPercentEncoding(request.target));
            const QString operation = target.section(u'?', 0, 0).section(u'/', -1);
            asked << QString::fromLatin1(request.method) + u' ' + operation
                    + (operation == QLatin1String("SearchContactDuplicates")
                           ? u' ' + target.section(QStringLiteral("searchOnCentralDB="), 1).section(u'&', 0, 0)
                           : QString());
            if (operation == QLatin1String("sendEmail"))
                QCOMPARE(target.section(u'?', 1), QStringLiteral("email=nora.damico@mail.example"));
        }
        QCOMPARE(asked.mid(0, 5), (QStringList{"GET GetFiscalCode", "GET SearchContactDuplicates false",
                                               "GET SearchContactDuplicates true", "GET GetContactsNextProgressiveAndIncrement",
                                               "POST Contacts"}));
        QVERIFY2(asked.contains(QStringLiteral("POST sendEmail")), qPrintable(asked.join(QStringLiteral(", "))));
        // No alert but the choice of the new customer's kind.
        QCOMPARE(AlertRecorder::instance().alerts().size(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, localized(QStringLiteral("Add new contact")));

        // What the back office kept.
        const auto kept = store.office->data().customerById(contactId);
        QVERIFY(kept);
        const QJsonObject record = *kept;
        const QList<std::pair<const char*, QJsonValue>> fields{
            {"FirstName", "Nora"},
            {"LastName", "D'Amico"},
            {"FiscalCode", code},
            {"Gender", "F"},
            {"BirthDate", "1990-05-17T00:00:00"},
            {"BirthCity", "Como"},
            {"StreetName", "Via Vittorio Emanuele II"},
            {"StreetNumber", "12"},
            {"PostalCode", "22100"},
            {"City", "Como"},
            {"RegionCode", "CO"},
            {"CountryId", 1},
            {"IsUE", true},
            {"IsLegalPerson", false},
            {"Email", "nora.damico@mail.example"},
            {"Mobile", "+39 333 7654321"},
            {"AuthSensitiveData", true},
            {"NumericId", newest.value("NumericId").toInteger() + 1},
            {"CreateStoreId", store.office->data().storeId()},
            {"Notes", ""},
            {"TransferTime", QJsonValue::Null},
        };
        for (const auto& [key, expected] : fields)
            QVERIFY2(record.value(QLatin1String(key)) == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(key),
                                                             QString::fromUtf8(QJsonDocument(QJsonArray{record.value(QLatin1String(key))})
                                                                                   .toJson(QJsonDocument::Compact)))));
        // Made when the editor opened; her consent given and the record written at Save.
        const auto timeOf = [&record](const char* key) {
            return QDateTime::fromString(record.value(QLatin1String(key)).toString().left(19), Qt::ISODate);
        };
        const QDateTime now = QDateTime::currentDateTime().addSecs(1);
        QVERIFY(timeOf("CreateTime") >= openedFrom && timeOf("CreateTime") <= savedFrom.addSecs(1));
        for (const char* key : {"PrivacySignTime", "LastUpdateTime"})
            QVERIFY2(timeOf(key) >= savedFrom && timeOf(key) <= now, key);

        // The list shows her first.
        list = app.customerList();
        QVERIFY(list);
        QTRY_COMPARE(list->tableView->count(), int(seeded.size()) + 1);
        QCOMPARE(list->tableView->item(0)->text(), QStringLiteral("D'Amico Nora"));
    }
};

BREVAN_TEST(CustomerRoadTests)
#include "CustomerRoadTests.moc"
