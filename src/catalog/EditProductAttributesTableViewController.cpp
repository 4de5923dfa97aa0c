/*
 * Shows a product's attributes as read-only fields and changes them through pickers. viewDidLoad()
 * builds the fields and asks for the names of the ten generic attributes; each appearance reads
 * the edited product from the delegate again. A tap goes through eventFilter() to
 * openFieldPicker(), which loads the matching list and presents it, and the choice comes back to
 * attributePicked(). That method finds the target by the type of the chosen record, writes
 * straight into the delegate's product and enables its save button. Answers may arrive after the
 * screen has gone, so the callbacks hold it in a QPointer.
 */
#include "catalog/EditProductAttributesTableViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "catalog/IProductTabBarModel.h"
#include "catalog/ProductEditorForm.h"
#include "platform/Localization.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ProductEditorRecords.h"
#include "records/StoreSetupRecords.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <typeindex>
#include <utility>

namespace {

// The record's three fields of generic attribute N.
struct AttributeFields
{
    // Pointers to members, so that one loop or index can reach fields that the record declares one
    // by one.
    std::optional<qint64> CustomProduct::*id;
    std::optional<QString> CustomProduct::*name;
    std::optional<QString> CustomProduct::*code;
};

// The position is the attribute's number: entry 4 must name the attribute4 fields, since
// loadProduct() and pickedAttribute() index this table by number. A swapped entry would store a
// choice under another attribute.
const std::array<AttributeFields, EditProductAttributesTableViewController::kAttributeCount> kAttributeFields{{
    {&CustomProduct::attribute0Id, &CustomProduct::attribute0Name, &CustomProduct::attribute0Code},
    {&CustomProduct::attribute1Id, &CustomProduct::attribute1Name, &CustomProduct::attribute1Code},
    {&CustomProduct::attribute2Id, &CustomProduct::attribute2Name, &CustomProduct::attribute2Code},
    {&CustomProduct::attribute3Id, &CustomProduct::attribute3Name, &CustomProduct::attribute3Code},
    {&CustomProduct::attribute4Id, &CustomProduct::attribute4Name, &CustomProduct::attribute4Code},
    {&CustomProduct::attribute5Id, &CustomProduct::attribute5Name, &CustomProduct::attribute5Code},
    {&CustomProduct::attribute6Id, &CustomProduct::attribute6Name, &CustomProduct::attribute6Code},
    {&CustomProduct::attribute7Id, &CustomProduct::attribute7Name, &CustomProduct::attribute7Code},
    {&CustomProduct::attribute8Id, &CustomProduct::attribute8Name, &CustomProduct::attribute8Code},
    {&CustomProduct::attribute9Id, &CustomProduct::attribute9Name, &CustomProduct::attribute9Code},
}};

// Loads generic attribute list N; `done` gets the rows, or none when no list came.
template <int N>
void loadAttributeRows(std::function<void(std::optional<NameableList>)> done)
{
    // No list and an empty list stay apart: none leads to the connection alert, while an empty
    // list still opens a picker, only without rows.
    const auto received = [done = std::move(done)](std::optional<QList<std::shared_ptr<NumberedProductAttribute<N>>>> list) {
        done(list ? std::optional<NameableList>(toNameables(*list)) : std::nullopt);
    };
    StateController& state = StateController::shared();
    // Each list has its own record type, so `received` fits just the loader of the same N. With
    // `if constexpr` the other branches are dropped when this is instantiated; a plain `if` would
    // have to compile all ten calls.
    if constexpr (N == 0) state.loadProductAttributes0(received);
    else if constexpr (N == 1) state.loadProductAttributes1(received);
    else if constexpr (N == 2) state.loadProductAttributes2(received);
    else if constexpr (N == 3) state.loadProductAttributes3(received);
    else if constexpr (N == 4) state.loadProductAttributes4(received);
    else if constexpr (N == 5) state.loadProductAttributes5(received);
    else if constexpr (N == 6) state.loadProductAttributes6(received);
    else if constexpr (N == 7) state.loadProductAttributes7(received);
    else if constexpr (N == 8) state.loadProductAttributes8(received);
    else state.loadProductAttributes9(received);
}

// Turns a number known at run time into the template argument. The fold compares it with each N in
// turn: for 3, only loadAttributeRows<3> runs. A number outside the sequence loads nothing, and
// `done` is then never called.
template <std::size_t... N>
void loadAttributeRowsOf(int number, std::function<void(std::optional<NameableList>)> done, std::index_sequence<N...>)
{
    ((int(N) == number ? loadAttributeRows<int(N)>(done) : void()), ...);
}

// The number of the generic attribute list `record` comes from, and its id, name and code.
template <std::size_t... N>
std::optional<int> attributeNumberOf(const std::shared_ptr<INameable>& record, std::optional<qint64>& id,
                                     std::optional<QString>& name, std::optional<QString>& code, std::index_sequence<N...>)
{
    // Stays empty when the record is of none of the numbered types, and id, name and code are then
    // left untouched.
    std::optional<int> found;
    // The tag's type carries N, because the cast below needs it as a constant. The fold calls this
    // for every N, and once a match is found the remaining calls return at once.
    const auto check = [&](auto tag) {
        constexpr int n = decltype(tag)::value;
        if (found)
            return;
        if (const auto entry = std::dynamic_pointer_cast<NumberedProductAttribute<n>>(record)) {
            found = n;
            id = entry->id;
            name = entry->name;
            code = entry->code;
        }
    };
    (check(std::integral_constant<int, int(N)>{}), ...);
    return found;
}

QLineEdit* makeAttributeField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

}

EditProductAttributesTableViewController::EditProductAttributesTableViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("editProductAttributesTableViewController"));
}

EditProductAttributesTableViewController::~EditProductAttributesTableViewController() = default;

QList<QLineEdit*> EditProductAttributesTableViewController::allFields() const
{
    // viewDidLoad() makes exactly these fields read-only and watches them, and eventFilter()
    // reacts to no others. A new field must be added here, or it could be typed into and a tap
    // would open nothing. The entries are null until viewDidLoad() has built the fields.
    QList<QLineEdit*> fields{tfSupplier, tfSeason, tfMaterial, tfSizeClass, tfVat};
    for (const auto& field : attribute)
        fields.append(field);
    fields << tfProductType << tfProductGroup << tfSeasonality << tfLinkage << tfUM << tfOriginCountry << tfTheme
           << tfEvent << tfCustomCode << tfComposition;
    return fields;
}

void EditProductAttributesTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* table = new producteditor::EditorTable(this);
    layout->addWidget(table);
    // The outlet is taken by reference, so the member itself points at the new field; the table
    // gets the field together with its caption key.
    const auto row = [this, table](QPointer<QLineEdit>& outlet, const QString& name, const QString& captionKey) {
        outlet = makeAttributeField(this, name);
        table->addRow(outlet, captionKey);
    };
    table->addSection(QStringLiteral("Purchase"));
    row(tfSupplier, QStringLiteral("tfSupplier"), QStringLiteral("Supplier"));
    row(tfSeason, QStringLiteral("tfSeason"), QStringLiteral("Season"));
    row(tfMaterial, QStringLiteral("tfMaterial"), QStringLiteral("Material"));
    table->addSection(QStringLiteral("Size and VAT"));
    row(tfSizeClass, QStringLiteral("tfSizeClass"), QStringLiteral("Size Class"));
    row(tfVat, QStringLiteral("tfVat"), QStringLiteral("Vat"));
    table->addSection(QStringLiteral("Attributes"));
    for (int n = 0; n < kAttributeCount; ++n) {
        attribute[n] = makeAttributeField(this, QStringLiteral("attribute%1").arg(n));
        // Added without a caption key, because these names come from the back office;
        // loadAttributeLabels() supplies them later.
        table->addRow(attribute[n]);
    }
    table->addSection(QStringLiteral("Description"));
    row(tfProductType, QStringLiteral("tfProductType"), QStringLiteral("Product type"));
    row(tfProductGroup, QStringLiteral("tfProductGroup"), QStringLiteral("Product group"));
    row(tfSeasonality, QStringLiteral("tfSeasonality"), QStringLiteral("Seasonality"));
    row(tfLinkage, QStringLiteral("tfLinkage"), QStringLiteral("Linkage"));
    row(tfUM, QStringLiteral("tfUM"), QStringLiteral("Unit of measure"));
    row(tfOriginCountry, QStringLiteral("tfOriginCountry"), QStringLiteral("Origin country"));
    row(tfTheme, QStringLiteral("tfTheme"), QStringLiteral("Theme"));
    row(tfEvent, QStringLiteral("tfEvent"), QStringLiteral("Event"));
    row(tfCustomCode, QStringLiteral("tfCustomCode"), QStringLiteral("Custom code"));
    row(tfComposition, QStringLiteral("tfComposition"), QStringLiteral("Composition"));
    const QList<QLineEdit*> fields = allFields();
    for (QLineEdit* field : fields) {
        // Values are picked from lists, not typed here; the event filter below turns a tap into a
        // picker.
        field->setReadOnly(true);
        field->installEventFilter(this);
    }
    // Comes after the fields are built, since a label that finds no field is dropped.
    loadAttributeLabels();
}

void EditProductAttributesTableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Read again on each appearance, so that changes made to the product elsewhere show when the
    // user comes back.
    loadProduct();
}

void EditProductAttributesTableViewController::loadAttributeLabels()
{
    QPointer<EditProductAttributesTableViewController> self(this);
    for (int n = 0; n < kAttributeCount; ++n) {
        // Ten separate requests, answered in whatever order; each callback keeps its own n, so a
        // label lands on its own field.
        StateController::shared().getCustomResource(QStringLiteral("ProductAttribute%1").arg(n), QStringLiteral("General"),
                                                    [self, n](std::optional<QString> label) {
                                                        if (!self || !self->attribute[n])
                                                            return;
                                                        // The name stays in sight once the field is filled.
                                                        self->attribute[n]->setPlaceholderText(label.value_or(QString()));
                                                        // openAttribute() reads the field's caption for the
                                                        // title of its picker.
                                                        producteditor::moveFieldPlaceholder(self->attribute[n]);
                                                    });
    }
}

void EditProductAttributesTableViewController::loadProduct()
{
    // Without a delegate there is no product: the fields keep the texts they have, and
    // attributePicked() ignores choices.
    product = delegate ? delegate->editedProduct() : nullptr;
    if (!product)
        return;
    // A value that is not set empties the field, so no text of an earlier reading stays behind.
    const auto show = [](QLineEdit* field, const std::optional<QString>& text) { field->setText(text.value_or(QString())); };
    // A product without an id gets only its VAT and size class from the record, below. The other
    // fields are left alone, so what attributePicked() wrote into them is still there when the
    // screen appears again.
    if (product->productId) {
        show(tfSupplier, product->supplierName);
        show(tfSeason, product->seasonName);
        show(tfMaterial, product->materialName);
        // The table gives the member for each number: n = 2 reads attribute2Name.
        for (int n = 0; n < kAttributeCount; ++n)
            show(attribute[n], (*product).*kAttributeFields[n].name);
        show(tfProductType, product->productTypeName);
        show(tfProductGroup, product->productGroupName);
        show(tfSeasonality, product->seasonalityName);
        show(tfLinkage, product->linkageName);
        show(tfUM, product->unitOfMeasureName);
        show(tfOriginCountry, product->originCountryName);
        show(tfTheme, product->themeName);
        show(tfEvent, product->eventName);
        show(tfCustomCode, product->customCode);
        show(tfComposition, product->compositionName);
    }
    show(tfVat, product->vatName);
    show(tfSizeClass, product->sizeClassName);
}

bool EditProductAttributesTableViewController::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && allFields().contains(field)) {
        // The release opens the picker and is consumed here, so the field itself does not handle
        // it.
        if (event->type() == QEvent::MouseButtonRelease) {
            openFieldPicker(field);
            return true;
        }
        // Focus is given up at once, so no cursor stays in a field that cannot be typed into. The
        // event still goes on to the base class.
        if (event->type() == QEvent::FocusIn)
            field->clearFocus();
    }
    return ViewController::eventFilter(watched, event);
}

// Chooses the list by the field tapped and returns before it has loaded; the picker opens from the
// callback. The result is false on every path and does not tell whether a picker will open.
bool EditProductAttributesTableViewController::openFieldPicker(QLineEdit* field)
{
    if (!field)
        return false;
    QPointer<EditProductAttributesTableViewController> self(this);
    StateController& state = StateController::shared();
    // The lists the state keeps open in the picker with its search bar.
    const auto kept = [self](QLineEdit* target, auto list, const QString& kind, const QString& titleKey) {
        // `list` is a pointer to a member of the state, read only when the answer comes, so the
        // picker shows the rows just loaded and not those from the moment of the tap.
        return [self, target, list, kind, titleKey](bool loaded) {
            if (!self)
                return;
            if (!loaded)
                return NetworkController::showNoConnectionAlert(self);
            self->showAttributePicker(target, toNameables(StateController::shared().*list), kind, localized(titleKey));
        };
    };
    if (field == tfSizeClass) {
        state.loadSizeClasses(std::nullopt, kept(tfSizeClass, &StateController::_sizeClass, QStringLiteral("SizeClass"),
                                                 QStringLiteral("Size Classes")));
    } else if (field == tfVat) {
        state.loadVats(std::nullopt, kept(tfVat, &StateController::_vat, QStringLiteral("Vat"), QStringLiteral("Vats")));
    } else if (field == tfSeason) {
        state.loadSeasons(std::nullopt,
                          kept(tfSeason, &StateController::_seasons, QStringLiteral("Season"), QStringLiteral("Seasons")));
    } else if (field == tfSupplier) {
        // Suppliers and materials arrive in the callback itself, not as a flag. They open in the
        // picker that can also hand back a typed name, which attributePicked() accepts for these
        // two kinds only.
        state.loadSuppliers(std::nullopt, [self](std::optional<QList<std::shared_ptr<Company>>> list) {
            if (!self)
                return;
            if (!list)
                return NetworkController::showNoConnectionAlert(self);
            self->showAddablePicker(toNameables(*list), QStringLiteral("Supplier"), localized(QStringLiteral("Suppliers")));
        });
    } else if (field == tfMaterial) {
        state.loadMaterials([self](std::optional<QList<std::shared_ptr<Material>>> list) {
            if (!self)
                return;
            if (!list)
                return NetworkController::showNoConnectionAlert(self);
            self->showAddablePicker(toNameables(*list), QStringLiteral("Material"), localized(QStringLiteral("Materials")));
        });
    } else {
        // The fields from product type to composition match nothing here, so a tap on them opens
        // no picker.
        for (int n = 0; n < kAttributeCount; ++n) {
            if (field == attribute[n])
                openAttribute(n);
        }
    }
    return false;
}

void EditProductAttributesTableViewController::openAttribute(int number)
{
    QPointer<EditProductAttributesTableViewController> self(this);
    // An empty optional means that the list did not come. The screen is checked first, because the
    // alert needs it as well.
    loadAttributeRowsOf(number, [self, number](std::optional<NameableList> rows) {
        if (!self)
            return;
        if (!rows)
            return NetworkController::showNoConnectionAlert(self);
        // The number is part of the kind, so each generic list has a kind of its own, such as
        // "Product Attribute3".
        const QString kind = QStringLiteral("Product Attribute%1").arg(number);
        // There may be no caption, or one without text; both leave the label empty and lead to the
        // kind as title.
        const QLabel* caption = producteditor::fieldCaption(self->attribute[number]);
        const QString label = caption ? caption->text() : QString();
        // A field without its label (its request failed) titles the picker with the kind.
        self->showAttributePicker(self->attribute[number], *rows, kind, label.isEmpty() ? kind : localized(label));
    }, std::make_index_sequence<kAttributeCount>{});
}

// Both pickers share this handler. It holds the screen weakly, so a choice made after the screen
// has gone does nothing.
PickerCallback EditProductAttributesTableViewController::pickedHandler()
{
    QPointer<EditProductAttributesTableViewController> self(this);
    return [self](const PickerObject& item, const std::optional<PickerObject>& parent) {
        if (self)
            self->attributePicked(item, parent);
    };
}

void EditProductAttributesTableViewController::showAttributePicker(QLineEdit* field, const NameableList& list,
                                                                   const QString& kind, const QString& title)
{
    // The choice is not tied to the field that was tapped: attributePicked() finds the field from
    // the type of the record chosen.
    Q_UNUSED(field);
    producteditor::presentPicker(this, list, {kind, title, true, false, std::nullopt}, pickedHandler());
}

void EditProductAttributesTableViewController::showAddablePicker(const NameableList& list, const QString& kind,
                                                                 const QString& title)
{
    // The two flags are the other way round from showAttributePicker(). A typed name comes back as
    // a QString, with the type of its list as the parent item.
    producteditor::presentPicker(this, list, {kind, title, false, true, std::nullopt}, pickedHandler());
}

// Stores a choice from one of the ten generic lists; false, with nothing changed, for a record of
// another type. The product must be set, which attributePicked() checks before it calls this.
bool EditProductAttributesTableViewController::pickedAttribute(const std::shared_ptr<INameable>& record)
{
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> code;
    const std::optional<int> number = attributeNumberOf(record, id, name, code, std::make_index_sequence<kAttributeCount>{});
    if (!number)
        return false;
    // The three members are written together, so id, name and code belong to the same row. A
    // record from list 4 fills attribute4Id, attribute4Name and attribute4Code and shows its name
    // in attribute[4].
    const AttributeFields& fields = kAttributeFields[*number];
    (*product).*fields.id = id;
    (*product).*fields.name = name;
    (*product).*fields.code = code;
    attribute[*number]->setText(name.value_or(QString()));
    return true;
}

void EditProductAttributesTableViewController::attributePicked(const PickerObject& item,
                                                               const std::optional<PickerObject>& parentItem)
{
    // With no product loaded there is nowhere to store the choice, so the fields and the save
    // button stay as they are.
    if (!product)
        return;
    // The item holds either a record from the list or a text the user typed. For a record, its
    // dynamic type tells which attribute it belongs to, so each list needs a record type of its
    // own.
    if (const auto* chosen = std::get_if<std::shared_ptr<INameable>>(&item)) {
        const std::shared_ptr<INameable>& record = *chosen;
        if (const auto sizeClass = std::dynamic_pointer_cast<SizeClass>(record)) {
            tfSizeClass->setText(sizeClass->name.value_or(QString()));
            product->sizeClassName = sizeClass->name;
            product->sizeClassId = sizeClass->sizeClassId;
        } else if (const auto company = std::dynamic_pointer_cast<Company>(record)) {
            product->supplierId = company->companyId;
            product->supplierName = company->name;
            tfSupplier->setText(company->name.value_or(QString()));
        } else if (const auto vat = std::dynamic_pointer_cast<Vat>(record)) {
            tfVat->setText(vat->name.value_or(QString()));
            product->vatName = vat->name;
            // VAT is stored by its code, where the other named lists store an id.
            product->vatCode = vat->code;
        } else if (const auto season = std::dynamic_pointer_cast<Season>(record)) {
            tfSeason->setText(season->name.value_or(QString()));
            product->seasonId = season->seasonId;
            product->seasonName = season->name;
        } else if (const auto material = std::dynamic_pointer_cast<Material>(record)) {
            tfMaterial->setText(material->name.value_or(QString()));
            product->materialId = material->materialId;
            product->materialName = material->name;
        } else {
            // What is left are the generic attributes, told apart by the number in their type.
            pickedAttribute(record);
        }
    } else if (const auto* typed = std::get_if<QString>(&item)) {
        // A bare text does not say what it names, so the parent item must carry the type of the
        // list. Without one, or with another type, the text is not stored.
        const auto* kind = parentItem ? std::get_if<std::type_index>(&*parentItem) : nullptr;
        if (kind && *kind == std::type_index(typeid(Material))) {
            // A typed name has no id yet. The old one is dropped, or the record would pair it with
            // the new name: after id 7 with "Cotton", typing "Linen" leaves no id and "Linen".
            product->materialId.reset();
            product->materialName = *typed;
            tfMaterial->setText(*typed);
        } else if (kind && *kind == std::type_index(typeid(Company))) {
            // As for the material: the id of the supplier chosen before must not stay beside a
            // typed name.
            product->supplierId.reset();
            product->supplierName = *typed;
            tfSupplier->setText(*typed);
        }
    }
    // The product has been changed in place by now; the delegate only has to offer saving.
    if (delegate)
        delegate->enableSaveButton();
}
