#pragma once
#include "catalog/containers/ProductContainerDetailCell.h"
#include "catalog/containers/StockTable.h"

#include "platform/ViewController.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QMetaObject>
#include <QPointer>
#include <memory>
#include <optional>

class GestureRecognizer;
class LongPressGestureRecognizer;
class ProductContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class WSBarcodeInfo;
class WedgeCodeReader;
struct WriteOutcome;

// The rows of one product container, and where it is filled: in editing mode a typed, wedge
// or camera-scanned barcode is decoded by the back office into a product, which becomes the
// top row or counts up the row it already has; quantities change per row; rows are deleted;
// Done saves the whole container through the write road (ContainerWrites): a second Done while
// the save is out adds nothing, and Edit is not offered until it is answered. A saved
// container leaves the screen; a refusal (with the reply's reasons) or a lost answer keeps the
// screen and its rows, back in editing; a failure after the screen left is told by a notice.
// Cancel (while editing) leaves without saving, after asking.
//
// The rows are asked for when the screen first appears, and again only while the container
// has none: coming back from a screen shown over it keeps the rows counted on the device.
//
// Made by identifier ("Main", "productContainerDetailsViewController"); the opener sets
// productContainer (the same object it lists).
class ProductContainerDetailsViewController : public ViewController,
                                              public ProductContainerDetailCellDelegate,
                                              public ScannerViewControllerDelegate
{
    Q_OBJECT
public:
    // How long the scanner button is held before the scanner shows.
    static constexpr double kScannerPressSeconds = 0.2;

    explicit ProductContainerDetailsViewController(QWidget* parent = nullptr);
    ~ProductContainerDetailsViewController() override;

    // ---- Outlets and state ----------------------------------------------------------------
    QPointer<StockTable> tableView;
    QPointer<QLineEdit> tfBarcode;
    QPointer<QPushButton> btBarcodeScanner;
    QPointer<QPushButton> btCheck;
    QPointer<QLabel> lfDetailsCount;
    std::shared_ptr<ProductContainer> productContainer;
    LongPressGestureRecognizer* scannerPress() const { return scannerPress_; }

    // ---- Actions --------------------------------------------------------------------------
    void btCheck_Click();
    void backButtonPressed();
    void handleLongPressWithSender(GestureRecognizer* sender);
    // tfBarcode's change check: a line feed decodes the field's text; every change is taken.
    // The field's codes go through its wedge reader: each leaves the field at its line feed and
    // is decoded once the codes before it are answered.
    bool barcodeShouldChangeCharacters(const QString& replacement);
    bool canEditRow(int row) const;
    void commitEditingStyle(StockTable::EditingStyle style, int row);
    void setEditing(bool editing, bool animated) override;
    void keyboardDidShowWithNotification(const QRect& endFrame);
    void keyboardWillHideWithNotification(const QRect& endFrame);

    // ---- Delegates ------------------------------------------------------------------------
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;
    void quantityStepperChanged(ProductContainerDetailCell* cell, qint64 quantity) override;
    void quantityTyped(ProductContainerDetailCell* cell, qint64 quantity) override;
    void quantityEditingBegan(ProductContainerDetailCell* cell) override;

    // ---- Operations -----------------------------------------------------------------------
    void addProductRow(const std::shared_ptr<WSBarcodeInfo>& product);
    void revealRow(std::optional<qint64> rowId);
    void openScanner();
    void updateLeftBarButtons();
    // The count label's text: rows, then the sum of their quantities.
    void refreshCount();
    ProductContainerDetailCell* cellForRow(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    // The screen in or out of editing, without saving.
    void showEditing(bool editing);
    void save();
    void saveAnswered(const WriteOutcome& outcome);
    void updateEditButton();
    void reloadData();
    void loadRows();
    void decodeTyped(const QString& text);
    void numberRows();
    void endTextEditing();
    // Dismisses, animated, the alert or screen this screen presents, then runs `then`.
    void closePresented(std::function<void()> then);
    void styleButton(QPushButton* button);

    QPointer<LongPressGestureRecognizer> scannerPress_;
    QPointer<WedgeCodeReader> wedgeReader_;
    // Whether the rows have been asked for on an appearance.
    bool rowsAsked_ = false;
    QMetaObject::Connection keyboardShown_;
    QMetaObject::Connection keyboardHidden_;
};
