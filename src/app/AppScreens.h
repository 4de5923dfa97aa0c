#pragma once
// The screens and services the application registers before its first screen: shared by main
// and the programs that run Brevan's own screens (bench/demo_bench). The areas built in are
// named by BREVAN_HAS_SALE, BREVAN_HAS_PRINTING, BREVAN_HAS_PAYMENTS, BREVAN_HAS_CATALOG,
// BREVAN_HAS_CUSTOMERS, BREVAN_HAS_OPTICAL, BREVAN_HAS_DOCUMENTS and BREVAN_HAS_REPORTS.
#include "backoffice/GeocodingPlacePredictions.h"
#include "platform/CardPaymentService.h"
#include "platform/EventStore.h"
#include "shell/AppDelegate.h"
#include "shell/HelloViewController.h"
#include "shell/HelpScreens.h"
#include "shell/LoginScreens.h"
#include "shell/MenuScreens.h"
#include "shell/SettingsScreens.h"
#include "ui/ActivityView.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScannerViewController.h"
#ifdef BREVAN_HAS_SALE
#include "sale/SaleServices.h"
#endif
#ifdef BREVAN_HAS_PRINTING
#include "printing/PrintingServices.h"
#endif
#ifdef BREVAN_HAS_PAYMENTS
#include "payments/PaymentsScreens.h"
#endif
#ifdef BREVAN_HAS_CATALOG
#include "catalog/CatalogScreens.h"
#endif
#ifdef BREVAN_HAS_CUSTOMERS
#include "customers/CustomersScreens.h"
#endif
#ifdef BREVAN_HAS_OPTICAL
#include "optical/OpticalScreens.h"
#endif
#ifdef BREVAN_HAS_DOCUMENTS
#include "documents/DocumentsScreens.h"
#endif
#ifdef BREVAN_HAS_REPORTS
#include "reports/ReportsScreens.h"
#endif

inline void installAppScreens()
{
    registerMenuScreens();
    registerLoginScreens();
    registerSettingsScreens();
    registerHelpScreens();
    registerRegistrationScreens();
    registerPopupSelectorScreens();
    registerScannerScreens();
#ifdef BREVAN_HAS_SALE
    // Before the shared state is first used: its first cart comes from the sale library.
    installSaleServices();
    registerSaleScreens();
#endif
#ifdef BREVAN_HAS_PRINTING
    // Before the first login builds the printer driver from the settings.
    installPrintingServices();
#endif
#ifdef BREVAN_HAS_PAYMENTS
    registerPaymentScreens();
#endif
#ifdef BREVAN_HAS_CATALOG
    registerCatalogScreens();
#endif
#ifdef BREVAN_HAS_CUSTOMERS
    // The customer list is the first screen after login.
    registerCustomerScreens();
    // The appointments' calendar, in the user's data folder.
    EventStore::setStorageFile(EventStore::defaultStorageFile());
#endif
#ifdef BREVAN_HAS_OPTICAL
    registerOpticalScreens();
#endif
#ifdef BREVAN_HAS_DOCUMENTS
    registerDocumentScreens();
#endif
#ifdef BREVAN_HAS_REPORTS
    registerReportScreens();
    // After each login, the Z reports still owed.
    installReportServices();
#endif
    // The place search lists the addresses of the store's geocoding service.
    installGeocodingPlacePredictions();
    // Requests and screens count on one progress overlay from the first request on.
    ActivityView::install();
    AppDelegate::setCardPaymentSetup([](const QString& apiKey) { CardPaymentService::setup(apiKey); });
}
