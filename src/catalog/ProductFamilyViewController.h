#pragma once
#include "platform/ViewController.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QPointer>

class QListWidget;
class QPushButton;
class SearchBar;

// The catalogue's first screen: the back office's product families by name. A family opens its
// subfamilies, a search text of three characters or more opens the product list for that text,
// and the scan button opens the camera scanner, whose code opens the product's detail already
// priced for sale. As a main-menu screen of a store that edits products it also offers to
// create a product (a frame or any other).
//
// Made by identifier ("Main", "productViewFamilyUserControl"): once by the main menu, which
// sets its "delegate" to the menu's cart screen each time the entry is chosen; freshly by the
// cart and the work-order detail as a product picker. Set by property before it shows:
//   isSlideButtonEnabled  bool, true for the menu's screen (menu button, new-product button);
//                         pickers set false
//   delegate              QObject*, the IProductSelectorListener that receives the product
//                         chosen at the end; handed on unchanged, never called here
class ProductFamilyViewController : public ViewController, public ScannerViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isSlideButtonEnabled MEMBER isSlideButtonEnabled)
    Q_PROPERTY(QObject* delegate READ delegate WRITE setDelegate)
public:
    static constexpr int kRowHeight = 56;
    // A product search needs at least this many characters.
    static constexpr int kMinimumSearchLength = 3;

    explicit ProductFamilyViewController(QWidget* parent = nullptr);

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QListWidget> tableView;
    QPointer<SearchBar> searchBar;
    QPointer<QPushButton> btScanBarcode;

    // ---- State ------------------------------------------------------------------------------
    bool searchActive = false;
    bool isSlideButtonEnabled = true;
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* listener) { delegate_ = listener; }

    // ---- Actions ----------------------------------------------------------------------------
    void addNewProduct();
    void btScanBarcode_Click();
    void didSelectRow(int row);
    void searchBarTextDidBeginEditing();
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();
    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;

    // The new-product choice's two roads.
    void openFrameEditor();
    void openProductEditor();
    // The names the table shows, in order.
    QStringList rowTitles() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void reloadData();
    void showScannedProduct(const QString& code, const std::function<void()>& restartCapture);
    // The "Barcode not found!" alert titled with the code; OK scans again.
    void showCodeNotFound(const QString& code, const QString& messageKey, const std::function<void()>& restartCapture);

    QPointer<QObject> delegate_;
};
