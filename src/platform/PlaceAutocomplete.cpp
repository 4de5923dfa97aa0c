/*
 * Turns typing into place searches and lists the answers for the user to choose from. Each change
 * of the text restarts a single-shot timer; when it fires, search() asks the installed provider,
 * and the answer comes back through a callback that may outlive the screen. searchNumber_ ties an
 * answer to its search, so that one overtaken by a newer search or a cancel is not listed.
 * predictions_ and the rows of the list are filled together and share their indexes, which is how
 * a tapped row finds its prediction.
 */
#include "platform/PlaceAutocomplete.h"

#include "platform/ListRowDelegate.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
std::shared_ptr<PlacePredictionProvider>& placeProviderSlot()
{
    // Made on first use and shared by every search screen of the process.
    static std::shared_ptr<PlacePredictionProvider> provider;
    return provider;
}

// The row's text: the place, then where it is.
QString placePredictionText(const AutocompletePrediction& prediction)
{
    if (prediction.secondaryText.isEmpty())
        return prediction.primaryText;
    if (prediction.primaryText.isEmpty())
        return prediction.secondaryText;
    // The line break separates the two parts; choosePrediction() turns it into a comma.
    return prediction.primaryText + QStringLiteral("\n") + prediction.secondaryText;
}
}

void PlacePredictionProvider::install(std::shared_ptr<PlacePredictionProvider> provider)
{
    placeProviderSlot() = std::move(provider);
}

std::shared_ptr<PlacePredictionProvider> PlacePredictionProvider::installed()
{
    return placeProviderSlot();
}

AutocompleteViewController::AutocompleteViewController(QWidget* parent)
    : ViewController(parent)
    , searchField_(new QLineEdit(this))
    , cancelButton_(new QPushButton(this))
    , predictionsList_(new QListWidget(this))
    , typingTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("autocompleteViewController"));
    searchField_->setObjectName(QStringLiteral("placeSearchField"));
    searchField_->setPlaceholderText(localized(QStringLiteral("PlaceSearchPlaceholder")));
    searchField_->setClearButtonEnabled(true);
    cancelButton_->setObjectName(QStringLiteral("placeSearchCancel"));
    cancelButton_->setText(localized(QStringLiteral("Cancel")));
    predictionsList_->setObjectName(QStringLiteral("placePredictions"));
    // The street in bold over its town, 16 pixels in, as every list's rows.
    predictionsList_->setItemDelegate(
        new ListRowDelegate(ListRowDelegate::Kind::TitlesOverDetails, kPredictionRowHeight, predictionsList_));
    predictionsList_->setUniformItemSizes(true);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 8);
    bar->setSpacing(12);
    bar->addWidget(searchField_, 1);
    bar->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(predictionsList_, 1);

    typingTimer_->setSingleShot(true);
    typingTimer_->setInterval(kTypingDelayMs);
    // The text is read when the timer fires, so the search uses what the field holds then.
    connect(typingTimer_, &QTimer::timeout, this, [this] { search(searchField_->text()); });
    // Starting a running timer begins its wait again: keys 200 ms apart lead to one search, 400 ms
    // after the last.
    connect(searchField_, &QLineEdit::textChanged, this, [this] { typingTimer_->start(); });
    connect(cancelButton_, &QPushButton::clicked, this, &AutocompleteViewController::cancel);
    connect(predictionsList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choosePrediction(predictionsList_->row(item)); });
}

AutocompleteViewController::~AutocompleteViewController() = default;

void AutocompleteViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    searchField_->setFocus();
}

bool AutocompleteViewController::firePendingSearch()
{
    if (!typingTimer_->isActive())
        return false;
    // Stopped first, or the timer would run the same search a second time.
    typingTimer_->stop();
    search(searchField_->text());
    return true;
}

void AutocompleteViewController::search(const QString& typed)
{
    // Counted before the text is looked at, so emptying the field also outdates an answer still on
    // its way. If "Ma" is search 1 and clearing the field makes 2, the answer to 1 no longer
    // matches and the list stays empty.
    const int number = ++searchNumber_;
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        showPredictions({});
        return;
    }
    // Blank text has returned by now, so the delegate hears of a request only when there is
    // something to look up.
    if (auto* receiver = delegate.get())
        receiver->didRequestAutocompletePredictions(this);
    // This copy keeps the provider alive through the call below, even if another is installed
    // meanwhile.
    const std::shared_ptr<PlacePredictionProvider> provider = PlacePredictionProvider::installed();
    if (!provider) {
        // The screen may be gone by the time the posted call runs; the QPointer is null then.
        QPointer<AutocompleteViewController> self(this);
        postToMainThread([self] {
            if (!self)
                return;
            if (auto* receiver = self->delegate.get()) {
                receiver->didUpdateAutocompletePredictions(self);
                receiver->didFailAutocompleteWithError(self, QStringLiteral("no place search is available"));
            }
        });
        return;
    }
    // The trimmed text is sent, with the filter as it stands at this moment.
    provider->findPredictions(
        text, autocompleteFilter,
        [self = QPointer<AutocompleteViewController>(this), number](std::optional<QList<AutocompletePrediction>> found,
                                                                     const QString& error) {
            if (!self)
                return;
            AutocompleteViewControllerDelegate* receiver = self->delegate.get();
            // Told before the search number is compared, so an overtaken search still has its
            // request matched by an answer.
            if (receiver)
                receiver->didUpdateAutocompletePredictions(self);
            // Checked again because the delegate may have deleted the screen, started another
            // search or cancelled during the call above.
            if (!self || number != self->searchNumber_)
                return; // a later search is under way
            // A failure leaves the earlier predictions listed.
            if (!found) {
                if (receiver)
                    receiver->didFailAutocompleteWithError(self, error);
                return;
            }
            self->showPredictions(*found);
        });
}

void AutocompleteViewController::showPredictions(const QList<AutocompletePrediction>& predictions)
{
    // Cut before the rows are made, so both hold the same entries: 25 matches give 20 predictions
    // and 20 rows.
    predictions_ = predictions.mid(0, kMaximumPredictions);
    predictionsList_->clear();
    for (const AutocompletePrediction& prediction : std::as_const(predictions_)) {
        // A prediction with a town alone shows it as its title.
        const bool titled = !prediction.primaryText.isEmpty();
        auto* item = new QListWidgetItem(titled ? prediction.primaryText : prediction.secondaryText, predictionsList_);
        item->setData(ListRowDelegate::kSubtitleRole, titled ? prediction.secondaryText : QString());
    }
}

void AutocompleteViewController::choosePrediction(int row)
{
    if (row < 0 || row >= predictions_.size())
        return;
    const AutocompletePrediction& prediction = predictions_.at(row);
    // Filled with copies, so the place stays whole if the delegate's reaction replaces
    // predictions_.
    AutocompletePlace place;
    place.placeID = prediction.placeID;
    place.name = prediction.primaryText;
    // "1 High Street" over "Leeds" becomes "1 High Street, Leeds"; with one part empty there is no
    // comma.
    place.formattedAddress = placePredictionText(prediction).replace(QLatin1Char('\n'), QStringLiteral(", "));
    if (auto* receiver = delegate.get())
        receiver->didAutocompleteWithPlace(this, place);
}

void AutocompleteViewController::cancel()
{
    typingTimer_->stop();
    // A search already sent cannot be called back, but its answer no longer matches this number
    // and is not listed.
    ++searchNumber_;
    if (auto* receiver = delegate.get())
        receiver->wasCancelled(this);
}
