/*
 * Builds the search bar and table that the pickers share and turns user input into calls on the
 * subclass. Rows flow from dataSource through reloadData into the table, and a tap travels back as
 * a row index that recordAt resolves against the same list. Typed text waits in pendingSearchText_
 * until the timer fires, then goes to filterDataSourceWithSearchText, whose reply is expected to
 * come back through setRows. The opener's flags and rows are read in viewDidLoad, so they have to
 * be set before that.
 */
#include "ui/PopupSelectorScreen.h"

#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The close button's cross, drawn.
QIcon crossIcon()
{
    // The strokes run from 12 to 32 in a 44-pixel square, which leaves a 12-pixel margin on each
    // side.
    QPixmap pixmap(44, 44);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 122, 255), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(12, 12, 32, 32);
    painter.drawLine(32, 12, 12, 32);
    return QIcon(pixmap);
}
}

// Members are initialised in the order the header declares them: searchRow_ must stay ahead of the
// two widgets that take it as their parent.
PopupSelectorScreen::PopupSelectorScreen(QWidget* parent)
    : ViewController(parent), searchRow_(new QWidget(this)), searchBar_(new QLineEdit(searchRow_)),
      searchCancel_(new QPushButton(QStringLiteral("Cancel"), searchRow_)), tableView_(new QListWidget(this)),
      searchTimer_(new QTimer(this))
{
    searchBar_->setObjectName(QStringLiteral("searchBar"));
    searchBar_->setPlaceholderText(localized(QStringLiteral("Search")));
    searchCancel_->setObjectName(QStringLiteral("searchCancelButton"));
    searchCancel_->setFlat(true);
    searchCancel_->hide();
    tableView_->setObjectName(QStringLiteral("tableView"));
    auto* row = new QHBoxLayout(searchRow_);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(searchBar_, 1);
    row->addWidget(searchCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchRow_);
    layout->addWidget(tableView_, 1);
    searchTimer_->setObjectName(QStringLiteral("searchTimer"));
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(kSearchDelayMs);
}

void PopupSelectorScreen::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Asked here and not in the constructor, where a subclass's override would not be called yet.
    if (hasCloseButton()) {
        auto* close = new BarButtonItem(crossIcon(), [this] { dismissView(); }, this);
        close->setObjectName(QStringLiteral("cancelButton"));
        navigationItem()->setLeftBarButtonItem(close);
    }
    if (!shouldBeAddButtonHidden) {
        auto* add = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { addNewObject(); }, this);
        add->setObjectName(QStringLiteral("addButton"));
        navigationItem()->setRightBarButtonItem(add);
    }
    searchBar_->installEventFilter(this);
    // Every change restarts the delay: one search per pause in typing, with the last text.
    connect(searchBar_, &QLineEdit::textChanged, this, [this](const QString& text) {
        pendingSearchText_ = text;
        searchTimer_->start();
    });
    // Text deleted by hand arrives as an empty string; only cancelSearch passes no text at all.
    connect(searchTimer_, &QTimer::timeout, this, [this] { filterDataSourceWithSearchText(pendingSearchText_); });
    // The keyboard's search key only ends editing.
    connect(searchBar_, &QLineEdit::returnPressed, searchBar_, [this] { searchBar_->clearFocus(); });
    connect(searchCancel_, &QPushButton::clicked, this, &PopupSelectorScreen::cancelSearch);
    // The table index serves as the index into dataSource, so both must keep the same order and
    // length.
    connect(tableView_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { didSelectRow(tableView_->row(item)); });
    layOutSearchBar();
    reloadData();
}

void PopupSelectorScreen::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Repeated on each appearance, so a flag changed after loading still takes effect.
    layOutSearchBar();
}

void PopupSelectorScreen::layOutSearchBar()
{
    searchRow_->setVisible(!shouldBeSearchBarHidden);
}

bool PopupSelectorScreen::eventFilter(QObject* watched, QEvent* event)
{
    // QLineEdit has no signal for gaining focus, hence the event filter. Losing focus does not
    // hide the button; only cancelSearch does.
    if (watched == searchBar_ && event->type() == QEvent::FocusIn)
        searchCancel_->show();
    return ViewController::eventFilter(watched, event);
}

bool PopupSelectorScreen::firePendingSearch()
{
    if (!searchTimer_->isActive())
        return false;
    // Stopped first, so that the same text is not searched a second time when the delay runs out.
    searchTimer_->stop();
    filterDataSourceWithSearchText(pendingSearchText_);
    return true;
}

void PopupSelectorScreen::cancelSearch()
{
    searchBar_->clear();
    // Must follow clear(): emptying a filled bar emits textChanged, which restarts the timer, and
    // a second search with empty text would follow 2000 ms later.
    searchTimer_->stop();
    searchCancel_->hide();
    searchBar_->clearFocus();
    filterDataSourceWithSearchText(std::nullopt);
}

QStringList PopupSelectorScreen::rowTitles() const
{
    QStringList titles;
    for (int row = 0; row < tableView_->count(); ++row)
        titles.append(tableView_->item(row)->text());
    return titles;
}

void PopupSelectorScreen::reloadData()
{
    tableView_->clear();
    if (!dataSource)
        return;
    for (const auto& record : std::as_const(*dataSource)) {
        // A null record still gets a blank row; skipping it would shift the later rows against
        // dataSource.
        auto* item = new QListWidgetItem(record ? record->displayName() : QString(), tableView_);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(0, 44));
    }
}

void PopupSelectorScreen::setRows(const NameableList& rows)
{
    dataSource = rows;
    reloadData();
}

std::shared_ptr<INameable> PopupSelectorScreen::recordAt(int row) const
{
    // With three records, rows 0 to 2 pass and row 3 gives null. A null entry inside the range
    // also comes back as null, so callers need just one check.
    if (!dataSource || row < 0 || row >= dataSource->size())
        return nullptr;
    return dataSource->at(row);
}

void PopupSelectorScreen::dismissView()
{
    dismiss(true);
}

void PopupSelectorScreen::showAddNewPrompt(const QString& message, std::function<void(const QString&)> apply)
{
    auto* alert = new AlertController(localized(Util::kAppTitle), localized(message));
    alert->addTextField([](AlertTextField* field) { Util::configurePromptTextField(field); });
    alert->addAction(localized(QStringLiteral("Apply")), AlertAction::Style::Default, [alert, apply] {
        // Read when Apply is chosen, not when the prompt is built, so the alert must still exist
        // then. An empty field hands on an empty string.
        const QList<AlertTextField*> fields = alert->textFields();
        apply(fields.isEmpty() ? QString() : fields.first()->text());
    });
    // No handler: cancelling leaves the picker open and unchanged.
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(alert, true);
}
