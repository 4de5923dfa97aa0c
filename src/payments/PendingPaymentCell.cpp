/*
 * Builds the row widget of one pending payment and turns clicks on its two buttons into delegate
 * calls. The constructor leaves the labels empty: the screen then fills them and sets the payment
 * and the delegate. Until both of those are set, a click has no effect.
 */
#include "payments/PendingPaymentCell.h"

#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

PendingPaymentCell::PendingPaymentCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PendingPaymentCell"));
    lfCustomerName = new QLabel(this);
    lfCustomerName->setObjectName(QStringLiteral("lfCustomerName"));
    lfCustomerName->setStyleSheet(QStringLiteral("font-size: 17px;"));
    lfPrice = new QLabel(this);
    lfPrice->setObjectName(QStringLiteral("lfPrice"));
    lfPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lfPrice->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    lfCurrency = new QLabel(this);
    lfCurrency->setObjectName(QStringLiteral("lfCurrency"));
    // Reserves room even when the currency text is empty, so that prices still line up from row to
    // row.
    lfCurrency->setMinimumWidth(44);
    btAccept = new QPushButton(localized(QStringLiteral("Accept")), this);
    btAccept->setObjectName(QStringLiteral("btAccept"));
    btAccept->setMinimumWidth(120);
    // Accept needs its own disabled colour, because a plain background rule applies in every state
    // and a disabled button would look ready to press.
    btAccept->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(52, 199, 89); }"
                                           " QPushButton:disabled { background-color: rgb(199, 235, 208); }"));
    btCancel = new QPushButton(localized(QStringLiteral("Cancel")), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setMinimumWidth(120);
    btCancel->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(255, 59, 48); }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 2, 8, 2);
    layout->setSpacing(12);
    layout->addWidget(lfCustomerName, 1);
    layout->addWidget(lfPrice);
    layout->addWidget(lfCurrency);
    layout->addWidget(btAccept);
    layout->addWidget(btCancel);
    connect(btAccept, &QPushButton::clicked, this, &PendingPaymentCell::btAccept_Click);
    connect(btCancel, &QPushButton::clicked, this, &PendingPaymentCell::btCancel_Click);
}

void PendingPaymentCell::btAccept_Click()
{
    // The delegate gets its own shared_ptr, so the payment outlives this row if the list is
    // rebuilt while a confirmation is still open.
    if (delegate && pendingPayment)
        delegate->acceptPendingPayment(pendingPayment);
}

void PendingPaymentCell::btCancel_Click()
{
    if (delegate && pendingPayment)
        delegate->cancelPendingPayment(pendingPayment);
}
