#pragma once
#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AutocompleteViewController;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// The place search of the tablet platform, as our own screen: a search field over a list of
// the places that match what is typed (the predictions). The predictions come from the
// installed PlacePredictionProvider; choosing one hands the place to the delegate. The screen
// never closes itself: its presenter dismisses it.
//
//   auto* search = new AutocompleteViewController;
//   search->delegate = this;
//   search->autocompleteFilter.type = AutocompleteFilter::addressType;
//   present(search, true);

// What kind of place the search lists.
struct AutocompleteFilter
{
    static constexpr int noFilter = 0;
    static constexpr int addressType = 2; // street addresses only
    int type = noFilter;
};

// One match of the typed text. A prediction may come without a place id: the place cannot be
// looked up then.
struct AutocompletePrediction
{
    std::optional<QString> placeID;
    QString primaryText;   // the street and number, say
    QString secondaryText; // the town and country
};

// The place the user chose.
struct AutocompletePlace
{
    std::optional<QString> placeID;
    QString name;
    QString formattedAddress;
};

// Where the predictions come from. `done` gets the matches, or none and the error's
// description; it runs once, on the main thread.
class PlacePredictionProvider
{
public:
    using Completion = std::function<void(std::optional<QList<AutocompletePrediction>> predictions, QString error)>;

    virtual ~PlacePredictionProvider() = default;
    virtual void findPredictions(const QString& text, const AutocompleteFilter& filter, Completion done) = 0;

    // The provider of the searches started from now on; null leaves the search without one (it
    // then reports an error for every text).
    static void install(std::shared_ptr<PlacePredictionProvider> provider);
    static std::shared_ptr<PlacePredictionProvider> installed();
};

// What the search tells its delegate, on the main thread: a place chosen, a failed search (the
// screen stays open), the cancel button, and each request for predictions and its answer
// (every request is answered once, by predictions or by a failure).
class AutocompleteViewControllerDelegate
{
public:
    virtual ~AutocompleteViewControllerDelegate() = default;
    virtual void didAutocompleteWithPlace(AutocompleteViewController* viewController, const AutocompletePlace& place) = 0;
    virtual void didFailAutocompleteWithError(AutocompleteViewController* viewController, const QString& error) = 0;
    virtual void wasCancelled(AutocompleteViewController* viewController) = 0;
    virtual void didRequestAutocompletePredictions(AutocompleteViewController*) {}
    virtual void didUpdateAutocompletePredictions(AutocompleteViewController*) {}
};

class AutocompleteViewController : public ViewController
{
    Q_OBJECT
public:
    // The search runs once the user has paused typing this long.
    static constexpr int kTypingDelayMs = 400;
    // At most this many predictions are listed, whatever the provider finds.
    static constexpr int kMaximumPredictions = 20;
    // A prediction's row: its street over its town.
    static constexpr int kPredictionRowHeight = 60;

    explicit AutocompleteViewController(QWidget* parent = nullptr);
    ~AutocompleteViewController() override;

    DelegatePointer<AutocompleteViewControllerDelegate> delegate;
    AutocompleteFilter autocompleteFilter;

    QLineEdit* searchField() const { return searchField_; }
    QListWidget* predictionsList() const { return predictionsList_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // The delayed search, running from the last change of the text until it fires.
    QTimer* typingTimer() const { return typingTimer_; }
    // Runs the pending search now (tests); false when none is pending.
    bool firePendingSearch();

    QList<AutocompletePrediction> predictions() const { return predictions_; }
    // A tap on a listed prediction, and on the cancel button.
    void choosePrediction(int row);
    void cancel();

protected:
    void viewDidAppear(bool animated) override;

private:
    void search(const QString& text);
    void showPredictions(const QList<AutocompletePrediction>& predictions);

    QLineEdit* searchField_;
    QPushButton* cancelButton_;
    QListWidget* predictionsList_;
    QTimer* typingTimer_;
    QList<AutocompletePrediction> predictions_;
    // Only the answer to the latest search is listed.
    int searchNumber_ = 0;
};
