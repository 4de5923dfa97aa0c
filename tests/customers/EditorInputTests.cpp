// What the customer editors do with the user's input: the typing rules of the fiscal code and
// the region, which typing counts as a change, the country picker, the birth-date wheels, the
// birth-city search and the form kept above the keyboard.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/KeyboardNotifications.h"
#include "platform/PickerView.h"
#include "platform/SegmentedControl.h"
#include "platform/Switch.h"
#include "platform/Toolbar.h"
#include "records/PlaceRecords.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace customers_testing;

// The tests drive real widgets: they give focus, send keys, paste and tap the panel buttons, then
// read back the fields, the change flag and the contact. open supplies the editor. Where a rule is
// the same for a person and a company the test runs on both; where the two differ, the table names
// the editor.
class EditorInputTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;

    // Opens a person's or a company's editor and waits until its loading is over. Without a
    // contact it takes the stored customer of that kind. A second call in one test replaces the
    // world, so the editor of the first must not be used after it.
    ContactEditorViewController* open(bool company, std::shared_ptr<Contact> contact = nullptr, bool isNew = false)
    {
        world_ = std::make_unique<CustomersWorld>();
        if (!contact)
            contact = storedCustomer(company);
        ContactEditorViewController* editor =
            company ? static_cast<ContactEditorViewController*>(world_->openCompany(contact, isNew))
                    : world_->openPerson(contact, isNew);
        (void)QTest::qWaitFor([] { return StateController::shared().countries().has_value(); });
        (void)QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; });
        flushEvents();
        // Forgets the requests that opening made, so that a test sees only its own; the answers
        // set in init stay.
        server_.clear();
        return editor;
    }

    // Taps a button of the panel shown in place of the keyboard.
    static bool tapPanelButton(const QString& name)
    {
        // False when no panel is shown, so a test that lost its panel fails at its check and does
        // not dereference null.
        QWidget* panel = InputViews::shownPanel();
        return panel && clickButton(panel, name);
    }

private Q_SLOTS:
    void initTestCase() { registerCustomerScreens(); registerPopupSelectorScreens(); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_);
        signInStore();
        // Today is fixed, as the birth date test expects it, 10/03/2026, in an empty field.
        Clock::setSource([] { return testNow; });
        AlertRecorder::instance().clear();
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        server_.on("GET", fiscalCodePath, Reply::json(200, R"({"value":"NRIPLA80A01F205Z"})"));
    }

    void cleanup()
    {
        world_.reset();
        Clock::setSource(nullptr);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void typingRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("after");
        QTest::newRow("fiscal code typed in lower case") << "fiscalCode" << "" << "rssmra" << false << "RSSMRA";
        QTest::newRow("fiscal code pasted in lower case") << "fiscalCode" << "AB" << "cd12" << true << "ABCD12";
        // Keys arrive one at a time, so R and M are already in the field when X is refused.
        QTest::newRow("region: a third character refused") << "region" << "" << "RMX" << false << "RM";
        // A paste arrives as one piece: three letters together break the limit of two, and none is
        // taken. The text is not cut to AB.
        QTest::newRow("region: three pasted into an empty field refused whole") << "region" << "" << "ABC" << true << "";
        QTest::newRow("region: two pasted") << "region" << "" << "MI" << true << "MI";
        QTest::newRow("region: one pasted after one") << "region" << "M" << "I" << true << "MI";
    }
    void typingRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, after);
        for (bool company : {false, true}) {
            ContactEditorViewController* editor = open(company);
            auto* input = editor->findChild<QLineEdit*>(field);
            input->setText(before);
            input->setFocus(Qt::MouseFocusReason);
            // The cursor goes to the end without a selection, so that the text is added to what
            // stands there: AB and cd12 give ABCD12, where a selection would have been replaced.
            input->end(false);
            if (pasted) {
                QApplication::clipboard()->setText(typed);
                input->paste();
            } else {
                QTest::keyClicks(input, typed);
            }
            QCOMPARE(input->text(), after);
        }
    }

    void whichTypingCountsAsAChange_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("changed");
        for (const char* field : {"firstName", "mobile", "postalCode", "fiscalCode", "region"})
            QTest::newRow(QByteArray("person: ") + field) << false << field << true;
        for (const char* field : {"firstName", "vatNumber", "tel", "eiDestinationCode"})
            QTest::newRow(QByteArray("company: ") + field) << true << field << true;
        // In the company's editor this field and the region take typing without raising the flag,
        // while in the person's editor both raise it. Code that asks for unsaved changes must not
        // expect the two editors to agree.
        QTest::newRow("company: the fiscal code does not count") << true << "fiscalCode" << false;
        QTest::newRow("company: the region does not count") << true << "region" << false;
    }
    void whichTypingCountsAsAChange()
    {
        QFETCH(bool, company);
        QFETCH(QString, field);
        QFETCH(bool, changed);
        ContactEditorViewController* editor = open(company);
        auto* input = editor->findChild<QLineEdit*>(field);
        // Clearing from code raises no flag in the company's editor: the rows that expect false
        // would fail if it did. The one letter typed next decides.
        input->clear();
        typeInto(input, QStringLiteral("A"));
        QCOMPARE(editor->hasUnsavedChanges(), changed);
    }

    void switchesNotesAndTheReturnKey()
    {
        ContactEditorViewController* editor = open(false);
        QVERIFY(!editor->hasUnsavedChanges());
        QTest::mouseClick(editor->authMarketingAnalysis.data(), Qt::LeftButton);
        QVERIFY(editor->hasUnsavedChanges());
        ContactEditorViewController* company = open(true);
        company->notes->setFocus(Qt::MouseFocusReason);
        // Focus alone sets both flags, before a letter is typed.
        QVERIFY(company->isTextViewEditing);
        QVERIFY(company->hasUnsavedChanges());
        company->firstName->setFocus(Qt::MouseFocusReason);
        QVERIFY(!company->isTextViewEditing);
        QTest::keyClick(company->firstName, Qt::Key_Return);
        QVERIFY(!company->firstName->hasFocus());
    }

    void theCountryPicker_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("changed");
        // The list has three countries in the order Italia, Francia, Svizzera, so the rows run
        // from 0 to 2.
        QTest::newRow("person, a listed country: its row") << false << "Svizzera" << "Svizzera" << 2 << false;
        QTest::newRow("person, empty: the first country written in") << false << "" << "Italia" << 0 << false;
        // Row 0 is also where Italia stands, so it is the unchanged text, not the row, that shows
        // nothing was chosen.
        QTest::newRow("person, a name not listed: nothing moves") << false << "Atlantide" << "Atlantide" << 0 << false;
        // The flag is up as soon as the panel opens, though the text stays Francia; for a person
        // it waits for Done.
        QTest::newRow("company: opening counts as a change") << true << "Francia" << "Francia" << 1 << true;
    }
    void theCountryPicker()
    {
        QFETCH(bool, company);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, row);
        QFETCH(bool, changed);
        ContactEditorViewController* editor = open(company);
        editor->country->setText(text);
        editor->country->setFocus(Qt::MouseFocusReason);
        QVERIFY(InputViews::shownPanel());
        QCOMPARE(editor->country->text(), shown);
        QCOMPARE(editor->countryPicker->numberOfRowsInComponent(0), 3);
        QCOMPARE(editor->countryPicker->selectedRow(0), row);
        // Read before Done is tapped, as the column is about opening alone. After Done the flag
        // must be up in each row, even when the text did not change.
        QCOMPARE(editor->hasUnsavedChanges(), changed);
        QVERIFY(tapPanelButton(QStringLiteral("donePicker")));
        QVERIFY(!InputViews::shownPanel());
        QVERIFY(editor->hasUnsavedChanges());
        QCOMPARE(editor->country->text(), shown);
        // Clear empties the field.
        editor->country->setFocus(Qt::MouseFocusReason);
        // The button named cancelPicker is the one that clears: it does not bring back the earlier
        // text, it empties the field and closes the panel.
        QVERIFY(tapPanelButton(QStringLiteral("cancelPicker")));
        QCOMPARE(editor->country->text(), QString());
        QVERIFY(!InputViews::shownPanel());
    }

    void theBirthDateWheels()
    {
        auto contact = std::make_shared<Contact>();
        auto* editor = qobject_cast<EditViewController*>(open(false, contact, true));
        QVERIFY(!editor->hasUnsavedChanges());
        editor->birthDate->setFocus(Qt::MouseFocusReason);
        QVERIFY(InputViews::shownPanel());
        // Opening on an empty field writes today in it; no later day can be chosen.
        QCOMPARE(editor->birthDate->text(), QStringLiteral("10/03/2026"));
        QVERIFY(editor->hasUnsavedChanges());
        QCOMPARE(editor->birthDatePicker->maximumDate(), std::optional<QDate>(testNow.date()));
        editor->birthDatePicker->setDate(QDate(1975, 12, 24));
        // The signal is sent by hand to play a turn of the wheels; the editor answers it by
        // writing the date as day/month/year.
        Q_EMIT editor->birthDatePicker->dateChanged(editor->birthDatePicker->date());
        QCOMPARE(editor->birthDate->text(), QStringLiteral("24/12/1975"));
        QVERIFY(tapPanelButton(QStringLiteral("doneButton")));
        QVERIFY(!InputViews::shownPanel());
        editor->applyFormToContact();
        // Applying the form turns the text into a date at midnight local time.
        QCOMPARE(contact->BirthDate, std::optional<QDateTime>(QDateTime(QDate(1975, 12, 24), QTime(0, 0))));
        editor->birthDate->setFocus(Qt::MouseFocusReason);
        QVERIFY(tapPanelButton(QStringLiteral("cancelButton")));
        QCOMPARE(editor->birthDate->text(), QString());
        // An empty field must also remove the date stored by the first pass, not leave 24/12/1975
        // in the contact.
        editor->applyFormToContact();
        QVERIFY(!contact->BirthDate);
    }

    void theBirthCitySearch()
    {
        auto* editor = qobject_cast<EditViewController*>(open(false, std::make_shared<Contact>(), true));
        // Four of the five inputs of the fiscal code are set here from code; the city chosen
        // further down is the fifth and sets off the request.
        editor->firstName->setText(QStringLiteral("Paola"));
        editor->lastName->setText(QStringLiteral("Neri"));
        editor->gender->setSelectedSegmentIndex(EditViewController::kFemaleSegment);
        editor->birthDate->setText(QStringLiteral("01/01/1980"));
        // A tap: no keyboard, the city search instead.
        QTest::mouseClick(editor->birthCity.data(), Qt::LeftButton);
        QVERIFY(!editor->birthCity->hasFocus());
        auto* navigation = qobject_cast<NavigationController*>(editor->presentedViewController());
        QVERIFY(navigation);
        QCOMPARE(navigation->modalPresentationStyle(), ViewController::ModalPresentationStyle::Popover);
        QCOMPARE(navigation->preferredContentSize(), QSize(editor->birthCity->width(), 300));
        QCOMPARE(navigation->popoverSourceWidget(), static_cast<QWidget*>(editor->birthCity.data()));
        auto* popup = qobject_cast<PopupSelectorViewController*>(navigation->topViewController());
        QVERIFY(popup);
        QCOMPARE(popup->dataSourceType, QStringLiteral("Cities"));
        QCOMPARE(popup->title(), QStringLiteral("Birth Cities"));
        QVERIFY(!popup->shouldBeSearchBarHidden);
        auto city = std::make_shared<City>();
        city->name = QStringLiteral("Milano");
        // Stands for the user's choice in the list: this callback writes the name into the field,
        // marks the form as changed and starts generating the code.
        popup->itemSelectedCallback(std::shared_ptr<INameable>(city), std::nullopt);
        QCOMPARE(editor->birthCity->text(), QStringLiteral("Milano"));
        QVERIFY(editor->hasUnsavedChanges());
        // The code's five inputs complete: it is generated into the empty field.
        QVERIFY(server_.waitForRequestTo(fiscalCodePath));
        QTRY_COMPARE(editor->fiscalCode->text(), QStringLiteral("NRIPLA80A01F205Z"));
    }

    void theFormStaysAboveTheKeyboard()
    {
        ContactEditorViewController* editor = open(false);
        const QRect keyboard(0, 500, 1180, 320);
        KeyboardNotifications::shared().postDidShow(keyboard);
        // The keyboard takes 320 from 500 down, and the inset must be that height, not its top
        // edge.
        QCOMPARE(editor->keyboardBottomInset(), 320);
        KeyboardNotifications::shared().postWillHide(keyboard);
        QCOMPARE(editor->keyboardBottomInset(), 0);
        // While the notes are edited they are scrolled into view above it.
        QScrollBar* bar = editor->scrollView->verticalScrollBar();
        // Starts from the top, so a value above 0 means that the editor scrolled.
        bar->setValue(0);
        editor->notes->setFocus(Qt::MouseFocusReason);
        KeyboardNotifications::shared().postDidShow(keyboard);
        QTRY_VERIFY(bar->value() > 0);
        QVERIFY(editor->notes->visibleRegion().boundingRect().height() > 0);
        // A screen pushed over the editor: the editor no longer listens.
        KeyboardNotifications::shared().postWillHide(keyboard);
        // The keyboard is hidden before the push, so the inset is 0 already. It must stay so when
        // the next notification comes, although the editor still exists below the new screen.
        push(world_->navigation(), new ViewController);
        KeyboardNotifications::shared().postDidShow(keyboard);
        QCOMPARE(editor->keyboardBottomInset(), 0);
    }
};

BREVAN_TEST(EditorInputTests)
#include "EditorInputTests.moc"
