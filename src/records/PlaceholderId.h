#pragma once
#include "platform/UuidSource.h"

#include <QUuid>

// The random identifier a request is made with where its caller is to put the id of a real
// record (a receipt, a customer, an order). A request whose field still holds it names
// nothing real, and is not sent.
//
//   class OrderReportRequest : public Record
//   {
//       PlaceholderId madeWith_;           // declared first: the field starts from it
//   public:
//       QUuid orderId = madeWith_.id();
//       bool hasReferenceId() const { return madeWith_.isReplacedIn(orderId); }
//   };
class PlaceholderId
{
public:
    PlaceholderId()
        : id_(UuidSource::next())
    {
    }

    QUuid id() const { return id_; }
    // Whether `field` names a real record: it is set and no longer the placeholder.
    bool isReplacedIn(const QUuid& field) const { return !field.isNull() && field != id_; }

private:
    QUuid id_;
};
