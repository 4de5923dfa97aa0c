#pragma once
#include "platform/ViewController.h"
#include "ui/PopupSelectorScreen.h"

#include <QList>
#include <QPointer>
#include <array>
#include <memory>

class CustomProduct;
class IProductTabBarModel;
class QLineEdit;

// The product editor's attributes tab: supplier, season, material, size class, VAT and the ten
// generic attributes, each chosen from its server list in the popup picker (never typed), and
// ten descriptive values shown only. The generic attributes are titled with the store's own
// labels, which the server gives in the user's language.
class EditProductAttributesTableViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int kAttributeCount = 10;

    explicit EditProductAttributesTableViewController(QWidget* parent = nullptr);
    ~EditProductAttributesTableViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLineEdit> tfSupplier;
    QPointer<QLineEdit> tfSeason;
    QPointer<QLineEdit> tfMaterial;
    QPointer<QLineEdit> tfSizeClass;
    QPointer<QLineEdit> tfVat;
    std::array<QPointer<QLineEdit>, kAttributeCount> attribute;
    QPointer<QLineEdit> tfProductType;
    QPointer<QLineEdit> tfProductGroup;
    QPointer<QLineEdit> tfSeasonality;
    QPointer<QLineEdit> tfLinkage;
    QPointer<QLineEdit> tfUM;
    QPointer<QLineEdit> tfOriginCountry;
    QPointer<QLineEdit> tfTheme;
    QPointer<QLineEdit> tfEvent;
    QPointer<QLineEdit> tfCustomCode;
    QPointer<QLineEdit> tfComposition;

    std::shared_ptr<CustomProduct> product;
    IProductTabBarModel* delegate = nullptr;

    void loadAttributeLabels();
    void loadProduct();
    // A tap on a field: always false (no keyboard); a list field opens its list.
    bool openFieldPicker(QLineEdit* field);
    void showAttributePicker(QLineEdit* field, const NameableList& list, const QString& kind, const QString& title);
    void attributePicked(const PickerObject& item, const std::optional<PickerObject>& parentItem);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> allFields() const;
    void openAttribute(int number);
    void showAddablePicker(const NameableList& list, const QString& kind, const QString& title);
    PickerCallback pickedHandler();
    bool pickedAttribute(const std::shared_ptr<INameable>& record);
};
