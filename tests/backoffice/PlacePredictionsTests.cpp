// The desktop's place predictions: the geocoding service on 127.0.0.1 asked for the typed
// address with the store's key, its results read as predictions (with their place ids, at most
// twenty), and its refusals and silences told as failures.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/GeocodingPlacePredictions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace backoffice_testing;

namespace {
// Builds a reply body with addresses and place ids numbered from 1; a count of 0 gives an empty
// results array.
QByteArray geocodingResults(int count, const QString& status = QStringLiteral("OK"))
{
    QJsonArray results;
    for (int n = 1; n <= count; ++n)
        results.append(QJsonObject{{"formatted_address", QStringLiteral("Via Roma, %1, 20121 Milano MI, Italia").arg(n)},
                                   {"place_id", QStringLiteral("place-%1").arg(n)}});
    return QJsonDocument(QJsonObject{{"results", results}, {"status", status}}).toJson(QJsonDocument::Compact);
}

// The predictions as text: "id: first line / second line", or "failed: why".
QString describePredictions(const std::optional<QList<AutocompletePrediction>>& found, const QString& error)
{
    // No list means failure and brings in the error text. An empty list is a successful search and
    // gives "0 " instead.
    if (!found)
        return QStringLiteral("failed: ") + error;
    QStringList lines;
    for (const AutocompletePrediction& prediction : *found)
        lines << prediction.placeID.value_or(QStringLiteral("-")) + QStringLiteral(": ") + prediction.primaryText
                     + QStringLiteral(" / ") + prediction.secondaryText;
    // The count covers the whole list but only the first prediction is written out. value(0) gives
    // an empty string when there is none, where first() would need an entry.
    return QString::number(found->size()) + QStringLiteral(" ") + lines.value(0);
}
}

class PlacePredictionsTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;

private Q_SLOTS:
    void init()
    {
        useFakeBackOffice(server_);
        UserDefaults::standard().setString(SettingsController::Keys::geocodingService, QString::fromLatin1(server_.baseUrl()));
        // The plus sign is there on purpose: left bare in a query it can be read as a blank, so
        // the request must carry it as %2B.
        DefaultsController::shared().googleApiKey = QStringLiteral("K3y+secret");
    }

    // The controller is shared by the whole process, so the key would otherwise outlive the test.
    void cleanup() { DefaultsController::shared().googleApiKey.clear(); }

    void theServiceAnswers_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("predictions");
        // The address is split after the house number, not at its first comma: "Via Roma, 1" is
        // the first line and "20121 Milano MI, Italia" the second.
        QTest::newRow("two addresses") << Reply::json(200, geocodingResults(2))
                                       << "2 place-1: Via Roma, 1 / 20121 Milano MI, Italia";
        // 45 results are sent and 20 come back, still starting with the first one.
        QTest::newRow("at most twenty") << Reply::json(200, geocodingResults(45)) << "20 place-1: Via Roma, 1 / 20121 Milano MI, Italia";
        QTest::newRow("nothing found") << Reply::json(200, geocodingResults(0, "ZERO_RESULTS")) << "0 ";
        // Without a comma the whole address is the first line and the second stays empty. The dash
        // shows that the result had no place id.
        QTest::newRow("an address of one part") << Reply::json(200, R"({"results":[{"formatted_address":"Milano"}],"status":"OK"})")
                                                << "1 -: Milano / ";
        // The failure names the service's status, not its error_message.
        QTest::newRow("refused by the service")
            << Reply::json(200, R"({"results":[],"status":"REQUEST_DENIED","error_message":"The key is invalid"})")
            << "failed: the place service refused the search (REQUEST_DENIED)";
        QTest::newRow("HTTP 500") << Reply::json(500, "{}") << "failed: the place service did not answer";
        // The HTTP status outweighs an OK in the body, and its number then takes the place of the
        // service's status in the text. The empty object of the row before has no status to read,
        // so it counts as no answer.
        QTest::newRow("HTTP 500 saying OK") << Reply::json(500, R"({"status":"OK","results":[{"place_id":"x"}]})")
                                            << "failed: the place service refused the search (500)";
        QTest::newRow("a reply without its status") << Reply::json(200, R"({"results":[]})")
                                                    << "failed: the place service did not answer";
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "failed: the place service did not answer";
    }
    void theServiceAnswers()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, predictions);
        // The reply is registered for the bare path; the query is checked below from the recorded
        // request.
        server_.on("GET", "/maps/api/geocode/json", reply);
        GeocodingPlacePredictionProvider provider;
        auto done = outcome<QString>();
        auto completion = done->completion();
        provider.findPredictions(QStringLiteral("via roma"), AutocompleteFilter{AutocompleteFilter::addressType},
                                 [completion](std::optional<QList<AutocompletePrediction>> found, const QString& error) {
                                     completion(describePredictions(found, error));
                                 });
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, predictions);
        // The blank of the typed text must arrive as %20 and the plus of the key as %2B.
        QCOMPARE(server_.requests().first().target, QByteArray("/maps/api/geocode/json?address=via%20roma&key=K3y%2Bsecret"));
        QCOMPARE(done->overlayCountDuringCompletion, 0);
    }
};

BREVAN_TEST(PlacePredictionsTests)
#include "PlacePredictionsTests.moc"
