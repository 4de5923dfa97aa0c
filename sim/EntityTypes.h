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
#include <functional>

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

// Where a member path ("Contacts/FirstName") leads from a type, walking its navigations: the
// member it ends in, or the navigation when it ends in one; the service's refusal when a step
// is neither.
struct Resolved
{
    const EntityType* owner = nullptr; // the type of the last step
    const Member* member = nullptr;
    const Navigation* navigation = nullptr;
    bool throughMany = false; // a step before the last is a list of entities
    QString fault;
};
Resolved resolve(const EntityType& type, const QString& path);

// The first fault of a read's query against its type, as the service says it: a member the
// type lacks in $filter (member paths through the navigations, "Contacts/FirstName"),
// $select, $orderby or $expand; a path through a list of entities; a filter that is no truth
// value, a comparison of values of two types, a function given an argument of another type
// (filterFault); an $orderby item other than a member with asc or desc; an $inlinecount or
// $format the service lacks. Empty when the query reads.
QString queryFault(const EntityType& type, const odata::Filter& filter, const QHash<QString, QString>& query);
// The typing part of it, for a filter whose names are the type's (EntityQueries.cpp).
QString filterFault(const EntityType& type, const odata::Filter& filter);

// The answer to a read of a set (EntityQueries.cpp): of `records`, the set as the service keeps
// it (each with its navigations), those the filter holds, in the order $orderby asks (the
// set's own order among equals, no value before any), from $skip on and at most $top of them,
// each shaped as shaped() shapes it; with how many the filter held, for $inlinecount.
struct Answer
{
    QJsonArray rows;
    qsizetype held = 0;
};
// `complete`, when given, adds to a record what is costly to make for every record of the set
// (its navigations, a picture): to the rows of the answer before they are shaped, or to every
// record first when the filter or the order looks through a navigation.
Answer answered(const EntityType& type, const QJsonArray& records, const odata::Filter& filter,
                const QHash<QString, QString>& query, const std::function<QJsonObject(QJsonObject)>& complete = {});

// The records of a reply as the service writes them for that query: only the type's members
// and, of its navigations, those that $expand names (each shaped by its own type); decimals as
// decimal text; with a $select, the names it selects, a member the record lacks as null.
QJsonArray shaped(const EntityType& type, const QJsonArray& records, const QHash<QString, QString>& query);
// One entity read by its key, shaped the same way.
QJsonObject shapedEntity(const EntityType& type, const QJsonObject& record, const QHash<QString, QString>& query);

// The first fault of a body written to an entity set of this type: a property the type lacks,
// a navigation written through it, a value of another type (a date that does not read, among
// them), a required member left out; empty when the body binds.
QString bodyFault(const EntityType& type, const QJsonObject& body);

}
