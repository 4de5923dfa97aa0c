/*
 * Ties twelve catalogue screen classes to their names in the storyboard "Main", so that other code
 * can open a screen by name without including its class. It has to run before the first of these
 * screens is instantiated, since catalogue::instantiate() gets null for a name that is not
 * registered.
 */
#include "catalog/CatalogScreens.h"

#include "catalog/EditProductTabBarViewController.h"
#include "catalog/FrameProductTableViewController.h"
#include "catalog/ProductDetailViewController.h"
#include "catalog/ProductFamilyViewController.h"
#include "catalog/ProductFilterDetailsViewController.h"
#include "catalog/ProductFiltersViewController.h"
#include "catalog/ProductSubfamilyViewController.h"
#include "catalog/ProductViewController.h"
#include "catalog/containers/ProductContainerDetailsViewController.h"
#include "catalog/containers/ProductContainersViewController.h"
#include "catalog/entrance/EntranceGoodsDetailViewController.h"
#include "catalog/entrance/EntranceGoodsViewController.h"

#include "platform/Storyboard.h"

void registerCatalogScreens()
{
    // The same name is the fallback in catalogue::instantiate() for an opener that has no
    // storyboard of its own, so the two must stay alike.
    const QString main = QStringLiteral("Main");
    Storyboard::registerScreen<ProductFamilyViewController>(main, QStringLiteral("productViewFamilyUserControl"));
    Storyboard::registerScreen<ProductSubfamilyViewController>(main, QStringLiteral("productViewSubfamilyUserControl"));
    // Names are matched at run time, so a changed one still compiles. CatalogueNavigation.cpp asks
    // for this name in newProductList() and for "productDetailViewController" in
    // openPricedProduct(); change both sides together.
    Storyboard::registerScreen<ProductViewController>(main, QStringLiteral("productViewController"));
    Storyboard::registerScreen<ProductFiltersViewController>(main, QStringLiteral("filterSelectorViewController"));
    Storyboard::registerScreen<ProductFilterDetailsViewController>(main,
                                                                   QStringLiteral("productFilterDetailsViewController"));
    Storyboard::registerScreen<ProductDetailViewController>(main, QStringLiteral("productDetailViewController"));
    Storyboard::registerScreen<EditProductTabBarViewController>(main, QStringLiteral("editProductTabBarViewController"));
    Storyboard::registerScreen<FrameProductTableViewController>(main, QStringLiteral("frameProductTableViewController"));
    Storyboard::registerScreen<ProductContainersViewController>(main, QStringLiteral("productContainersViewController"));
    Storyboard::registerScreen<ProductContainerDetailsViewController>(main,
                                                                      QStringLiteral("productContainerDetailsViewController"));
    Storyboard::registerScreen<EntranceGoodsViewController>(main, QStringLiteral("entranceGoodsViewController"));
    Storyboard::registerScreen<EntranceGoodsDetailViewController>(main, QStringLiteral("entranceGoodsDetailViewController"));
}
