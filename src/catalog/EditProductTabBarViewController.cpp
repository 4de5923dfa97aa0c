/*
 * Holds one product record and carries it from four editing tabs to a single save. Once loaded,
 * the container makes a draft for the record and wires the tabs to itself as their delegate;
 * through that link they fetch the record and light the Save button. A tap on Save first makes the
 * tabs commit what is still being typed, then checks the required texts and submits one write,
 * whose answer returns to saveAnswered. The callbacks handed out hold a QPointer to the screen, so
 * an answer that arrives after it is destroyed does nothing.
 */
#include "catalog/EditProductTabBarViewController.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "catalog/EditProductAttributesTableViewController.h"
#include "catalog/EditProductFeaturesTableViewController.h"
#include "catalog/EditProductMoreInfoTableViewController.h"
#include "catalog/EditProductTableViewController.h"
#include "catalog/ProductEditorForm.h"
#include "catalog/ProductWrites.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "platform/TabBarItem.h"
#include "records/ProductEditorRecords.h"
#include "ui/ScreenHelpers.h"

namespace {
// A required text: unset or empty is missing; blanks count as present.
bool isPresentText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}
}

EditProductTabBarViewController::EditProductTabBarViewController(QWidget* parent)
    : TabBarController(parent)
    , product(std::make_shared<CustomProduct>())
{
    // The empty record from the initializer list stands in until the opener sets the product
    // property, so nothing here may read it yet.
    setObjectName(QStringLiteral("editProductTabBarViewController"));
    // The four tabs, in the order the editor needs them; they join the tab bar once wired.
    sceneTabs_ = {new EditProductTableViewController(this), new EditProductFeaturesTableViewController(this),
                  new EditProductAttributesTableViewController(this), new EditProductMoreInfoTableViewController(this)};
    // A child widget made before its parent is shown would appear along with it, so each tab stays
    // hidden until the tab bar takes over.
    for (ViewController* tab : std::as_const(sceneTabs_))
        tab->hide();
    saveButton = new BarButtonItem(BarButtonItem::SystemItem::Save, {}, this);
}

EditProductTabBarViewController::~EditProductTabBarViewController() = default;

void EditProductTabBarViewController::viewDidLoad()
{
    TabBarController::viewDidLoad();
    // The draft is made here and not in the constructor, because the opener replaces the record in
    // between.
    if (product)
        draft_ = productwrites::draftFor(*product);
    setupTitle();
    setupSaveButton();
    setupTabs();
    setupCancelButton();
    // Must come after setupTabs: the titles go to viewControllers(), which setupTabs fills.
    setTabTitles();
}

void EditProductTabBarViewController::setTabTitles()
{
    const QList<ViewController*> tabs = viewControllers();
    const char* const keys[] = {"Product", "Features", "Attributes", "More Info"};
    for (qsizetype i = 0; i < tabs.size() && i < 4; ++i)
        tabs.at(i)->tabBarItem()->setTitle(localized(QLatin1String(keys[i])));
}

void EditProductTabBarViewController::setupCancelButton()
{
    QPointer<EditProductTabBarViewController> self(this);
    producteditor::installCancelButton(this, [self] {
        if (self)
            self->backButtonPressed();
    });
}

void EditProductTabBarViewController::backButtonPressed()
{
    confirmCancel();
}

void EditProductTabBarViewController::confirmCancel()
{
    QPointer<EditProductTabBarViewController> self(this);
    // An enabled Save button doubles as the sign that something was edited, since it starts
    // disabled and is enabled when a change is reported.
    producteditor::confirmLeaving(this, saveButton && saveButton->isEnabled(), [self] {
        if (self)
            self->close();
    });
}

void EditProductTabBarViewController::setupTitle()
{
    // The id, not the code, tells a stored product from a new one: a record with an id and code
    // A12 is titled from A12, while one without an id is titled New even if it already has a code.
    if (product && product->productId)
        setTitle(localized(product->code.value_or(QString())));
    else
        setTitle(localized(QStringLiteral("New")));
}

void EditProductTabBarViewController::setupTabs()
{
    const QList<ViewController*> tabs = sceneTabs_;
    // value() gives null past the end of the list and the cast passes null on, so a missing tab
    // leaves its pointer null and the checks below skip it.
    editProductTableViewController = qobject_cast<EditProductTableViewController*>(tabs.value(0));
    editProductFeaturesTableViewController = qobject_cast<EditProductFeaturesTableViewController*>(tabs.value(1));
    editProductAttributesTableViewController = qobject_cast<EditProductAttributesTableViewController*>(tabs.value(2));
    editProductMoreInfoTableViewController = qobject_cast<EditProductMoreInfoTableViewController*>(tabs.value(3));
    if (editProductTableViewController)
        editProductTableViewController->delegate = this;
    if (editProductFeaturesTableViewController)
        editProductFeaturesTableViewController->delegate = this;
    if (editProductAttributesTableViewController)
        editProductAttributesTableViewController->delegate = this;
    if (editProductMoreInfoTableViewController)
        editProductMoreInfoTableViewController->delegate = this;
    // Called once the delegate is set, so the tab can already reach the record, and before the
    // tabs join the bar.
    if (editProductFeaturesTableViewController)
        editProductFeaturesTableViewController->recordOpened();
    // Wired first: a tab takes the record from its container when it loads.
    setViewControllers(tabs);
}

void EditProductTabBarViewController::setupSaveButton()
{
    QPointer<EditProductTabBarViewController> self(this);
    saveButton->setHandler([self] {
        if (self)
            self->beforeSaveProduct();
    });
    navigationItem()->setRightBarButtonItem(saveButton);
    saveButton->setEnabled(false);
}

void EditProductTabBarViewController::enableSaveButton()
{
    if (saveButton)
        saveButton->setEnabled(true);
}

void EditProductTabBarViewController::endEditingInAllTabs()
{
    // This covers tabs the user never opened too: their views are loaded here, so their
    // viewDidLoad has run before the save.
    const QList<ViewController*> tabs = viewControllers();
    for (ViewController* tab : tabs) {
        tab->loadViewIfNeeded();
        // Leaving the field commits what it holds to the record.
        producteditor::endEditing(tab);
    }
}

bool EditProductTabBarViewController::validateRequiredFields()
{
    if (!product)
        return false;
    // The entries point at the record's own fields, so the check sees their current values. Size
    // class and VAT code have no field to type in; they arrive by a reply after a subfamily is
    // chosen, so a new product can stop at Size Class until that reply is in.
    const std::pair<const std::optional<QString>*, const char*> required[] = {
        {&product->code, "Code"},       {&product->name, "Name"},       {&product->productSubfamilyName, "Subfamily"},
        {&product->sizeClassName, "Size Class"}, {&product->vatCode, "Vat"}, {&product->colorName, "Color"},
        {&product->barcode, "Barcode"},
    };
    // The order decides what the user is told: with name and barcode both empty, only Name is
    // reported and the check ends there.
    for (const auto& [field, label] : required) {
        if (!isPresentText(*field)) {
            Util::showRequiredFieldAlert(localized(QLatin1String(label)), this);
            return false;
        }
    }
    return true;
}

void EditProductTabBarViewController::beforeSaveProduct()
{
    saveProduct();
}

bool EditProductTabBarViewController::isSaving() const
{
    // The draft's key identifies this record's write; without a draft there is no key to ask
    // about, so nothing counts as being saved.
    return draft_ && WriteRoad::shared().isOut(draft_->key);
}

void EditProductTabBarViewController::saveProduct()
{
    if (!product || isSaving())
        return;
    // Loading the features tab starts the read of the product's values, which the save waits for.
    endEditingInAllTabs();
    // Runs after editing has ended because it reads the record, not the fields; a name still being
    // typed would otherwise count as missing.
    if (!validateRequiredFields())
        return;
    // An existing draft is kept, so a repeated save goes out under the same key.
    if (!draft_)
        draft_ = productwrites::draftFor(*product);
    if (editProductFeaturesTableViewController) {
        editProductFeaturesTableViewController->dropValuesOfAnotherFamily();
        // Values that could not be read are asked again: the product is not saved without them.
        if (editProductFeaturesTableViewController->productValuesFailed())
            editProductFeaturesTableViewController->loadProductValues();
    }
    // Read before submitting, because the record may have received its id by the time the answer
    // comes.
    const bool wasNew = !product->productId.has_value();
    QPointer<EditProductTabBarViewController> self(this);
    WriteRoad::shared().submit(productwrites::save(product, draft_, true, this), [self, wasNew](const WriteOutcome& outcome) {
        if (self)
            self->saveAnswered(outcome, wasNew);
    });
}

void EditProductTabBarViewController::saveAnswered(const WriteOutcome& outcome, bool wasNew)
{
    // A save held back by the failed features read gets its own message. The editor stays open,
    // and the next tap on Save asks for the values again in saveProduct.
    if (outcome.kind == WriteOutcome::Kind::Unsent && editProductFeaturesTableViewController
        && editProductFeaturesTableViewController->productValuesFailed()) {
        // Saved without them, the product would lose its feature values.
        Util::showAlert(this, localized(QStringLiteral("ProductFeaturesNotRead")), Util::kAppTitle);
        return;
    }
    // A new product saved: a further save (after "Yes") makes another one.
    if (outcome.isDone() && wasNew)
        draft_ = productwrites::draftFor(*product);
    QPointer<EditProductTabBarViewController> self(this);
    producteditor::showSaveOutcome(this, outcome, wasNew, [self] {
        if (self)
            self->close();
    });
}

bool EditProductTabBarViewController::shouldSelectViewController(ViewController* screen)
{
    // Only the features tab has a condition. Picking a subfamily on the product tab writes both
    // ids at once, which opens it.
    if (!editProductFeaturesTableViewController || screen != editProductFeaturesTableViewController)
        return true;
    if (product && product->productFamilyId && product->productSubfamilyId)
        return true;
    Util::showAutoDismissAlert(this, QStringLiteral("Family and subfamily are required for the features"), 1.5);
    return false;
}

void EditProductTabBarViewController::close()
{
    producteditor::popEditor(this);
}
