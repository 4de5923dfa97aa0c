/*
 * Ties each customer screen class to a text identifier in the storyboard "Main", so that a screen
 * can be asked for by name without including its class. The one function does nothing but
 * register, and a screen can be found by its identifier only once it has run.
 */
#include "customers/CustomersScreens.h"

#include "customers/AddDocumentViewController.h"
#include "customers/AppointmentsViewController.h"
#include "customers/AuthorizationDetailViewController.h"
#include "customers/CustomerDashboardViewController.h"
#include "customers/EditLegalPersonViewController.h"
#include "customers/EditViewController.h"
#include "customers/MasterViewController.h"
#include "customers/ProspectViewController.h"

#include "platform/Storyboard.h"

void registerCustomerScreens()
{
    const QString main = QStringLiteral("Main");
    Storyboard::registerScreen<MasterViewController>(main, QStringLiteral("contactsViewController"));
    Storyboard::registerScreen<EditViewController>(main, QStringLiteral("editViewController"));
    // Identifiers are plain text that the compiler can't check against their users, and their
    // first letter varies: "editViewController" but "EditLegalPersonViewController". Changing one
    // here means changing it wherever the screen is asked for.
    Storyboard::registerScreen<EditLegalPersonViewController>(main, QStringLiteral("EditLegalPersonViewController"));
    Storyboard::registerScreen<DetailViewController>(main, QStringLiteral("detailViewController"));
    Storyboard::registerScreen<LegalPersonDetailViewController>(main, QStringLiteral("LegalPersonDetailViewController"));
    Storyboard::registerScreen<AuthorizationDetailViewController>(main, QStringLiteral("authorizationDetailViewController"));
    Storyboard::registerScreen<AuthorizationRequestsViewController>(main, QStringLiteral("authorizationRequestsViewController"));
    Storyboard::registerScreen<ProspectViewController>(main, QStringLiteral("prospectViewController"));
    Storyboard::registerScreen<AddDocumentViewController>(main, QStringLiteral("addDocumentViewController"));
    Storyboard::registerScreen<AppointmentsViewController>(main, QStringLiteral("appointmentsViewController"));
    Storyboard::registerScreen<EventViewController>(main, QStringLiteral("eventViewController"));
}
