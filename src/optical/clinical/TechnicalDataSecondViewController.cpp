/*
 * Builds a scrolling form over a shared glasses record and copies values both ways. Each
 * appearance fills the widgets from orderDetailGlasses, and an observed field that loses the focus
 * makes storeGlassesData write the whole form back; the switches and the laboratory choice also
 * write their own value at once. A filter category takes a longer path: the picker row sets the
 * field's text, Done drops the focus, and the focus loss stores it. viewDidLoad has to run before
 * the show, store and picker methods, because they use the widgets it creates. Without a record
 * the form shows empty values and stores nothing.
 */
#include "optical/clinical/TechnicalDataSecondViewController.h"

#include "optical/clinical/ClinicalWidgets.h"

#include "platform/BarButtonItem.h"
#include "platform/InputViews.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/SegmentedControl.h"
#include "platform/Switch.h"
#include "records/WorkOrderDetailGlasses.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The order sets the picker's rows. filterCategoryDataSource is filled in the same order, so a row
// found by filterCategoryRow in this list is also the right row of the picker.
const QStringList kFilterCategoryKeys{QStringLiteral("Filtro 00"), QStringLiteral("Filtro 01"), QStringLiteral("Filtro 02"),
                                      QStringLiteral("Filtro 03"), QStringLiteral("Filtro 04"),
                                      QStringLiteral("Filtro da 00 03")};

std::optional<QString> storedText(const QPlainTextEdit* view)
{
    // An empty view gives an empty text, not an absent one; only a missing view gives no value.
    return view ? std::optional<QString>(view->toPlainText()) : std::nullopt;
}
}

TechnicalDataSecondViewController::TechnicalDataSecondViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("technicalDataSecondViewController"));
    // The picker exists from construction on but stays hidden; showFilterCategoryPicker later
    // hands it to the filter category field as its input.
    pickerViewSimple = new PickerView(this);
    pickerViewSimple->setObjectName(QStringLiteral("pickerViewSimple"));
    pickerViewSimple->hide();
    for (const QString& key : kFilterCategoryKeys)
        filterCategoryDataSource << localized(key);
}

TechnicalDataSecondViewController::~TechnicalDataSecondViewController() = default;

QLabel* TechnicalDataSecondViewController::label(const QString& outlet) const
{
    // Searches by object name among the labels that viewDidLoad collects, so before that call the
    // result is null for every name.
    for (QLabel* text : labels_) {
        if (text->objectName() == outlet)
            return text;
    }
    return nullptr;
}

void TechnicalDataSecondViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    QScrollArea* area = nullptr;
    QWidget* content = clinicalui::installScrollForm(this, area);
    scrollView = area;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(24, 16, 24, 16);
    form->setSpacing(8);
    // Creates a label without text. The outlet name becomes the object name, which is the key
    // setUpTexts uses to find the label and set its localized text.
    auto addLabel = [&](const QString& outlet, bool heading) {
        auto* text = new QLabel(content);
        text->setObjectName(outlet);
        text->setWordWrap(true);
        if (heading) {
            QFont font = text->font();
            font.setBold(true);
            font.setPixelSize(20);
            text->setFont(font);
        }
        labels_ << text;
        form->addWidget(text);
        return text;
    };
    auto addTextView = [&](const QString& outlet, int height) {
        auto* view = new QPlainTextEdit(content);
        view->setObjectName(outlet);
        view->setFixedHeight(height);
        // The event filter is what ties a text view to the record: losing the focus stores the
        // form, and gaining it marks the view to keep visible above the keyboard. A view without
        // the filter would take edits that are stored only when some other field triggers it.
        view->installEventFilter(this);
        form->addWidget(view);
        return view;
    };
    auto addSwitchRow = [&](const QString& switchName, const QString& labelName) {
        auto* row = new QHBoxLayout;
        auto* control = new Switch(content);
        control->setObjectName(switchName);
        row->addWidget(control);
        // A switch without a label name gets a stretch instead, which keeps it at the start of the
        // row.
        if (!labelName.isEmpty()) {
            auto* text = new QLabel(content);
            text->setObjectName(labelName);
            text->setWordWrap(true);
            labels_ << text;
            row->addWidget(text, 1);
        } else {
            row->addStretch(1);
        }
        form->addLayout(row);
        // The lambda passes the switch itself, and storeSwitch finds the record field by comparing
        // it with the members. A new switch row therefore also needs a branch there.
        connect(control, &Switch::valueChanged, this, [this, control] { storeSwitch(control); });
        return control;
    };

    addLabel(QStringLiteral("lfOcchialeCorrettivo"), true);
    addLabel(QStringLiteral("lfProblematiche1"), false);
    tvProblematiche1 = addTextView(QStringLiteral("tvProblematiche1"), 70);
    addLabel(QStringLiteral("lfProblematiche2"), false);
    tvProblematiche2 = addTextView(QStringLiteral("tvProblematiche2"), 70);
    // Made without addTextView because its text is a fixed localized statement: it is read-only,
    // is never stored and needs no event filter. The confirmation is the switch that follows.
    tvAnalisi = new QPlainTextEdit(content);
    tvAnalisi->setObjectName(QStringLiteral("tvAnalisi"));
    tvAnalisi->setReadOnly(true);
    tvAnalisi->setFixedHeight(70);
    form->addWidget(tvAnalisi);
    swAnalisi = addSwitchRow(QStringLiteral("swAnalisi"), QString());
    addLabel(QStringLiteral("lfAzzioniVolte"), true);
    addLabel(QStringLiteral("lfSoluzioniTecniche"), false);
    tvSoluzioniTecniche = addTextView(QStringLiteral("tvSoluzioniTecniche"), 70);
    addLabel(QStringLiteral("lfIndicazioniPreviste"), false);
    tvIndicazioniPreviste = addTextView(QStringLiteral("tvIndicazioniPreviste"), 70);
    addLabel(QStringLiteral("lfAvvertenze"), true);
    swNecessita1 = addSwitchRow(QStringLiteral("swNecessita1"), QStringLiteral("lfNecessita1"));
    swNecessita2 = addSwitchRow(QStringLiteral("swNecessita2"), QStringLiteral("lfNecessita2"));
    swNecessita3 = addSwitchRow(QStringLiteral("swNecessita3"), QStringLiteral("lfNecessita3"));
    addLabel(QStringLiteral("lfProduzioneDispositivo"), true);
    auto* production = new QHBoxLayout;
    // Two segments with empty titles, named in setUpTexts. The positions carry meaning: index 0 is
    // the internal laboratory and index 1 the external one in the show, store and change methods.
    sgLaboratorio = new SegmentedControl(QStringList{QString(), QString()}, content);
    sgLaboratorio->setObjectName(QStringLiteral("sgLaboratorio"));
    sgLaboratorio->setMinimumWidth(360);
    production->addWidget(sgLaboratorio);
    tfLaboratorio = new QLineEdit(content);
    tfLaboratorio->setObjectName(QStringLiteral("tfLaboratorio"));
    tfLaboratorio->setFixedHeight(44);
    tfLaboratorio->installEventFilter(this);
    production->addWidget(tfLaboratorio, 1);
    form->addLayout(production);
    connect(sgLaboratorio, &SegmentedControl::valueChanged, this, [this] { sgLaboratorio_ValueChanged(); });
    addLabel(QStringLiteral("lfCategoriaFiltro"), false);
    tfCategoriaFiltro = new QLineEdit(content);
    tfCategoriaFiltro->setObjectName(QStringLiteral("tfCategoriaFiltro"));
    tfCategoriaFiltro->setFixedHeight(44);
    // Typing is blocked so that the text comes from the picker or the record. The field still
    // takes the focus, which opens the picker on entry and stores the form on leaving.
    tfCategoriaFiltro->setReadOnly(true);
    tfCategoriaFiltro->installEventFilter(this);
    form->addWidget(tfCategoriaFiltro);
    InputViews::onBeginEditing(tfCategoriaFiltro, this, [this] { showFilterCategoryPicker(); });
    addLabel(QStringLiteral("lfInterventi"), false);
    tvInterventi = addTextView(QStringLiteral("tvInterventi"), 70);
    form->addStretch(1);
    // Connected last because didSelectRow writes into tfCategoriaFiltro, which must exist by then.
    pickerViewSimple->setDataSource(this);
    pickerViewSimple->setDelegate(this);
}

void TechnicalDataSecondViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    setUpTexts();
    // Overwrites what the widgets hold with the record's values at each appearance, so changes
    // made to the shared record elsewhere show up here.
    showGlassesData();
    auto& keyboard = KeyboardNotifications::shared();
    // Connected at each appearance and removed in viewWillDisappear. The two must stay paired, or
    // every return to this tab would add one more handler.
    connect(&keyboard, &KeyboardNotifications::keyboardDidShow, this, [this](const QRect& frame) {
        // The bottom margin grows by the keyboard's height, so the last fields can be scrolled
        // above it: a keyboard of 300 gives 316. The other margins repeat those of viewDidLoad.
        scrollView->widget()->layout()->setContentsMargins(24, 16, 24, 16 + frame.height());
        if (isTextViewEditing && textViewEditing)
            scrollView->ensureWidgetVisible(textViewEditing);
    });
    connect(&keyboard, &KeyboardNotifications::keyboardWillHide, this,
            [this] { scrollView->widget()->layout()->setContentsMargins(24, 16, 24, 16); });
    tvAnalisi->setStyleSheet(QStringLiteral("QPlainTextEdit#tvAnalisi { border: 1px solid black; }"));
}

void TechnicalDataSecondViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Removes all connections from the keyboard notifier to this controller in one call, so a
    // hidden tab doesn't react to a keyboard opened for another screen.
    disconnect(&KeyboardNotifications::shared(), nullptr, this, nullptr);
}

void TechnicalDataSecondViewController::setUpTexts()
{
    const QList<QPair<QString, QString>> texts{
        {QStringLiteral("lfProblematiche1"), QStringLiteral("IssuesHighlighted")},
        {QStringLiteral("lfProblematiche2"), QStringLiteral("InitialIssues")},
        {QStringLiteral("lfSoluzioniTecniche"), QStringLiteral("SolutionsAdopted")},
        {QStringLiteral("lfIndicazioniPreviste"), QStringLiteral("IndicationsProvided")},
        {QStringLiteral("lfNecessita1"), QStringLiteral("GlassesConfiguratorWarning1")},
        {QStringLiteral("lfNecessita2"), QStringLiteral("GlassesConfiguratorWarning2")},
        {QStringLiteral("lfNecessita3"), QStringLiteral("GlassesConfiguratorWarning3")},
        {QStringLiteral("lfCategoriaFiltro"), QStringLiteral("FilterCategory")},
        {QStringLiteral("lfInterventi"), QStringLiteral("UlteriorInterventions")},
        {QStringLiteral("lfOcchialeCorrettivo"), QStringLiteral("DangerEvaluation")},
        {QStringLiteral("lfAzzioniVolte"), QStringLiteral("MinimizeRisks")},
        {QStringLiteral("lfAvvertenze"), QStringLiteral("GlassesConfiguratorWarning")},
        {QStringLiteral("lfProduzioneDispositivo"), QStringLiteral("DeviceProduction")},
    };
    for (const auto& text : texts) {
        // A name without a label is skipped, so the table and the form can differ without a crash,
        // but a misspelled name leaves its label empty.
        if (QLabel* target = label(text.first))
            target->setText(localized(text.second));
    }
    tvAnalisi->setPlainText(localized(QStringLiteral("LiabilityInfo")));
    sgLaboratorio->setTitle(localized(QStringLiteral("InternalLaboratory")), 0);
    sgLaboratorio->setTitle(localized(QStringLiteral("ExternalLaboratory")), 1);
}

void TechnicalDataSecondViewController::showGlassesData()
{
    const WorkOrderDetailGlasses* data = orderDetailGlasses.get();
    // Takes a pointer to a member, so one lambda serves all optional texts. A missing record and
    // an absent value both show as empty text; the flag lambda shows both as off.
    auto text = [data](std::optional<QString> WorkOrderDetailGlasses::*member) {
        return data ? (data->*member).value_or(QString()) : QString();
    };
    auto flag = [data](std::optional<bool> WorkOrderDetailGlasses::*member) {
        return data && (data->*member).value_or(false);
    };
    tvProblematiche1->setPlainText(text(&WorkOrderDetailGlasses::ClinicalStatusWarnings));
    tvProblematiche2->setPlainText(text(&WorkOrderDetailGlasses::UserPreliminaryWarnings));
    tvSoluzioniTecniche->setPlainText(text(&WorkOrderDetailGlasses::AdoptedSolutions));
    tvIndicazioniPreviste->setPlainText(text(&WorkOrderDetailGlasses::ProvidedIndications));
    tvInterventi->setPlainText(text(&WorkOrderDetailGlasses::AdditionalInterventions));
    tfCategoriaFiltro->setText(text(&WorkOrderDetailGlasses::FilterCategory));
    // data() turns the QPointers into plain pointers, so that all pairs have the same type, as the
    // list in a range-for requires.
    for (const auto& control : {std::pair{swAnalisi.data(), &WorkOrderDetailGlasses::LiabilityConfirmed},
                                std::pair{swNecessita1.data(), &WorkOrderDetailGlasses::IsTrainingRequired},
                                std::pair{swNecessita2.data(), &WorkOrderDetailGlasses::IsPeriodicalControlRequired},
                                std::pair{swNecessita3.data(), &WorkOrderDetailGlasses::IsPeriodicalMaintenanceRequired}}) {
        // Blocks the switch's signals while it is set. Otherwise valueChanged could reach
        // storeSwitch and turn a value that was absent from the record into false merely by
        // showing it.
        const QSignalBlocker quiet(control.first);
        control.first->setOn(flag(control.second));
    }
    // Holds until the end of the function, so that choosing the segment doesn't run
    // sgLaboratorio_ValueChanged and write a production type into the record.
    const QSignalBlocker quiet(sgLaboratorio);
    // An absent production type doesn't equal "LE", so it shows as internal, as does any other
    // code. The record itself isn't changed by this.
    if (data && data->ProductionType == QStringLiteral("LE")) {
        sgLaboratorio->setSelectedSegmentIndex(1);
        tfLaboratorio->show();
        tfLaboratorio->setText(data->ProductionLocationName.value_or(QString()));
    } else {
        sgLaboratorio->setSelectedSegmentIndex(0);
        tfLaboratorio->hide();
        tfLaboratorio->clear();
    }
}

void TechnicalDataSecondViewController::storeGlassesData()
{
    // The event filter calls this on every focus loss it handles, also when no record has been
    // set.
    if (!orderDetailGlasses)
        return;
    WorkOrderDetailGlasses& data = *orderDetailGlasses;
    // All fields are written, not just the edited one. After the first call, values that were
    // absent are present as empty texts or false.
    data.ClinicalStatusWarnings = storedText(tvProblematiche1);
    data.UserPreliminaryWarnings = storedText(tvProblematiche2);
    data.LiabilityConfirmed = swAnalisi->isOn();
    data.AdoptedSolutions = storedText(tvSoluzioniTecniche);
    data.ProvidedIndications = storedText(tvIndicazioniPreviste);
    data.IsTrainingRequired = swNecessita1->isOn();
    data.IsPeriodicalControlRequired = swNecessita2->isOn();
    data.IsPeriodicalMaintenanceRequired = swNecessita3->isOn();
    // The laboratory name belongs to external production only, so internal production stores an
    // empty name. With neither segment selected, type and name both keep their values.
    if (sgLaboratorio->selectedSegmentIndex() == 0) {
        data.ProductionType = QStringLiteral("LI");
        data.ProductionLocationName = QString();
    } else if (sgLaboratorio->selectedSegmentIndex() == 1) {
        data.ProductionType = QStringLiteral("LE");
        data.ProductionLocationName = tfLaboratorio->text();
    }
    data.FilterCategory = tfCategoriaFiltro->text();
    data.AdditionalInterventions = storedText(tvInterventi);
}

void TechnicalDataSecondViewController::storeSwitch(Switch* control)
{
    if (!orderDetailGlasses || !control)
        return;
    WorkOrderDetailGlasses& data = *orderDetailGlasses;
    // Writes just the field of the switch that changed, leaving absent values of the others absent
    // until the next full store.
    if (control == swAnalisi)
        data.LiabilityConfirmed = control->isOn();
    else if (control == swNecessita1)
        data.IsTrainingRequired = control->isOn();
    else if (control == swNecessita2)
        data.IsPeriodicalControlRequired = control->isOn();
    else if (control == swNecessita3)
        data.IsPeriodicalMaintenanceRequired = control->isOn();
}

void TechnicalDataSecondViewController::sgLaboratorio_ValueChanged()
{
    if (sgLaboratorio->selectedSegmentIndex() == 0) {
        if (orderDetailGlasses)
            orderDetailGlasses->ProductionType = QStringLiteral("LI");
        // The name field is hidden and emptied together, so that a later change back to external
        // starts with an empty name. The name in the record follows with the next
        // storeGlassesData; only the type is written here.
        tfLaboratorio->hide();
        tfLaboratorio->clear();
    } else if (sgLaboratorio->selectedSegmentIndex() == 1) {
        if (orderDetailGlasses)
            orderDetailGlasses->ProductionType = QStringLiteral("LE");
        tfLaboratorio->show();
    }
}

void TechnicalDataSecondViewController::showFilterCategoryPicker()
{
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] { donePicker(); });
    done->setObjectName(QStringLiteral("doneButton"));
    done->setStyle(BarButtonItem::Style::Done);
    pickerViewSimple->reloadAllComponents();
    // The picker has to be in place before the row is selected, because selectFilterCategoryRow
    // may also rewrite the field's text.
    clinicalui::installPickerInput(tfCategoriaFiltro, pickerViewSimple, this, {nullptr, done});
    selectFilterCategoryRow(tfCategoriaFiltro->text());
}

int TechnicalDataSecondViewController::filterCategoryRow(const QString& text)
{
    // The stored text is the entry as the saving device showed it, in its language.
    for (int row = 0; row < int(kFilterCategoryKeys.size()); ++row) {
        // Compares with the category's text in all of the app's languages, so a category saved on
        // a device in another language is still found. The first matching row wins.
        if (localizedInEveryLanguage(kFilterCategoryKeys.at(row)).contains(text))
            return row;
    }
    return -1;
}

void TechnicalDataSecondViewController::selectFilterCategoryRow(const QString& text)
{
    // An empty text skips the search and counts as not found, but is told apart from an unknown
    // text below.
    const int found = text.isEmpty() ? -1 : filterCategoryRow(text);
    pickerViewSimple->reloadAllComponents();
    // The wheel needs some row, so an unknown text also shows row 0 while the field keeps its own
    // text.
    pickerViewSimple->selectRow(found < 0 ? 0 : found, 0, true);
    // Nothing chosen yet starts on the first category; a known one shows in this device's
    // language; a text that is none of them stays until the wheel is turned.
    if (text.isEmpty() || found >= 0)
        didSelectRow(pickerViewSimple, found < 0 ? 0 : found, 0);
}

void TechnicalDataSecondViewController::didSelectRow(PickerView*, int row, int)
{
    // Changes only the field; the record follows when the field loses the focus. A row outside the
    // list gives an empty text.
    tfCategoriaFiltro->setText(filterCategoryDataSource.value(row));
}

void TechnicalDataSecondViewController::donePicker()
{
    // Dropping the focus is what saves the choice: it sends a FocusOut event to eventFilter, which
    // calls storeGlassesData.
    tfCategoriaFiltro->clearFocus();
}

bool TechnicalDataSecondViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Only text views are tracked for scrolling; the two line edits share this filter just for
        // the storing on focus loss.
        if (auto* view = qobject_cast<QPlainTextEdit*>(watched)) {
            textViewEditing = view;
            isTextViewEditing = true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup, such as the field's own context menu,
        // takes the focus only for a while. Editing counts as going on, so the tracked view is
        // kept and nothing is stored yet.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (qobject_cast<QPlainTextEdit*>(watched)) {
            textViewEditing = nullptr;
            isTextViewEditing = false;
        }
        storeGlassesData();
    }
    // The event is only observed. Returning true would keep it from the widget, which needs it to
    // show or hide its caret.
    return false;
}
