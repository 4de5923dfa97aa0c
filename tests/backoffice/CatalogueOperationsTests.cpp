// Catalogue master data against the fake back office on 127.0.0.1: the exact requests, what
// each completion receives on every kind of reply, the cached lists and the order of sizes.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "records/CatalogueLookupRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrderViews.h"

#include <QTest>

using namespace backoffice_testing;

namespace {
// Names the catalogue operation that a data row exercises, so two table-driven tests can run every
// operation through one switch in start(). That function calls the shared StateController and
// turns whatever the completion receives, plus the cached list where there is one, into a single
// text that rows can state literally. Before each row, init() clears the fake server, replaces the
// settings and shared state and logs in with country 1; a test then adds its reply rules, starts a
// call and waits on its Outcome. One table pins the request lines, the other the results for good,
// failed, undecodable and absent replies. The remaining tests cover the country without a login,
// country rates that were not loaded before, and overlapping loads.
enum class CatalogueCall {
    LoadSeasons,
    LoadSizeClasses,
    GetSizeClass,
    LoadVats,
    GetVat,
    LoadProducers,
    LoadProducerLines,
    LoadSizes,
    LoadColors,
    GetColorGroup,
    GenerateBarcode,
    LoadCountryVats,
    LoadFrameProducerLines,
    LoadLensProducerLines,
    LoadTreatmentProducerLines,
};

// The text arguments of a call: a search text (null: none) or a name.
struct Arguments
{
    // Null and empty differ here: {} leaves a null text, while {""} gives an empty text that still
    // counts as a search. Rows fill the members in order, so {"sun", 5} is a text and an id, and
    // {{}, 12} is an id without a text.
    QString text;
    qint64 id = 7;
    bool flag = true;
};

// Tests isNull() and not isEmpty(), so an empty search text still reaches the operation as a value
// and produces a filter.
std::optional<QString> optionalText(const QString& text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// An absent value becomes "~", which keeps it apart from a value that is present but empty.
QString shown(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("~"));
}

// Key is a pointer to the member to print, so one template serves records shown by name and those
// shown by code. The order of the list is kept, which lets rows check sorting: names A and B give
// "[A,B]", an empty list "[]". A null entry is printed as "null" instead of being dereferenced.
template <class R, class Key>
QString listed(const QList<std::shared_ptr<R>>& list, Key key)
{
    QStringList texts;
    for (const auto& entry : list)
        texts << (entry ? shown((*entry).*key) : QStringLiteral("null"));
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Takes lists that may be absent: no list gives "null" and an empty one "[]", so rows can tell a
// failed or not yet made load from one that found nothing.
template <class R, class Key>
QString listed(const std::optional<QList<std::shared_ptr<R>>>& list, Key key)
{
    return list ? listed(*list, key) : QStringLiteral("null");
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Sets the name and leaves the other fields at their defaults, which is enough because listed()
// prints just the one chosen member.
template <class T>
std::shared_ptr<T> named(const QString& name)
{
    auto record = std::make_shared<T>();
    record->name = name;
    return record;
}
}

// Qt Test keeps column values as QVariant, so both types need a metatype. The macro has to stand
// at global scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(CatalogueCall)
Q_DECLARE_METATYPE(Arguments)

class CatalogueOperationsTests : public QObject
{
    Q_OBJECT
    using Call = CatalogueCall;

    // One server serves all tests of the class, so its rules and recorded requests have to be
    // cleared between them; init() does this through useFakeBackOffice().
    FakeHttpServer server_;

    // Looks the shared object up on each use, because init() replaces it before every row and a
    // kept reference would point at the former one.
    StateController& state() { return StateController::shared(); }

    // Starts one operation; what its completion received, and the cached list it fills after
    // it, are written as text into `result`.
    void start(Call call, const Arguments& a, const std::shared_ptr<Outcome<QString>>& result)
    {
        // Copied into the lambdas below, it shares ownership of the Outcome, so an answer that
        // arrives after the test function has returned still has a valid target.
        auto done = result->completion();
        const std::optional<QString> text = optionalText(a.text);
        switch (call) {
        // Loads that fill a cache report the flag and then the cache as it stands inside the
        // completion. This checks that the cache is filled before the completion runs: a load that
        // completed first would still show the former list.
        case Call::LoadSeasons:
            return state().loadSeasons(text, [this, done](bool ok) {
                done(flag(ok) + QLatin1Char(' ') + listed(state()._seasons, &Season::name));
            });
        case Call::LoadSizeClasses:
            return state().loadSizeClasses(text, [this, done](bool ok) {
                done(flag(ok) + QLatin1Char(' ') + listed(state()._sizeClass, &SizeClass::name));
            });
        // Lookups of one record have no cache to show, so the text is the name of the record, or
        // "null" when none came.
        case Call::GetSizeClass:
            return state().getSizeClass(a.id, [done](std::shared_ptr<SizeClass> found) {
                done(found ? shown(found->name) : QStringLiteral("null"));
            });
        case Call::LoadVats:
            return state().loadVats(text, [this, done](bool ok) {
                done(flag(ok) + QLatin1Char(' ') + listed(state()._vat, &Vat::name));
            });
        case Call::GetVat:
            return state().getVat(a.id, [done](std::shared_ptr<Vat> found) {
                done(found ? shown(found->name) : QStringLiteral("null"));
            });
        case Call::LoadProducers:
            return state().loadProducers(text, [this, done](bool ok) {
                done(flag(ok) + QLatin1Char(' ') + listed(state()._producer, &Producer::name));
            });
        case Call::LoadProducerLines:
            return state().loadProducerLines(a.id, text, [this, done](bool ok) {
                done(flag(ok) + QLatin1Char(' ') + listed(state()._producerLine, &ProducerLine::name));
            });
        // Sizes are printed by code, the value their expected order is stated in.
        case Call::LoadSizes:
            return state().loadSizes(a.id, [this, done](bool ok) {
                done(flag(ok) + QLatin1Char(' ') + listed(state()._size, &Size::code));
            });
        case Call::LoadColors:
            return state().loadColors(a.id, text, [this, done](bool ok) {
                done(flag(ok) + QLatin1Char(' ') + listed(state()._color, &Color::name));
            });
        // Passes the text itself, since this lookup takes a name and not an optional search.
        // Printing the id with the name tells a found group, "4:Blu", from the placeholder "-1:~"
        // and from "null" for no group.
        case Call::GetColorGroup:
            return state().getColorGroup(a.text, [done](std::shared_ptr<ColorGroup> group) {
                done(group ? QString::number(group->colorGroupId.value_or(0)) + QLatin1Char(':') + shown(group->name)
                           : QStringLiteral("null"));
            });
        // The barcode type is fixed at 2, which the expected request lines repeat. The quotes make
        // an empty barcode visible as ''.
        case Call::GenerateBarcode:
            return state().generateBarcode(2, a.id, a.flag, [done](QString barcode) {
                done(QLatin1Char('\'') + barcode + QLatin1Char('\''));
            });
        // Reads the list through its accessor, which can hold no list at all; that case prints as
        // "null".
        case Call::LoadCountryVats:
            return state().loadCountryVats([this, done](bool ok) {
                done(flag(ok) + QLatin1Char(' ') + listed(state().countryVats(), &CountryVat::code));
            });
        // The three view loads hand their list straight to the completion, so no flag or cache is
        // printed: "null" stands for a failure and "[]" for an empty answer.
        case Call::LoadFrameProducerLines:
            return state().loadFrameProducerLines(a.id, text, [done](auto lines) {
                done(listed(lines, &WSFramesProducerLinesView::name));
            });
        case Call::LoadLensProducerLines:
            return state().loadLensProducerLines(a.id, text, [done](auto lines) {
                done(listed(lines, &WSLensProducerLinesView::name));
            });
        case Call::LoadTreatmentProducerLines:
            return state().loadTreatmentProducerLines(a.id, text, [done](auto lines) {
                done(listed(lines, &WSTreatmentsProducerLinesView::name));
            });
        }
    }

    // Sets just the country of the logged-in user, the value that the request for country VAT
    // rates filters by.
    void login(qint64 countryId)
    {
        auto reply = std::make_shared<UserValidationResponse>();
        reply->countryId = countryId;
        SettingsController::shared().setUserSettings(reply);
    }

    // What each cached list holds before a load, to show whether the load replaced it.
    void fillCaches()
    {
        // Each cache gets one entry that no reply contains. "[former]" in a result therefore means
        // the load left the cache alone, and any other list means it was replaced.
        state()._seasons = {named<Season>(QStringLiteral("former"))};
        state()._sizeClass = {named<SizeClass>(QStringLiteral("former"))};
        state()._vat = {named<Vat>(QStringLiteral("former"))};
        state()._producer = {named<Producer>(QStringLiteral("former"))};
        state()._producerLine = {named<ProducerLine>(QStringLiteral("former"))};
        auto size = std::make_shared<Size>();
        size->code = QStringLiteral("former");
        state()._size = {size};
        state()._color = {named<Color>(QStringLiteral("former"))};
        auto vat = std::make_shared<CountryVat>();
        vat->code = QStringLiteral("former");
        state().setCountryVats(QList<std::shared_ptr<CountryVat>>{vat});
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, so a server that could not start is
    // reported once and not as a timeout in every row.
    void initTestCase() { QVERIFY(server_.isListening()); }

    // Qt Test runs this before each data row as well as each plain test, so no row sees the rules,
    // settings or caches of another.
    void init()
    {
        useFakeBackOffice(server_);
        login(1);
    }

    // The overlay is shared by the whole process. Waiting for its count to reach 0 keeps a request
    // left over from a failed row from upsetting the count that the next row checks.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    // The login and the shared state outlive this class, so both are reset for whatever runs after
    // it in the same process.
    void cleanupTestCase()
    {
        SettingsController::shared().setUserSettings(nullptr);
        StateController::replaceShared();
    }

    // No rule is set for these rows, so each request gets the fallback 404. That is enough,
    // because the test looks at what was sent and not at the result.
    void sendsItsRequestLine_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<Arguments>("arguments");
        QTest::addColumn<QByteArray>("requestLine");

        // Builds the whole request line, so method, path, query and encoding are compared byte for
        // byte.
        const auto row = [](const char* name, Call call, Arguments arguments, const QByteArray& pathAndQuery) {
            QTest::newRow(name) << call << arguments << "GET " + odataPath + pathAndQuery + " HTTP/1.1";
        };
        row("seasons with a text", Call::LoadSeasons, {"inv"},
            "Seasons?$orderby=Name&$filter%20=%20substringof('inv',Name)");
        row("seasons without a text", Call::LoadSeasons, {}, "Seasons?$orderby=Name");
        // The empty text is not null, so the filter is still sent, with '' as its operand; the row
        // above, with a null text, sends none.
        row("seasons with an empty text", Call::LoadSeasons, {""},
            "Seasons?$orderby=Name&$filter%20=%20substringof('',Name)");
        // The quote is doubled for the OData literal, then the text is percent-encoded: "#"
        // becomes %23, "&" %26 and "=" %3D. Left bare, "&" would begin a second query option and
        // "#" would cut the rest off as a fragment.
        row("seasons: quotes doubled, a text cannot add options", Call::LoadSeasons, {"d'oro #1&$top=1"},
            "Seasons?$orderby=Name&$filter%20=%20substringof('d''oro%20%231%26$top%3D1',Name)");
        row("size classes match name or code", Call::LoadSizeClasses, {"4"},
            "SizeClasses?$orderby=Name&$filter%20=%20substringof('4',Name)%20or%20substringof('4',Code)");
        row("size classes without a text", Call::LoadSizeClasses, {}, "SizeClasses?$orderby=Name");
        row("one size class", Call::GetSizeClass, {{}, 12}, "SizeClasses?$filter=SizeClassId%20eq%2012");
        row("VAT codes with a text", Call::LoadVats, {"iva"},
            "Vats?$orderby=Name&$filter%20=%20substringof('iva',Name)");
        row("VAT codes without a text", Call::LoadVats, {}, "Vats?$orderby=Name");
        row("one VAT code", Call::GetVat, {{}, 22}, "Vats?$filter=VatId%20eq%2022");
        row("producers with a text", Call::LoadProducers, {"ray"},
            "Producers?$orderby=Name&$filter%20=%20substringof('ray',Name)");
        row("producers without a text", Call::LoadProducers, {}, "Producers?$orderby=Name");
        row("producer lines with a text, no ordering", Call::LoadProducerLines, {"sun", 5},
            "ProducerLines?$filter=ProducerId%20eq%205%20and%20substringof('sun',Name)");
        row("producer lines without a text", Call::LoadProducerLines, {{}, 5},
            "ProducerLines?$filter=ProducerId%20eq%205");
        row("sizes of a class", Call::LoadSizes, {{}, 3}, "Sizes?$filter=SizeClassId%20eq%203");
        row("colours with a text", Call::LoadColors, {"blu", 4},
            "Colors?$orderby=Name&$filter=ColorGroupId%20eq%204%20and%20substringof('blu',Name)");
        row("colours without a text", Call::LoadColors, {{}, 4}, "Colors?$orderby=Name&$filter=ColorGroupId%20eq%204");
        row("colour group by name", Call::GetColorGroup, {"Blu scuro"}, "ColorGroups?$filter=Name%20eq%20'Blu%20scuro'");
        // Here the doubled quote is also percent-encoded, giving %27%27, while the quotes around
        // the literal stay as they are.
        row("colour group: the name's quote doubled and encoded", Call::GetColorGroup, {"d'oro&x=1"},
            "ColorGroups?$filter=Name%20eq%20'd%27%27oro%26x%3D1'");
        row("barcode, default", Call::GenerateBarcode, {{}, 77, true},
            "GenerateBarcode?BarcodeTypeId=2&StyleId=77&IsDefault=true");
        row("barcode, not default", Call::GenerateBarcode, {{}, 77, false},
            "GenerateBarcode?BarcodeTypeId=2&StyleId=77&IsDefault=false");
        // The 1 comes from login(1) in init(); the id in the arguments, 7 by default, plays no
        // part in this call.
        row("country VAT rates of the login's country", Call::LoadCountryVats, {},
            "CountryVats?$filter=CountryId%20eq%201");
        // An id of 0 is sent as a real parent and does not drop the filter: it asks for the
        // entries whose ParentId is 0.
        row("frame lines, first level", Call::LoadFrameProducerLines, {{}, 0},
            "WSFramesProducerLinesView?$orderby=Name&$filter=ParentId%20eq%200");
        row("frame lines with a text", Call::LoadFrameProducerLines, {"x", 9},
            "WSFramesProducerLinesView?$orderby=Name&$filter=ParentId%20eq%209%20and%20substringof('x',Name)");
        row("lens lines with a text", Call::LoadLensProducerLines, {"var", 12},
            "WSLensProducerLinesView?$orderby=Name&$filter=ParentId%20eq%2012%20and%20substringof('var',Name)");
        row("treatment lines", Call::LoadTreatmentProducerLines, {{}, 3},
            "WSTreatmentsProducerLinesView?$orderby=Name&$filter=ParentId%20eq%203");
    }
    void sendsItsRequestLine()
    {
        QFETCH(Call, call);
        QFETCH(Arguments, arguments);
        QFETCH(QByteArray, requestLine);
        auto done = outcome<QString>();
        start(call, arguments, done);
        // wait() lingers briefly after the first call, so the two counts below would also catch a
        // second completion or a repeated request.
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(server_.requests().size(), 1);
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(request.body.isEmpty());
    }

    // Covers both ways of having no country: no user settings at all, and settings whose country
    // was not set. Each has to ask for country -1.
    void countryVatsBeforeAnyLoginAskForCountryMinusOne()
    {
        // Removes the login that init() made for this test.
        SettingsController::shared().setUserSettings(nullptr);
        auto done = outcome<QString>();
        start(Call::LoadCountryVats, {}, done);
        QVERIFY(done->wait());
        QCOMPARE(server_.requests().first().requestLine,
                 "GET " + odataPath + "CountryVats?$filter=CountryId%20eq%20-1 HTTP/1.1");
        SettingsController::shared().setUserSettings(std::make_shared<UserValidationResponse>());
        auto again = outcome<QString>();
        start(Call::LoadCountryVats, {}, again);
        QVERIFY(again->wait());
        // Both requests are in the server's record by now, so the second is read with last().
        QCOMPARE(server_.requests().last().requestLine,
                 "GET " + odataPath + "CountryVats?$filter=CountryId%20eq%20-1 HTTP/1.1");
    }

    void completesWithWhatCameBack_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received"); // the completion's value, then the cached list
        QTest::addColumn<bool>("overlay");    // whether the overlay and the indicator were shown

        // One shape yields four rows. The three kinds of failure share one expected text, because
        // a caller gets the same result from each of them.
        struct Shape
        {
            const char* name;
            Call call;
            QByteArray path;
            QByteArray body;     // a successful reply
            QString success;     // what it gives
            QString failure;     // what an error, an undecodable body and no answer give
            bool overlay = true;
        };
        // The replies are deliberately out of order. Producer lines keep the server's order,
        // "Zeta,Alfa", while sizes 44,S,40,M,42 come out as S,M,40,42,44: the letter sizes first,
        // then the numbers ascending. The colour group reply has two entries and the first is
        // taken. An overlay of false marks the two calls, getSizeClass and loadVats, that run
        // without showing it.
        const QList<Shape> shapes{
            {"loadSeasons", Call::LoadSeasons, "Seasons", R"({"value":[{"Name":"Inverno"},{"Name":"Estate"}]})",
             "true [Inverno,Estate]", "false [former]"},
            {"loadSizeClasses", Call::LoadSizeClasses, "SizeClasses", R"({"value":[{"Name":"Taglie"}]})",
             "true [Taglie]", "false [former]"},
            {"getSizeClass", Call::GetSizeClass, "SizeClasses", R"({"value":[{"Name":"Taglie"}]})", "Taglie", "null",
             false},
            {"loadVats", Call::LoadVats, "Vats", R"({"value":[{"Name":"IVA 22"}]})", "true [IVA 22]", "false [former]",
             false},
            {"getVat", Call::GetVat, "Vats", R"({"value":[{"Name":"IVA 22"}]})", "IVA 22", "null"},
            {"loadProducers", Call::LoadProducers, "Producers", R"({"value":[{"Name":"Sole"}]})", "true [Sole]",
             "false [former]"},
            {"loadProducerLines", Call::LoadProducerLines, "ProducerLines",
             R"({"value":[{"Name":"Zeta"},{"Name":"Alfa"}]})", "true [Zeta,Alfa]", "false [former]"},
            {"loadSizes", Call::LoadSizes, "Sizes",
             R"({"value":[{"Code":"44"},{"Code":"S"},{"Code":"40"},{"Code":"M"},{"Code":"42"}]})",
             "true [S,M,40,42,44]", "false [former]"},
            {"loadColors", Call::LoadColors, "Colors", R"({"value":[{"Name":"Blu"}]})", "true [Blu]", "false [former]"},
            {"getColorGroup", Call::GetColorGroup, "ColorGroups",
             R"({"value":[{"ColorGroupId":4,"Name":"Blu"},{"ColorGroupId":5,"Name":"Blu scuro"}]})", "4:Blu", "null"},
            {"generateBarcode", Call::GenerateBarcode, "GenerateBarcode", R"({"value":"8001234567890"})",
             "'8001234567890'", "''"},
            {"loadCountryVats", Call::LoadCountryVats, "CountryVats", R"({"value":[{"Code":"22"},{"Code":"10"}]})",
             "true [22,10]", "false [former]"},
            {"loadFrameProducerLines", Call::LoadFrameProducerLines, "WSFramesProducerLinesView",
             R"({"value":[{"ParentId":0,"KeyId":3,"Name":"Sole"}]})", "[Sole]", "null"},
            {"loadLensProducerLines", Call::LoadLensProducerLines, "WSLensProducerLinesView",
             R"({"value":[{"ParentId":0,"KeyId":3,"Name":"Progressive"}]})", "[Progressive]", "null"},
            {"loadTreatmentProducerLines", Call::LoadTreatmentProducerLines, "WSTreatmentsProducerLinesView",
             R"({"value":[{"ParentId":3,"KeyId":8,"Name":"Antiriflesso"}]})", "[Antiriflesso]", "null"},
        };
        const Reply odataError = Reply::json(500, R"({"odata.error":{"code":"","message":{"value":"boom"}}})");
        for (const Shape& shape : shapes) {
            const QByteArray path = odataPath + shape.path;
            // Returns a temporary byte array that lives to the end of the statement using it, so
            // constData() remains valid while newRow() reads it.
            const auto name = [&shape](const char* what) { return QByteArray(shape.name) + ": " + what; };
            QTest::newRow(name("success").constData()) << shape.call << path << Reply::json(200, shape.body) << shape.success
                                           << shape.overlay;
            QTest::newRow(name("HTTP error").constData()) << shape.call << path << odataError << shape.failure << shape.overlay;
            // The status is 200, so the failure has to come from decoding the body and not from
            // the HTTP status.
            QTest::newRow(name("undecodable body").constData()) << shape.call << path << Reply::json(200, "<html>busy</html>")
                                                    << shape.failure << shape.overlay;
            // The connection closes without a reply, and the completion still has to run, once,
            // with the failure value.
            QTest::newRow(name("no answer").constData()) << shape.call << path << Reply::closeWithoutAnswer() << shape.failure
                                             << shape.overlay;
        }

        // The rules of single entries, empty lists and placeholders.
        const QByteArray empty = R"({"value":[]})";
        const QByteArray two = R"({"value":[{"Name":"A"},{"Name":"B"}]})";
        // An empty list is a successful answer here: it replaces "former" and the flag is true.
        QTest::newRow("loadSeasons: an empty list empties the cache")
            << Call::LoadSeasons << odataPath + "Seasons" << Reply::json(200, empty) << "true []" << true;
        QTest::newRow("loadSizes: an empty list empties the cache")
            << Call::LoadSizes << odataPath + "Sizes" << Reply::json(200, empty) << "true []" << true;
        // A lookup by id accepts exactly one entry, so two are treated like none.
        QTest::newRow("getSizeClass: two entries give null")
            << Call::GetSizeClass << odataPath + "SizeClasses" << Reply::json(200, two) << "null" << false;
        QTest::newRow("getVat: two entries give null")
            << Call::GetVat << odataPath + "Vats" << Reply::json(200, two) << "null" << true;
        QTest::newRow("getVat: an empty list gives null")
            << Call::GetVat << odataPath + "Vats" << Reply::json(200, empty) << "null" << true;
        // An empty answer gives a group with id -1 and no name, whereas an error gives "null", so
        // callers can tell an unknown name from a failed request.
        QTest::newRow("getColorGroup: no match gives the placeholder")
            << Call::GetColorGroup << odataPath + "ColorGroups" << Reply::json(200, empty) << "-1:~" << true;
        QTest::newRow("generateBarcode: no value gives the empty text")
            << Call::GenerateBarcode << odataPath + "GenerateBarcode" << Reply::json(200, "{}") << "''" << true;
        // Unlike the other cached lists, an empty answer counts as a failure here, and the rates
        // already held stay in use.
        QTest::newRow("loadCountryVats: an empty list keeps the former rates")
            << Call::LoadCountryVats << odataPath + "CountryVats" << Reply::json(200, empty) << "false [former]"
            << true;
        QTest::newRow("loadLensProducerLines: an empty list")
            << Call::LoadLensProducerLines << odataPath + "WSLensProducerLinesView" << Reply::json(200, empty) << "[]"
            << true;
    }
    void completesWithWhatCameBack()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        QFETCH(bool, overlay);
        // Has to come before the call, so that a failed load shows "former" and not an empty
        // cache.
        fillCaches();
        // The rule names the path without its query; the request lines are checked by the other
        // table.
        server_.on("GET", path, reply);
        auto done = outcome<QString>();
        start(call, {QStringLiteral("Blu")}, done);
        // Checked before the event loop runs again, so the overlay has to appear during the call
        // itself and not when the request gets going.
        QCOMPARE(ProgressOverlay::current().count(), overlay ? 1 : 0);
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, received);
        // Let go before the completion runs.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
        // The text is read with the count back at 0, so this relies on the overlay keeping its
        // last text. Calls without an overlay are skipped, as the text would say nothing about
        // them.
        if (overlay)
            QCOMPARE(ProgressOverlay::current().text(), QStringLiteral("Loading..."));
        QCOMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(!NetworkActivityIndicator::isVisible());
    }

    // Complements the row where the former rates are kept: with no list held before, an empty
    // answer leaves it absent and does not store an empty list.
    void countryVatsNeverLoadedStayNullOnAnEmptyList()
    {
        state().setCountryVats(std::nullopt);
        server_.on("GET", odataPath + "CountryVats", Reply::json(200, R"({"value":[]})"));
        auto done = outcome<QString>();
        start(Call::LoadCountryVats, {}, done);
        QVERIFY(done->wait());
        QCOMPARE(done->value, QStringLiteral("false null"));
    }

    void theLoadAnsweredLastFillsTheCache()
    {
        // The later rule answers first when both match.
        server_.on("GET", odataPath + "Producers", Reply::json(200, R"({"value":[{"Name":"fast"}]})"));
        // Matches just the search for "slow"; the other search falls through to the rule above,
        // which matches any request for producers.
        server_.onRequest([](const auto& request) { return request.target.contains("substringof('slow'"); },
                          [](const auto&) {
                              auto reply = Reply::json(200, R"({"value":[{"Name":"slow"}]})");
                              // The delay makes the first request answer last, well after the
                              // short extra wait that follows the fast one.
                              return reply.after(std::chrono::milliseconds(300));
                          });
        auto slow = outcome<QString>();
        auto fast = outcome<QString>();
        // Started first and answered last, so the order of requests and the order of answers
        // differ.
        start(Call::LoadProducers, {QStringLiteral("slow")}, slow);
        start(Call::LoadProducers, {QStringLiteral("fast")}, fast);
        QVERIFY(fast->wait());
        QVERIFY(slow->wait());
        // Each value was recorded when its own completion ran, so the fast load shows its list
        // although the slow one has replaced the cache since.
        QCOMPARE(fast->value, QStringLiteral("true [fast]"));
        QCOMPARE(slow->value, QStringLiteral("true [slow]"));
        // The cache follows the order of answers, not of requests: it ends with "slow" although
        // "fast" was asked for later.
        QCOMPARE(listed(state()._producer, &Producer::name), QStringLiteral("[slow]"));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc file generated from it has to be
// included below, after the class definition.
BREVAN_TEST(CatalogueOperationsTests)
#include "CatalogueOperationsTests.moc"
