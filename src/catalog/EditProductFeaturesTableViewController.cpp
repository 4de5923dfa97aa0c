/*
 * Draws one row per feature of the edited product's family and subfamily and writes picked values
 * into the product record. The screen takes the record from its delegate, requests the feature
 * definitions, and pairs them with the record's values by featureId each time it rebuilds the
 * rows. A tap on a row loads that feature's values and opens the picker; the pick then goes from
 * the cell to featureValueSelected, which updates the record and enables the save button. Rows are
 * deleted on every rebuild and replies arrive later, so the callbacks hold guarded pointers.
 */
#include "catalog/EditProductFeaturesTableViewController.h"

#include "backoffice/StateController.h"
#include "catalog/IProductTabBarModel.h"
#include "catalog/ProductEditorForm.h"
#include "records/ProductEditorRecords.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

// ---- FeaturesCustomCell --------------------------------------------------------------------

FeaturesCustomCell::FeaturesCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cell"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 4, 16, 4);
    // At least a row's height, and as tall as the field asks, so that the field is not cut.
    line->addStrut(producteditor::kRowHeight - 8);
    tfCustomText = new QLineEdit(this);
    tfCustomText->setObjectName(QStringLiteral("tfCustomText"));
    // The cell sees the field's events before the field does, which lets it turn a tap into a
    // request for values.
    tfCustomText->installEventFilter(this);
    line->addWidget(tfCustomText);
}

// Needs feature and featuresForProduct assigned first; where either is null its text is simply
// left empty.
void FeaturesCustomCell::configureValueField()
{
    const QString name = feature ? feature->name.value_or(QString()) : QString();
    // The name has to be the placeholder before it is moved out to a caption. The kept label marks
    // this as done, so a later call only refreshes the value.
    if (!nameLabel_) {
        tfCustomText->setPlaceholderText(name);
        producteditor::moveFieldPlaceholder(tfCustomText);
        nameLabel_ = producteditor::fieldCaption(tfCustomText);
    }
    tfCustomText->setText(featuresForProduct ? featuresForProduct->featureValue.value_or(QString()) : QString());
}

bool FeaturesCustomCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tfCustomText) {
        // Only the release counts as the tap, and it is consumed here; the press still reaches the
        // field.
        if (event->type() == QEvent::MouseButtonRelease) {
            requestFeatureValues();
            return true;
        }
        // Focus that arrives in another way, such as by the Tab key, is given up at once. The
        // event itself still goes on to the field.
        if (event->type() == QEvent::FocusIn)
            tfCustomText->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// A row whose definition has no featureId has nothing to ask for, so its tap ends after the focus
// is dropped.
void FeaturesCustomCell::requestFeatureValues()
{
    tfCustomText->clearFocus();
    if (!feature || !feature->featureId)
        return;
    // A rebuild of the rows may delete this cell before the reply comes; the guarded pointer is
    // then null and the reply is dropped. A reply without a list opens nothing, while an empty
    // list still goes on to showValuePicker.
    QPointer<FeaturesCustomCell> self(this);
    StateController::shared().loadFeatureValues(*feature->featureId,
                                                [self](std::optional<QList<std::shared_ptr<FeatureValues>>> values) {
                                                    if (self && values)
                                                        self->showValuePicker(*values);
                                                });
}

void FeaturesCustomCell::showValuePicker(const QList<std::shared_ptr<FeatureValues>>& values)
{
    if (!screen || !window())
        return;
    QPointer<FeaturesCustomCell> self(this);
    producteditor::presentPicker(screen, toNameables(values),
                                 {QStringLiteral("Feature Values"), feature ? feature->name.value_or(QString()) : QString(),
                                  true, false, std::nullopt},
                                 [self](const PickerObject& item, const std::optional<PickerObject>&) {
                                     // The picked item may hold another kind of object, or a
                                     // record that is not a FeatureValues. Both cases end as a
                                     // null value and change nothing.
                                     const auto* record = std::get_if<std::shared_ptr<INameable>>(&item);
                                     const auto value = record ? std::dynamic_pointer_cast<FeatureValues>(*record) : nullptr;
                                     if (self && value)
                                         self->valuePicked(value);
                                 });
}

// The entry written here may be the record's own or the blank one reloadData made for a feature
// without a value. In the second case this write stays in the cell, and the delegate call is what
// gets the pick into the product.
void FeaturesCustomCell::valuePicked(const std::shared_ptr<FeatureValues>& value)
{
    tfCustomText->setText(value->value.value_or(QString()));
    if (featuresForProduct)
        featuresForProduct->featureValue = value->value;
    if (delegate)
        delegate->featureValueSelected(feature, value);
}

// ---- EditProductFeaturesTableViewController -----------------------------------------------

EditProductFeaturesTableViewController::EditProductFeaturesTableViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("editProductFeaturesTableViewController"));
}

EditProductFeaturesTableViewController::~EditProductFeaturesTableViewController() = default;

void EditProductFeaturesTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = producteditor::makeSectionHeader(QString(), 0, this);
    layout->addWidget(header_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tableView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* content = new QWidget;
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // The stretch stays the last item and pushes the rows to the top; reloadData relies on it when
    // it works out where to insert.
    rows_->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll);

    loadProduct();
    // The values shown belong to the family and subfamily the record has now: only a change
    // of either empties them.
    if (product) {
        lastFamilyId = product->productFamilyId;
        lastSubfamilyId = product->productSubfamilyId;
    }
    // Only a product that already has an id is asked for stored values; a new one starts with what
    // its record holds.
    if (product && product->productId) {
        QPointer<EditProductFeaturesTableViewController> self(this);
        // The reply is stored in the record it was requested for, even if the screen has taken
        // another one from its delegate by then.
        std::shared_ptr<CustomProduct> edited = product;
        StateController::shared().loadProductFeatures(
            *product->productId, [self, edited](std::optional<QList<std::shared_ptr<FeaturesForProduct>>> values) {
                if (!self || !values)
                    return;
                edited->featuresForProduct = *values;
                self->reloadData();
            });
    }
    reloadData();
}

// Runs at each appearance, so a family changed while this tab was hidden is noticed when it comes
// back.
void EditProductFeaturesTableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    reloadFeaturesIfFamilyChanged();
}

// Without a delegate there is no record: the header becomes empty and picks are ignored.
void EditProductFeaturesTableViewController::loadProduct()
{
    product = delegate ? delegate->editedProduct() : nullptr;
}

void EditProductFeaturesTableViewController::reloadFeaturesIfFamilyChanged()
{
    loadProduct();
    if (!product)
        return;
    // The ids are optionals, so gaining or losing one counts as a change: family 3 without a
    // subfamily differs from family 3 with subfamily 8, while two unset ids are equal.
    const bool changed = product->productFamilyId != lastFamilyId || product->productSubfamilyId != lastSubfamilyId;
    // On the first appearance the ids recorded by viewDidLoad still match, but nothing has been
    // requested yet, so the code goes on to load the list without clearing the values. Later
    // appearances under the same family only redraw.
    if (!changed && featuresRequested_) {
        reloadData();
        return;
    }
    if (changed) {
        lastFamilyId = product->productFamilyId;
        lastSubfamilyId = product->productSubfamilyId;
        // The values describe features of the previous family or subfamily, so they must not stay
        // in the record under the new one.
        product->featuresForProduct.clear();
    }
    // Set when the request is made rather than when it is answered, so showing the tab again
    // meanwhile does not send a second one.
    featuresRequested_ = true;
    reloadData();
    QPointer<EditProductFeaturesTableViewController> self(this);
    StateController::shared().loadFeatures(product->productFamilyId, product->productSubfamilyId,
                                           [self](std::optional<QList<std::shared_ptr<Features>>> list) {
                                               if (!self || !list)
                                                   return;
                                               self->features = *list;
                                               self->numberOfRowsInSection = int(list->size());
                                               self->reloadData();
                                           });
}

QString EditProductFeaturesTableViewController::headerText() const
{
    // A subfamily name without a family name gives an empty header too.
    if (!product || !product->productFamilyName)
        return {};
    if (!product->productSubfamilyName)
        return *product->productFamilyName;
    return *product->productFamilyName + QStringLiteral(" - ") + *product->productSubfamilyName;
}

void EditProductFeaturesTableViewController::reloadData()
{
    // The layout exists only after viewDidLoad; an earlier call has nowhere to put rows.
    if (!rows_)
        return;
    header_->setText(headerText());
    // Deleting a widget also takes it out of its layout. The list is cleared right after, since
    // its pointers are dead.
    for (FeaturesCustomCell* cell : std::as_const(cells_))
        delete cell;
    cells_.clear();
    // The smaller of the two counts wins: with numberOfRowsInSection at 5 and 3 features, 3 rows
    // are made and at() stays in range.
    for (int row = 0; row < numberOfRowsInSection && row < features.size(); ++row) {
        const std::shared_ptr<Features>& definition = features.at(row);
        std::shared_ptr<FeaturesForProduct> entry;
        if (product && definition) {
            for (const auto& candidate : std::as_const(product->featuresForProduct)) {
                if (candidate && candidate->featureId == definition->featureId) {
                    entry = candidate;
                    break;
                }
            }
        }
        // The blank entry belongs to the cell alone and is not added to the product, so merely
        // showing a feature leaves the record unchanged.
        if (!entry)
            entry = std::make_shared<FeaturesForProduct>();
        auto* cell = new FeaturesCustomCell;
        cell->feature = definition;
        cell->featuresForProduct = entry;
        cell->delegate = this;
        cell->screen = this;
        cell->configureValueField();
        // The last index is the stretch. With two rows present the count is 3, so the new row goes
        // in at index 2, after them and before the stretch. Inserting also gives the cell its
        // parent.
        rows_->insertWidget(rows_->count() - 1, cell);
        cells_.append(cell);
    }
}

// Updates the feature's entry in place if the record has one and appends a new one otherwise, so
// picking again for the same feature replaces its value.
void EditProductFeaturesTableViewController::featureValueSelected(const std::shared_ptr<Features>& feature,
                                                                  const std::shared_ptr<FeatureValues>& value)
{
    if (!product || !value)
        return;
    std::shared_ptr<FeaturesForProduct> entry;
    for (const auto& candidate : std::as_const(product->featuresForProduct)) {
        if (candidate && candidate->featureId == value->featureId) {
            entry = candidate;
            break;
        }
    }
    if (entry) {
        // The cell may have written the text to this same object already; the value's id is set
        // only here.
        entry->featureValueId = value->featureValueId;
        entry->featureValue = value->value;
    } else {
        auto added = std::make_shared<FeaturesForProduct>();
        // The definition's id is preferred because reloadData matches entries against it; the
        // value's own id serves when no definition was passed.
        added->featureId = feature ? feature->featureId : value->featureId;
        added->featureName = feature ? feature->name : std::nullopt;
        added->featureValueId = value->featureValueId;
        added->featureValue = value->value;
        added->productId = product->productId;
        product->featuresForProduct.append(added);
    }
    if (delegate)
        delegate->enableSaveButton();
}
