/*
 * Collects a new frame product from typed fields, pickers, a barcode scan and generated codes, and
 * submits it as one write. A tap on a list field goes from the event filter through openList to a
 * picker, whose choice comes back to itemSelected and lands in productFrame; typed text gets there
 * when its field stops being edited. A choice or the return key then leads on to the next empty
 * field of the same section. buildForm must have made the fields before the handlers run, and list
 * loads answer through a QPointer because the screen may be gone by then.
 */
#include "catalog/FrameProductTableViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "catalog/ProductEditorForm.h"
#include "catalog/ProductPhotoStrip.h"
#include "catalog/ProductWrites.h"
#include "payments/CameraScanner.h"
#include "payments/PaymentMath.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Formatting.h"
#include "records/GenericResponses.h"
#include "records/ProductEditorRecords.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A picker item can also be a typed text or a number. Whatever is not a record of the requested
// type gives null, which lets itemSelected try one type after another.
template <class Record>
std::shared_ptr<Record> frameChoiceAs(const PickerObject& item)
{
    const auto* record = std::get_if<std::shared_ptr<INameable>>(&item);
    return record ? std::dynamic_pointer_cast<Record>(*record) : nullptr;
}

// The rows of a list handed back by a load, or none.
template <class Record>
std::optional<NameableList> frameRows(const std::optional<QList<std::shared_ptr<Record>>>& list)
{
    // A missing list stays apart from an empty one: nullopt leads to the no-connection alert in
    // openList, while an empty list still opens its picker.
    return list ? std::optional<NameableList>(toNameables(*list)) : std::nullopt;
}
}

// The record exists, empty, from the start, so the handlers can write into it before any save. The
// code source is a Qt child of this controller and is deleted with it.
FrameProductTableViewController::FrameProductTableViewController(QWidget* parent)
    : ViewController(parent)
    , productFrame(std::make_shared<CustomProduct>())
{
    setObjectName(QStringLiteral("frameProductTableViewController"));
    productCodeSource = new producteditor::ProductCodeSource(this);
}

FrameProductTableViewController::~FrameProductTableViewController() = default;

void FrameProductTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    QPointer<FrameProductTableViewController> self(this);
    saveButton = new BarButtonItem(BarButtonItem::SystemItem::Save, [self] {
        if (self)
            self->saveFrame();
    }, this);
    navigationItem()->setRightBarButtonItem(saveButton);
    producteditor::installCancelButton(this, [self] {
        if (self)
            self->backButtonPressed();
    });
    buildForm();
}

// Makes the widgets first and lays them out afterwards, because the rows take labels and fields
// that already exist. The field list comes last, once each outlet it names is set.
void FrameProductTableViewController::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView = new producteditor::EditorTable(this);
    layout->addWidget(tableView);

    const auto field = [this](QPointer<QLineEdit>& outlet, QPointer<QLabel>& label, const QString& name,
                              const QString& labelName, const QString& labelKey) {
        // The outlet and label come in by reference, so one call fills both members. The event
        // filter installed below is what turns a tap into a picker and the end of editing into a
        // stored value.
        outlet = new QLineEdit(this);
        outlet->setObjectName(name);
        label = new QLabel(localized(labelKey), this);
        label->setObjectName(labelName);
        outlet->installEventFilter(this);
        // The connection carries its own field, since textFieldShouldReturn starts its walk from
        // the field it is given.
        connect(outlet, &QLineEdit::returnPressed, this, [this, edited = outlet.data()] { textFieldShouldReturn(edited); });
    };
    field(tfCode, lfCode, QStringLiteral("tfCode"), QStringLiteral("lfCode"), QStringLiteral("Code"));
    field(tfName, lfName, QStringLiteral("tfName"), QStringLiteral("lfName"), QStringLiteral("Name"));
    field(tfBarcode, lfBarcode, QStringLiteral("tfBarcode"), QStringLiteral("lfBarcode"), QStringLiteral("Barcode"));
    field(tfProducerAndLine, lfProducerAndLine, QStringLiteral("tfProducerAndLine"), QStringLiteral("lfProducerAndLine"),
          QStringLiteral("Line"));
    field(tfSupplier, lfSupplier, QStringLiteral("tfSupplier"), QStringLiteral("lfSupplier"), QStringLiteral("Supplier"));
    field(tfLensType, lfLensType, QStringLiteral("tfLensType"), QStringLiteral("lfLensType"), QStringLiteral("Subfamily"));
    field(tfMaterial, lfMaterial, QStringLiteral("tfMaterial"), QStringLiteral("lfMaterial"), QStringLiteral("Material"));
    field(tfColor, lfColor, QStringLiteral("tfColor"), QStringLiteral("lfColor"), QStringLiteral("Color"));
    field(tfAge, lfAge, QStringLiteral("tfAge"), QStringLiteral("lfAge"), QStringLiteral("Age"));
    field(tfGender, lfGender, QStringLiteral("tfGender"), QStringLiteral("lfGender"), QStringLiteral("Gender"));
    field(tfEye, lfEye, QStringLiteral("tfEye"), QStringLiteral("lfEye"), QStringLiteral("Caliber"));
    field(tfBridge, lfBridge, QStringLiteral("tfBridge"), QStringLiteral("lfBridge"), QStringLiteral("Bridge"));
    field(tfTemple, lfTemple, QStringLiteral("tfTemple"), QStringLiteral("lfTemple"), QStringLiteral("Temple"));
    field(tfSalePrice, lfSalePrice, QStringLiteral("tfSalePrice"), QStringLiteral("lfSalePrice"), QStringLiteral("Sale Price"));
    field(tfAcqPrice, lfAcqPrice, QStringLiteral("tfAcqPrice"), QStringLiteral("lfAcqPrice"),
          QStringLiteral("Acquisition Price"));
    field(tfStockQty, lfStockQty, QStringLiteral("tfStockQty"), QStringLiteral("lfStockQty"),
          QStringLiteral("Stock Quantity"));
    const QString currency = paymentmath::currencySymbol();
    tfSalePrice->setPlaceholderText(currency);
    tfAcqPrice->setPlaceholderText(currency);
    producteditor::acceptAmountsOnly(tfSalePrice);
    producteditor::acceptAmountsOnly(tfAcqPrice);
    producteditor::acceptQuantitiesOnly(tfStockQty);

    const auto button = [this](const QString& name, const QString& titleKey, void (FrameProductTableViewController::*action)()) {
        auto* made = new QPushButton(localized(titleKey), this);
        made->setObjectName(name);
        made->setStyleSheet(QStringLiteral("border: 1px solid rgb(239, 239, 244); border-radius: 10px;"));
        connect(made, &QPushButton::clicked, this, action);
        return made;
    };
    btGenerateCode = button(QStringLiteral("btGenerateCode"), QStringLiteral("Generate code"),
                            &FrameProductTableViewController::btGenerateCode_Click);
    btBarcodeGenerator = button(QStringLiteral("btBarcodeGenerator"), QStringLiteral("Generate barcode"),
                                &FrameProductTableViewController::btBarcodeGenerator_Click);
    btBarcodeScanner = button(QStringLiteral("btBarcodeScanner"), QStringLiteral("Scan barcode"),
                              &FrameProductTableViewController::btBarcodeScanner_Click);
    // These labels repeat the three chosen measures in a row of their own; they stay empty until
    // itemSelected fills them.
    const auto repeat = [this](QPointer<QLabel>& outlet, const QString& name) {
        outlet = new QLabel(this);
        outlet->setObjectName(name);
        outlet->setAlignment(Qt::AlignCenter);
    };
    repeat(lfIMGEye, QStringLiteral("lfIMGEye"));
    repeat(lfIMGBridge, QStringLiteral("lfIMGBridge"));
    repeat(lfIMGTemple, QStringLiteral("lfIMGTemple"));

    photoStrip = new ProductPhotoStrip(this, this);
    // The strip is handed the same shared record that saveFrame submits. If productFrame were ever
    // replaced, the strip would have to be given the new one as well.
    photoStrip->setProduct(productFrame);

    tableView->addSection(QStringLiteral("Product"));
    tableView->addTallRow(photoStrip, 200);
    tableView->addLabelledRow(lfCode, {tfCode, btGenerateCode});
    tableView->addLabelledRow(lfName, {tfName});
    tableView->addLabelledRow(lfBarcode, {tfBarcode, btBarcodeScanner, btBarcodeGenerator});
    tableView->addLabelledRow(lfProducerAndLine, {tfProducerAndLine});
    tableView->addLabelledRow(lfSupplier, {tfSupplier});
    tableView->addSection(QStringLiteral("Classification"));
    for (const auto& [label, edit] : {std::pair{lfLensType, tfLensType}, std::pair{lfMaterial, tfMaterial},
                                      std::pair{lfColor, tfColor}, std::pair{lfAge, tfAge}, std::pair{lfGender, tfGender}})
        tableView->addLabelledRow(label, {edit});
    tableView->addSection(QStringLiteral("Measures"));
    for (const auto& [label, edit] : {std::pair{lfEye, tfEye}, std::pair{lfBridge, tfBridge}, std::pair{lfTemple, tfTemple}})
        tableView->addLabelledRow(label, {edit});
    tableView->addRow({lfIMGEye, lfIMGBridge, lfIMGTemple});
    tableView->addSection(QStringLiteral("Prices and stock"));
    for (const auto& [label, edit] : {std::pair{lfSalePrice, tfSalePrice}, std::pair{lfAcqPrice, tfAcqPrice},
                                      std::pair{lfStockQty, tfStockQty}})
        tableView->addLabelledRow(label, {edit});
    // The filter on the table's content widget lets a press beside the fields end editing.
    tableView->widget()->installEventFilter(this);

    // This is the order of the walk in moveToNextEmptyField, and each nullptr closes a section:
    // the product fields are 0 to 4, the classification 6 to 10, the measures 12 to 14, prices and
    // stock 16 to 18. A new field belongs here too, or the walk and the event filter pass it by.
    fields = {tfCode, tfName, tfBarcode, tfProducerAndLine, tfSupplier, nullptr,
              tfLensType, tfMaterial, tfColor, tfAge, tfGender, nullptr,
              tfEye, tfBridge, tfTemple, nullptr,
              tfSalePrice, tfAcqPrice, tfStockQty, nullptr};
    // The tag is the field's index in the list, counted with the nullptr entries, so that tag + 1
    // is the place where the walk goes on.
    for (qsizetype index = 0; index < fields.size(); ++index) {
        if (fields.at(index))
            fields.at(index)->setProperty("tag", int(index));
    }
}

// List fields take their value from a picker and are never typed into. Such a field also needs a
// branch in openList and one in itemSelected; a null field counts as no list field.
bool FrameProductTableViewController::isListField(const QLineEdit* field) const
{
    return field
        && (field == tfProducerAndLine || field == tfSupplier || field == tfMaterial || field == tfColor
            || field == tfLensType || field == tfEye || field == tfBridge || field == tfTemple || field == tfAge
            || field == tfGender);
}

// Splits the events of the form three ways: list fields open their picker, typed fields note the
// start and store the end of editing, and a press on the background ends editing. Apart from the
// tap that opens a list, events go on to the base class.
bool FrameProductTableViewController::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && fields.contains(field)) {
        if (isListField(field)) {
            // The list opens on release, and the event is consumed so that the line edit does not
            // handle it too. A disabled list field opens nothing.
            if (event->type() == QEvent::MouseButtonRelease && field->isEnabled()) {
                textFieldShouldBeginEditing(field);
                return true;
            }
            // Focus can also arrive without a tap, for example by the Tab key; it is given up at
            // once so that no text can be typed into a list field.
            if (event->type() == QEvent::FocusIn)
                field->clearFocus();
        } else if (event->type() == QEvent::MouseButtonPress) {
            // Remembers where the walk would go on from, without holding up the press that places
            // the cursor.
            currentTextField = field;
        } else if (producteditor::endsEditing(event)) {
            textFieldDidEndEditing(field);
        }
    } else if (tableView && watched == tableView->widget() && event->type() == QEvent::MouseButtonPress) {
        dismissKeyboard();
    }
    return ViewController::eventFilter(watched, event);
}

void FrameProductTableViewController::dismissKeyboard()
{
    producteditor::endEditing(this);
}

// Returns whether the field may be typed into. A list field answers false and has its list opened
// instead; the walk relies on that when it reaches one.
bool FrameProductTableViewController::textFieldShouldBeginEditing(QLineEdit* field)
{
    currentTextField = field;
    if (!isListField(field))
        return true;
    // Ends editing before a picker covers the form, so a typed field that still has the focus can
    // store its text first.
    dismissKeyboard();
    openList(field);
    return false;
}

bool FrameProductTableViewController::textFieldShouldReturn(QLineEdit* field)
{
    currentTextField = field;
    moveToNextEmptyField();
    return true;
}

// ---- Lists -------------------------------------------------------------------------------------

void FrameProductTableViewController::showPicker(const NameableList& rows, const QString& type, const QString& titleKey,
                                                 bool searchShown, bool addShown, std::optional<PickerObject> parentItem)
{
    // The picker can outlive this screen's interest in it, so the choice is passed on only while
    // the controller still exists.
    QPointer<FrameProductTableViewController> self(this);
    producteditor::presentPicker(this, rows, {type, localized(titleKey), searchShown, addShown, std::move(parentItem)},
                                 [self](const PickerObject& item, const std::optional<PickerObject>& parent) {
                                     if (self)
                                         self->itemSelected(item, parent);
                                 });
}

// Each branch loads the rows for one field and opens the picker when they arrive. The type string
// and title go along with the rows, and the two flags switch the picker's search and its adding of
// a new entry.
void FrameProductTableViewController::openList(QLineEdit* field)
{
    StateController& state = StateController::shared();
    QPointer<FrameProductTableViewController> self(this);
    // A list handed back by its load: the picker, or the no-connection alert.
    const auto opening = [self](QString type, QString titleKey, bool searchShown, bool addShown) {
        // The returned callback holds copies of its strings, because it may run long after
        // openList has returned.
        return [self, type, titleKey, searchShown, addShown](std::optional<NameableList> rows) {
            if (!self)
                return;
            if (!rows)
                return NetworkController::showNoConnectionAlert(self);
            self->showPicker(*rows, type, titleKey, searchShown, addShown);
        };
    };
    if (field == tfProducerAndLine) {
        const auto show = opening(QStringLiteral("Producer"), QStringLiteral("Producers"), true, false);
        // Producers already held in the shared state open at once; only an empty list is loaded
        // first. The other lists are requested on every tap.
        if (!state._producer.isEmpty()) {
            show(toNameables(state._producer));
            return;
        }
        state.loadProducers(std::nullopt, [show](bool loaded) {
            show(loaded ? std::optional<NameableList>(toNameables(StateController::shared()._producer)) : std::nullopt);
        });
    } else if (field == tfSupplier) {
        // Suppliers, materials and colours can be added as plain text, and such a text does not
        // say what it is. This pointer, set before the picker opens, tells itemSelected which
        // field it belongs to.
        newItemAddedForField = tfSupplier;
        state.loadSuppliers(std::nullopt, [show = opening(QStringLiteral("Supplier"), QStringLiteral("Suppliers"), true, true)](
                                              std::optional<QList<std::shared_ptr<Company>>> list) { show(frameRows(list)); });
    } else if (field == tfMaterial) {
        newItemAddedForField = tfMaterial;
        state.loadMaterials([show = opening(QStringLiteral("Material"), QStringLiteral("Materials"), false, true)](
                                std::optional<QList<std::shared_ptr<Material>>> list) { show(frameRows(list)); });
    } else if (field == tfColor) {
        newItemAddedForField = tfColor;
        openColors();
    } else if (field == tfLensType) {
        // Subfamilies are loaded for the frame's family, so the tap opens nothing while the record
        // has no productFamilyId.
        if (!productFrame || !productFrame->productFamilyId)
            return;
        state.loadProductSubfamilies(*productFrame->productFamilyId, std::nullopt,
                                     [show = opening(QStringLiteral("ProductSufamily"), QStringLiteral("Subfamilies"), false,
                                                     false)](bool loaded) {
                                         show(loaded ? std::optional<NameableList>(
                                                           toNameables(StateController::shared()._productSubfamily))
                                                     : std::nullopt);
                                     });
    } else if (field == tfEye) {
        openCalibers();
    } else if (field == tfBridge) {
        state.loadProductAttributes0([show = opening(QStringLiteral("Bridge"), QStringLiteral("Bridges"), false, false)](
                                         std::optional<QList<std::shared_ptr<ProductAttribute0>>> list) { show(frameRows(list)); });
    } else if (field == tfTemple) {
        state.loadProductAttributes1([show = opening(QStringLiteral("Temple"), QStringLiteral("Temples"), false, false)](
                                         std::optional<QList<std::shared_ptr<ProductAttribute1>>> list) { show(frameRows(list)); });
    } else if (field == tfAge) {
        state.loadProductAttributes8([show = opening(QStringLiteral("Age"), QStringLiteral("Ages"), false, false)](
                                         std::optional<QList<std::shared_ptr<ProductAttribute8>>> list) { show(frameRows(list)); });
    } else if (field == tfGender) {
        state.loadProductAttributes9([show = opening(QStringLiteral("Gender"), QStringLiteral("Genders"), false, false)](
                                         std::optional<QList<std::shared_ptr<ProductAttribute9>>> list) { show(frameRows(list)); });
    }
}

// Colours are loaded for the producer in the record, which is there only after a producer line has
// been chosen; a producer picked without a line does not count yet.
void FrameProductTableViewController::openColors()
{
    QPointer<FrameProductTableViewController> self(this);
    producteditor::loadProducerColors(this, productFrame ? productFrame->producerName : std::nullopt,
                                      [self](qint64 groupId, const QString& producer) {
                                          if (!self)
                                              return;
                                          // The producer's name becomes the colour group's name
                                          // and is kept until a colour is chosen. The group id
                                          // travels as the picker's parent item, from where
                                          // itemSelected takes it for a typed colour.
                                          self->colorGroupName = producer;
                                          self->showPicker(toNameables(StateController::shared()._color), QStringLiteral("Color"),
                                                           QStringLiteral("Colors"), true, true, PickerObject(groupId));
                                      });
}

// Two loads in a row: the size classes for \"CLB\" first, then the sizes of the first class found.
// The second cannot start earlier because it needs that class's id.
void FrameProductTableViewController::openCalibers()
{
    QPointer<FrameProductTableViewController> self(this);
    StateController::shared().loadSizeClasses(QStringLiteral("CLB"), [self](bool loaded) {
        if (!self)
            return;
        const QList<std::shared_ptr<SizeClass>>& classes = StateController::shared()._sizeClass;
        // An empty answer is treated like a failed one, as there would be no class to load sizes
        // for.
        if (!loaded || classes.isEmpty())
            return NetworkController::showNoConnectionAlert(self);
        const std::shared_ptr<SizeClass>& first = classes.first();
        if (!first || !first->sizeClassId || !first->name)
            return;
        // Kept for later: itemSelected copies the class name into the record, since it takes only
        // the ids and the code from the chosen size.
        self->sizeClassId = first->sizeClassId;
        self->sizeClassName = first->name;
        StateController::shared().loadSizes(*first->sizeClassId, [self](bool sizesLoaded) {
            if (!self)
                return;
            if (!sizesLoaded)
                return NetworkController::showNoConnectionAlert(self);
            self->showPicker(toNameables(StateController::shared()._size), QStringLiteral("Size"), QStringLiteral("Calibers"),
                             false, false);
        });
    });
}

// ---- Choices -----------------------------------------------------------------------------------

void FrameProductTableViewController::itemSelected(const PickerObject& item, const std::optional<PickerObject>& parentItem)
{
    if (!productFrame)
        return;
    CustomProduct& frame = *productFrame;
    // Shows the value in the field and in its repeat label, which then blinks. A missing text
    // empties both, so the label never keeps an earlier choice.
    const auto showAndBlink = [](QLineEdit* field, QLabel* repeat, const std::optional<QString>& text) {
        field->setText(text.value_or(QString()));
        repeat->setText(text.value_or(QString()));
        QAbstractAnimation* blink = Util::blinkLabelRed(repeat);
        Q_UNUSED(blink);
    };
    // The producer picker goes on to the producer's lines: the walk waits for the line.
    bool walk = true;
    // A producer alone changes nothing in the record. Its name and code wait in members until a
    // line follows, so someone who picks a producer and then backs out leaves the frame's former
    // producer and line in place.
    if (const auto producer = frameChoiceAs<Producer>(item)) {
        producerName = producer->name;
        producerCode = producer->code;
        walk = false;
    } else if (const auto line = frameChoiceAs<ProducerLine>(item)) {
        // With the line, the producer's data is written in the same step, so the record's producer
        // and line change together.
        frame.producerId = line->producerId;
        frame.producerName = producerName;
        frame.producerCode = producerCode;
        frame.producerLineId = line->producerLineId;
        frame.producerLineName = line->name;
        // Colours depend on the producer, so the former colour is dropped with every line choice,
        // even when the new line belongs to the same producer.
        clearColor();
        tfProducerAndLine->setText(line->name.value_or(QString()));
    } else if (const auto company = frameChoiceAs<Company>(item)) {
        frame.supplierId = company->companyId;
        frame.supplierName = company->name;
        tfSupplier->setText(company->name.value_or(QString()));
    } else if (const auto material = frameChoiceAs<Material>(item)) {
        frame.materialId = material->materialId;
        frame.materialName = material->name;
        tfMaterial->setText(material->name.value_or(QString()));
    } else if (const auto color = frameChoiceAs<Color>(item)) {
        frame.colorGroupId = color->colorGroupId;
        frame.colorGroupName = colorGroupName;
        frame.colorId = color->colorId;
        frame.colorName = color->name;
        tfColor->setText(color->name.value_or(QString()));
    } else if (const auto subfamily = frameChoiceAs<ProductSubfamily>(item)) {
        frame.productSubfamilyId = subfamily->productSubfamilyId;
        frame.productSubfamilyName = subfamily->name;
        tfLensType->setText(subfamily->name.value_or(QString()));
    } else if (const auto size = frameChoiceAs<Size>(item)) {
        // The class id comes from the size itself, the class name from openCalibers. The field
        // shows the size's code, where the bridge and temple fields show a name.
        frame.sizeClassId = size->sizeClassId;
        frame.sizeClassName = sizeClassName;
        frame.sizeId = size->sizeId;
        frame.sizeCode = size->code;
        showAndBlink(tfEye, lfIMGEye, size->code);
    } else if (const auto bridge = frameChoiceAs<ProductAttribute0>(item)) {
        frame.attribute0Id = bridge->id;
        frame.attribute0Name = bridge->name;
        frame.attribute0Code = bridge->code;
        showAndBlink(tfBridge, lfIMGBridge, bridge->name);
    } else if (const auto temple = frameChoiceAs<ProductAttribute1>(item)) {
        frame.attribute1Id = temple->id;
        frame.attribute1Name = temple->name;
        frame.attribute1Code = temple->code;
        showAndBlink(tfTemple, lfIMGTemple, temple->name);
    } else if (const auto age = frameChoiceAs<ProductAttribute8>(item)) {
        frame.attribute8Id = age->id;
        frame.attribute8Name = age->name;
        frame.attribute8Code = age->code;
        tfAge->setText(age->name.value_or(QString()));
    } else if (const auto gender = frameChoiceAs<ProductAttribute9>(item)) {
        frame.attribute9Id = gender->id;
        frame.attribute9Name = gender->name;
        frame.attribute9Code = gender->code;
        tfGender->setText(gender->name.value_or(QString()));
    } else if (const auto* typed = std::get_if<QString>(&item)) {
        // A typed entry has no record behind it yet, so its id is reset and only the name is
        // stored. Keeping the old id would pair the new name with the entry chosen before.
        if (newItemAddedForField == tfSupplier) {
            frame.supplierId.reset();
            frame.supplierName = *typed;
            tfSupplier->setText(*typed);
        } else if (newItemAddedForField == tfMaterial) {
            frame.materialId.reset();
            frame.materialName = *typed;
            tfMaterial->setText(*typed);
        } else if (newItemAddedForField == tfColor) {
            frame.colorId.reset();
            frame.colorGroupName = colorGroupName;
            // Without a number as parent item the group id is cleared too, rather than left from
            // an earlier colour.
            const auto* group = parentItem ? std::get_if<qint64>(&*parentItem) : nullptr;
            frame.colorGroupId = group ? std::optional<qint64>(*group) : std::nullopt;
            frame.colorName = *typed;
            tfColor->setText(*typed);
        }
    }
    // The walk is only noted here. It may open the next picker, so it waits until viewDidAppear
    // reports that this screen is back in front.
    if (walk)
        walkAfterPicker_ = true;
}

void FrameProductTableViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Back from a picker that handed a choice over.
    if (walkAfterPicker_) {
        // Cleared before the walk, so that coming back later without a choice, from the scanner
        // for instance, does not start another one.
        walkAfterPicker_ = false;
        moveToNextEmptyField();
    }
}

// Empties the colour in the field, in the held group name and in the record, so that no part of
// the old choice can be saved with a new producer. The field is cleared even when there is no
// record.
void FrameProductTableViewController::clearColor()
{
    tfColor->clear();
    colorGroupName.reset();
    if (!productFrame)
        return;
    productFrame->colorGroupId.reset();
    productFrame->colorGroupName.reset();
    productFrame->colorId.reset();
    productFrame->colorName.reset();
}

// Looks for the next empty field after the current one and either focuses it or opens its list.
// After a line is chosen (tag 3) the search starts at 4: an empty supplier field has its list
// opened, while a filled one leads to the nullptr at 5 and the walk ends.
void FrameProductTableViewController::moveToNextEmptyField()
{
    const int start = currentTextField ? currentTextField->property("tag").toInt() + 1 : 0;
    for (qsizetype index = start; index < fields.size(); ++index) {
        QLineEdit* candidate = fields.at(index);
        // The end of a section ends the walk; it does not run on into the next section.
        if (!candidate)
            break;
        if (!candidate->text().isEmpty())
            continue;
        // Scrolls the field into view with a vertical margin of 54 pixels.
        tableView->ensureWidgetVisible(candidate, 0, 54);
        // Set before the field is opened, so the following walk starts from here and not from the
        // field left behind.
        currentTextField = candidate;
        if (isListField(candidate))
            textFieldShouldBeginEditing(candidate);
        else
            candidate->setFocus(Qt::OtherFocusReason);
        return;
    }
    // With nothing left to fill in the section, editing ends.
    dismissKeyboard();
}

// ---- Typed values ------------------------------------------------------------------------------

void FrameProductTableViewController::textFieldDidEndEditing(QLineEdit* field)
{
    if (!productFrame || !field)
        return;
    CustomProduct& frame = *productFrame;
    // Code, name and barcode are stored exactly as typed; an emptied field stores an empty text.
    if (field == tfCode) {
        frame.code = field->text();
    } else if (field == tfName) {
        frame.name = field->text();
    } else if (field == tfBarcode) {
        frame.barcode = field->text();
    } else if (field == tfSalePrice || field == tfAcqPrice) {
        // The helper receives the record's own price by reference, so the choice between sale and
        // acquisition price decides which one it can change.
        producteditor::commitTypedPrice(field, field == tfSalePrice ? frame.salePrice : frame.acqPrice);
    } else if (field == tfStockQty) {
        producteditor::commitTypedStock(this, field, frame.stockQty);
    }
}

// ---- Code, barcode -----------------------------------------------------------------------------

void FrameProductTableViewController::btGenerateCode_Click()
{
    generateProductCode();
}

// Writes the code to the field and the record together: setText does not end editing, so
// textFieldDidEndEditing would not carry the new text over.
void FrameProductTableViewController::generateProductCode()
{
    QPointer<FrameProductTableViewController> self(this);
    productCodeSource->tap([self](const QString& code) {
        if (!self || !self->productFrame)
            return;
        self->tfCode->setText(code);
        self->productFrame->code = code;
    });
}

void FrameProductTableViewController::btBarcodeGenerator_Click()
{
    // The new barcode replaces whatever was there. As with the generated code, the record is
    // written directly and does not wait for the field.
    producteditor::requestNewBarcode(this, [this](const QString& barcode) {
        if (!productFrame)
            return;
        tfBarcode->setText(barcode);
        productFrame->barcode = barcode;
    });
}

void FrameProductTableViewController::btBarcodeScanner_Click()
{
    pushCameraScanner(this, this);
}

// Takes the first code scanned: the callback that would restart the capture is not used, and the
// scanner is closed.
void FrameProductTableViewController::codeScanned(const QString& code, const std::function<void()>&)
{
    if (productFrame)
        productFrame->barcode = code;
    tfBarcode->setText(code);
    // Pops only when another screen is on top, so a code that arrives with this form already in
    // front moves nothing.
    NavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() != this)
        navigation->popToViewController(this, true);
}

// ---- Save and leave ----------------------------------------------------------------------------

bool FrameProductTableViewController::validateFields()
{
    const auto missing = [this](QLineEdit* field, const char* name) {
        if (!field->text().isEmpty())
            return false;
        Util::showRequiredFieldAlert(localized(QLatin1String(name)), this);
        return true;
    };
    if (missing(tfCode, "Code") || missing(tfName, "Name"))
        return false;
    // A frame without a barcode needs neither colour nor caliber.
    if (tfBarcode->text().isEmpty())
        return true;
    return !missing(tfColor, "Color") && !missing(tfEye, "Caliber");
}

// A save is running while the draft's key is still out on the write road. Having a draft is not
// enough, because it also stays after a save that was not done.
bool FrameProductTableViewController::isSaving() const
{
    return draft_ && WriteRoad::shared().isOut(draft_->key);
}

void FrameProductTableViewController::saveFrame()
{
    if (!productFrame || isSaving())
        return;
    // Editing ends before the check and the submission, so that text still in the focused field
    // can reach the record.
    dismissKeyboard();
    if (!validateFields())
        return;
    // The draft is made once and kept until a save is done. A retry after a failed attempt
    // therefore goes out under the same key, which is also the one isSaving asks about.
    if (!draft_)
        draft_ = productwrites::draftFor(*productFrame);
    QPointer<FrameProductTableViewController> self(this);
    WriteRoad::shared().submit(productwrites::save(productFrame, draft_, false, this), [self](const WriteOutcome& outcome) {
        if (!self)
            return;
        // Saved: a further save makes another frame.
        if (outcome.isDone())
            self->draft_.reset();
        // Comes after the draft is dropped, since showing the outcome can lead to close(), which
        // takes this editor off the screen.
        producteditor::showSaveOutcome(self, outcome, true, [self] {
            if (self)
                self->close();
        });
    });
}

void FrameProductTableViewController::backButtonPressed()
{
    QPointer<FrameProductTableViewController> self(this);
    // The save button's state is passed along, and leaving itself is a callback: the editor closes
    // only when confirmLeaving calls it.
    producteditor::confirmLeaving(this, saveButton && saveButton->isEnabled(), [self] {
        if (self)
            self->close();
    });
}

void FrameProductTableViewController::close()
{
    producteditor::popEditor(this);
}
