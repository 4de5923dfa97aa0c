/*
 * Shows goods entrances for a filter and lets the user narrow them by certification, days and
 * supplier. The filter controls write into one shared filter object and then call reloadList,
 * which sends its four values to StateController; a successful answer replaces entranceGoods, and
 * reloadData rebuilds the rows from that list. viewDidLoad has to build the widgets before
 * resetFilter and the first reloadList, because both work on them. Days are chosen on a panel that
 * opens when a zero-sized line edit takes the focus, and the picker handler updates the filter at
 * once, so Done merely closes the panel and reloads. Load callbacks hold a QPointer to the screen
 * and return early when it is gone.
 */
#include "catalog/entrance/EntranceGoodsViewController.h"

#include "catalog/containers/StockLooks.h"
#include "catalog/entrance/EntranceGoodsDetailViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Toolbar.h"
#include "records/ContainerRecords.h"
#include "records/StoreSetupRecords.h"
#include "ui/MenuButton.h"
#include "ui/PopupSelectorViewController.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Plain text is forced because a QLabel otherwise guesses the format: a supplier name or document
// number containing something like "<b>" would be rendered as markup instead of being shown as it
// is.
QLabel* entranceCellLabel(QWidget* parent, const char* name, const char* style)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QLatin1String(style));
    return label;
}

// The line is a frame with a fixed height of one pixel and a grey background; its width comes from
// the layout it is put in.
QFrame* entranceRule(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgb(211, 211, 211);"));
    return line;
}
}

// The labels take the cell as their parent, so Qt deletes them together with it and the raw
// pointers need no clean-up. They are created without text; reloadData fills them for each row.
EntranceGoodsCell::EntranceGoodsCell(QWidget* parent)
    : QWidget(parent)
    , lfProvenience(entranceCellLabel(this, "lfProvenience", "font-size: 17px; font-weight: bold;"))
    , lfDocumentNumber(entranceCellLabel(this, "lfDocumentNumber", "font-size: 15px;"))
    , lfDocumentDate(entranceCellLabel(this, "lfDocumentDate", "font-size: 15px;"))
    , lfEntranceNumber(entranceCellLabel(this, "lfEntranceNumber", "font-size: 15px;"))
    , lfEntranceDate(entranceCellLabel(this, "lfEntranceDate", "font-size: 15px;"))
    , lfDocumentQuantityCaption(entranceCellLabel(this, "lfDocumentQuantityCaption", "font-size: 13px; color: gray;"))
    , lfDocumentQuantity(entranceCellLabel(this, "lfDocumentQuantity", "font-size: 19px; font-weight: bold;"))
    , lfRevealedQuantityCaption(entranceCellLabel(this, "lfRevealedQuantityCaption", "font-size: 13px; color: gray;"))
    , lfRevealedQuantity(entranceCellLabel(this, "lfRevealedQuantity", "font-size: 19px; font-weight: bold;"))
{
    // The grid has four columns: two for the texts on the left, then one each for the document and
    // the revealed quantity. The supplier name runs across both text columns, and each quantity
    // takes the height of rows 1 and 2 under its caption in row 0.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(2);
    layout->addWidget(lfProvenience, 0, 0, 1, 2);
    layout->addWidget(lfDocumentNumber, 1, 0);
    layout->addWidget(lfDocumentDate, 1, 1);
    layout->addWidget(lfEntranceNumber, 2, 0);
    layout->addWidget(lfEntranceDate, 2, 1);
    layout->addWidget(lfDocumentQuantityCaption, 0, 2, Qt::AlignCenter);
    layout->addWidget(lfDocumentQuantity, 1, 2, 2, 1, Qt::AlignCenter);
    layout->addWidget(lfRevealedQuantityCaption, 0, 3, Qt::AlignCenter);
    layout->addWidget(lfRevealedQuantity, 1, 3, 2, 1, Qt::AlignCenter);
    // The stretches 2:2:1:1 favour the texts: of 600 pixels to share, each text column gets about
    // 200 and each quantity column about 100.
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(2, 1);
    layout->setColumnStretch(3, 1);
    setMinimumHeight(80);
}

// The filter exists from construction, so it can be dereferenced before the view is loaded. The
// widget pointers stay null until viewDidLoad.
EntranceGoodsViewController::EntranceGoodsViewController(QWidget* parent)
    : ViewController(parent)
    , filter(std::make_shared<EntranceGoodsFilter>())
{
    setObjectName(QStringLiteral("entranceGoodsViewController"));
}

EntranceGoodsViewController::~EntranceGoodsViewController() = default;

// ---- Life cycle ---------------------------------------------------------------------------------

void EntranceGoodsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    SlideMenu::installMenuButton(this);
    navigationItem()->setRightBarButtonItem(editButtonItem());

    headerView = new QWidget(this);
    headerView->setObjectName(QStringLiteral("headerView"));
    // The buttons are created as children of headerView, which therefore has to exist before this
    // helper is called.
    const auto filterButton = [this](const char* name, const QString& text) {
        auto* button = new QPushButton(text, headerView);
        button->setObjectName(QLatin1String(name));
        button->setMinimumHeight(44);
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgb(31, 143, 255); border-radius: 5px;"
                                             " background: white; color: rgb(31, 143, 255); font-size: 17px; padding: 0 12px; }"));
        return button;
    };
    btCertified = filterButton("btCertified", QStringLiteral("Certified"));
    btUncertified = filterButton("btUncertified", QStringLiteral("Non certified"));
    btDate = filterButton("btDate", localized(QStringLiteral("Date")));
    btSupplier = filterButton("btSupplier", localized(QStringLiteral("Supplier")));
    // These fields display the filter and take no typing: read-only and without focus, they get
    // their text from the code that changes the filter.
    const auto headerField = [this](const char* name) {
        auto* field = new QLineEdit(headerView);
        field->setObjectName(QLatin1String(name));
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setMinimumHeight(40);
        field->setStyleSheet(QStringLiteral("font-size: 17px;"));
        return field;
    };
    tfStatus = headerField("tfStatus");
    tfDate = headerField("tfDate");
    tfSupplier = headerField("tfSupplier");
    // The status field gets no clear button, because after resetFilter the certification filter
    // has a value at all times, whereas dates and supplier can be empty. The lambda may keep the
    // plain field pointer: the action belongs to the field and goes with it.
    for (QLineEdit* field : {tfDate.data(), tfSupplier.data()}) {
        QAction* clear = field->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
        clear->setObjectName(QStringLiteral("clearButton"));
        connect(clear, &QAction::triggered, this, [this, field] { textFieldShouldClear(field); });
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    for (QPushButton* button : {btUncertified.data(), btCertified.data(), btDate.data(), btSupplier.data()})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    fields->addWidget(tfStatus, 1);
    fields->addWidget(tfDate, 2);
    fields->addWidget(tfSupplier, 2);
    auto* header = new QVBoxLayout(headerView);
    header->setContentsMargins(16, 12, 16, 8);
    header->setSpacing(8);
    header->addLayout(buttons);
    header->addWidget(entranceRule(headerView));
    header->addLayout(fields);

    tableView = new StockTable(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    // This field exists to hold the focus. At zero size it cannot be seen, but focusing it brings
    // up the input view attached to it below, and clearing the focus puts that view away.
    fakeTextField = new QLineEdit(this);
    fakeTextField->setObjectName(QStringLiteral("fakeTextField"));
    fakeTextField->setFixedSize(0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerView);
    layout->addSpacing(4);
    layout->addWidget(entranceRule(this));
    layout->addWidget(tableView, 1);
    layout->addWidget(fakeTextField);

    // The date panel: two date-only wheels side by side over the accessory toolbar.
    datePanel_ = new QWidget;
    datePanel_->setObjectName(QStringLiteral("datePanel"));
    // Only the height is fixed here; showDateInput sets the width to that of the screen at each
    // opening.
    datePanel_->setFixedHeight(kDatePanelHeight);
    startDate = new DatePicker(datePanel_);
    startDate->setObjectName(QStringLiteral("startDate"));
    endDate = new DatePicker(datePanel_);
    endDate->setObjectName(QStringLiteral("endDate"));
    auto* pickers = new QHBoxLayout(datePanel_);
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->setSpacing(0);
    for (DatePicker* picker : {startDate.data(), endDate.data()}) {
        picker->setFixedHeight(kDatePanelHeight);
        pickers->addWidget(picker, 1);
        // One handler serves both wheels. It is passed the picker that changed and compares
        // pointers to find out which end of the range to store.
        connect(picker, &DatePicker::dateChanged, this, [this, picker] { handleDatePicker(picker); });
    }
    auto* toolbar = new Toolbar;
    toolbar->setObjectName(QStringLiteral("dateToolbar"));
    auto* cancel = new BarButtonItem(localized(QStringLiteral("Cancel")), [this] { cancelButton(); });
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] { doneButton(); });
    done->setObjectName(QStringLiteral("doneButton"));
    done->setStyle(BarButtonItem::Style::Done);
    toolbar->setItems({cancel, nullptr, done});
    // Panel and toolbar are attached to the hidden field, so showDateInput and closeDateInput
    // control both by moving the focus alone.
    InputViews::setInputView(fakeTextField, datePanel_);
    InputViews::setInputAccessoryView(fakeTextField, toolbar);

    connect(btCertified, &QPushButton::clicked, this, &EntranceGoodsViewController::btCertified_Click);
    connect(btUncertified, &QPushButton::clicked, this, &EntranceGoodsViewController::btUncertified_Click);
    connect(btDate, &QPushButton::clicked, this, &EntranceGoodsViewController::btDate_Click);
    connect(btSupplier, &QPushButton::clicked, this, &EntranceGoodsViewController::btSupplier_Click);
    // The clicked item is turned into its row number, which is also its index in entranceGoods,
    // since reloadData builds row n from entry n.
    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { didSelectRow(tableView->row(item)); });
    connect(tableView, &StockTable::deleteRequested, this,
            [this](int row) { commitEditingStyle(StockTable::EditingStyle::Delete, row); });

    setTitle(localized(QStringLiteral("Entrance Goods")));
    // The filter is set before the first load because reloadList reads it when it is called; in
    // the other order the first request would carry no certification value.
    resetFilter();
    reloadList();
}

// ---- Filter -------------------------------------------------------------------------------------

void EntranceGoodsViewController::hideField(QLineEdit* field)
{
    // The field is disabled as well as made transparent, since an invisible field would otherwise
    // still react to clicks on its clear button. handleDatePicker and supplierPicked undo both
    // steps when there is a value to show again.
    field->setEnabled(false);
    field->clear();
    stocklooks::setAlpha(field, 0);
}

// A new filter object replaces the old one, so dates and supplier start empty without being reset
// one by one.
void EntranceGoodsViewController::resetFilter()
{
    filter = std::make_shared<EntranceGoodsFilter>();
    filter->isCertified = false;
    stocklooks::setAlpha(btUncertified, 1.0);
    // Opacity tells which filters are in force: 1.0 for an active one, 0.5 for one that is not.
    // Code that changes the filter has to keep its button in step.
    for (QPushButton* button : {btCertified.data(), btDate.data(), btSupplier.data()})
        stocklooks::setAlpha(button, 0.5);
    tfStatus->setEnabled(false);
    tfStatus->setText(QStringLiteral("Non certified"));
    tfDate->setEnabled(false);
    stocklooks::setAlpha(tfDate, 0);
    tfSupplier->setEnabled(false);
    stocklooks::setAlpha(tfSupplier, 0);
}

void EntranceGoodsViewController::reloadList()
{
    // The answer may come after the screen has been deleted. The QPointer is null by then and the
    // callback returns, where a captured plain pointer would dangle.
    QPointer<EntranceGoodsViewController> self(this);
    StateController::shared().loadEntranceGoods(
        filter->isCertified, filter->startDate, filter->endDate, filter->supplierId,
        [self](std::optional<QList<std::shared_ptr<EntranceGoods>>> list) {
            if (!self)
                return;
            // No value means that the load failed, which differs from an empty list: an empty list
            // clears the table, while a failure leaves the earlier entrances in place.
            if (!list) {
                NetworkController::showNoConnectionAlert(self);
                self->navigationItem()->setRightBarButtonItems({});
                return;
            }
            self->entranceGoods = *list;
            // Null entries are dropped here, once, because reloadData and canEditRow dereference
            // the entries without checking them.
            self->entranceGoods.removeAll(nullptr);
            self->reloadData();
        });
}

void EntranceGoodsViewController::btCertified_Click()
{
    showCertified(true);
}

void EntranceGoodsViewController::btUncertified_Click()
{
    showCertified(false);
}

// Only the certification changes. Dates and a supplier chosen earlier stay in the filter, so the
// new request combines them with it.
void EntranceGoodsViewController::showCertified(bool certified)
{
    filter->isCertified = certified;
    stocklooks::setAlpha(btCertified, certified ? 1.0 : 0.5);
    stocklooks::setAlpha(btUncertified, certified ? 0.5 : 1.0);
    tfStatus->setText(certified ? QStringLiteral("Certified") : QStringLiteral("Non certified"));
    reloadList();
}

void EntranceGoodsViewController::btDate_Click()
{
    const QDateTime now = Clock::now();
    // The default range is 604800 seconds, or 7 days of 86400: opened on 15 June at 10:00, the
    // wheels show 8 June and 15 June. Both days are taken in local time.
    startDate->setDate(now.addSecs(-kDefaultRangeSeconds).toLocalTime().date());
    endDate->setDate(now.toLocalTime().date());
    // A bound already in the filter takes the place of its default, so reopening the panel shows
    // the range chosen before. Each bound is tested on its own.
    if (filter->startDate)
        startDate->setDate(filter->startDate->toLocalTime().date());
    if (filter->endDate)
        endDate->setDate(filter->endDate->toLocalTime().date());
    showDateInput();
}

void EntranceGoodsViewController::showDateInput()
{
    // The latest day allowed is worked out at each opening, because the screen may stay open past
    // midnight.
    const QDate today = Clock::now().toLocalTime().date();
    for (DatePicker* picker : {startDate.data(), endDate.data()})
        picker->setMaximumDate(today);
    datePanel_->setFixedWidth(width());
    fakeTextField->setFocus();
    // The handler is called by hand for both wheels so that the filter holds the range on show
    // even when the user turns neither; otherwise Done on untouched wheels could reload without
    // dates. On a first opening the start call finds no end yet and leaves the text alone, and the
    // end call then writes it.
    handleDatePicker(startDate);
    handleDatePicker(endDate);
}

void EntranceGoodsViewController::handleDatePicker(DatePicker* picker)
{
    if (!picker)
        return;
    // A picked day is stored as its local midnight: 15 June becomes 15 June 00:00. btDate_Click
    // converts back with toLocalTime().date() and so gets the same day.
    const QDateTime day(picker->date(), QTime(0, 0));
    if (picker == startDate)
        filter->startDate = day;
    else if (picker == endDate)
        filter->endDate = day;
    // The text names both ends, so it waits until both are set. The field is then enabled and made
    // opaque again, since it may have been hidden by hideField.
    if (filter->startDate && filter->endDate) {
        tfDate->setText(QStringLiteral("From ") + stocklooks::dayText(*filter->startDate) + QStringLiteral(" to ")
                        + stocklooks::dayText(*filter->endDate));
        tfDate->setEnabled(true);
        stocklooks::setAlpha(tfDate, 1.0);
    }
}

void EntranceGoodsViewController::closeDateInput()
{
    // Taking the focus from the hidden field is what closes the panel; the filter is not touched
    // here.
    if (fakeTextField)
        fakeTextField->clearFocus();
}

// The wheels are not read here, because handleDatePicker has already stored their days. The date
// button turns opaque only now, when the range is accepted and requested.
void EntranceGoodsViewController::doneButton()
{
    closeDateInput();
    stocklooks::setAlpha(btDate, 1.0);
    reloadList();
}

// Cancel removes the date filter altogether. A range accepted earlier goes too, since the filter
// keeps no copy of it once the wheels have written to it.
void EntranceGoodsViewController::cancelButton()
{
    stocklooks::setAlpha(btDate, 0.5);
    hideField(tfDate);
    // Both bounds have to be empty before reloadList, which reads the filter at the moment of the
    // call.
    filter->startDate.reset();
    filter->endDate.reset();
    closeDateInput();
    reloadList();
}

// The suppliers are requested at each tap, and the picker is built only when they arrive, so a
// failed load ends in the alert and leaves the filter unchanged.
void EntranceGoodsViewController::btSupplier_Click()
{
    QPointer<EntranceGoodsViewController> self(this);
    StateController::shared().loadSuppliers(std::nullopt, [self](std::optional<QList<std::shared_ptr<Company>>> suppliers) {
        if (!self)
            return;
        if (!suppliers) {
            NetworkController::showNoConnectionAlert(self);
            return;
        }
        const QString storyboard = self->storyboardName().isEmpty() ? QStringLiteral("Main") : self->storyboardName();
        auto* picker = Storyboard::instantiate<PopupSelectorViewController>(storyboard, QStringLiteral("popupSelectorViewController"));
        if (!picker)
            return;
        picker->shouldBeSearchBarHidden = false;
        picker->shouldBeAddButtonHidden = true;
        // Nulls are taken out before the conversion, so the picker gets no empty entries.
        suppliers->removeAll(nullptr);
        picker->dataSource = toNameables(*suppliers);
        picker->dataSourceType = QStringLiteral("Supplier");
        picker->setTitle(localized(QStringLiteral("Suppliers")));
        // The selection is a variant that may hold something other than a nameable record. It is
        // tested first because std::get throws on the wrong alternative, and the screen is checked
        // again because the choice comes much later than the load.
        picker->itemSelectedCallback = [self](const PickerObject& selection, const std::optional<PickerObject>&) {
            if (self && std::holds_alternative<std::shared_ptr<INameable>>(selection))
                self->supplierPicked(std::get<std::shared_ptr<INameable>>(selection));
        };
        auto* navigation = new NavigationController(picker);
        navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
        self->present(navigation, true);
    });
}

void EntranceGoodsViewController::supplierPicked(const std::shared_ptr<INameable>& item)
{
    // The picker hands back the general nameable type. If the record is not a company the cast
    // gives null, and filter, button and list stay as they were.
    const auto company = std::dynamic_pointer_cast<Company>(item);
    if (!company)
        return;
    filter->supplierId = company->companyId;
    stocklooks::setAlpha(btSupplier, 1.0);
    tfSupplier->setEnabled(true);
    stocklooks::setAlpha(tfSupplier, 1.0);
    // The filter works by id, so a supplier without a name still filters the list, with the field
    // showing no text.
    tfSupplier->setText(company->name.value_or(QString()));
    reloadList();
}

// For the dates this takes the same steps as cancelButton; for the supplier it drops the id and
// dims the button. In both cases the filter is emptied before the list is requested again. The
// result is true for whatever field is passed.
bool EntranceGoodsViewController::textFieldShouldClear(QLineEdit* field)
{
    if (field == tfDate) {
        stocklooks::setAlpha(btDate, 0.5);
        hideField(tfDate);
        filter->startDate.reset();
        filter->endDate.reset();
        closeDateInput();
        reloadList();
    } else if (field == tfSupplier) {
        stocklooks::setAlpha(btSupplier, 0.5);
        hideField(tfSupplier);
        filter->supplierId.reset();
        reloadList();
    }
    return true;
}

// ---- Rows ---------------------------------------------------------------------------------------

bool EntranceGoodsViewController::isCertified(const EntranceGoods& entrance)
{
    // Both the time and the number are required: an entrance with a certification time but no
    // number does not count as certified here, so canEditRow can still let it go.
    return entrance.certifyTime.has_value() && entrance.entranceNumber.has_value();
}

void EntranceGoodsViewController::reloadData()
{
    // The table is null until viewDidLoad has built it, so a call that comes earlier, for instance
    // through setEditing, does nothing.
    if (!tableView)
        return;
    // The table gets a row count, a function that builds a row and one that tells whether it may
    // be edited. Both functions index entranceGoods by row number, so whoever changes that list
    // has to call reloadData afterwards or the rows no longer match it.
    tableView->reload(
        int(entranceGoods.size()),
        [this](int row) {
            const EntranceGoods& entrance = *entranceGoods.at(row);
            auto* cell = new EntranceGoodsCell;
            cell->setObjectName(QStringLiteral("cell"));
            cell->lfProvenience->setText(entrance.sourceSupplierName.value_or(QString()));
            cell->lfDocumentNumber->setText(entrance.documentNumber);
            cell->lfDocumentDate->setText(stocklooks::dayText(entrance.documentDate));
            if (entrance.certifyTime) {
                cell->lfEntranceDate->setText(stocklooks::dayText(*entrance.certifyTime));
                cell->lfEntranceNumber->setText(entrance.entranceNumber.value_or(QString()));
            } else {
                cell->lfEntranceDate->setText(QStringLiteral("Not certified"));
                cell->lfEntranceNumber->setText(QStringLiteral("-"));
            }
            const QColor certification = entrance.certifyTime ? stocklooks::kGreen : stocklooks::kRed;
            stocklooks::setTextColour(cell->lfEntranceDate, certification);
            stocklooks::setTextColour(cell->lfEntranceNumber, certification);
            cell->lfDocumentQuantityCaption->setText(QStringLiteral("Doc. Qty."));
            cell->lfRevealedQuantityCaption->setText(QStringLiteral("Rev. Qty."));
            // A missing quantity counts as 0 in both the text and the colour: with 12 on the
            // document and nothing revealed yet, the row shows 12 and 0 and the colour is chosen
            // for that pair.
            const qint64 document = entrance.documentQuantity.value_or(0);
            const qint64 revealed = entrance.revealedQuantity.value_or(0);
            cell->lfDocumentQuantity->setText(QString::number(document));
            cell->lfRevealedQuantity->setText(QString::number(revealed));
            const QColor quantities = stocklooks::quantityColour(document, revealed);
            stocklooks::setTextColour(cell->lfDocumentQuantity, quantities);
            stocklooks::setTextColour(cell->lfRevealedQuantity, quantities);
            return cell;
        },
        [this](int row) { return canEditRow(row); });
}

void EntranceGoodsViewController::didSelectRow(int row)
{
    NavigationController* navigation = navigationController();
    // The row can be -1, which QListWidget returns for an item it does not hold, so both ends are
    // checked before indexing. Without a navigation controller there is nowhere to push the
    // detail.
    if (!navigation || row < 0 || row >= entranceGoods.size())
        return;
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    auto* detail = Storyboard::instantiate<EntranceGoodsDetailViewController>(
        storyboard, QStringLiteral("entranceGoodsDetailViewController"));
    if (!detail)
        return;
    // The entrance is handed over before the push, so the detail already has it when it comes up.
    detail->entranceGoods = entranceGoods.at(row);
    navigation->pushViewController(detail, true);
}

bool EntranceGoodsViewController::canEditRow(int row) const
{
    // The order of the tests matters: the bounds are checked before at(), which must not be given
    // an index outside the list.
    return isEditing() && row >= 0 && row < entranceGoods.size() && !isCertified(*entranceGoods.at(row));
}

void EntranceGoodsViewController::commitEditingStyle(StockTable::EditingStyle style, int row)
{
    // The row is tested again although the table was told which rows are editable, because the
    // list or the editing mode may have changed since the row was drawn.
    if (style != StockTable::EditingStyle::Delete || !canEditRow(row))
        return;
    // Only off the screen: the back office keeps it, and the next load brings it back.
    entranceGoods.removeAt(row);
    // The rows are rebuilt from the list in memory. Calling reloadList here would fetch the
    // entrance again and undo the removal at once.
    reloadData();
}

void EntranceGoodsViewController::setEditing(bool editing, bool animated)
{
    // The base class goes first because canEditRow asks isEditing(). The rebuild then evaluates
    // each row again under the new mode.
    ViewController::setEditing(editing, animated);
    reloadData();
}
