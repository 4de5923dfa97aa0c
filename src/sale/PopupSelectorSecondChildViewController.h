#pragma once
#include "ui/IProductSelectorListener.h"
#include "ui/PopupSelectorScreen.h"

#include <optional>

class PopupSelectorChildViewController;

// The third level of the popup selector: the products of one producer's frame, lens or service
// line, searchable on the back office. A chosen product is looked up in the store, priced alone
// by the promotions engine and shown on the product detail screen, which hands it back here as
// this screen's listener; it then goes to the opener through the levels' callbacks.
class PopupSelectorSecondChildViewController : public PopupSelectorScreen, public IProductSelectorListener
{
    Q_OBJECT
public:
    // The family code that stands for the service and treatment families together.
    static inline const QString kServicesAndTreatments = QStringLiteral("ServicesAndTreatments");

    explicit PopupSelectorSecondChildViewController(QWidget* parent = nullptr);

    // The chosen line's parentId (the negated producer id) and keyId (the line id).
    qint64 selectedParentId = 0;
    qint64 selectedChildId = 0;
    // "MNT" (frames), "LOF" (lenses) or kServicesAndTreatments.
    std::optional<QString> selectedFamilyCode;

    void filterDataSourceWithSearchText(const std::optional<QString>& text) override;
    void didSelectRow(int row) override;

    // IProductSelectorListener.
    void productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller) override;
    QString actionTitle() const override;
    bool isBagButtonEnabled() const override { return false; }
    int badgeCount() const override { return 0; }
    bool isActionEnabled() const override { return true; }

    // What a frame, lens or service line chosen on the child selector does: asks for the line's
    // products and pushes this screen with them. Installed as the child selector's hook.
    static void openProductsOfLine(PopupSelectorChildViewController& child, const std::shared_ptr<INameable>& line);

protected:
    // The navigation controller's back button returns to the lines.
    bool hasCloseButton() const override { return false; }

private:
    void showProductDetail(std::shared_ptr<WSBarcodeInfo> style);
};
