#pragma once
// The OData service's entity types, declared once: each entity set and view with its members,
// their types and its navigation properties. The query reader checks the members a query names
// against them, the replies are shaped by them (only declared members, navigations only when
// expanded, decimals as text, $select) and the bodies written to an entity set bind to them.
#include "sim/ODataQuery.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace sim::entities {

enum class Type {
    Whole,    // a JSON number without a fraction (Edm.Int32, Edm.Int64)
    Number,   // a JSON number (Edm.Double)
    Decimal,  // written as decimal text, "12.5" (Edm.Decimal)
    Text,     // Edm.String
    Truth,    // Edm.Boolean
    DateTime, // "yyyy-MM-ddTHH:mm:ss" (Edm.DateTime)
    Guid,     // Edm.Guid, as text
    Complex,  // an object kept as it is
};

struct Member
{
    QString name;
    Type type = Type::Text;
    bool required = false; // a body that leaves it out or null does not bind
};

struct Navigation
{
    QString name;
    QString target; // the entity type it leads to
    bool many = false;
};

struct EntityType
{
    QString name;
    QList<Member> members;
    QList<Navigation> navigations;

    const Member* member(const QString& name) const;
    const Navigation* navigation(const QString& name) const;
};

// The entity type of that name (an entity set or view has the type of its own name); null for
// a name the service does not have.
const EntityType* entityType(const QString& name);

// The service's refusal of a member a type lacks.
QString missingProperty(const QString& name, const EntityType& type);

// The first member a query names that its type lacks, in $filter (member paths through the
// navigations, "Contacts/FirstName"), $select, $orderby and $expand, as the service says it;
// empty when every name is the type's.
QString queryFault(const EntityType& type, const odata::Filter& filter, const QHash<QString, QString>& query);

// The records of a reply as the service writes them for that query: only the type's members
// and, of its navigations, those that $expand names (each shaped by its own type); decimals as
// decimal text; with a $select, the names it selects, a member the record lacks as null.
QJsonArray shaped(const EntityType& type, const QJsonArray& records, const QHash<QString, QString>& query);

// The first fault of a body written to an entity set of this type: a property the type lacks,
// a navigation written through it, a value of another type (a date that does not read, among
// them), a required member left out; empty when the body binds.
QString bodyFault(const EntityType& type, const QJsonObject& body);

}
