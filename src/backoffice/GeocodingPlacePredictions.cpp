#include "backoffice/GeocodingPlacePredictions.h"

#include "backoffice/StateController.h"
#include "records/PlaceRecords.h"

namespace {
// What the service calls a search that went through, with or without results. Its every answer
// says so; an error reply is read without it.
bool isAnsweredGeocodingStatus(const std::optional<QString>& status)
{
    return status && (*status == QLatin1String("OK") || *status == QLatin1String("ZERO_RESULTS"));
}

// The service's words are shown on the console only, and only so much of them.
constexpr qsizetype kGeocodingStatusLength = 40;
}

QList<AutocompletePrediction> placePredictions(const GoogleAddress& reply)
{
    QList<AutocompletePrediction> predictions;
    const auto results = reply.results.value_or(QList<std::shared_ptr<GoogleAddressContent>>());
    for (const auto& result : results) {
        if (!result || predictions.size() >= AutocompleteViewController::kMaximumPredictions)
            continue;
        AutocompletePrediction prediction;
        prediction.placeID = result->place_id;
        const QString address = result->formatted_address.value_or(QString());
        // "Via Roma, 12, 20121 Milano MI, Italy": the street first, the rest below it.
        const qsizetype split = address.indexOf(QStringLiteral(", "), address.indexOf(QStringLiteral(", ")) + 2);
        prediction.primaryText = split > 0 ? address.left(split) : address;
        prediction.secondaryText = split > 0 ? address.mid(split + 2) : QString();
        predictions.append(prediction);
    }
    return predictions;
}

void GeocodingPlacePredictionProvider::findPredictions(const QString& text, const AutocompleteFilter&, Completion done)
{
    StateController::shared().findPlacePredictions(text, [done = std::move(done)](std::shared_ptr<GoogleAddress> reply) {
        if (!reply || !reply->status) {
            done(std::nullopt, QStringLiteral("the place service did not answer"));
            return;
        }
        if (!isAnsweredGeocodingStatus(reply->status)) {
            done(std::nullopt, QStringLiteral("the place service refused the search (%1)")
                                   .arg(reply->status->left(kGeocodingStatusLength)));
            return;
        }
        done(placePredictions(*reply), QString());
    });
}

void installGeocodingPlacePredictions()
{
    PlacePredictionProvider::install(std::make_shared<GeocodingPlacePredictionProvider>());
}
