#pragma once
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Sales that were paid but whose save the back office has not confirmed, kept on disk so that
// a crash or a power cut between payment and save does not lose them. One file per sale in the
// application's data folder, replaced atomically at each write; it goes once the save is
// confirmed or the user gives the sale up. The cart and the work-order sale both keep theirs
// here (`kind` tells them apart).
class PendingSalesJournal
{
public:
    struct Entry
    {
        // The file's name without its extension; newId() makes one.
        QString id;
        // Who closes the sale: kindCart, or the work-order sale's own.
        QString kind;
        // The day the sale was paid: its receipts are looked for on that day.
        QDate paidDay;
        // The printed receipt's numbers are in the record: the sale must not be printed again.
        bool receiptNumbersRecorded = false;
        // The transaction as it is sent to the back office.
        QJsonObject record;
        // What the sale's receipt is printed from (cartsnapshot::write); empty when the sale
        // cannot be printed again (an entry of an older version, a sale without receipt).
        QJsonObject cart;
    };

    static inline const QString kindCart = QStringLiteral("cart");

    // "<app data folder>/pending-sales" unless tests set another (an empty text restores it).
    static QString directory();
    static void setDirectory(const QString& path);

    static QString newId();
    // False (and the earlier file kept whole) when the entry could not be written, or its id
    // is not one newId() makes.
    static bool write(const Entry& entry);
    static void remove(const QString& id);
    // Every readable entry, oldest payment first; unreadable files are skipped and left alone.
    static QList<Entry> entries();
    static std::optional<Entry> entry(const QString& id);
};
