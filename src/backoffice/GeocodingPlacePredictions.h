#pragma once
#include "platform/PlaceAutocomplete.h"

class GoogleAddress;

// The place search's predictions on a desktop: the addresses that the geocoding service of the
// setting "ST_GEOCODINGSERVICE" finds for the typed text, asked with the store's places key
// (StateController::findPlacePredictions). Each comes with its place id, which the editors
// then look up (StateController::geocodePlace).
class GeocodingPlacePredictionProvider : public PlacePredictionProvider
{
public:
    void findPredictions(const QString& text, const AutocompleteFilter& filter, Completion done) override;
};

// The predictions of an answered search, as many as the place search shows: each result's
// place id, its street as the first line and the rest of its address as the second.
QList<AutocompletePrediction> placePredictions(const GoogleAddress& reply);

// Makes it the place search's provider (at start-up).
void installGeocodingPlacePredictions();
