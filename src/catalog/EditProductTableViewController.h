#pragma once
#include "backoffice/Generation.h"
#include "platform/ViewController.h"
#include "ui/PopupSelectorScreen.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class CustomProduct;
class IProductTabBarModel;
class QLineEdit;
class QPlainTextEdit;
class ProductPhotoStrip;
class QPushButton;

namespace producteditor {
class EditorTable;
class ProductCodeSource;
}

// The product editor's first tab: code, name, family and subfamily, producer and line, size,
// colour, barcode, prices, stock, description and photos of the editor's record, written
// into it as they change (the container checks and saves). An existing product (one with a
// productId) opens filled, its code and stock fixed; from then on it saves a stock of 0.
class EditProductTableViewController : public ViewController, public ScannerViewControllerDelegate
{
    Q_OBJECT
public:
    explicit EditProductTableViewController(QWidget* parent = nullptr);
    ~EditProductTableViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<producteditor::EditorTable> tableView;
    QPointer<ProductPhotoStrip> photoStrip;
    QPointer<QLineEdit> tfCode;
    QPointer<QLineEdit> tfName;
    QPointer<QLineEdit> tfSubfamily;
    QPointer<QLineEdit> tfProducerLine;
    QPointer<QLineEdit> tfSize;
    QPointer<QLineEdit> tfColor;
    QPointer<QLineEdit> tfBarcode;
    QPointer<QLineEdit> tfSalePrice;
    QPointer<QLineEdit> tfAcqPrice;
    QPointer<QLineEdit> tfStock;
    QPointer<QPlainTextEdit> tvDescription;
    QPointer<QPushButton> btGenerateCode;
    QPointer<QPushButton> btBarcodeScanner;
    QPointer<QPushButton> btBarcodeGenerate;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<CustomProduct> product;
    // The container; set by it before this tab loads.
    IProductTabBarModel* delegate = nullptr;
    std::optional<QString> producerName;
    std::optional<QString> productFamilyName;
    std::optional<QString> colorGroupName;
    std::optional<qint64> vatId;
    std::optional<qint64> sizeClassId;
    QPointer<QLineEdit> newItemAddedForField;
    QList<QLineEdit*> fields;
    QPointer<producteditor::ProductCodeSource> productCodeSource;

    // ---- Actions ----------------------------------------------------------------------------
    void btGenerateProductCode_Click();
    void btBarcodeScanner_Click();
    void btBarcodeGenerate_Click();
    void dismissKeyboard();
    // A tap on a field: false for the list fields, which open their list instead.
    bool textFieldShouldBeginEditing(QLineEdit* field);
    void textFieldDidEndEditing(QLineEdit* field);
    void textViewDidEndEditing();
    void popupItemSelected(const PickerObject& item, const std::optional<PickerObject>& parentItem);
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;

    // ---- Operations -------------------------------------------------------------------------
    void loadProduct();
    void collectFields();
    void moveFieldPlaceholders();
    void clearColor();
    void openScanner();
    void showPopupSelector(QLineEdit* field, const NameableList& list, const QString& type, const QString& title);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void enableSave();
    bool isListField(const QLineEdit* field) const;
    void openList(QLineEdit* field);
    void openColors();
    void subfamilyChosen();

    // The size class and the VAT of the subfamily chosen last: an earlier choice's late reply
    // changes nothing.
    Generation sizeClassReply_;
    Generation vatReply_;
};
