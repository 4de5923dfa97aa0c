#pragma once

// Registers the customer screens with the storyboard "Main": the customer list
// ("contactsViewController"), the two customer editors ("editViewController",
// "EditLegalPersonViewController"), the two dashboards ("detailViewController",
// "LegalPersonDetailViewController") and the consent screens ("authorizationDetailViewController",
// "authorizationRequestsViewController").
void registerCustomerScreens();
