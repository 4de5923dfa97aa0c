#pragma once
#include "catalog/IProductTabBarModel.h"
#include "platform/TabBarController.h"

#include <QPointer>
#include <memory>

class BarButtonItem;
class CustomProduct;
namespace productwrites {
struct Draft;
}
struct WriteOutcome;
class EditProductAttributesTableViewController;
class EditProductFeaturesTableViewController;
class EditProductMoreInfoTableViewController;
class EditProductTableViewController;

// The product editor: four tabs (product, features, attributes, more info) over one
// CustomProduct that they all edit in place. Only the container checks and saves the record:
// the required fields in a fixed order, the code's uniqueness for a new product, then the
// whole record, with the offer to save a new product again as a copy. The save goes by the
// write road (ProductWrites): once at a time, after the product's features read, and after a
// lost answer looked up by the code it went out with before anything is sent again.
//
// Made by identifier ("Main", "editProductTabBarViewController"); the opener sets by property
// before pushing it:
//   product  std::shared_ptr<CustomProduct>, a new record or one read from the server
class EditProductTabBarViewController : public TabBarController, public IProductTabBarModel
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<CustomProduct> product MEMBER product)
public:
    explicit EditProductTabBarViewController(QWidget* parent = nullptr);
    ~EditProductTabBarViewController() override;

    QPointer<EditProductTableViewController> editProductTableViewController;
    QPointer<EditProductFeaturesTableViewController> editProductFeaturesTableViewController;
    QPointer<EditProductAttributesTableViewController> editProductAttributesTableViewController;
    QPointer<EditProductMoreInfoTableViewController> editProductMoreInfoTableViewController;
    QPointer<BarButtonItem> saveButton;
    std::shared_ptr<CustomProduct> product;

    // IProductTabBarModel
    std::shared_ptr<CustomProduct> editedProduct() const override { return product; }
    void enableSaveButton() override;

    // Actions.
    void backButtonPressed();
    void beforeSaveProduct();

    // Operations.
    void setTabTitles();
    void setupCancelButton();
    void confirmCancel();
    void setupTitle();
    void setupTabs();
    void setupSaveButton();
    void endEditingInAllTabs();
    bool validateRequiredFields();
    void saveProduct();

    // While a code check or a save is out (or waits for the features read), Save does nothing.
    bool isSaving() const;

protected:
    void viewDidLoad() override;
    bool shouldSelectViewController(ViewController* screen) override;

private:
    void saveAnswered(const WriteOutcome& outcome, bool wasNew);
    void close();

    // The tabs the editor is made with, until setupTabs puts them in the tab bar.
    QList<ViewController*> sceneTabs_;
    // What the saves of the record know between them (its key on the write road; for a new
    // product, the create that went out).
    std::shared_ptr<productwrites::Draft> draft_;
};
