// The printer choice, the store picker and the connection tests of the settings screen.
#include "shell/SettingsViewController.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/NetworkController.h"
#include "backoffice/PrinterSettingsServices.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/SegmentedControl.h"
#include "platform/Storyboard.h"
#include "platform/Toolbar.h"
#include "platform/UserDefaults.h"
#include "records/StoreSetupRecords.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>

namespace {
using Keys = SettingsController::Keys;

// Shows a test's answer in a "Brevan" alert on the screen, while it lives.
std::function<void(const QString&)> alertOn(SettingsViewController* screen)
{
    return [screen = QPointer<SettingsViewController>(screen)](const QString& message) {
        if (screen)
            Util::showAlert(screen, message, Util::kAppTitle);
    };
}
}

// ---- Printer choice ------------------------------------------------------------------------

qint64 SettingsViewController::printerType() const
{
    // The selected segment is the printer type throughout this code, read live from the control
    // rather than from the saved settings. A value other than 0 or 1 gives no makers and no picker
    // components.
    return scPrinterType_->selectedSegmentIndex();
}

// The order matters: a maker's position here is its row in the picker, and the first entry is the
// one taken when a series or a found printer is chosen without naming a maker. An unknown type
// gives an empty list, which callers handle as "no maker".
QStringList SettingsViewController::printerMakers(qint64 printerType)
{
    if (printerType == 0)
        return {SettingsController::epsonIntelligent, SettingsController::ditron};
    if (printerType == 1)
        return {SettingsController::epsonIntelligentNonFiscal};
    return {};
}

int SettingsViewController::makerIndex(const QString& maker) const
{
    // indexOf gives -1 for a maker not in the list, and qMax lifts that to 0. The result is
    // therefore usable as a picker row, but it does not tell an unknown maker from the first one.
    return int(qMax<qsizetype>(0, printerMakers(printerType()).indexOf(maker)));
}

// The search runs against the held maker, so printerManufacturerString has to be set before the
// call, as printerSelected does. The text is upper-cased while the names are compared as they
// stand.
int SettingsViewController::seriesIndex(const QString& text) const
{
    const QStringList names = PrinterSettingsServices::printerSeriesNames(printerManufacturerString, printerType());
    const QString wanted = text.toUpper();
    int found = 0;
    qsizetype foundLength = 0;
    // The name equal to the text is also the longest it contains.
    for (int index = 0; index < names.size(); ++index) {
        const QString& name = names.at(index);
        // The strict comparison of lengths lets a longer name replace a shorter one but not one of
        // equal length. With the names AB, ABC and BCD and the text "xabcd", AB is found first
        // (length 2), ABC replaces it (3), and BCD, also 3, does not: the result is 1.
        if (!name.isEmpty() && name.size() > foundLength && wanted.contains(name)) {
            found = index;
            foundLength = name.size();
        }
    }
    return found;
}

// The maker alone while no series is given, otherwise the series in brackets after it: maker M and
// series S give "M[S]".
QString SettingsViewController::seriesFieldText(const QString& series) const
{
    return series.isEmpty() ? printerManufacturerString
                            : printerManufacturerString + QLatin1Char('[') + series + QLatin1Char(']');
}

int SettingsViewController::printerColumns(int series, int fontIndex) const
{
    const QList<QList<int>> columns =
        PrinterSettingsServices::printerSeriesColumns(printerManufacturerString, printerType());
    // value() returns an empty list for a series index outside the table, negative ones included,
    // so such an index ends in the default column count instead of an out-of-range access.
    const QList<int> fonts = columns.value(series);
    if (fonts.isEmpty())
        return DefaultsController::shared().defaultPrinterColumns;
    // With the fonts {42, 56}, font 1 gives 56, while font 2 and font -1 (no segment selected)
    // both give 42.
    return fontIndex >= 0 && fontIndex < fonts.size() ? fonts.at(fontIndex) : fonts.first();
}

void SettingsViewController::setFontSegmentCount(int count)
{
    // A series always has a font: a table without one keeps the first, so that a font index
    // is always saved.
    count = qMax(1, count);
    // Segments are added and removed at the end, so the ones that stay keep their labels: going
    // from one to three adds "2" and "3", and going back removes "3", then "2".
    while (scPrinterFont_->numberOfSegments() < count) {
        const int position = scPrinterFont_->numberOfSegments();
        scPrinterFont_->insertSegment(QString::number(position + 1), position, false);
    }
    while (scPrinterFont_->numberOfSegments() > count)
        scPrinterFont_->removeSegment(scPrinterFont_->numberOfSegments() - 1, false);
    // The selection returns to the first font on each call, even when the count is unchanged. A
    // caller that wants another font selected has to select it after this call.
    scPrinterFont_->setSelectedSegmentIndex(0);
}

// Makers and series belong to a type, so the held choice is dropped along with the field's text.
// The font controls are hidden for type 0 and shown for type 1; another value leaves them as they
// are.
void SettingsViewController::printerType_ValueChanged()
{
    tfPrinterSeries_->clear();
    printerManufacturerString.clear();
    printerModelString.clear();
    const qint64 type = printerType();
    if (type == 0 || type == 1)
        setFontControlsHidden(type == 0);
}

void SettingsViewController::selectPrinterSeries(QLineEdit* sender)
{
    if (!sender)
        return;
    // A white container as wide as the screen holds the picker, centred.
    const int width = this->width();
    auto* container = new QWidget;
    container->setObjectName(QStringLiteral("printerSeriesContainer"));
    container->setAutoFillBackground(true);
    QPalette palette = container->palette();
    palette.setColor(QPalette::Window, Qt::white);
    container->setPalette(palette);
    container->setFixedSize(width, printerSeriesPicker_->height());
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    // There is a single picker for the life of the screen, while the container and toolbar are
    // built anew on each call. The picker moves into the new container here.
    printerSeriesPicker_->setParent(container);
    printerSeriesPicker_->setFixedWidth(width);
    layout->addWidget(printerSeriesPicker_, 0, Qt::AlignHCenter);
    // Changing a widget's parent hides it in Qt, so the picker has to be shown again after the
    // move.
    printerSeriesPicker_->show();
    InputViews::setInputView(sender, container);

    auto* toolbar = new Toolbar;
    toolbar->setObjectName(QStringLiteral("printerSeriesToolbar"));
    auto* clear = new BarButtonItem(localized(QStringLiteral("Clear")), [this] { cancelPicker(); });
    clear->setObjectName(QStringLiteral("clearPickerButton"));
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] { donePicker(); });
    done->setObjectName(QStringLiteral("donePickerButton"));
    done->setStyle(BarButtonItem::Style::Done);
    toolbar->setItems({clear, nullptr, done});
    InputViews::setInputAccessoryView(sender, toolbar);

    // The held choice is selected again, as if the user had chosen it.
    printerSeriesPicker_->reloadAllComponents();
    // With one component the row to restore is the maker's; with two it is the series in the
    // second component. didSelectRow is called directly so that the field and the held values are
    // filled in even when the user presses Done without touching the picker.
    if (printerSeriesPicker_->numberOfComponents() == 1) {
        const int row = makerIndex(printerManufacturerString);
        printerSeriesPicker_->selectRow(row, 0, true);
        didSelectRow(printerSeriesPicker_, row, 0);
    } else if (printerSeriesPicker_->numberOfComponents() == 2) {
        const int row = seriesIndex(printerModelString);
        printerSeriesPicker_->selectRow(row, 1, true);
        didSelectRow(printerSeriesPicker_, row, 1);
    }
}

// Type 0 offers makers alone, type 1 makers beside their series. The count depends on the held
// maker as well as on the type, which is why didSelectRow asks for it again after changing the
// maker.
int SettingsViewController::numberOfComponents(PickerView*)
{
    const qint64 type = printerType();
    if (type == 0)
        return 1;
    if (type == 1)
        return printerManufacturerString == SettingsController::ditron ? 1 : 2;
    return 0;
}

int SettingsViewController::numberOfRows(PickerView*, int component)
{
    const QStringList makers = printerMakers(printerType());
    if (component == 0)
        return int(makers.size());
    if (makers.isEmpty())
        return 0;
    // The series are those of the type's first maker, which becomes the held one.
    printerManufacturerString = makers.first();
    return int(PrinterSettingsServices::printerSeriesNames(makers.first(), printerType()).size());
}

QString SettingsViewController::titleForRow(PickerView*, int row, int component)
{
    const QStringList makers = printerMakers(printerType());
    if (component == 0)
        return makers.value(row);
    if (makers.isEmpty())
        return {};
    // As in numberOfRows, asking about the series column also sets the held maker, so a mere
    // reload or redraw of the picker can change printerManufacturerString.
    printerManufacturerString = makers.first();
    return PrinterSettingsServices::printerSeriesNames(makers.first(), printerType()).value(row);
}

int SettingsViewController::widthForComponent(PickerView*, int)
{
    // Two components of half the screen's width fill the width that selectPrinterSeries gives the
    // picker.
    return width() / 2;
}

void SettingsViewController::didSelectRow(PickerView* picker, int row, int component)
{
    if (!picker)
        return;
    if (component == 0) {
        // The reload comes before the maker is stored, because the picker's questions about the
        // series column can overwrite the held maker. Storing it afterwards makes the chosen row
        // win.
        picker->reloadAllComponents();
        const QString maker = printerMakers(printerType()).value(row);
        tfPrinterSeries_->setText(maker);
        printerManufacturerString = maker;
        // The new maker may bring a series column; the series selected there is then taken over at
        // once, so that field, model and fonts agree with what the picker shows.
        if (picker->numberOfComponents() == 2)
            showSeries(picker->selectedRow(1));
    } else if (component == 1) {
        picker->reloadAllComponents();
        // The maker alone is written first. showSeries replaces it with maker and series, but
        // returns early for a row outside the list, and then this text is what remains.
        tfPrinterSeries_->setText(printerManufacturerString);
        showSeries(row);
    }
}

// The series at `row` of the held maker becomes the held one, with its fonts.
void SettingsViewController::showSeries(int row)
{
    const QStringList names = PrinterSettingsServices::printerSeriesNames(printerManufacturerString, printerType());
    // A row outside the list, such as one from an empty series column, changes nothing: the held
    // series, its index and the font segments stay as they were.
    if (row < 0 || row >= names.size())
        return;
    printerModelString = names.at(row);
    tfPrinterSeries_->setText(seriesFieldText(printerModelString));
    modelIndex = row;
    const QList<QList<int>> columns =
        PrinterSettingsServices::printerSeriesColumns(printerManufacturerString, printerType());
    // The column table is read by the same row as the series names, one inner list per series and
    // one entry per font. A series missing from it counts 0 fonts, which setFontSegmentCount turns
    // into one segment.
    setFontSegmentCount(int(columns.value(row).size()));
}

void SettingsViewController::donePicker()
{
    // didSelectRow has already taken over each choice as it was made, so there is nothing left to
    // store here; Done just gives up the field's focus.
    tfPrinterSeries_->clearFocus();
}

void SettingsViewController::cancelPicker()
{
    // The held maker and series stay: the next Save still writes them.
    scPrinterFont_->setSelectedSegmentIndex(0);
    tfPrinterSeries_->clear();
    tfPrinterSeries_->clearFocus();
}

void SettingsViewController::btSearchPrinter_Click()
{
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    ViewController* discovery = Storyboard::instantiate(storyboard, QStringLiteral("searchPrinterViewController"));
    if (!discovery)
        return;
    // The discovery screen gets this one as a plain QObject through a property, so its concrete
    // class is not needed here. Its answer comes back through printerSelected.
    discovery->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    NavigationController* navigation = navigationController();
    // Until it is pushed, the discovery screen belongs to this method, so without a navigation
    // controller to take it over it has to be deleted here.
    if (!navigation) {
        delete discovery;
        return;
    }
    navigation->pushViewController(discovery, true);
}

void SettingsViewController::printerSelected(const QString& deviceName, const QString& address)
{
    // Cleared before the pop below: this screen then appears again, and a reload from the saved
    // settings would overwrite the printer just chosen.
    isLoadingSettingsEnabled = false;
    const qint64 type = printerType();
    printerManufacturerString = printerMakers(type).value(0);
    // Needs the maker set on the line before. A device name that contains no known series gives
    // index 0, that is, the maker's first series.
    modelIndex = seriesIndex(deviceName);
    const QList<QList<int>> columns = PrinterSettingsServices::printerSeriesColumns(printerManufacturerString, type);
    if (modelIndex < columns.size()) {
        setFontSegmentCount(int(columns.at(modelIndex).size()));
        tfPrinterSeries_->setText(printerManufacturerString);
        const QStringList names = PrinterSettingsServices::printerSeriesNames(printerManufacturerString, type);
        if (modelIndex < names.size()) {
            printerModelString = names.at(modelIndex);
            tfPrinterSeries_->setText(seriesFieldText(printerModelString));
        }
    }
    tfFiscalPrinterUrl_->setText(address);
    scPrinterType_->setSelectedSegmentIndex(1);
    // The pop is for the case where another screen, such as the discovery screen, lies on top;
    // when this screen is already the top one there is nothing to remove.
    if (NavigationController* navigation = navigationController(); navigation && navigation->topViewController() != this)
        navigation->popToViewController(this, true);
}

void SettingsViewController::tfStoreId_Click()
{
    // The stores are asked of the host typed in the form, saved or not, so a store can be chosen
    // before the first Save.
    const QString host = tfWebServiceUrl_->text();
    if (host.isEmpty()) {
        Util::showAlert(this, localized(QStringLiteral("Please insert data source URL")), Util::kAppTitle);
        return;
    }
    if (!checkAddress(host))
        return;
    QPointer<SettingsViewController> self(this);
    // The callback holds its own share of the state object, so the store list read there is that
    // of the object that did the loading, and it stays alive until the answer has come.
    std::shared_ptr<StateController> state = StateController::sharedPointer();
    state->loadStores(host, std::nullopt, [self, state, host](bool loaded) {
        if (!self)
            return;
        if (!loaded) {
            Util::showAlert(self, localized(QStringLiteral("Connection failed!")), Util::kAppTitle);
            return;
        }
        const QString storyboard = self->storyboardName().isEmpty() ? QStringLiteral("Main") : self->storyboardName();
        auto* picker = Storyboard::instantiate<PopupSelectorViewController>(storyboard,
                                                                           QStringLiteral("popupSelectorViewController"));
        if (!picker)
            return;
        picker->dataSource = toNameables(state->_stores);
        picker->dataSourceType = QStringLiteral("Store");
        picker->dataSourceURL = host;
        picker->shouldBeSearchBarHidden = false;
        picker->setTitle(localized(QStringLiteral("Stores")));
        // The picker outlives this callback's scope and may report after the settings screen is
        // gone, so the guarded pointer is checked once more.
        picker->itemSelectedCallback = [self](const PickerObject& selection, const std::optional<PickerObject>&) {
            if (self)
                self->storePicked(selection);
        };
        auto* navigation = new NavigationController(picker);
        navigation->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
        self->present(navigation, true);
    });
}

void SettingsViewController::storePicked(const PickerObject& selection)
{
    // The form stays as edited when the picker closes, whatever was chosen.
    isLoadingSettingsEnabled = false;
    const auto* record = std::get_if<std::shared_ptr<INameable>>(&selection);
    // The selection can hold something other than a store record; the cast then gives null and the
    // check below leaves the form alone. Id and code are both required because they are taken
    // over, and later saved, as a pair.
    const auto store = record ? std::dynamic_pointer_cast<Store>(*record) : nullptr;
    if (!store || !store->storeId || !store->code) {
        qInfo().noquote() << "Settings: the chosen store has no id or no code; the store stays as it was";
        return;
    }
    tfStoreId_->setText(QString::number(*store->storeId));
    storeCode = *store->code;
}

// ---- Connection tests ------------------------------------------------------------------------

void SettingsViewController::btTestAdvanceSettings_Click()
{
    const QString host = tfWebServiceUrl_->text();
    if (host.isEmpty()) {
        Util::showAlert(this, localized(QStringLiteral("Please insert data source URL")), Util::kAppTitle);
        return;
    }
    // checkAddress shows its own alert on failure, so its callers just return.
    if (!checkAddress(host))
        return;
    const QString storeId = tfStoreId_->text();
    // The test uses the texts in the form, not the saved settings. An empty store id is passed as
    // absent rather than as an empty string.
    StateController::shared().testConnection(host, QStringLiteral("dataSource"),
                                             storeId.isEmpty() ? std::nullopt : std::optional(storeId), std::nullopt,
                                             std::nullopt, std::nullopt, alertOn(this));
}

// The printer type and held maker together pick the test: type 0 is asked through StateController
// or the Ditron service, type 1 through the receipt printer check, which first has to write the
// settings it reads.
void SettingsViewController::btTestPrinter_Click()
{
    const QString address = tfFiscalPrinterUrl_->text();
    if (address.isEmpty()) {
        Util::showAlert(this, localized(QStringLiteral("Please insert printer address")), Util::kAppTitle);
        return;
    }
    QPointer<SettingsViewController> self(this);
    const qint64 type = printerType();
    const QString maker = printerManufacturerString;
    // Only a printer that will be asked checks its address first.
    const bool tested = (type == 0 && (maker == SettingsController::epsonIntelligent || maker == SettingsController::ditron))
        || (type == 1 && maker == SettingsController::epsonIntelligentNonFiscal);
    // The printer's own address forms are accepted for type 1; type 0 needs a host with an
    // optional port.
    if (tested && !checkAddress(address, type == 1))
        return;
    if (type == 0 && maker == SettingsController::epsonIntelligent) {
        StateController::shared().testConnection(address, QStringLiteral("printer"), std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt, alertOn(this));
        return;
    }
    if (type == 0 && maker == SettingsController::ditron) {
        PrinterSettingsServices::testDitronConnection(address, [self](PrintResult result) {
            if (!self)
                return;
            // Three outcomes are told apart: no answer at all gets the general no-connection
            // alert, while a printer that answered but did not print gets an error asking to try
            // again later.
            switch (result) {
            case PrintResult::NoReply:
                NetworkController::showNoConnectionAlert(self);
                break;
            case PrintResult::Printed:
                // Not in the text tables: the same words in every language.
                Util::showAlert(self, QStringLiteral("Connection succeeded!"), Util::kAppTitle);
                break;
            case PrintResult::NotPrinted:
                Util::showErrorAlert(self, localized(QStringLiteral(
                                               "The operation cannot be completed for the moment. Please try again later.")));
                break;
            }
        });
        return;
    }
    if (type == 1 && maker == SettingsController::epsonIntelligentNonFiscal) {
        // The visible field is what counts here, not the held model: cancelPicker empties the
        // field but keeps the model, and the test then asks for a series again.
        if (tfPrinterSeries_->text().isEmpty()) {
            Util::showAlert(this, localized(QStringLiteral("Please insert printer series")), Util::kAppTitle);
            return;
        }
        // The printer settings are written at once, the type last so that the driver is
        // rebuilt from them; the check reads them back.
        SettingsController& settings = SettingsController::shared();
        UserDefaults& defaults = settings.defaults();
        const int font = scPrinterFont_->selectedSegmentIndex();
        defaults.setString(Keys::fiscalPrinter, address);
        defaults.setInteger(Keys::printerFont, font);
        defaults.setString(Keys::printerManufacturer, printerManufacturerString);
        defaults.setString(Keys::printerModel, printerModelString);
        // The index is worked out again from the model's name, so that the row number and column
        // count written next belong to the model written above.
        modelIndex = seriesIndex(printerModelString);
        defaults.setInteger(Keys::printerColumns, printerColumns(modelIndex, font));
        defaults.setInteger(Keys::printerRowNumber, modelIndex);
        settings.setPrinterType(type);
        defaults.sync();
        PrinterSettingsServices::checkReceiptPrinterConnection([show = alertOn(this)](int code) {
            show(localized(code == PrinterSettingsServices::kConnected ? QStringLiteral("Connection established!")
                                                                       : QStringLiteral("Connection failed!")));
        });
        return;
    }
    if (type == 1 && maker == SettingsController::ditron)
        return;
    // Reached when the held maker matches none of the tests, for instance when it is empty after
    // printerType_ValueChanged cleared it.
    if (type == 0 || type == 1)
        Util::showAlert(this, localized(QStringLiteral("Please select printer manufacturer")), Util::kAppTitle);
}

void SettingsViewController::btTestTerminal_Click()
{
    const QString service = tfWSTerminal_->text();
    const QString address = tfTerminalIp_->text();
    const QString terminalId = tfTerminalId_->text();
    const QString port = tfTerminalPort_->text();
    // All four values go into the request, so one missing field stops the test before anything is
    // sent.
    if (service.isEmpty() || address.isEmpty() || terminalId.isEmpty() || port.isEmpty()) {
        Util::showAlert(this, localized(QStringLiteral("Insert all fields")), Util::kAppTitle);
        return;
    }
    if (!checkAddress(service))
        return;
    StateController::shared().testConnection(address, QStringLiteral("terminal"), std::nullopt, terminalId, port, service,
                                             alertOn(this));
}
