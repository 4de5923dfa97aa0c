/*
 * Supplies the records and canned HTTP replies that let a test drive the editor and then check
 * what reached the fake server. A test calls servePrescriptionOffice on its server before it opens
 * the editor, which reads its picker values and users from those replies. The ids tie the pieces
 * together: the signed-in user and the second optometrist come back in the user list, the
 * prescriber in the prescriber list. After the action, lastRequest finds the write and requestBody
 * turns it into JSON for field checks.
 */
#pragma once
// What the prescription tests share: the fake back office's prescription services (picker
// values, users, the last number, create and update, prescribers, new users, the printed
// prescription), a customer, a stand-in for the document viewer, and opening the editor.

#include "../OpticalTestSupport.h"

#include "backoffice/SettingsController.h"
#include "platform/ViewController.h"
#include "records/ClinicalStatus.h"
#include "records/Contact.h"

#include <QJsonArray>
#include <QJsonObject>

namespace clinical_testing {

using namespace optical_testing;

inline const QString loggedInUserId = QStringLiteral("5A1B2C3D-0000-4000-8000-000000000001");
inline const QString otherOptometristId = QStringLiteral("5A1B2C3D-0000-4000-8000-000000000002");
inline const QString prescriberId = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");

// Each call builds a new object with the same id, so two customers from here match by ContactId
// but not by pointer.
inline std::shared_ptr<Contact> customer()
{
    auto contact = std::make_shared<Contact>();
    contact->ContactId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    contact->FirstName = QStringLiteral("Sara");
    contact->LastName = QStringLiteral("Ferrandi");
    return contact;
}

// Six groups of picker values as the back office lists them.
inline QJsonArray clinicalParameters()
{
    QJsonArray values;
    auto add = [&values](const char* name, const QStringList& list) {
        for (const QString& value : list)
            values.append(QJsonObject{{"Name", name}, {"Value", value}});
    };
    add("ADD", {"0.75", "1.00", "2.00", "2.50"});
    // The editor shows these as Plano, -2.00, -1.00, +0.50, +1.00, and the sphere rows the tests
    // choose count from 0 in that order, not in this one.
    add("Sphere", {"-2.00", "-1.00", "Plano", "+0.50", "+1.00"});
    add("Cylinder", {"-1.00", "-0.75", "-0.50"});
    add("Prism", {"0.50", "1.00"});
    add("Base", {"90", "270"});
    add("Acuity", {"8/10", "10/10"});
    return values;
}

inline QJsonArray usersAndRoles()
{
    return {QJsonObject{{"UserId", loggedInUserId}, {"UserName", "Giulia Ottica"}, {"RoleCode", "OP"}},
            QJsonObject{{"UserId", otherOptometristId}, {"UserName", "Marco Optometrista"}, {"RoleCode", "OM"}},
            QJsonObject{{"UserId", "5A1B2C3D-0000-4000-8000-000000000003"}, {"UserName", "Luca Ottico"}, {"RoleCode", "OP"}}};
}

// The prescription services; `lastNumber` is the store's highest number (none: an empty list).
inline void servePrescriptionOffice(FakeHttpServer& server, std::optional<qint64> lastNumber = 41)
{
    server.on("GET", odataPath + "ClinicalParameters", Reply::json(200, opticalList(clinicalParameters())));
    server.on("GET", odataPath + "WSGetUserAndRole", Reply::json(200, opticalList(usersAndRoles())));
    server.on("GET", odataPath + "Prescribers",
              Reply::json(200, opticalList({QJsonObject{{"PrescriberId", prescriberId}, {"Name", "Dott. Bianchi"}}})));
    QJsonArray last;
    // Without a number the reply is still a 200 with an empty list, which keeps an empty store
    // apart from a failed read.
    if (lastNumber)
        last.append(QJsonObject{{"ClinicalStatusNumber", *lastNumber}});
    // Matches on the field name in the target, so other reads of the same path do not get the
    // number's reply. The list is captured by value because the handler runs after this function
    // has returned.
    server.onRequest([](const FakeHttpServer::Request& request) {
        return request.method == "GET" && request.path == odataPath + "ClinicalStatus"
            && request.target.contains("ClinicalStatusNumber");
    }, [last](const FakeHttpServer::Request&) { return Reply::json(200, opticalList(last)); });
    server.on("POST", odataPath + "ClinicalStatus", Reply::withStatus(201));
    // An update carries the record's id in parentheses, hence the match on the start of the path.
    server.onRequest([](const FakeHttpServer::Request& request) {
        return request.method == "PATCH" && request.path.startsWith(odataPath + "ClinicalStatus(");
    }, [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
}

// The document viewer of the documents library, as far as the editor uses it.
class StubDocumentViewer : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QString binaryData MEMBER binaryData)
    Q_PROPERTY(QString viewTitle MEMBER viewTitle)
public:
    std::shared_ptr<Contact> contact;
    QString binaryData;
    QString viewTitle;
};

// A body that is not a JSON object gives an empty object, so a field check fails instead of
// crashing.
inline QJsonObject requestBody(const FakeHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

inline std::optional<FakeHttpServer::Request> lastRequest(const FakeHttpServer& server, const QByteArray& method,
                                                          const QByteArray& pathStart)
{
    // Searches a copy of the log from the newest request back. The path is compared by its start
    // only, so "ClinicalStatus" also matches "ClinicalStatus(guid'...')".
    const auto requests = server.requests();
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->method == method && it->path.startsWith(pathStart))
            return *it;
    }
    return std::nullopt;
}

}
