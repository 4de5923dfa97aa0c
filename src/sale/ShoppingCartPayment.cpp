// The way from the cart to the payment screens. The checks before payment and the payment
// screens come with the closing of a sale; until then the pay button and the voucher sales
// stop at preparePayment(), which tells who listens.
#include "sale/ShoppingCartViewController.h"

void ShoppingCartViewController::buttonPayment_Click()
{
    preparePayment();
}

void ShoppingCartViewController::preparePayment()
{
    emit paymentPreparationRequested(ticketType);
}
