#pragma once
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Sales that were paid but whose save the back office has not confirmed, kept on disk so that
// a crash or a power cut anywhere between payment and save does not lose them; and, before
// that, the card charges of a ticket still being paid. One file per
// sale in the application's data folder, written before the sale's first request and again
// at each step (numbers, printed receipt, each send), replaced atomically and synced; it goes
// once the save is confirmed or the user gives the sale up. The cart and the work-order sale
// both keep theirs here (`kind` tells them apart).
class PendingSalesJournal
{
public:
    struct Entry
    {
        // The file's name without its extension; newId() makes one.
        QString id;
        // Who closes the sale: kindCart, or the work-order sale's own.
        QString kind;
        // When the sale was paid (the device's local time): its receipts are looked for on
        // that day, and pending sales are offered in this order.
        QDateTime paidAt;
        // The days a save of the sale was sent on: the back office files a save under the day
        // it arrives, so its receipts are looked for there, and on no other day. An entry of
        // an older version, which did not keep them, reads as sent on the day it was paid and
        // today.
        QList<QDate> sendDays;
        // The printed receipt's numbers are in the record: the sale must not be printed again.
        // A flag that is not a JSON boolean, or a record carrying a receipt number, reads as
        // recorded: a sale that may have printed is never offered for printing.
        bool receiptNumbersRecorded = false;
        // The transaction as it is sent to the back office; empty until the sale has its
        // transaction number.
        QJsonObject record;
        // What the sale's receipt is printed from (cartsnapshot::write); empty when the sale
        // cannot be printed again (an entry of an older version).
        QJsonObject cart;
        // What the closing needs to take a sale on from its payment (salestate::write).
        QJsonObject sale;
        // Still being paid: the ticket's card charges are noted (CardChargeNote) before they go
        // to the terminal, and the entry becomes the sale's once every payment is in. A flag
        // that is not a JSON boolean reads as paying: nothing is closed that may not be paid.
        bool paying = false;
        QJsonArray charges = {};

        QDate paidDay() const { return paidAt.date(); }
    };

    static inline const QString kindCart = QStringLiteral("cart");
    // A work order's advance and delivery, each closed by its own sale.
    static inline const QString kindWorkOrderAdvance = QStringLiteral("workOrderAdvance");
    static inline const QString kindWorkOrderDelivery = QStringLiteral("workOrderDelivery");

    // "<app data folder>/pending-sales" unless tests set another (an empty text restores it).
    static QString directory();
    static void setDirectory(const QString& path);

    static QString newId();
    // Whether an entry can be written in the folder now (made when missing).
    static bool isWritable();
    // False (and the earlier file kept whole) when the entry could not be written, or its id
    // is not one newId() makes. The file and the folder are synced before it returns.
    static bool write(const Entry& entry);
    static void remove(const QString& id);
    // Every readable entry, in the order the sales were paid. The names of the files that
    // cannot be read (cut short, wrong types) go to `unreadable`; they are left where they are.
    static QList<Entry> entries(QStringList* unreadable = nullptr);
    static std::optional<Entry> entry(const QString& id);
    // Renames an unreadable file so that it is no longer read (kept for whoever looks into it);
    // the new name, or nothing when it could not be renamed.
    static std::optional<QString> setAside(const QString& fileName);
};
