#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace sim {

// Writes a file whole: a hidden file beside it is written and synced, then renamed over it and
// the folder synced, so that a kill at any moment leaves the file before or the file after,
// never a part of one. False (and the file as it was) when it could not be written.
bool writeWhole(const QString& path, const QByteArray& bytes);

// What a store keeps in its data folder: "kept.json" holds everything up to a record, and
// "journal/<number>.json" one record each after it, every one written whole before the store
// answers. A record is a JSON object of what changed:
//   "parts"  named values, each replacing the one of the same name;
//   "added"  named lists of values, each added at the end of the part of that name (a list
//            that only grew is written as what it grew by);
//   "sales"  the sales filed, after those before;
//   "store"  the store's data: "customers", "vouchers" and "products" lists of records, each
//            taking the place of the one of the same key ("ContactId", "VoucherCode",
//            "ProductId") or coming after the others; any other name a value that replaces
//            the one before.
//
//   StoreJournal journal;
//   journal.open(folder);           // journal.kept(): everything read back, as one record
//   journal.append(record);         // after every change, before the answer
//   journal.compact(everything);    // at the start: one file instead of the records
class StoreJournal
{
public:
    // Reads what `folder` keeps (the folder made when missing); false when it cannot be used or
    // one of its files does not read (what the store kept is then left as it is).
    bool open(const QString& folder);
    QString folder() const { return folder_; }
    // Everything read back, folded into one record.
    const QJsonObject& kept() const { return kept_; }
    // How many records were read after "kept.json".
    int recordsRead() const { return recordsRead_; }

    // Writes the next record whole; false when it could not be written.
    bool append(const QJsonObject& record);
    // Writes `everything` as "kept.json" in place of the records read and written so far, and
    // then removes them.
    bool compact(const QJsonObject& everything);

    // Folds `record` into `into`, as a later record changes what an earlier one kept.
    static void fold(QJsonObject& into, const QJsonObject& record);

private:
    QString recordPath(qint64 number) const;

    QString folder_;
    QJsonObject kept_;
    qint64 last_ = 0; // the number of the last record read or written
    int recordsRead_ = 0;
};

}
