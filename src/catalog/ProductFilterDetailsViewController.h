#pragma once
#include "catalog/ProductFilterDelegates.h"

#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"

#include <QPointer>

class QListWidget;

// The values of one filter (the brands, or one feature's values), each with its number of
// products, marked "●" or "○". Tapping an unmarked value marks it to be applied, tapping a
// marked one unmarks it altogether. Leaving hands the values back to the filters screen.
//
// Made by identifier ("Main", "productFilterDetailsViewController") by the filters screen,
// which sets parentFilter, delegate, availableDetailFilters and the title and pushes it.
class ProductFilterDetailsViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;
    static inline const QString kMarked = QStringLiteral("\u25CF ");
    static inline const QString kUnmarked = QStringLiteral("\u25CB ");

    explicit ProductFilterDetailsViewController(QWidget* parent = nullptr);

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QListWidget> tableView;

    // ---- State ------------------------------------------------------------------------------
    DelegatePointer<ProductFilterDetailsViewControllerDelegate> delegate;
    std::shared_ptr<IFilters> parentFilter;
    // The filters screen's values, kept as given.
    FilterList availableDetailFilters;
    // The values shown.
    FilterList availableCustomDetailFilters;

    // ---- Actions ----------------------------------------------------------------------------
    void didSelectRow(int row);
    void didDeselectRow(int row);

    void loadValues();
    // A value row's texts as shown.
    QString rowText(int row) const;
    QString rowDetailText(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void fillRow(int row);
};
