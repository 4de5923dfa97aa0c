// The customer screens as the staff see them, in English and in Italian, grabbed to pictures: the
// list with the head-office button, both editors filled in, and the country picker open. Each
// picture is checked for what a broken screen would not show.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "platform/InputViews.h"
#include "platform/Switch.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace customers_testing;

namespace {
// Compared with pixels of the head-office button and of the company editor's copy button, to show
// that both are drawn filled.
const QColor kLookBlue(0x00, 0x7A, 0xFF);

// Rows of real-looking customers for the list.
QJsonArray lookCustomers()
{
    // Split at the first space: "Giulia Fontanesi" gives first name Giulia and last name
    // Fontanesi, which the first row must then show as "Fontanesi Giulia".
    const QStringList names{"Giulia Fontanesi", "Marco Baratti", "Chiara Colombetti", "Luca Rinaldoni", "Sara Ferrandi",
                            "Davide Gallinari", "Elena Bertolazzi", "Paolo Sormani"};
    QJsonArray list;
    int n = 0;
    for (const QString& name : names)
        list.append(contactJson(++n, name.section(' ', 0, 0), name.section(' ', 1)));
    // A company keeps its own name in FirstName and a person's name in LastName. It is the ninth
    // entry after eight people, and the test waits for exactly nine rows.
    list.append(contactJson(++n, QStringLiteral("Ottica del Lago srl"), QStringLiteral("Anna Neri"), true));
    return list;
}
}

// One walk per language through a single window and navigation stack: the list, the person's
// editor with its picker, back to the list, then the company's editor. A failed check returns from
// the walk at once, so closing the window is left to cleanup(), which runs either way.
class CustomerScreensLookTests : public QObject
{
    Q_OBJECT

    // The two-letter field is captioned as the province it holds, right above it.
    static bool provinceCaptioned(ContactEditorViewController* editor, const QString& language)
    {
        // Takes the first label found under the field's parent, so another label placed before the
        // caption there would be tested instead. The geometries compare meaningfully only while
        // caption and field share that parent.
        const QLabel* caption = editor->region->parentWidget()->findChild<QLabel*>();
        return caption && caption->isVisible()
            && caption->text() == (language == QLatin1String("it") ? QStringLiteral("Provincia") : QStringLiteral("Province"))
            && caption->geometry().bottom() < editor->region->geometry().top()
            && caption->geometry().left() == editor->region->geometry().left();
    }

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;

private Q_SLOTS:
    void initTestCase() { registerCustomerScreens(); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        // The callback changes the setup before it is handed to the settings, so the list screen,
        // created later, already finds the head-office search enabled.
        signInStore([](StoreSetup_Result& setup) { setup.isSearchContactOnHQEnabled = true; });
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        server_.on("GET", contactsPath, Reply::json(200, listReply(lookCustomers())));
    }

    void cleanup()
    {
        // The window goes first, so no screen is left when the language returns to English. The
        // wait then keeps a progress overlay from carrying over into the next language's run.
        world_.reset();
        Localization::setLanguage(QStringLiteral("en"));
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void theScreens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void theScreens()
    {
        QFETCH(QString, language);
        // Set before the window and screens exist, so no picture depends on a screen changing
        // language while open.
        Localization::setLanguage(language);
        world_ = std::make_unique<CustomersWorld>();
        Window* window = world_->window();

        // The list, searching, with the head-office button.
        auto* list = Storyboard::instantiate<MasterViewController>(QStringLiteral("Main"), QStringLiteral("contactsViewController"));
        push(world_->navigation(), list);
        QTRY_COMPARE(list->tableView->count(), 9);
        list->searchBar->setFocus(Qt::MouseFocusReason);
        QVERIFY(list->btSearchOnHQ->isVisible());
        QVERIFY(list->btSearchOnHQ->height() >= 44);
        QImage picture = grabToImage(window, QStringLiteral("customers-list-") + language);
        // Sampled 12 in from the left edge at mid-height, to meet the button's fill and not its
        // centred text. The next check counts near-white pixels inside the edges, which a button
        // without its caption would lack.
        QVERIFY(isNear(colourIn(picture, window, list->btSearchOnHQ, QPoint(12, list->btSearchOnHQ->height() / 2)), kLookBlue));
        QVERIFY(countNear(picture, areaIn(picture, window, list->btSearchOnHQ).adjusted(12, 6, -12, -6), Qt::white, 30) > 40);
        // Each row's name is drawn in the text colour.
        const QRect firstRow = list->tableView->visualItemRect(list->tableView->item(0))
                                   .translated(list->tableView->viewport()->mapTo(window, QPoint(0, 0)));
        QVERIFY(countNear(picture, firstRow, QColor(0x1c, 0x1c, 0x1e), 40) > 30);
        QCOMPARE(list->tableView->item(0)->text(), QStringLiteral("Fontanesi Giulia"));
        list->searchBar->clearFocus();

        // The person's editor, filled in.
        EditViewController* person = world_->openPerson(storedCustomer(), false);
        // The countries arrive from the fake server after the editor opens; three is the size of
        // countriesReply().
        QTRY_COMPARE(person->countriesNames.size(), 3);
        flushEvents();
        picture = grabToImage(window, QStringLiteral("customers-person-editor-") + language);
        // The top right corner, clear of the short name "Anna", must be the white background.
        QVERIFY(isNear(colourIn(picture, window, person->firstName, QPoint(person->firstName->width() - 6, 6)), Qt::white, 10));
        QVERIFY(countNear(picture, areaIn(picture, window, person->firstName).adjusted(4, 4, -4, -4), QColor(0x1c, 0x1c, 0x1e), 60)
                > 15);
        QVERIFY(person->firstName->height() >= 44);
        QVERIFY(provinceCaptioned(person, language));
        // Further down: the consents, the given one on.
        person->scrollView->ensureWidgetVisible(person->notes);
        flushEvents();
        picture = grabToImage(window, QStringLiteral("customers-person-editor-privacy-") + language);
        // A green above 150 would also be found on plain white (255), so the next check requires
        // the marketing analysis switch, off in storedCustomer(), to look different.
        QVERIFY(colourIn(picture, window, person->authSensitiveData, QPoint(10, person->authSensitiveData->height() / 2))
                    .green()
                > 150);
        QVERIFY(!isNear(colourIn(picture, window, person->authMarketingAnalysis, QPoint(10, person->authMarketingAnalysis->height() / 2)),
                        colourIn(picture, window, person->authSensitiveData, QPoint(10, person->authSensitiveData->height() / 2)), 30));
        person->scrollView->ensureWidgetVisible(person->firstName);

        // The country picker open over it.
        person->country->setFocus(Qt::MouseFocusReason);
        // Focusing the country field is what opens the panel, and it must be there without
        // waiting.
        QWidget* panel = InputViews::shownPanel();
        QVERIFY(panel);
        flushEvents();
        picture = grabToImage(window, QStringLiteral("customers-country-picker-") + language);
        const QRect panelArea = areaIn(picture, window, panel);
        // The picture's height is in device pixels, the area in window units: 2048 pixels at ratio
        // 2 make 1024, so the panel must reach at least 1022.
        QVERIFY(panelArea.bottom() >= picture.height() / picture.devicePixelRatio() - 2);
        // A blank panel would show only a few colours; the smoothed edges of drawn text bring many
        // more.
        QVERIFY(colourCount(picture, panelArea) > 20);
        person->country->clearFocus();
        pop(world_->navigation());

        // The company's editor, filled in.
        EditLegalPersonViewController* company = world_->openCompany(storedCustomer(true), false);
        QTRY_COMPARE(company->countriesNames.size(), 3);
        flushEvents();
        picture = grabToImage(window, QStringLiteral("customers-company-editor-") + language);
        QVERIFY(countNear(picture, areaIn(picture, window, company->vatNumber).adjusted(4, 4, -4, -4), QColor(0x1c, 0x1c, 0x1e), 60)
                > 15);
        QVERIFY(isNear(colourIn(picture, window, company->btCopyVatCode, QPoint(8, company->btCopyVatCode->height() / 2)),
                       kLookBlue));
        // The VAT number at least as wide as the fiscal code beside it, the copy button under
        // it, whole.
        const QRect vatArea = areaIn(picture, window, company->vatNumber);
        // Both areas are in window coordinates, so they can be compared whatever the fields'
        // parents are.
        const QRect fiscalArea = areaIn(picture, window, company->fiscalCode);
        QVERIFY(vatArea.width() >= fiscalArea.width());
        QCOMPARE(vatArea.top(), fiscalArea.top());
        const QRect copyArea = areaIn(picture, window, company->btCopyVatCode);
        QVERIFY(copyArea.top() > vatArea.bottom());
        QCOMPARE(copyArea.left(), vatArea.left());
        // Narrower than its size hint, the button would cut its caption.
        QVERIFY(copyArea.width() >= company->btCopyVatCode->sizeHint().width());

        QVERIFY(provinceCaptioned(company, language));
    }
};

BREVAN_TEST(CustomerScreensLookTests)
#include "CustomerScreensLookTests.moc"
