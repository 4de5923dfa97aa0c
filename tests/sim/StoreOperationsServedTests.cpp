// Every operation the app's screens call reaches the simulated back office, and the ones that
// keep something keep it where the customer's reads find it: a work order's declaration and
// report are PDFs of the order, a document uploaded for a customer is among her documents and
// reads back whole, a loyalty card given to a customer is on her record and at the till; the
// pickers' producer lines form their tree.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/BackOfficeOperation.h"
#include "backoffice/JsonBody.h"
#include "records/CatalogueLookupRecords.h"
#include "records/DocumentRecords.h"
#include "records/LoyaltyRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/WorkOrderViews.h"
#include "records/PrescriberRecords.h"
#include "records/DeviceSettings.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace sim_testing;

namespace {
// The macro has to be a string literal for QStringLiteral to accept it. The tests open the sources
// under this directory while they run, so the source tree must be present then and not only at
// build time.
const QString sourceDir = QStringLiteral(BREVAN_SOURCE_DIR);

// One operation as its descriptor declares it.
struct Declared
{
    // Several entries can share one identifier, because each element of an array of descriptors
    // becomes an entry of its own under the array's name.
    QString identifier; // the C++ name of the descriptor
    // GET and OData stand for the fields a descriptor leaves out, as the parser overwrites only
    // those it finds written. They have to agree with the defaults of the real descriptor type, or
    // routes would be checked under the wrong method or service.
    QString method = QStringLiteral("GET");
    QString service = QStringLiteral("OData");
    QString path;
};

// An unreadable file gives an empty text, in which no pattern matches. A header that can't be read
// therefore adds no operations and raises no error here; the test's list of known names and its
// minimum count are there to notice.
QString sourceText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The descriptors of every *Operations.h: the brace-initialised ones (one or an array of them)
// and those made by the headers' helpers (an OData read, an engine POST).
QList<Declared> declaredOperations()
{
    // The headers are read as text with patterns, not compiled, so the way descriptors are written
    // matters. A new style of declaration that fits none of the patterns below would be skipped
    // silently.
    QList<Declared> found;
    QDirIterator headers(sourceDir + QStringLiteral("/src/backoffice"), {QStringLiteral("*Operations.h")}, QDir::Files);
    // Group 1 is the name and group 3 the '{' or '=' that opens the initialiser. An array is
    // recognised only with its length written in digits; empty brackets would not match.
    static const QRegularExpression declaration(QStringLiteral("BackOfficeOperation (\\w+)(\\[\\d+\\])?\\s*(\\{|=)"));
    // The name has to be the first field, and the group takes the rest up to the first '}'. An
    // initialiser with nested braces would be cut short there.
    static const QRegularExpression initialiser(QStringLiteral("\\{\\.name = \"[^\"]*\"([^}]*)\\}"));
    // For the helpers, the first text is the operation's name and the second its path. Both have
    // to be plain literals in the call.
    static const QRegularExpression helper(QStringLiteral("(odataRead|enginePost)\\(\"[^\"]*\",\\s*\"([^\"]*)\""));
    // A value is either a quoted text, in group 2, or a qualified constant, of which group 3 keeps
    // the last part. A service written as A::B::PromoEngine would give PromoEngine. That is why
    // the names compared later are the enumerators' own spelling.
    static const QRegularExpression field(QStringLiteral("\\.(method|service|path) = (?:\"([^\"]*)\"|[\\w:]*::(\\w+))"));
    while (headers.hasNext()) {
        const QString text = sourceText(headers.next());
        QRegularExpressionMatchIterator declarations = declaration.globalMatch(text);
        while (declarations.hasNext()) {
            const QRegularExpressionMatch match = declarations.next();
            // Up to the declaration's end: its initialiser or its helper call.
            const qsizetype end = text.indexOf(QLatin1String(";"), match.capturedEnd());
            // Starting at group 3 keeps the opening '{' or '=' in the text, which the initialiser
            // pattern needs when a single descriptor begins right there. The declaration ends at
            // the first ';', so none may stand inside a name or path.
            const QString initialisers = text.mid(match.capturedStart(3), end - match.capturedStart(3));
            // The helper form is tried first because its call names neither method nor service;
            // both follow from which helper it is. It yields one operation, and the loop moves on
            // to the next declaration.
            if (const QRegularExpressionMatch made = helper.match(initialisers); made.hasMatch()) {
                const bool read = made.captured(1) == QLatin1String("odataRead");
                found.append({match.captured(1), read ? QStringLiteral("GET") : QStringLiteral("POST"),
                              read ? QStringLiteral("OData") : QStringLiteral("PromoEngine"), made.captured(2)});
                continue;
            }
            // A single descriptor gives one match here and an array one for each element. Every
            // match starts from a fresh Declared, so a field set in one element does not carry
            // over to the next.
            QRegularExpressionMatchIterator each = initialiser.globalMatch(initialisers);
            while (each.hasNext()) {
                Declared operation;
                operation.identifier = match.captured(1);
                QRegularExpressionMatchIterator fields = field.globalMatch(each.next().captured(1));
                while (fields.hasNext()) {
                    const QRegularExpressionMatch set = fields.next();
                    // A quoted value wins over a constant. An empty quoted text leaves both groups
                    // empty, so the value is empty, which is right for an empty path.
                    const QString value = set.captured(2).isEmpty() ? set.captured(3) : set.captured(2);
                    if (set.captured(1) == QLatin1String("method"))
                        operation.method = value;
                    else if (set.captured(1) == QLatin1String("service"))
                        operation.service = value;
                    else
                        operation.path = value;
                }
                found.append(operation);
            }
        }
    }
    return found;
}

// Whether a screen's source (anything of src/ but the back-office library) names the function.
bool aScreenCalls(const QString& function)
{
    // The word boundary and the bracket hold the match to the whole name: "deleteContact(" is
    // found in "state.deleteContact(id)", but not in "deleteContacts(" or "undeleteContact(".
    const QRegularExpression called(QStringLiteral("\\b%1\\(").arg(function));
    QDirIterator sources(sourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
    // Sources are read afresh on each call until the first hit, so a function that no screen calls
    // costs a read of the whole tree. It is asked only for the few unsent descriptors.
    while (sources.hasNext()) {
        const QString path = sources.next();
        if (!path.contains(QLatin1String("/src/backoffice/")) && called.match(sourceText(path)).hasMatch())
            return true;
    }
    return false;
}

// The text of a PDF's pages.
QString servedPdfText(const QByteArray& bytes)
{
    // The document reads its pages from this buffer, so the buffer is declared first and is
    // destroyed after the document.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    // The placeholder text takes the place of an error. The callers look for expected parts in the
    // result, fail to find them, and print this text as the explanation.
    if (pdf.status() != QPdfDocument::Status::Ready)
        return QStringLiteral("(not a PDF)");
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pdf.getAllText(page).text() + u'\n';
    return text;
}

// Operations of the engine may have a path of their own, such as "Attachment/SaveAttachments",
// which is appended to the base unchanged.
QByteArray engineTarget(const QString& operation)
{
    return BackOffice::engineBase.toString().toUtf8() + operation.toUtf8();
}

// The operation is appended as given, so the caller encodes it. The documents query writes its
// spaces as %20 and its id as %1: QString::arg fills only the lowest-numbered marker, so %1 takes
// the id and %20 stays as it is.
QByteArray odataTarget(const QString& operation)
{
    return BackOffice::odataBase.toString().toUtf8() + operation.toUtf8();
}

// The body the app sends for a record.
QByteArray sentBody(Record& record)
{
    // A record that can't be turned into text is sent as an empty body, so the failure shows in
    // the back office's reply and not here.
    return jsonText(record, false).value_or(QString()).toUtf8();
}

// The result is Base64 text with line breaks, not bytes. A test that compares what was kept has to
// take the breaks out and decode it first.
QString uploadedPhoto()
{
    // A real picture is drawn and encoded, because the back office refuses an upload whose content
    // is not a PNG or JPEG.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // QImage::save writes to an open device, so the buffer is opened first; the bytes land in
    // jpeg, which the buffer refers to.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    // In lines of 64, as the add-document screen sends it.
    QString text = QString::fromLatin1(jpeg.toBase64());
    // The step is 64 characters plus the two of the break just inserted, so breaks go in at 64,
    // 130, 196 and so on. The size is read again each time because the text grows. A text of 128
    // characters gets one break, becomes 130 long and stops there, with no break at its end.
    for (qsizetype at = 64; at < text.size(); at += 66)
        text.insert(at, QStringLiteral("\r\n"));
    return text;
}
}

class StoreOperationsServedTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and again before each data row. The user id that
    // the document test stores as logged in is therefore gone before the next test starts.
    void init()
    {
        UserDefaults::standard().removeAll();
    }

    // Each descriptor a screen's call sends has a route of its method; a descriptor no screen
    // sends is listed here, and the test checks that none does.
    void everyOperationAScreenCallsHasARoute()
    {
        // The check joins two sources: the descriptors found in the headers and the routes that
        // BackOffice::serves knows. Adding a descriptor without a route makes this test fail,
        // unless it is listed below as unsent or as having an address of its own.
        const QList<Declared> operations = declaredOperations();
        // The headers were read: a few of every kind are there.
        QStringList names;
        for (const Declared& operation : operations)
            names << operation.identifier;
        // If the patterns stopped matching, an empty list would have no missing routes and the
        // test would pass with nothing checked. These names and the minimum count below prevent
        // that.
        for (const char* known : {"validateUser", "saveAttachments", "loadProductAttributes", "loadReceiptsOfDay",
                                  "getConformityReport", "searchWorkOrders", "createFidelityCard"})
            QVERIFY2(names.contains(QLatin1String(known)), known);
        QVERIFY(operations.size() > 150);

        // Sent by the back-office library's functions that no screen calls.
        const QHash<QString, QString> unsent{{QStringLiteral("deleteContact"), QStringLiteral("deleteContact")},
                                             {QStringLiteral("postGDPRData"), QStringLiteral("postGDPRData")}};
        // Those that build their whole address: what they reach.
        const QHash<QString, QString> custom{
            {QStringLiteral("loadStores"), BackOffice::odataBase.toString() + QStringLiteral("Stores")},
            {QStringLiteral("testDataSourceConnection"), BackOffice::odataBase.toString() + QStringLiteral("Stores")},
            {QStringLiteral("testTerminalConnection"), BackOffice::terminalBase.toString() + QStringLiteral("WSExchangeAmount")},
            {QStringLiteral("geocodePlace"), BackOffice::geocoderPath.toString()},
            {QStringLiteral("findPlacePredictions"), BackOffice::geocoderPath.toString()},
            // The fiscal printer's own address: the store's printer answers it.
            {QStringLiteral("testPrinterConnection"), QString()},
        };
        // Reads that only ever ask for one entity by its key.
        const QSet<QString> byKey{QStringLiteral("findProspect")};
        // Missing routes are gathered rather than failing at the first, so one run names them all.
        QStringList missing;
        for (const Declared& operation : operations) {
            if (unsent.contains(operation.identifier)) {
                // The value is the name of the function to look for, which could differ from the
                // descriptor's. Once a screen calls it, this fails, and the entry has to leave the
                // list so that its route is checked like the others.
                QVERIFY2(!aScreenCalls(unsent.value(operation.identifier)), qPrintable(operation.identifier));
                continue;
            }
            QString path;
            if (operation.service == QLatin1String("Custom")) {
                // value() would give an empty text both for a forgotten entry and for one left
                // empty on purpose. Asking contains() first makes a new custom operation fail
                // until someone states where it goes.
                QVERIFY2(custom.contains(operation.identifier), qPrintable(operation.identifier + QStringLiteral(": where does it go?")));
                path = custom.value(operation.identifier);
                // An empty address means that the back office is not the one to answer, so there
                // is no route to look for.
                if (path.isEmpty())
                    continue;
            } else if (operation.service == QLatin1String("PromoEngine")) {
                // Each service has its own base address, and a descriptor's path is relative to
                // it. A service name that matches none of these branches is looked up under the
                // OData base.
                path = BackOffice::engineBase.toString() + operation.path;
            } else if (operation.service == QLatin1String("PaymentTerminal")) {
                path = BackOffice::terminalBase.toString() + operation.path;
            } else {
                path = BackOffice::odataBase.toString() + operation.path;
                // An entity set is changed and deleted one entity at a time, by its key.
                if (operation.method == QLatin1String("PATCH") || operation.method == QLatin1String("DELETE")
                    || byKey.contains(operation.identifier))
                    path += QStringLiteral("(1)");
            }
            // The key (1) is only there to give the address its shape, as in a DELETE of "Set(1)".
            // The question is whether a route exists, and nothing is sent.
            if (!BackOffice::serves(operation.method.toLatin1(), path))
                missing << QStringLiteral("%1 (%2 %3)").arg(operation.identifier, operation.method, path);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // The declaration of a pair of glasses and the report of its order are the order's own.
    void reportsArePdfsOfTheOrder()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const sim::StoreData& data = store.office->data();
        // The first row of type GL is taken as the pair of glasses, and the order, components and
        // customer below are all looked up from it. The expected texts thus come from the seed and
        // not from constants.
        QJsonObject glasses;
        for (const QJsonValue& row : data.workOrderDetails()) {
            if (row.toObject().value(QLatin1String("RowType")).toString() == QLatin1String("GL")) {
                glasses = row.toObject();
                break;
            }
        }
        QVERIFY(!glasses.isEmpty());
        QJsonObject order;
        // The components are the detail rows that name the glasses' row as their parent. Their
        // product names must appear in both documents.
        QStringList components;
        for (const QJsonValue& value : data.workOrders()) {
            if (value.toObject().value(QLatin1String("OrderId")) == glasses.value(QLatin1String("OrderId")))
                order = value.toObject();
        }
        for (const QJsonValue& row : data.workOrderDetails()) {
            if (row.toObject().value(QLatin1String("ParentOrderDetailId")) == glasses.value(QLatin1String("OrderDetailId")))
                components << row.toObject().value(QLatin1String("ProductName")).toString();
        }
        QVERIFY(!components.isEmpty());
        const QJsonObject customer = data.customerById(order.value(QLatin1String("CreateContactId")).toString()).value();
        // The number is read as a 64-bit integer and printed without grouping, so order 1234 is
        // looked for as "Ordine n. 1234".
        const QString number = QStringLiteral("Ordine n. %1").arg(order.value(QLatin1String("OrderNumber")).toInteger());
        const QString name = customer.value(QLatin1String("FirstName")).toString() + QLatin1Char(' ')
            + customer.value(QLatin1String("LastName")).toString();

        auto declarationRequest = ConformityReportRequest::init();
        // The stored ids are texts while the request has a QUuid, so the id is parsed here and
        // written out again when the request is sent.
        declarationRequest->orderDetailId = QUuid(glasses.value(QLatin1String("OrderDetailId")).toString());
        auto declaration = outcome<std::shared_ptr<ReportResult>>();
        state.getConformityReport(declarationRequest, declaration->completion());
        QVERIFY(declaration->wait());
        // The wait and the value are checked apart, so a failure tells whether no answer came or
        // an answer without a report.
        QVERIFY(declaration->value);
        QCOMPARE(declaration->value->resultCode, 0);
        // The document travels as Base64 text inside the reply. Decoding skips invalid characters
        // and does not fail, so damaged content shows up as a PDF that doesn't load.
        const QString declared = servedPdfText(QByteArray::fromBase64(declaration->value->document.toLatin1()));
        // Each text has to come out of the PDF unbroken, as a name wrapped over two lines would
        // not be found. On failure the message shows the part that is missing and the whole text
        // it was looked for in.
        for (const QString& part : QStringList{number, name, QStringLiteral("CONFORMITA'")} + components)
            QVERIFY2(declared.contains(part), qPrintable(part + QStringLiteral(" in:\n") + declared));

        auto reportRequest = std::make_shared<WorkOrderReportRequest>();
        reportRequest->orderId = QUuid(order.value(QLatin1String("OrderId")).toString());
        auto report = outcome<std::shared_ptr<WorkOrderReportResult>>();
        state.getWorkOrderReport(reportRequest, report->completion());
        QVERIFY(report->wait());
        QVERIFY(report->value);
        QCOMPARE(report->value->resultCode, 0);
        const QString reported = servedPdfText(QByteArray::fromBase64(report->value->document.toLatin1()));
        // The report must also name the glasses themselves, which the declaration's check above
        // does not ask for.
        for (const QString& part : QStringList{number, name, glasses.value(QLatin1String("ProductName")).toString()} + components)
            QVERIFY2(reported.contains(part), qPrintable(part + QStringLiteral(" in:\n") + reported));
    }

    void reportsRefused_data()
    {
        // The bodies hold {glasses}, {order} and {lens} in place of ids, since no store exists yet
        // when the rows are made. A row that tests the wrong store uses a real id, so the store
        // number is the one thing wrong with it.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a declaration of another store") << "GetConformityReport"
                                                        << R"({"StoreId":2,"OrderDetailId":"{glasses}"})" << "Negozio sconosciuto";
        QTest::newRow("a declaration of no row") << "GetConformityReport"
                                                 << R"({"StoreId":1,"OrderDetailId":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"
                                                 << "Riga d'ordine sconosciuta";
        QTest::newRow("a declaration of a lens") << "GetConformityReport" << R"({"StoreId":1,"OrderDetailId":"{lens}"})"
                                                 << "La riga non e' un occhiale";
        QTest::newRow("a report of another store") << "GetWorkOrderReport" << R"({"StoreId":2,"OrderId":"{order}"})"
                                                   << "Negozio sconosciuto";
        QTest::newRow("a report of no order") << "GetWorkOrderReport"
                                              << R"({"StoreId":1,"OrderId":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"
                                              << "Ordine sconosciuto";
    }
    void reportsRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, body);
        QFETCH(QString, reason);
        SimulatedStore store;
        const sim::StoreData& data = store.office->data();
        // The first fitting row supplies each id: replace() changes the placeholder once, and for
        // later rows there is nothing left to replace. {glasses} and {order} come from the same
        // row, so they belong together.
        for (const QJsonValue& value : data.workOrderDetails()) {
            const QJsonObject row = value.toObject();
            if (row.value(QLatin1String("RowType")).toString() == QLatin1String("GL")) {
                body.replace(QStringLiteral("{glasses}"), row.value(QLatin1String("OrderDetailId")).toString());
                body.replace(QStringLiteral("{order}"), row.value(QLatin1String("OrderId")).toString());
            } else if (!row.value(QLatin1String("ParentOrderDetailId")).toString().isEmpty()) {
                // Any row with a parent serves as the lens. What matters for the refusal is that
                // it is a component and not of type GL.
                body.replace(QStringLiteral("{lens}"), row.value(QLatin1String("OrderDetailId")).toString());
            }
        }
        const QJsonObject reply = replyObject(askOffice(*store.office, "POST", engineTarget(operation), body.toUtf8()));
        // A missing ResultCode reads as 0 and fails here, so a reply that forgets the code does
        // not pass for a refusal.
        QVERIFY(reply.value(QLatin1String("ResultCode")).toInt() != 0);
        QCOMPARE(reply.value(QLatin1String("ErrorMessage")).toString(), reason);
        // An absent Document and an empty one both read as an empty text, and either is accepted.
        QCOMPARE(reply.value(QLatin1String("Document")).toString(), QString());
    }

    // A photo uploaded for a customer is among her documents, and reads back byte for byte
    // both ways the document screen reads one.
    void aDocumentUploadedIsAmongTheCustomersDocuments()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        // The second customer receives the document, and the third is used at the end to show that
        // it does not appear elsewhere.
        const QJsonObject customer = store.office->data().customers().at(1).toObject();
        const QString contactId = customer.value(QLatin1String("ContactId")).toString();
        // The user is stored before the attachment is made, and the test sets neither a user nor a
        // store on the attachment itself. An upload by an unknown user is refused, so a user of
        // the seeded store is chosen.
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey,
                                           store.office->data().users().first().toObject().value(QLatin1String("UserId")).toString());
        Attachment attachment;
        attachment.Name = QStringLiteral("Tessera sanitaria.jpg");
        attachment.TableName = QStringLiteral("Contacts");
        attachment.TableKey = contactId;
        attachment.AttachmentTypeId = 3;
        attachment.BinaryData = uploadedPhoto();
        // The upload goes to the back office directly, while the reads below go through the app's
        // StateController. What one side writes is thus checked as the app sees it.
        const QJsonObject saved = replyObject(askOffice(*store.office, "POST", engineTarget(QStringLiteral("Attachment/SaveAttachments")),
                                                        sentBody(attachment)));
        QCOMPARE(saved.value(QLatin1String("ResultCode")).toInt(-1), 0);
        QVERIFY(!saved.value(QLatin1String("ResultMessage")).toString().isEmpty());

        auto listed = outcome<std::optional<QList<std::shared_ptr<Document>>>>();
        state.loadContactDocuments(contactId, listed->completion());
        QVERIFY(listed->wait());
        QVERIFY(listed->value);
        // The document is found by its name, and the id it was given on saving is used for the
        // reads that follow.
        std::shared_ptr<Document> uploaded;
        for (const auto& document : *listed->value) {
            if (document->name == attachment.Name)
                uploaded = document;
        }
        QVERIFY(uploaded);
        QCOMPARE(uploaded->documentType, 3);
        QVERIFY(!uploaded->documentTypeName.isEmpty());
        QCOMPARE(uploaded->createTime->date(), QDate::currentDate());
        // Newest first: the upload heads the list.
        QCOMPARE(listed->value->first()->documentId, uploaded->documentId);

        // remove() changes the attachment's own text, which is harmless only because the upload
        // has already been sent. The line breaks go, and the decoded bytes are what both reads
        // must give back.
        const QByteArray sent = QByteArray::fromBase64(attachment.BinaryData->remove(QStringLiteral("\r\n")).toLatin1());
        auto loaded = outcome<std::shared_ptr<ReportResult>>();
        // The first way asks for the document by its id alone and gets it in a ReportResult, like
        // a printed report.
        state.loadDataReport(*uploaded->documentId, loaded->completion());
        QVERIFY(loaded->wait());
        QCOMPARE(loaded->value->resultCode, 0);
        QCOMPARE(QByteArray::fromBase64(loaded->value->document.toLatin1()), sent);
        auto selected = outcome<std::optional<QList<std::shared_ptr<Document>>>>();
        // The second way asks by customer and id and gets a list of documents, which must hold
        // exactly one, with its content in binaryData.
        state.getDocumentData(contactId, *uploaded->documentId, selected->completion());
        QVERIFY(selected->wait());
        QVERIFY(selected->value && selected->value->size() == 1);
        QCOMPARE(QByteArray::fromBase64(selected->value->first()->binaryData->toLatin1()), sent);

        // Another customer's documents do not hold it.
        auto others = outcome<std::optional<QList<std::shared_ptr<Document>>>>();
        state.loadContactDocuments(store.office->data().customers().at(2).toObject().value(QLatin1String("ContactId")).toString(),
                                   others->completion());
        QVERIFY(others->wait());
        // Ids are compared and not names, so another customer could well have a document of the
        // same name.
        for (const auto& document : others->value.value())
            QVERIFY(document->documentId != uploaded->documentId);
    }

    void documentsRefused_data()
    {
        QTest::addColumn<QString>("key");
        // The column holds a QJsonValue because the fields replaced are of different types, some
        // texts and some numbers. The value goes into the body with its type unchanged.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("of no customer") << "TableKey" << QJsonValue(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"))
                                        << "Cliente sconosciuto";
        QTest::newRow("of a table other than the customers'") << "TableName" << QJsonValue(QStringLiteral("Orders"))
                                                              << "Cliente sconosciuto";
        QTest::newRow("of no kind") << "AttachmentTypeId" << QJsonValue(99) << "Tipo di documento sconosciuto";
        QTest::newRow("of another store") << "StoreId" << QJsonValue(2) << "Negozio sconosciuto";
        QTest::newRow("by no user") << "UserId" << QJsonValue(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"))
                                    << "Utente sconosciuto";
        QTest::newRow("that is no picture") << "BinaryData" << QJsonValue(QStringLiteral("aGVsbG8gd29ybGQ="))
                                            << "a PNG or JPEG picture in Base64 was expected";
        // The name consists of two spaces, so the refusal has to cover a blank name and not just
        // an empty one.
        QTest::newRow("without a name") << "Name" << QJsonValue(QStringLiteral("  ")) << "Il documento non ha nome";
    }
    void documentsRefused()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, reason);
        SimulatedStore store;
        const QString contactId = store.office->data().customers().at(1).toObject().value(QLatin1String("ContactId")).toString();
        // Apart from the field its row replaces, the body is a full upload with a known customer,
        // kind, store and user. A new check in the back office may need a new field here, or the
        // rows would be refused for the wrong reason.
        QJsonObject body{{QStringLiteral("Name"), QStringLiteral("Foto.jpg")},
                         {QStringLiteral("TableName"), QStringLiteral("Contacts")},
                         {QStringLiteral("TableKey"), contactId},
                         {QStringLiteral("AttachmentTypeId"), 3},
                         {QStringLiteral("BinaryData"), uploadedPhoto()},
                         {QStringLiteral("StoreId"), 1},
                         {QStringLiteral("UserId"), store.office->data().users().first().toObject().value(QLatin1String("UserId"))}};
        // insert() overwrites the value already under the key, so each row breaks one field and
        // leaves the others as they were.
        body.insert(key, value);
        const FakeHttpServer::Reply reply = askOffice(*store.office, "POST", engineTarget(QStringLiteral("Attachment/SaveAttachments")),
                                                      QJsonDocument(body).toJson(QJsonDocument::Compact));
        const QJsonObject answer = replyObject(reply);
        QVERIFY(answer.value(QLatin1String("ResultCode")).toInt() != 0);
        // The reason needs only to be a part of the message, which leaves room for other words
        // around it. The whole reply is printed when it is not there.
        QVERIFY2(answer.value(QLatin1String("ResultMessage")).toString().contains(reason), reply.body.constData());
        // Nothing was kept.
        const QJsonObject documents = replyObject(askOffice(
            *store.office, "GET", odataTarget(QStringLiteral("WSDocumentsView?$filter=ContactId%20eq%20'%1'").arg(contactId))));
        // The view answers with its rows under "value". A customer without documents gives an
        // empty array, and the loop then has nothing to object to.
        for (const QJsonValue& document : documents.value(QLatin1String("value")).toArray())
            QVERIFY(document.toObject().value(QLatin1String("Name")).toString() != QLatin1String("Foto.jpg"));
    }

    // A stored document the store lacks reads as a refusal with its reason, no document.
    void aDocumentTheStoreLacksIsNone()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        // The first id is a well-formed guid that no document has, and the second is no guid at
        // all. Both must end in the same refusal, so a malformed id is not treated as a different
        // kind of error.
        for (const QString& id : {QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"), QStringLiteral("not-an-id")}) {
            auto loaded = outcome<std::shared_ptr<ReportResult>>();
            state.loadDataReport(id, loaded->completion());
            QVERIFY(loaded->wait());
            QVERIFY(loaded->value->resultCode != 0);
            QCOMPARE(loaded->value->document, QString());
            QCOMPARE(loaded->value->errorMessage, QStringLiteral("Documento non trovato"));
        }
    }

    // A card given to a customer without one is on her record, with its type, and the till
    // finds her by it; a customer holds one card, a code is on one card.
    void aLoyaltyCardGivenIsTheCustomers()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        // The id is written in capitals, and later comparisons rely on that. The customer is
        // created under it instead of taken from the seed, because she must not have a card yet.
        const QString contactId = QStringLiteral("6D1E2F3A-4B5C-4D6E-8F7A-9B0C1D2E3F4A");
        QCOMPARE(askOffice(*store.office, "POST", odataTarget(QStringLiteral("Contacts")),
                           QStringLiteral(R"({"ContactId":"%1","FirstName":"Nora","LastName":"Valli"})").arg(contactId).toUtf8())
                     .status,
                 201);
        // As the loyalty registration makes it, and the customer editor sends it.
        FidelityCard card;
        // The barcode is a text and not a number, and it is kept in the record for the later reads
        // to compare with.
        card.isEnabled = true;
        card.contactId = contactId;
        card.activationStoreId = 1;
        card.cardBarcode = QStringLiteral("2990000000017");
        card.fidelityCardTypeId = 1;
        const FakeHttpServer::Reply given = askOffice(*store.office, "POST", odataTarget(QStringLiteral("FidelityCards")), sentBody(card));
        QVERIFY2(given.status == 201, given.body.constData());

        // The nested $expand asks for the card and, within it, the card's type. Without it the
        // checks below could not count on finding either in the reply.
        const QJsonObject read = replyObject(askOffice(
            *store.office, "GET",
            odataTarget(QStringLiteral("Contacts(guid'%1')?$expand=FidelityCards/FidelityCardTypes").arg(contactId))));
        // FidelityCards is read as one object and not as an array, in keeping with the rule that a
        // customer holds one card.
        const QJsonObject kept = read.value(QLatin1String("FidelityCards")).toObject();
        QCOMPARE(kept.value(QLatin1String("CardBarcode")).toString(), card.cardBarcode);
        QCOMPARE(kept.value(QLatin1String("IsEnabled")).toBool(), true);
        QCOMPARE(kept.value(QLatin1String("FidelityCardTypes")).toObject().value(QLatin1String("FidelityCardTypeId")).toInt(), 1);

        auto request = std::make_shared<GetCardInfoRequest>();
        // The till knows only the barcode, so this lookup shows that the card leads back to its
        // customer without her id being sent.
        request->barcode = card.cardBarcode;
        auto info = outcome<std::shared_ptr<FidelityResponse>>();
        state.getFidelityCardInfo(request, info->completion());
        QVERIFY(info->wait());
        QVERIFY(info->value && info->value->memberInfo);
        // The identifier is put in capitals before comparing, so the case in which the engine
        // writes the guid does not matter.
        QCOMPARE(info->value->memberInfo->membershipIdentifier.toUpper(), contactId);

        // A second card for her, her card for another, a card of nobody, a card of no type.
        const QString other = store.office->data().customers().first().toObject().value(QLatin1String("ContactId")).toString();
        const QString otherCard = store.office->data().customers().first().toObject().value(QLatin1String("FidelityCards")).toObject()
                                      .value(QLatin1String("CardBarcode")).toString();
        // Status 409 is for a clash, where the customer already has a card or the code is already
        // on one. Status 400 is for a customer the store doesn't know. In the last row the contact
        // is a seeded customer with a card, so a free code does not help her.
        const struct
        {
            QString contact;
            QString barcode;
            qint64 type;
            int status;
        } refused[] = {
            {contactId, QStringLiteral("2990000000024"), 1, 409},
            {QStringLiteral("5E0C2A4B-1F6D-4A8E-9B3C-7D2E1F0A9B8C"), card.cardBarcode, 1, 409},
            {QStringLiteral("5E0C2A4B-1F6D-4A8E-9B3C-7D2E1F0A9B8C"), otherCard, 1, 409},
            {QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"), QStringLiteral("2990000000031"), 1, 400},
            {other, QStringLiteral("2990000000048"), 1, 409},
        };
        // This second customer must exist before the loop runs. Without her, the two rows with her
        // id would be refused for an unknown customer with 400, and the clash of codes they are
        // about would not be reached.
        QCOMPARE(askOffice(*store.office, "POST", odataTarget(QStringLiteral("Contacts")),
                           R"({"ContactId":"5E0C2A4B-1F6D-4A8E-9B3C-7D2E1F0A9B8C","FirstName":"Ada","LastName":"Neri"})")
                     .status,
                 201);
        for (const auto& attempt : refused) {
            FidelityCard another;
            another.isEnabled = true;
            another.contactId = attempt.contact;
            another.cardBarcode = attempt.barcode;
            another.fidelityCardTypeId = attempt.type;
            const FakeHttpServer::Reply reply = askOffice(*store.office, "POST", odataTarget(QStringLiteral("FidelityCards")), sentBody(another));
            // The barcode in the message tells which attempt failed, since the loop has no data
            // rows with names of their own.
            QVERIFY2(reply.status == attempt.status, qPrintable(attempt.barcode + QStringLiteral(": ") + QString::fromUtf8(reply.body)));
        }
        FidelityCard untyped;
        untyped.contactId = QStringLiteral("5E0C2A4B-1F6D-4A8E-9B3C-7D2E1F0A9B8C");
        untyped.cardBarcode = QStringLiteral("2990000000055");
        // The customer still has no card and the code is free, so neither reason for a 409
        // applies. Type 7 is one the store doesn't have, which gives 400.
        untyped.fidelityCardTypeId = 7;
        QCOMPARE(askOffice(*store.office, "POST", odataTarget(QStringLiteral("FidelityCards")), sentBody(untyped)).status, 400);
        // None of them changed a card.
        QCOMPARE(store.office->data().customerByCard(card.cardBarcode)->value(QLatin1String("ContactId")).toString(), contactId);
        // Looking the cards up by code shows that both still belong to their first holders, even
        // after the attempts to give them to someone else.
        QCOMPARE(store.office->data().customerByCard(otherCard)->value(QLatin1String("ContactId")).toString(), other);
        // An absent card reads as an empty object, so this holds whether the record leaves
        // FidelityCards out or keeps it empty.
        QVERIFY(!store.office->data().customerById(QStringLiteral("5E0C2A4B-1F6D-4A8E-9B3C-7D2E1F0A9B8C"))
                     ->value(QLatin1String("FidelityCards")).toObject().contains(QLatin1String("CardBarcode")));
    }

    // The holder's data of a card the store has is taken; of a card it lacks, refused.
    void aCardHoldersDataIsUpdated()
    {
        SimulatedStore store;
        const QString barcode = store.office->data().customers().first().toObject().value(QLatin1String("FidelityCards")).toObject()
                                    .value(QLatin1String("CardBarcode")).toString();
        // The two calls differ only in the card's code, so the different answers can come from
        // nothing else in the request.
        const auto update = [&](const QString& code) {
            RegisterClientFidelityRequest request;
            request.storeId = 1;
            request.cashRegister = 1;
            request.barcode = code;
            request.firstName = QStringLiteral("Nora");
            request.lastName = QStringLiteral("Valli");
            request.fidelityCustomerId = QStringLiteral("C-1");
            return replyObject(askOffice(*store.office, "POST", engineTarget(QStringLiteral("Fidelity/UpdateClientFidelity")), sentBody(request)));
        };
        const QJsonObject taken = update(barcode);
        QCOMPARE(taken.value(QLatin1String("ResultCode")).toInt(-1), 0);
        // The reply has to repeat the barcode and the customer id it was sent.
        QCOMPARE(taken.value(QLatin1String("Barcode")).toString(), barcode);
        QCOMPARE(taken.value(QLatin1String("FidelityCustomerId")).toString(), QStringLiteral("C-1"));
        // The loyalty card test registers this same code, but in a store of its own. The store
        // made here has never seen it, so it counts as a card that is lacking.
        const QJsonObject refused = update(QStringLiteral("2990000000017"));
        QCOMPARE(refused.value(QLatin1String("ResultCode")).toInt(), 1);
        QCOMPARE(refused.value(QLatin1String("ErrorMessage")).toString(), QStringLiteral("Carta non trovata"));
    }

    // The producers of frames, lenses and services at the first level, each producer's lines
    // under its key, by name.
    void producerLinesFormTheirTree()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        // The lambda is generic because frames, lenses and services come as different record types
        // that share parentId, keyId and name. Each row becomes "parent key name".
        const auto names = [](const auto& rows) {
            QStringList shown;
            // With no list at all, value_or supplies an empty one of the same type, and the
            // comparison fails by showing an empty result instead of reading a missing value. A
            // missing parent or key shows as -99, which none of the expected rows contain.
            for (const auto& row : rows.value_or(std::decay_t<decltype(*rows)>()))
                shown << QStringLiteral("%1 %2 %3").arg(row->parentId.value_or(-99)).arg(row->keyId.value_or(-99)).arg(row->name.value_or(QString()));
            return shown;
        };
        auto frames = outcome<std::optional<QList<std::shared_ptr<WSFramesProducerLinesView>>>>();
        state.loadFrameProducerLines(0, std::nullopt, frames->completion());
        QVERIFY(frames->wait());
        // Parent 0 is the first level, and producers have negative keys. The keys come out as -1,
        // -3, -2 because the rows are sorted by name and not by key.
        QCOMPARE(names(frames->value), (QStringList{"0 -1 Lucenti", "0 -3 Ottavia Milano", "0 -2 Visiorama"}));
        auto lines = outcome<std::optional<QList<std::shared_ptr<WSFramesProducerLinesView>>>>();
        // A producer's key is passed as the parent to get the lines below it: -1 is Lucenti in the
        // list above, and its two lines have positive keys of their own.
        state.loadFrameProducerLines(-1, std::nullopt, lines->completion());
        QVERIFY(lines->wait());
        QCOMPARE(names(lines->value), (QStringList{"-1 11 Classic", "-1 12 Sport"}));
        auto searched = outcome<std::optional<QList<std::shared_ptr<WSFramesProducerLinesView>>>>();
        // The search is in small letters and still finds Visiorama, so case does not count. It
        // applies to the level asked for, here the producers.
        state.loadFrameProducerLines(0, QStringLiteral("vis"), searched->completion());
        QVERIFY(searched->wait());
        QCOMPARE(names(searched->value), (QStringList{"0 -2 Visiorama"}));
        auto lenses = outcome<std::optional<QList<std::shared_ptr<WSLensProducerLinesView>>>>();
        state.loadLensProducerLines(0, std::nullopt, lenses->completion());
        QVERIFY(lenses->wait());
        // The lenses have their own set of producers, so none of the frames' names may appear
        // here, and again the order is by name.
        QCOMPARE(names(lenses->value), (QStringList{"0 -7 Chiaraluce", "0 -6 Nitor Optics"}));
        auto services = outcome<std::optional<QList<std::shared_ptr<WSTreatmentsProducerLinesView>>>>();
        state.loadTreatmentProducerLines(0, std::nullopt, services->completion());
        QVERIFY(services->wait());
        // Services have a single producer at the first level, so this comparison also fails if a
        // producer of frames or lenses slips in.
        QCOMPARE(names(services->value), (QStringList{"0 -10 Laboratorio interno"}));
    }
};

BREVAN_TEST(StoreOperationsServedTests)
#include "StoreOperationsServedTests.moc"
