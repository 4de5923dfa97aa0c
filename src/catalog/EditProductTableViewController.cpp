/*
 * Builds the product tab's form, fills it from the shared record and writes the user's entries
 * back into it. Loading runs in a fixed order: widgets, values, the list of fields, then the
 * change signals, so filling the form does not count as an edit. The event filter splits the
 * fields in two: typed ones are committed when editing ends, while list fields open a picker in
 * place of the keyboard. Picker choices meet in popupItemSelected, where a producer or family is
 * only remembered until its line or subfamily is picked. Scanned and generated codes skip the
 * typing path and set field and record together.
 */
#include "catalog/EditProductTableViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "catalog/IProductTabBarModel.h"
#include "catalog/ProductEditorForm.h"
#include "catalog/ProductPhotoStrip.h"
#include "payments/CameraScanner.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/TabBarController.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Formatting.h"
#include "records/ProductEditorRecords.h"
#include "ui/ScreenHelpers.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using producteditor::EditorTable;

namespace {
// "first / second", only when both are there.
QString pairText(const std::optional<QString>& first, const std::optional<QString>& second)
{
    // A text that is set but empty still counts as there, so "Shoes" with an empty second gives
    // "Shoes / ".
    return first && second ? *first + QStringLiteral(" / ") + *second : QString();
}

QLineEdit* makeEditorField(QWidget* parent, const QString& name, const QString& captionKey)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(localized(captionKey));
    return field;
}

// Gives null both when the item holds another alternative, such as typed text, and when the record
// is of another class. That lets popupItemSelected try one type after another.
template <class Record>
std::shared_ptr<Record> chosenAs(const PickerObject& item)
{
    const auto* record = std::get_if<std::shared_ptr<INameable>>(&item);
    return record ? std::dynamic_pointer_cast<Record>(*record) : nullptr;
}
}

EditProductTableViewController::EditProductTableViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("editProductTableViewController"));
    productCodeSource = new producteditor::ProductCodeSource(this);
}

EditProductTableViewController::~EditProductTableViewController() = default;

void EditProductTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    buildForm();
    // Has to follow buildForm, since it writes into the widgets, and come before the connections
    // below.
    loadProduct();
    collectFields();
    moveFieldPlaceholders();
    // Changes by the user, from now on, enable Save.
    for (QLineEdit* field : std::as_const(fields))
        connect(field, &QLineEdit::textEdited, this, [this] { enableSave(); });
    // Unlike QLineEdit::textEdited, textChanged also fires when code sets the text. The focus
    // check keeps such changes from enabling Save.
    connect(tvDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (tvDescription->hasFocus())
            enableSave();
    });
}

void EditProductTableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
}

void EditProductTableViewController::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView = new EditorTable(this);
    layout->addWidget(tableView);

    tfCode = makeEditorField(this, QStringLiteral("tfCode"), QStringLiteral("Code"));
    tfName = makeEditorField(this, QStringLiteral("tfName"), QStringLiteral("Name"));
    tfSubfamily = makeEditorField(this, QStringLiteral("tfSubfamily"), QStringLiteral("Subfamily"));
    tfProducerLine = makeEditorField(this, QStringLiteral("tfProducerLine"), QStringLiteral("Line"));
    tfSize = makeEditorField(this, QStringLiteral("tfSize"), QStringLiteral("Size"));
    tfColor = makeEditorField(this, QStringLiteral("tfColor"), QStringLiteral("Color"));
    tfBarcode = makeEditorField(this, QStringLiteral("tfBarcode"), QStringLiteral("Barcode"));
    tfSalePrice = makeEditorField(this, QStringLiteral("tfSalePrice"), QStringLiteral("Sale Price"));
    tfAcqPrice = makeEditorField(this, QStringLiteral("tfAcqPrice"), QStringLiteral("Acquisition Price"));
    tfStock = makeEditorField(this, QStringLiteral("tfStock"), QStringLiteral("Stock Quantity"));
    producteditor::acceptAmountsOnly(tfSalePrice);
    producteditor::acceptAmountsOnly(tfAcqPrice);
    producteditor::acceptQuantitiesOnly(tfStock);
    tvDescription = new QPlainTextEdit(this);
    tvDescription->setObjectName(QStringLiteral("tvDescription"));

    // Makes a button whose click runs the given method of this screen; the object as connection
    // context ends the link when the screen is destroyed.
    const auto button = [this](const QString& name, const QString& titleKey, void (EditProductTableViewController::*action)()) {
        auto* made = new QPushButton(localized(titleKey), this);
        made->setObjectName(name);
        made->setProperty("editorButton", true);
        connect(made, &QPushButton::clicked, this, action);
        return made;
    };
    btGenerateCode = button(QStringLiteral("btGenerateCode"), QStringLiteral("Generate code"),
                            &EditProductTableViewController::btGenerateProductCode_Click);
    btBarcodeScanner = button(QStringLiteral("btBarcodeScanner"), QStringLiteral("Scan barcode"),
                              &EditProductTableViewController::btBarcodeScanner_Click);
    btBarcodeGenerate = button(QStringLiteral("btBarcodeGenerate"), QStringLiteral("Generate barcode"),
                               &EditProductTableViewController::btBarcodeGenerate_Click);
    // The casts bring the editor and the buttons to one pointer type, which the braced list needs
    // for its element type to be deduced.
    for (QWidget* bordered : {static_cast<QWidget*>(tvDescription.data()), static_cast<QWidget*>(btGenerateCode.data()),
                              static_cast<QWidget*>(btBarcodeScanner.data()), static_cast<QWidget*>(btBarcodeGenerate.data())})
        bordered->setStyleSheet(QStringLiteral("border: 1px solid rgb(239, 239, 244); border-radius: 10px;"));

    photoStrip = new ProductPhotoStrip(this, this);
    // Photos pass through no text field, so the strip reports its changes itself to enable Save.
    connect(photoStrip, &ProductPhotoStrip::changed, this, [this] { enableSave(); });

    tableView->addSection(QStringLiteral("Product"));
    tableView->addTallRow(photoStrip, 200);
    tableView->addRow({tfCode, btGenerateCode});
    tableView->addRow(tfName);
    tableView->addSection(QStringLiteral("Classification"));
    tableView->addRow(tfSubfamily);
    tableView->addRow(tfProducerLine);
    tableView->addRow(tfSize);
    tableView->addRow(tfColor);
    tableView->addSection(QStringLiteral("Barcode"));
    tableView->addRow({tfBarcode, btBarcodeScanner, btBarcodeGenerate});
    tableView->addSection(QStringLiteral("Prices and stock"));
    tableView->addRow(tfSalePrice);
    tableView->addRow(tfAcqPrice);
    tableView->addRow(tfStock);
    tableView->addSection(QStringLiteral("Description"));
    tableView->addTallRow(tvDescription, 120);

    // Without these filters no typed text would reach the record and no list would open, as both
    // start in eventFilter. A field added to the form has to be listed here and in collectFields.
    for (QLineEdit* field : {tfCode.data(), tfName.data(), tfSubfamily.data(), tfProducerLine.data(), tfSize.data(),
                             tfColor.data(), tfBarcode.data(), tfSalePrice.data(), tfAcqPrice.data(), tfStock.data()})
        field->installEventFilter(this);
    tvDescription->installEventFilter(this);
    // Watching the table's inner widget lets a press on the empty background end editing.
    tableView->widget()->installEventFilter(this);
}

// Fills the form from the record the container holds. A new product, known by its missing id,
// leaves here early with all fields empty and enabled; the photo strip gets the record in either
// case.
void EditProductTableViewController::loadProduct()
{
    product = delegate ? delegate->editedProduct() : nullptr;
    photoStrip->setProduct(product);
    if (!product || !product->productId)
        return;
    // The code of a stored product stays as it is, so both ways of changing it, typing and
    // generating, are switched off.
    tfCode->setEnabled(false);
    btGenerateCode->setEnabled(false);
    tfCode->setText(product->code.value_or(QString()));
    tfName->setText(product->name.value_or(QString()));
    tfSubfamily->setText(pairText(product->productFamilyName, product->productSubfamilyName));
    tfProducerLine->setText(pairText(product->producerName, product->producerLineName));
    tfSize->setText(product->sizeCode.value_or(QString()));
    tfColor->setText(pairText(product->colorGroupName, product->colorName));
    tfBarcode->setText(product->barcode.value_or(QString()));
    // A missing price leaves the field empty instead of showing a zero.
    if (product->salePrice)
        tfSalePrice->setText(formatPlainAmount(*product->salePrice));
    if (product->acqPrice)
        tfAcqPrice->setText(formatPlainAmount(*product->acqPrice));
    tfStock->setEnabled(false);
    // The text has to be set before the record's quantity is cleared: a stock of 12 stays visible
    // as "12" while the record goes on with 0. A missing quantity shows as empty.
    tfStock->setText(product->stockQty ? QString::number(*product->stockQty) : QString());
    // An existing product's stock is not changed from here.
    product->stockQty = 0;
    tvDescription->setPlainText(product->description.value_or(QString()));
}

// The list is also the membership test in eventFilter: until it is filled, events of the line
// edits go straight through to the base class.
void EditProductTableViewController::collectFields()
{
    fields = {tfCode, tfName, tfSubfamily, tfProducerLine, tfColor, tfSize, tfBarcode, tfSalePrice, tfAcqPrice, tfStock};
}

void EditProductTableViewController::moveFieldPlaceholders()
{
    collectFields();
    for (QLineEdit* field : std::as_const(fields))
        producteditor::moveFieldPlaceholder(field);
}

void EditProductTableViewController::enableSave()
{
    if (delegate)
        delegate->enableSaveButton();
}

// These four fields show a choice made from a list; their text is written by popupItemSelected and
// not read back into the record when editing ends.
bool EditProductTableViewController::isListField(const QLineEdit* field) const
{
    return field && (field == tfProducerLine || field == tfSubfamily || field == tfSize || field == tfColor);
}

bool EditProductTableViewController::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && fields.contains(field)) {
        if (isListField(field)) {
            // The release is consumed after opening the list, so the field does not handle it as
            // well. A disabled field opens nothing.
            if (event->type() == QEvent::MouseButtonRelease && field->isEnabled()) {
                textFieldShouldBeginEditing(field);
                return true;
            }
            if (event->type() == QEvent::FocusIn) {
                // No keyboard for a list field, however the focus came.
                field->clearFocus();
            }
        } else if (producteditor::endsEditing(event)) {
            // The event is only observed here and still goes on to the base class below, so the
            // field handles its own loss of focus as usual.
            textFieldDidEndEditing(field);
        }
    } else if (watched == tvDescription && producteditor::endsEditing(event)) {
        textViewDidEndEditing();
    } else if (tableView && watched == tableView->widget() && event->type() == QEvent::MouseButtonPress) {
        dismissKeyboard();
    }
    return ViewController::eventFilter(watched, event);
}

void EditProductTableViewController::dismissKeyboard()
{
    producteditor::endEditing(this);
}

// Answers whether the field may be typed in. For a list field the answer is false and the list
// opens as a side effect; eventFilter relies on that effect and ignores the result.
bool EditProductTableViewController::textFieldShouldBeginEditing(QLineEdit* field)
{
    if (!isListField(field))
        return true;
    // Ending the edit first commits what another field still holds, so the record is current
    // before a list is opened from it.
    dismissKeyboard();
    openList(field);
    return false;
}

// Loads the list the field needs, then shows the picker from what StateController holds. The reply
// can come after the screen is gone, so each callback checks self first; a failed load shows the
// connection alert and no picker.
void EditProductTableViewController::openList(QLineEdit* field)
{
    StateController& state = StateController::shared();
    QPointer<EditProductTableViewController> self(this);
    if (field == tfProducerLine) {
        state.loadProducers(std::nullopt, [self](bool loaded) {
            if (!self)
                return;
            if (!loaded)
                return NetworkController::showNoConnectionAlert(self);
            self->showPopupSelector(self->tfProducerLine, toNameables(StateController::shared()._producer),
                                    QStringLiteral("Producer"), localized(QStringLiteral("Producer")));
        });
    } else if (field == tfSubfamily) {
        state.loadProductFamilies(std::nullopt, [self](bool loaded) {
            if (!self)
                return;
            if (!loaded)
                return NetworkController::showNoConnectionAlert(self);
            self->showPopupSelector(self->tfSubfamily, toNameables(StateController::shared()._productFamily),
                                    QStringLiteral("Family"), localized(QStringLiteral("Families")));
        });
    } else if (field == tfSize) {
        // Sizes belong to a size class, which the record gets from the chosen subfamily's family.
        // For a new product this means the subfamily comes first, and its size class reply must
        // have arrived.
        if (!product || !product->sizeClassId) {
            Util::showRequiredFieldAlert(QStringLiteral("SizeClass"), this);
            return;
        }
        state.loadSizes(*product->sizeClassId, [self](bool loaded) {
            if (!self)
                return;
            if (!loaded)
                return NetworkController::showNoConnectionAlert(self);
            self->showPopupSelector(self->tfSize, toNameables(StateController::shared()._size), QStringLiteral("Size"),
                                    localized(QStringLiteral("Sizes")));
        });
    } else if (field == tfColor) {
        openColors();
    }
}

void EditProductTableViewController::openColors()
{
    QPointer<EditProductTableViewController> self(this);
    // Colours are loaded by the record's producer name, which is written when a producer line is
    // picked. The reply brings the group's id and the producer's name.
    producteditor::loadProducerColors(this, product ? product->producerName : std::nullopt,
                                      [self](qint64 groupId, const QString& producer) {
                                          if (!self)
                                              return;
                                          // Marks the colour field as the target of typed text,
                                          // which carries no type of its own. popupItemSelected
                                          // takes such text only with this mark set.
                                          self->newItemAddedForField = self->tfColor;
                                          // Kept until a colour is chosen, when it becomes the
                                          // record's colour group name.
                                          self->colorGroupName = producer;
                                          producteditor::presentPicker(
                                              self, toNameables(StateController::shared()._color),
                                              {QStringLiteral("Color"), localized(QStringLiteral("Colors")), true, true,
                                               PickerObject(groupId)},
                                              [self](const PickerObject& item, const std::optional<PickerObject>& parent) {
                                                  if (self)
                                                      self->popupItemSelected(item, parent);
                                              });
                                      });
}

// The field argument has no name because it is not needed: the class of the chosen record tells
// popupItemSelected which field to fill.
void EditProductTableViewController::showPopupSelector(QLineEdit*, const NameableList& list, const QString& type,
                                                       const QString& title)
{
    QPointer<EditProductTableViewController> self(this);
    producteditor::presentPicker(this, list, {type, title, true, false, std::nullopt},
                                 [self](const PickerObject& item, const std::optional<PickerObject>& parent) {
                                     if (self)
                                         self->popupItemSelected(item, parent);
                                 });
}

// Sorts a choice by its class and writes it to the field and the record. Two lists work in two
// steps: picking producer "P" changes only producerName, and picking its line "L" then shows "P /
// L" and writes the ids and names of both.
void EditProductTableViewController::popupItemSelected(const PickerObject& item, const std::optional<PickerObject>& parentItem)
{
    if (!product)
        return;
    if (const auto producer = chosenAs<Producer>(item)) {
        producerName = producer->name;
    } else if (const auto line = chosenAs<ProducerLine>(item)) {
        tfProducerLine->setText(pairText(producerName, line->name));
        product->producerId = line->producerId;
        product->producerName = producerName;
        product->producerLineId = line->producerLineId;
        product->producerLineName = line->name;
        // The colours offered depend on the producer, so a colour picked under the earlier one is
        // dropped when a line is chosen.
        colorGroupName = producerName;
        clearColor();
    } else if (const auto family = chosenAs<ProductFamily>(item)) {
        // Name, size class and VAT wait here for the subfamily. They are overwritten even when the
        // new family has none, so the ids of a family looked at before do not carry over.
        productFamilyName = family->name;
        sizeClassId = family->sizeClassId;
        vatId = family->vatId;
    } else if (const auto size = chosenAs<Size>(item)) {
        tfSize->setText(size->code.value_or(QString()));
        product->sizeId = size->sizeId;
        product->sizeCode = size->code;
    } else if (const auto subfamily = chosenAs<ProductSubfamily>(item)) {
        tfSubfamily->setText(pairText(productFamilyName, subfamily->name));
        product->productFamilyId = subfamily->productFamilyId;
        product->productFamilyName = productFamilyName;
        product->productSubfamilyId = subfamily->productSubfamilyId;
        product->productSubfamilyName = subfamily->name;
        // Comes after the record has its new family and subfamily; the size class and VAT follow
        // by separate replies.
        subfamilyChosen();
    } else if (const auto color = chosenAs<Color>(item)) {
        product->colorGroupId = color->colorGroupId;
        product->colorGroupName = colorGroupName;
        product->colorId = color->colorId;
        product->colorName = color->name;
        tfColor->setText(color->name.value_or(QString()));
    } else if (const auto* typed = std::get_if<QString>(&item)) {
        // The first test matters because two null pointers would compare equal. Typed text is a
        // colour that has no id yet, so the old id is cleared and the name alone identifies it;
        // its group id comes from the parent item when that holds a number.
        if (newItemAddedForField && newItemAddedForField == tfColor) {
            product->colorGroupId.reset();
            product->colorId.reset();
            if (parentItem) {
                if (const auto* group = std::get_if<qint64>(&*parentItem))
                    product->colorGroupId = *group;
            }
            product->colorGroupName = colorGroupName;
            product->colorName = *typed;
            tfColor->setText(*typed);
        }
    }
    enableSave();
}

// The family's size class and VAT come with its subfamily; a family without either leaves
// the record's as they were. Only the subfamily chosen last applies: a reply to an earlier
// choice, arriving late, is not written (the record would be saved with the wrong VAT).
void EditProductTableViewController::subfamilyChosen()
{
    // Both are reset before the checks below, so a family without a VAT also cuts off a reply
    // still on its way for the family before it.
    sizeClassReply_.reset();
    vatReply_.reset();
    // The shared pointer keeps the record alive until the reply and lets the callback see whether
    // the screen still edits the same one.
    std::shared_ptr<CustomProduct> edited = product;
    if (sizeClassId) {
        StateController::shared().getSizeClass(
            *sizeClassId, sizeClassReply_.latest(this, [edited](EditProductTableViewController* self,
                                                                 std::shared_ptr<SizeClass> sizeClass) {
                // An empty reply leaves the size class as it was, the same as a family without
                // one.
                if (!sizeClass || edited != self->product)
                    return;
                edited->sizeClassId = sizeClass->sizeClassId;
                edited->sizeClassName = sizeClass->name;
            }));
    }
    if (vatId) {
        StateController::shared().getVat(
            *vatId, vatReply_.latest(this, [edited](EditProductTableViewController* self, std::shared_ptr<Vat> vat) {
                if (!vat || edited != self->product)
                    return;
                // validateRequiredFields checks this code, so a new product cannot pass it before
                // the VAT reply has been written.
                edited->vatCode = vat->code;
                edited->vatName = vat->name;
            }));
    }
}

// Clears ids and names together so that no half of an old colour stays behind. With the name gone,
// validateRequiredFields stops the save until a colour is chosen again.
void EditProductTableViewController::clearColor()
{
    tfColor->clear();
    if (!product)
        return;
    product->colorGroupId.reset();
    product->colorGroupName.reset();
    product->colorId.reset();
    product->colorName.reset();
}

// Moves the text of a typed field into the record. It does not enable Save, because textEdited has
// already done so for each change by the user.
void EditProductTableViewController::textFieldDidEndEditing(QLineEdit* field)
{
    if (!product || !field)
        return;
    if (field == tfSalePrice || field == tfAcqPrice) {
        // The choice between the two optionals decides which price the typed text is committed to.
        producteditor::commitTypedPrice(field, field == tfSalePrice ? product->salePrice : product->acqPrice);
    } else if (field == tfStock) {
        producteditor::commitTypedStock(this, field, product->stockQty);
    } else if (field == tfCode) {
        // An emptied field is stored as a set but empty text, not as a missing one; the required
        // check treats both as missing.
        product->code = field->text();
    } else if (field == tfName) {
        product->name = field->text();
    } else if (field == tfBarcode) {
        product->barcode = field->text();
    }
    dismissKeyboard();
}

// The description is copied once, on leaving the box, and not at each keystroke; until then the
// record keeps the earlier text.
void EditProductTableViewController::textViewDidEndEditing()
{
    if (!product)
        return;
    product->description = tvDescription->toPlainText();
    enableSave();
}

void EditProductTableViewController::btGenerateProductCode_Click()
{
    QPointer<EditProductTableViewController> self(this);
    // The code may come later than the tap, so the screen and its record are checked again when it
    // arrives.
    productCodeSource->tap([self](const QString& code) {
        if (!self || !self->product)
            return;
        // Setting text from code emits no textEdited and ends no edit, so the record and the Save
        // button have to be updated by hand.
        self->tfCode->setText(code);
        self->product->code = code;
        self->enableSave();
    });
}

void EditProductTableViewController::btBarcodeScanner_Click()
{
    openScanner();
}

void EditProductTableViewController::openScanner()
{
    pushCameraScanner(this, this);
}

// Takes the scanned code as the barcode, replacing what was there. The second argument is not
// used.
void EditProductTableViewController::codeScanned(const QString& code, const std::function<void()>&)
{
    if (product)
        product->barcode = code;
    tfBarcode->setText(code);
    enableSave();
    NavigationController* navigation = navigationController();
    // Pops only when another screen, such as the scanner, lies on top. If the editor itself is
    // already on top, a pop would close it and lose the entries.
    if (navigation && navigation->topViewController() != tabBarController() && navigation->topViewController() != this)
        navigation->popViewController(true);
}

void EditProductTableViewController::btBarcodeGenerate_Click()
{
    producteditor::requestNewBarcode(this, [this](const QString& barcode) {
        if (!product)
            return;
        // Field and record must agree: when the barcode field is next left, textFieldDidEndEditing
        // writes the field's text back over the record's.
        product->barcode = barcode;
        tfBarcode->setText(barcode);
        enableSave();
    });
}
