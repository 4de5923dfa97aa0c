#pragma once
#include "platform/ViewController.h"
#include "ui/PopupSelectorScreen.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class BarButtonItem;
class CustomProduct;
class QLabel;
class QLineEdit;
class ProductPhotoStrip;
class QPushButton;

namespace producteditor {
class EditorTable;
class ProductCodeSource;
}

// The frame editor: a new eyeglass frame with its code (typed or from the store's progressive
// number), name and barcode (typed, from the server or the camera), producer and line,
// supplier, subfamily, material, colour, age, gender, caliber, bridge and temple from the
// server's lists, prices, stock and photos, saved whole in one request. After a save the same
// form can be saved again as a further new frame. Return, and every choice from a list once its
// picker has closed, move on to the next empty field of the group.
//
// Made by identifier ("Main", "frameProductTableViewController") with a new record; the opener
// gives it the frame family and sets by property:
//   productFrame  std::shared_ptr<CustomProduct>, the frame being made
namespace productwrites {
struct Draft;
}

class FrameProductTableViewController : public ViewController, public ScannerViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<CustomProduct> productFrame MEMBER productFrame)
public:
    explicit FrameProductTableViewController(QWidget* parent = nullptr);
    ~FrameProductTableViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<producteditor::EditorTable> tableView;
    QPointer<ProductPhotoStrip> photoStrip;
    QPointer<QLineEdit> tfCode;
    QPointer<QLineEdit> tfName;
    QPointer<QLineEdit> tfBarcode;
    QPointer<QLineEdit> tfProducerAndLine;
    QPointer<QLineEdit> tfSupplier;
    // The subfamily.
    QPointer<QLineEdit> tfLensType;
    QPointer<QLineEdit> tfMaterial;
    QPointer<QLineEdit> tfColor;
    QPointer<QLineEdit> tfAge;
    QPointer<QLineEdit> tfGender;
    // The caliber.
    QPointer<QLineEdit> tfEye;
    QPointer<QLineEdit> tfBridge;
    QPointer<QLineEdit> tfTemple;
    QPointer<QLineEdit> tfSalePrice;
    QPointer<QLineEdit> tfAcqPrice;
    QPointer<QLineEdit> tfStockQty;
    QPointer<QLabel> lfCode;
    QPointer<QLabel> lfName;
    QPointer<QLabel> lfBarcode;
    QPointer<QLabel> lfProducerAndLine;
    QPointer<QLabel> lfSupplier;
    QPointer<QLabel> lfLensType;
    QPointer<QLabel> lfMaterial;
    QPointer<QLabel> lfColor;
    QPointer<QLabel> lfAge;
    QPointer<QLabel> lfGender;
    QPointer<QLabel> lfEye;
    QPointer<QLabel> lfBridge;
    QPointer<QLabel> lfTemple;
    QPointer<QLabel> lfSalePrice;
    QPointer<QLabel> lfAcqPrice;
    QPointer<QLabel> lfStockQty;
    QPointer<QLabel> lfIMGEye;
    QPointer<QLabel> lfIMGBridge;
    QPointer<QLabel> lfIMGTemple;
    QPointer<QPushButton> btGenerateCode;
    QPointer<QPushButton> btBarcodeGenerator;
    QPointer<QPushButton> btBarcodeScanner;
    QPointer<BarButtonItem> saveButton;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<CustomProduct> productFrame;
    // The fields in their walking order; null closes a group.
    QList<QLineEdit*> fields;
    QPointer<QLineEdit> currentTextField;
    QPointer<QLineEdit> newItemAddedForField;
    std::optional<QString> producerName;
    std::optional<QString> producerCode;
    std::optional<QString> colorGroupName;
    std::optional<qint64> sizeClassId;
    std::optional<QString> sizeClassName;
    QPointer<producteditor::ProductCodeSource> productCodeSource;

    // ---- Actions ----------------------------------------------------------------------------
    void saveFrame();
    void backButtonPressed();
    void btGenerateCode_Click();
    void btBarcodeGenerator_Click();
    void btBarcodeScanner_Click();
    void dismissKeyboard();
    // A tap on a field: false for the list fields, which open their list instead.
    bool textFieldShouldBeginEditing(QLineEdit* field);
    bool textFieldShouldReturn(QLineEdit* field);
    void textFieldDidEndEditing(QLineEdit* field);
    void itemSelected(const PickerObject& item, const std::optional<PickerObject>& parentItem);
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;

    // ---- Operations -------------------------------------------------------------------------
    bool validateFields();
    void moveToNextEmptyField();
    void clearColor();
    void generateProductCode();
    // While the save is out, Save does nothing.
    bool isSaving() const;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    bool isListField(const QLineEdit* field) const;
    void openList(QLineEdit* field);
    void openColors();
    void openCalibers();
    void showPicker(const NameableList& rows, const QString& type, const QString& titleKey, bool searchShown,
                    bool addShown, std::optional<PickerObject> parentItem = std::nullopt);
    void close();

    // What the saves of the frame know between them (ProductWrites): its key on the write road,
    // the create that went out.
    std::shared_ptr<productwrites::Draft> draft_;
    // A choice came back: the walk runs once its picker has closed.
    bool walkAfterPicker_ = false;
};
