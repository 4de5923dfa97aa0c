// The prescription editor's value entry: the picker lists, the one- and two-wheel pickers with
// their Clear/Done bar, the entry alerts limited to a range, the axis after a cylinder, the
// date picker and what the end of a field's editing does.
#include "optical/clinical/ClinicalStatusDetailViewController.h"

#include "optical/clinical/ClinicalWidgets.h"
#include "optical/clinical/CustomUITextField.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/DatePicker.h"
#include "platform/Localization.h"
#include "records/ClinicalStatus.h"
#include "records/WorkOrderSupportRecords.h"

#include <QLineEdit>

using namespace clinical;

namespace {
// Decides which fields are typed into an alert instead of chosen on a wheel. A place without a
// kind is a PD total and counts as Entry::Total. An empty result sends beginValueEntry on to the
// pickers, so a new kind added to the default case gets a wheel.
std::optional<Entry> entryOfKind(const std::optional<Kind>& kind)
{
    if (!kind)
        return Entry::Total;
    switch (*kind) {
    case Kind::BC:
        return Entry::BC;
    case Kind::Diameter:
        return Entry::Diameter;
    case Kind::Sdp:
        return Entry::Sdp;
    default:
        return std::nullopt;
    }
}

bool isPrism(const std::optional<Kind>& kind)
{
    return kind && (*kind == Kind::Prism1 || *kind == Kind::Prism2);
}
}

// Finds a field's place by comparing pointers, distance by distance. The performer fields and the
// expiry date match nothing and give no place, which callers use to tell them from the refraction
// values.
std::optional<ClinicalStatusDetailViewController::FieldPlace>
ClinicalStatusDetailViewController::placeOf(const QLineEdit* edited) const
{
    if (!edited)
        return std::nullopt;
    for (Distance distance : kDistances) {
        // A total covers both eyes, so Eye::Right here only fills the member. Check that kind is
        // set before relying on eye.
        if (totalField(distance) == edited)
            return FieldPlace{Eye::Right, distance, std::nullopt};
        for (Eye eye : kEyes) {
            for (Kind kind : kKinds) {
                if (valueField(eye, distance, kind) == edited)
                    return FieldPlace{eye, distance, kind};
            }
        }
    }
    return std::nullopt;
}

// Sorts the parameters into the wheel lists by name, in the order they arrive. Values are appended
// and the lists are not emptied first, so a second run would offer each value twice;
// parametersBuilt_ records that the lists have been filled.
void ClinicalStatusDetailViewController::buildPickerLists()
{
    const QHash<QString, QStringList*> lists{{QStringLiteral("ADD"), &addDataSource},
                                             {QStringLiteral("Sphere"), &sphereDataSource},
                                             {QStringLiteral("Cylinder"), &cylinderDataSource},
                                             {QStringLiteral("Prism"), &prismDataSource},
                                             {QStringLiteral("Base"), &baseDataSource},
                                             {QStringLiteral("Acuity"), &acuityDataSource}};
    for (const auto& parameter : std::as_const(StateController::shared()._clinicalParameters)) {
        // A parameter without a value offers nothing to choose.
        if (!parameter || !parameter->name || !parameter->value)
            continue;
        // A parameter name outside the table looks up a null pointer and is skipped.
        if (QStringList* list = lists.value(*parameter->name))
            list->append(*parameter->value);
    }
    parametersBuilt_ = true;
}

// Rows of the single wheel, worked out anew from textEditing on each call. The wheel therefore
// shows the right list only if textEditing was set before the picker is reloaded.
QStringList ClinicalStatusDetailViewController::pickerItems() const
{
    if (textEditing == tfPerformedByType) {
        QStringList names;
        for (const auto& type : performedByTypeDataSource)
            names << type.second;
        return names;
    }
    const auto place = placeOf(textEditing);
    if (place && place->kind) {
        switch (*place->kind) {
        case Kind::Add:
            return addDataSource;
        case Kind::Sph:
            return sphereDataSource;
        case Kind::CylAx:
            return cylinderDataSource;
        case Kind::ACN:
        case Kind::ACC:
            return acuityDataSource;
        default:
            break;
        }
    }
    // A field without a list gets one blank row, not an empty wheel.
    return {QString()};
}

int ClinicalStatusDetailViewController::numberOfComponents(PickerView* picker)
{
    return picker == pickerViewDouble ? 2 : 1;
}

int ClinicalStatusDetailViewController::numberOfRows(PickerView* picker, int component)
{
    if (picker == pickerViewDouble) {
        // The double wheel has rows only while a prism field is being edited. If the picker asks
        // at another moment, it gets zero rows instead of prism values meant for a different
        // field.
        if (!isPrism(placeOf(textEditing) ? placeOf(textEditing)->kind : std::nullopt))
            return 0;
        return int(component == 0 ? prismDataSource.size() : component == 1 ? baseDataSource.size() : 0);
    }
    return component == 0 ? int(pickerItems().size()) : 0;
}

QString ClinicalStatusDetailViewController::titleForRow(PickerView* picker, int row, int component)
{
    if (picker == pickerViewDouble) {
        if (!isPrism(placeOf(textEditing) ? placeOf(textEditing)->kind : std::nullopt))
            return {};
        return component == 0 ? prismDataSource.value(row) : component == 1 ? baseDataSource.value(row) : QString();
    }
    return component == 0 ? pickerItems().value(row) : QString();
}

void ClinicalStatusDetailViewController::didSelectRow(PickerView* picker, int row, int component)
{
    pickerValueSelected(picker, row, component);
}

// Routes a field to its way of entry. False means that no entry starts in the field itself: the
// form is read-only, the field has no known place, or the performer's name is chosen elsewhere.
// True means that a picker or an alert has been opened for it.
bool ClinicalStatusDetailViewController::beginValueEntry(QLineEdit* edited)
{
    if (readOnly_)
        return false;
    // Must come before a picker is shown, because the row counts, the titles and
    // pickerValueSelected take the field from textEditing.
    textEditing = edited;
    if (edited == tfPerformedByName) {
        endEditing();
        choosePerformer();
        return false;
    }
    if (edited == tfExpiryDate) {
        showDatePicker();
        return true;
    }
    if (edited == tfPerformedByType) {
        // Taken before the picker opens, because showValuePicker may write a row into the field at
        // once and the type shown until then would be lost.
        performerTypeAtEntry_ = performerTypeCode(tfPerformedByType->text());
        showValuePicker(pickerViewSimple, edited);
        return true;
    }
    const auto place = placeOf(edited);
    if (!place)
        return false;
    if (const auto entry = entryOfKind(place->kind)) {
        const QString title = *entry == Entry::Total ? QString() : entryTitle(*entry, place->eye, place->distance);
        // The alert's callbacks run later, so they hold the field through a QPointer that turns
        // null if the field is destroyed meanwhile.
        QPointer<QLineEdit> target = edited;
        std::function<void(std::optional<QString>)> apply;
        if (*entry == Entry::Total) {
            const Distance distance = place->distance;
            // The order matters: the total is first brought to its final text, then splitPdTotal
            // reads that text to fill both eyes, and only then are the fields applied.
            apply = [this, target, distance](std::optional<QString> text) {
                applyDecimalEntry(target, text);
                splitPdTotal(distance);
                applyAllFields();
            };
        } else if (*entry == Entry::Sdp) {
            // The reverse direction of the total: one eye's distance changed, so the totals are
            // rebuilt from the right and left fields before the fields are applied.
            apply = [this, target](std::optional<QString> text) {
                applyDecimalEntry(target, text);
                for (Distance distance : kDistances)
                    totalField(distance)->setText(
                        pdTotalText(valueField(Eye::Right, distance, Kind::Sdp)->text(),
                                    valueField(Eye::Left, distance, Kind::Sdp)->text()));
                applyAllFields();
            };
        } else {
            apply = [this, target](std::optional<QString> text) {
                applyDecimalEntry(target, text);
                applyAllFields();
            };
        }
        showEntryAlert(*entry, title, edited->text(), std::move(apply));
        // The alert's own field takes the typing: this one's editing ends as soon as it began.
        QMetaObject::invokeMethod(
            edited, [target] { if (target) target->clearFocus(); }, Qt::QueuedConnection);
        return true;
    }
    showValuePicker(isPrism(place->kind) ? pickerViewDouble.data() : pickerViewSimple.data(), edited);
    return true;
}

// Puts the picker and its Clear/Done bar on the field, then moves the wheels to the current value.
// That last step also writes to the field, so merely opening a picker can change its text. Clear
// empties the field and does not bring back the earlier value.
void ClinicalStatusDetailViewController::showValuePicker(PickerView* picker, QLineEdit* edited)
{
    auto* clear = new BarButtonItem(localized(QStringLiteral("Clear")), [this] { cancelPicker(); });
    clear->setObjectName(QStringLiteral("clearButton"));
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] { donePicker(); });
    done->setObjectName(QStringLiteral("doneButton"));
    done->setStyle(BarButtonItem::Style::Done);
    picker->reloadAllComponents();
    clinicalui::installPickerInput(edited, picker, this, {clear, nullptr, done});
    selectCurrentValue(picker, edited);
}

// Turns the wheels to the value already there and passes each row to pickerValueSelected, so that
// field, wheels and held values agree from the start.
void ClinicalStatusDetailViewController::selectCurrentValue(PickerView* picker, QLineEdit* edited)
{
    const auto place = placeOf(edited);
    if (place && isPrism(place->kind)) {
        if (prismDataSource.isEmpty() || baseDataSource.isEmpty())
            return; // a wheel with nothing to choose writes nothing
        HeldValues& values = held(place->eye, place->distance);
        const bool first = *place->kind == Kind::Prism1;
        picker->reloadAllComponents();
        // The prism wheel goes first. At that point pickerValueSelected leaves the held base
        // alone, so the lookup of the base below still finds the old one.
        if (const auto row = initialPrismRow(prismDataSource, first ? values.prism1 : values.prism2)) {
            picker->selectRow(*row, 0, true);
            pickerValueSelected(picker, *row, 0);
        }
        if (const auto row = initialPrismRow(baseDataSource, first ? values.base1 : values.base2)) {
            picker->selectRow(*row, 1, true);
            pickerValueSelected(picker, *row, 1);
        }
        return;
    }
    std::optional<QString> value = edited->text();
    bool firstForEmpty = edited == tfPerformedByType;
    // The field shows cylinder and axis as one text, which matches no row, so the held cylinder is
    // looked up instead. An empty near field starts from the same eye's far cylinder.
    if (place && place->kind == Kind::CylAx) {
        value = held(place->eye, place->distance).cyl;
        if (place->distance == Distance::Near && edited->text().isEmpty())
            value = held(place->eye, Distance::Far).cyl;
    }
    if (place && place->kind == Kind::Add)
        firstForEmpty = true;
    const auto row = initialRow(pickerItems(), value, firstForEmpty);
    // Without a matching row, the wheel and the field stay as they are.
    if (!row)
        return;
    picker->reloadAllComponents();
    picker->selectRow(*row, 0, true);
    pickerValueSelected(picker, *row, 0);
}

// Writes the wheel's choice into the field and, for prism and cylinder, into the held values
// behind the combined text. It does not apply the fields to the record; endValueEntry does that.
void ClinicalStatusDetailViewController::pickerValueSelected(PickerView* picker, int row, int component)
{
    if (!textEditing || !picker)
        return;
    const auto place = placeOf(textEditing);
    if (picker == pickerViewDouble) {
        if (!place || !isPrism(place->kind))
            return;
        // Both wheels are read whichever one moved, since the text needs both parts: prism 2 with
        // base IN shows as "2 IN".
        const QString prism = prismDataSource.value(picker->selectedRow(0));
        const QString base = baseDataSource.value(picker->selectedRow(1));
        textEditing->setText(prism + QLatin1Char(' ') + base);
        HeldValues& values = held(place->eye, place->distance);
        const bool first = *place->kind == Kind::Prism1;
        (first ? values.prism1 : values.prism2) = prism;
        // The base is stored only when its own wheel reports. While selectCurrentValue is still
        // placing the prism wheel, the base wheel may stand on another row, and storing that would
        // overwrite the held base before it is looked up.
        if (component == 1)
            (first ? values.base1 : values.base2) = base;
        return;
    }
    if (place && place->kind == Kind::CylAx) {
        // A cylinder of -1.25 with a held axis of 90 shows as "-1.25x90". With no axis yet it
        // shows as "-1.25x", and the axis alert opened by endValueEntry completes it. An empty
        // cylinder row empties the field.
        const QString cylinder = cylinderDataSource.value(picker->selectedRow(0));
        HeldValues& values = held(place->eye, place->distance);
        textEditing->setText(cylinder.isEmpty() ? QString() : cylinder + QLatin1Char('x') + values.axis.value_or(QString()));
        values.cyl = cylinder;
        return;
    }
    const QStringList items = pickerItems();
    if (row >= 0 && row < items.size())
        textEditing->setText(items.at(row));
}

// The value was written while the wheel turned, so Done has only to give up the focus.
void ClinicalStatusDetailViewController::donePicker()
{
    if (textEditing)
        textEditing->clearFocus();
}

// The picker's Clear. The held parts are reset along with the text, because otherwise the next
// picker would open on the old prism or cylinder.
void ClinicalStatusDetailViewController::cancelPicker()
{
    if (!textEditing)
        return;
    if (const auto place = placeOf(textEditing); place && place->kind) {
        HeldValues& values = held(place->eye, place->distance);
        if (*place->kind == Kind::Prism1) {
            values.prism1.reset();
            values.base1.reset();
        } else if (*place->kind == Kind::Prism2) {
            values.prism2.reset();
            values.base2.reset();
        } else if (*place->kind == Kind::CylAx) {
            values.cyl.reset();
            values.axis.reset();
        }
    }
    // The text is emptied before the focus goes: endValueEntry asks for an axis when a cylinder
    // field still has text.
    textEditing->setText(QString());
    textEditing->clearFocus();
}

// Opens an alert with one decimal field and its permitted range beside it. Apply hands the typed
// text to the caller's function, which does the writing; this method leaves the served field's
// text alone.
void ClinicalStatusDetailViewController::showEntryAlert(Entry entry, const QString& title, const QString& startText,
                                                        std::function<void(std::optional<QString>)> apply,
                                                        std::function<void()> cancel)
{
    auto* entryAlert = new AlertController(title, QString());
    // Kept in the member because validateEntryText reaches the Apply button through it.
    alert = entryAlert;
    // Whatever closes the alert, the field it serves returns to its size.
    connect(entryAlert, &AlertController::dismissed, this, [this, served = QPointer<QLineEdit>(textEditing)] {
        if (served && !served->hasFocus())
            resizeFieldFont(served, -5);
    });
    const QString range = entryRange(entry).rangeText;
    entryAlert->addTextField([this, entry, startText, range](AlertTextField* input) {
        input->setText(startText);
        input->setKeyboardKind(AlertTextField::KeyboardKind::Decimal);
        input->onTextChanged([this, entry](const QString& text) { validateEntryText(entry, text); });
        clinicalui::rangeSideLabel(input, range);
    });
    // Apply has to be the first action added, since validateEntryText enables and disables the
    // first one.
    entryAlert->addAction(localized(QStringLiteral("Apply")), AlertAction::Style::Default,
                          [entryAlert = QPointer(entryAlert), apply = std::move(apply)] {
                              std::optional<QString> text;
                              if (entryAlert && !entryAlert->textFields().isEmpty())
                                  text = entryAlert->textFields().first()->text();
                              apply(text);
                          });
    entryAlert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, std::move(cancel));
    present(entryAlert, true, [entryAlert = QPointer(entryAlert)] {
        if (entryAlert && !entryAlert->textFields().isEmpty())
            entryAlert->textFields().first()->selectAll();
    });
}

// Runs on each change of the typed text and allows Apply only while entryAccepted agrees with it
// for this kind of entry.
void ClinicalStatusDetailViewController::validateEntryText(Entry entry, const QString& text)
{
    if (text.isEmpty() || !alert || alert->actions().isEmpty())
        return;
    alert->actions().first()->setEnabled(entryAccepted(entry, text));
}

// Brings typed text to its one-decimal form. When oneDecimalText returns nothing, the field is
// emptied. Axis entries do not pass through here; applyAxisEntry keeps their text as typed.
void ClinicalStatusDetailViewController::applyDecimalEntry(QLineEdit* target, const std::optional<QString>& text)
{
    if (!target)
        return;
    target->setText(oneDecimalText(text).value_or(QString()));
    enableSave();
}

// Overwrites both eyes with the same half, even if they differed before. If no half can be taken
// from the total, both are emptied.
void ClinicalStatusDetailViewController::splitPdTotal(Distance distance)
{
    const auto half = halfOfTotal(totalField(distance)->text());
    for (Eye eye : kEyes)
        valueField(eye, distance, Kind::Sdp)->setText(half.value_or(QString()));
}

// Offers one eye's addition to the other, for intermediate and near only. With 2.00 entered on the
// right, an empty left field becomes 2.00, while a left field already holding 1.75 keeps it. Only
// the text is set, so the caller must apply the fields afterwards.
void ClinicalStatusDetailViewController::copyAddToOtherEye(QLineEdit* edited)
{
    const auto place = placeOf(edited);
    if (!place || place->kind != Kind::Add || place->distance == Distance::Far)
        return;
    const Eye other = place->eye == Eye::Right ? Eye::Left : Eye::Right;
    CustomUITextField* target = valueField(other, place->distance, Kind::Add);
    if (target->text().isEmpty())
        target->setText(edited->text());
}

// Follows up the end of a field's editing: a cylinder asks for its axis, an addition updates the
// spheres, a sphere updates the additions, and a performer type has its change handled. The header
// fields or the values are then applied.
void ClinicalStatusDetailViewController::endValueEntry(QLineEdit* edited)
{
    if (!edited || readOnly_)
        return;
    const auto place = placeOf(edited);
    bool enable = true;
    if (place && place->kind == Kind::CylAx) {
        if (!edited->text().isEmpty()) {
            HeldValues& values = held(place->eye, place->distance);
            std::optional<QString> start = values.axis;
            // A near cylinder without an axis proposes the same eye's far axis, and the user can
            // still change it in the alert.
            if (place->distance == Distance::Near && (!start || start->isEmpty()))
                start = held(place->eye, Distance::Far).axis;
            // Set again because applyAxisEntry and cancelAxisEntry find their field through
            // textEditing, which may have moved to another field by now.
            textEditing = edited;
            showEntryAlert(Entry::Axis, entryTitle(Entry::Axis, place->eye, place->distance), start.value_or(QString()),
                           [this](std::optional<QString> text) { applyAxisEntry(text); }, [this] { cancelAxisEntry(); });
        } else {
            applyAllFields();
            enable = false;
        }
    } else if (place && place->kind == Kind::Add) {
        // Done twice on purpose: the first pass handles the edited addition, and copyAddToOtherEye
        // may then fill the other eye, whose value needs applying and its sphere recomputing too.
        applyAllFields();
        recomputeSpheres();
        copyAddToOtherEye(edited);
        applyAllFields();
        recomputeSpheres();
    } else if (place && place->kind == Kind::Sph) {
        applyAllFields();
        recomputeAdditions();
    } else if (edited == tfPerformedByType) {
        // Comes before applyHeaderFields below, so that the header is applied after the change of
        // type has been dealt with.
        performerTypeChanged();
    }
    if (edited == tfPerformedByName || edited == tfPerformedByType || edited == tfExpiryDate) {
        applyHeaderFields();
    } else {
        applyAllFields();
        resizeFieldFont(edited, -5);
    }
    if (enable)
        enableSave();
}

// Completes a cylinder with the axis from the alert. An empty axis also empties the cylinder, so
// no cylinder is left standing without one.
void ClinicalStatusDetailViewController::applyAxisEntry(const std::optional<QString>& text)
{
    const auto place = placeOf(textEditing);
    if (!place || place->kind != Kind::CylAx)
        return;
    HeldValues& values = held(place->eye, place->distance);
    values.axis = text;
    if (text && text->isEmpty())
        values.cyl = QString();
    textEditing->setText(cylinderAxisText(values.cyl, values.axis));
    applyAllFields();
}

// Cancel refuses only the axis. The wheel has already stored the new cylinder: if it went from
// -1.00 to -1.25 with axis 90 held, the result is -1.25 with 90. Where no axis is held the
// cylinder is dropped, as unset or as an empty string to match the state of the axis.
void ClinicalStatusDetailViewController::cancelAxisEntry()
{
    const auto place = placeOf(textEditing);
    if (!place || place->kind != Kind::CylAx)
        return;
    HeldValues& values = held(place->eye, place->distance);
    if (!values.axis)
        values.cyl.reset();
    else if (values.axis->isEmpty())
        values.cyl = QString();
    textEditing->setText(cylinderAxisText(values.cyl, values.axis));
    applyAllFields();
}

// Opening the picker writes its current date into the field at once, so Done without turning a
// wheel accepts that date. Clear is the way to leave the field empty.
void ClinicalStatusDetailViewController::showDatePicker()
{
    auto* clear = new BarButtonItem(localized(QStringLiteral("Clear")), [this] { cancelDateButton(); });
    clear->setObjectName(QStringLiteral("clearButton"));
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] { doneDateButton(); });
    done->setObjectName(QStringLiteral("doneButton"));
    done->setStyle(BarButtonItem::Style::Done);
    clinicalui::installPickerInput(tfExpiryDate, datePicker, this, {clear, nullptr, done});
    showExpiryDate();
}

void ClinicalStatusDetailViewController::showExpiryDate()
{
    // Day before month, both with two digits: 5 March starts as "05/03". In Qt's format, capital
    // MM is the month and lower-case mm would be minutes.
    tfExpiryDate->setText(datePicker->date().toString(QStringLiteral("dd/MM/yyyy")));
    enableSave();
}

void ClinicalStatusDetailViewController::doneDateButton()
{
    tfExpiryDate->clearFocus();
    enableSave();
}

// Empties the text before giving up the focus, so that whatever follows the end of editing finds
// no date.
void ClinicalStatusDetailViewController::cancelDateButton()
{
    tfExpiryDate->setText(QString());
    tfExpiryDate->clearFocus();
    enableSave();
}
