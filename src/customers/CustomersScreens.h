#pragma once

// Registers the customer screens with the storyboard "Main": the customer list
// ("contactsViewController") and the two customer editors ("editViewController",
// "EditLegalPersonViewController").
void registerCustomerScreens();
