#pragma once
#include "sim/FakeHttpServer.h"
#include "sim/Faults.h"
#include "sim/ODataQuery.h"
#include "sim/StoreData.h"
#include "sim/StoreJournal.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace sim {

// The store chain's back office on a FakeHttpServer: the OData service, the promotions engine
// and the payment terminal's service under "/Ostrela/v4/", answered from a StoreData. What the
// app tells it is kept for the run, and in the data folder when there is one
// (BackOfficeKept.cpp). Faults armed in faults() apply before a request is answered.
//
//   FakeHttpServer server;
//   BackOffice office(server);
//   settings: data service "127.0.0.1:<server.serverPort()>", plain HTTP, store 1, register 1
class BackOffice : public QObject
{
    Q_OBJECT
public:
    static constexpr QStringView odataBase = u"/Ostrela/v4/contactsodata/dataservice.svc/";
    static constexpr QStringView engineBase = u"/Ostrela/v4/PromoEngine/api/";
    static constexpr QStringView terminalBase = u"/Ostrela/v4/paymentterminalodata/dataservice.svc/";
    // The geocoding service's JSON address search, answered on the same server.
    static constexpr QStringView geocoderPath = u"/maps/api/geocode/json";

    // Answers every request that reaches `server` under the three bases; others get the
    // server's fallback. The server must outlive this.
    explicit BackOffice(FakeHttpServer& server, QDate today = QDate::currentDate(),
                        StoreData::Size size = StoreData::demo, QObject* parent = nullptr);
    // The same from data made before: one store's data made once, a fresh back office of it for
    // each run of a test.
    BackOffice(FakeHttpServer& server, StoreData data, QObject* parent = nullptr);
    // Answers on `server` too (one store behind a plain and a TLS listener); the same rule.
    void serveAlsoOn(FakeHttpServer& server);

    // Keeps everything the store is told in `folder` (made when missing), each change written
    // whole before it is answered, and reads back what an earlier run left there: sales, the
    // numbers handed out, vouchers, points, customers, work orders, day closes, the terminal's
    // and Satispay's payments, and the rest the app writes. False when the folder cannot be
    // used or what it keeps does not read. Called once, before the first request.
    bool useDataFolder(const QString& folder);

    StoreData& data() { return data_; }
    FaultScript& faults() { return faults_; }
    // The sales saved, in order, each as the app sent it with the "TransactionId" given.
    QJsonArray savedSales() const { return sales_; }
    // The e-mails the back office sent, in order: address, report type and each attachment's
    // name and bytes (as Base64 without line breaks).
    QJsonArray sentEmails() const { return emails_; }
    // The work-order texts sent (SMS), in order: order, message.
    QJsonArray sentWorkOrderMessages() const { return workOrderMessages_; }
    // The products the product editors saved, in order, each as the app sent it but for what the
    // store keeps of its own: an existing product's stock, a new one's style.
    QJsonArray savedProducts() const { return savedProducts_; }
    // The prescriptions the app created or updated, in order, each as the store keeps it after
    // the request.
    QJsonArray savedClinicalStatuses() const { return savedClinicalStatuses_; }
    // The prescriptions the store keeps now, the seeded ones with them: one per id, as it stands.
    QJsonArray clinicalStatusList()
    {
        seedClinicalStatuses();
        return clinicalStatuses_;
    }
    // The day closes the app saved, in order: "StoreDayCloseId", "StoreId", "CashRegister",
    // "UserId", "UserName", "Day", "CashDifference", "Notes", the body as sent ("Request") and
    // the close as answered ("Reply").
    QJsonArray savedDayCloses() const { return storeDayCloses_; }
    // The product containers saved, in order, each as the app sent it (rows under "Details").
    QJsonArray savedContainers() const { return savedContainers_; }
    // The containers the store keeps now: one per id, the last save of each, none deleted.
    QJsonArray keptContainers() const { return containers_; }
    // The goods-entrance rows posted, in order, each as the app sent it.
    QJsonArray postedEntranceRows() const { return postedEntranceRows_; }
    // The goods entrances the store keeps now, with their rows and counts.
    QJsonArray keptEntrances() { return entrances(); }
    // The invoices made in the run, each with whether it was handed over for sending ("Sent"),
    // and who sends them, as last saved (empty before).
    QJsonArray keptInvoices() const;
    QJsonObject keptInvoiceSender() const { return eiSender_; }
    // What the customer screens wrote: each customer's cluster links (by upper-case id), the
    // privacy reports made (code, customer, user, the signature's size), the consent requests
    // signed (each as kept after its signature), the prospects and the store's appointments as
    // they stand.
    QJsonObject clusterLinks() const { return clusterLinks_; }
    QJsonArray dataReports() const { return dataReports_; }
    QJsonArray signedRequests() const { return signedRequests_; }
    QJsonArray prospects() const { return prospects_; }
    // The welcome vouchers given (VoucherInfo's keys, with the customer's "ContactId").
    QJsonArray welcomeVouchers() const { return welcomeVouchers_; }
    // The loyalty enrolments made, in order: "FidelityCustomerId", "Barcode", "FirstName",
    // "LastName"; the stores registered ("Email", "Name"); the users added from the till and
    // the prescribers the store keeps, the seeded ones with them.
    QJsonArray enrolments() const { return enrolments_; }
    QJsonArray registrations() const { return registrations_; }
    QJsonArray addedUsers() const { return addedUsers_; }
    QJsonArray keptPrescribers()
    {
        seedPrescribers();
        return prescribers_;
    }
    QJsonArray appointmentList() { return storeAppointments(); }
    // The card payments the store's terminal approved, in order: "STAN", "Amount" (in cents),
    // "TerminalId".
    QJsonArray terminalCharges() const { return terminalCharges_; }
    // Adds a Satispay payment waiting at the register; returns its id, or an empty text (and
    // nothing added) when the data folder could not take it.
    QString addSatispayPayment(const QString& customerName, double amount);
    // The Satispay payments accepted, as they waited (their amounts in whole cents).
    QJsonArray satispayAccepted() const { return satispayAccepted_; }
    // Adds a consent request of the customer waiting for a signature at the till; returns it.
    QJsonObject addConsentRequest(const QJsonObject& customer);

    // One request, as the server hands it over (used by its rule; public for the control
    // interface's tests). With a data folder, a request whose changes cannot be written there
    // (a full disk) is answered with a server error and changes nothing, in the folder or in
    // memory: the store never answers a change it did not keep.
    FakeHttpServer::Reply answer(const FakeHttpServer::Request& request);
    // How often the store was asked by `method` at a path ending so, every request counted
    // (faulted ones too): a write sent twice shows here.
    int requestsTo(const QByteArray& method, const QString& pathEnd) const;
    // Whether a request of that method to that path (a base's, with an entity's key in it
    // when it has one: "…/Contacts(guid'…')") reaches one of the operations the store serves.
    static bool serves(const QByteArray& method, const QString& path);

Q_SIGNALS:
    // A sale was saved (its "TransactionId" added), once it is kept.
    void saleSaved(const QJsonObject& sale);

private:
    struct Call
    {
        QByteArray method;
        QString operation; // the path after its base
        QHash<QString, QString> query; // decoded; keys without blanks ("$filter", "StoreId")
        // The OData operation's own parameters, read as the literals of their types
        // (UserName='it''s' gives the text it's).
        QHash<QString, odata::Literal> parameters;
        odata::Filter filter; // the whole $filter, read
        QJsonObject body;
        bool bodyIsObject = false;
        QJsonArray bodyList; // a body that is a JSON array
        bool bodyIsList = false;
        QString key; // an entity's key in its address: "guid'…'" of "Contacts(guid'…')"
        // What a read of a set yields (yield()): carried out for the query by carryOut.
        mutable std::optional<QJsonArray> rows;
        mutable std::function<QJsonObject(QJsonObject)> completeRow;

        QString parameterText(const QString& name) const { return parameters.value(name).text; }
    };
    using Handler = FakeHttpServer::Reply (BackOffice::*)(const Call&);
    struct Route;

    // Where a request goes: its service's base, the operation as addressed, the name it routes
    // by ("Contacts()" for one entity), the entity's key, and the route (null for none).
    struct Routed
    {
        QStringView base;
        QString operation;
        QString name;
        QString key;
        const Route* route = nullptr;
    };
    static Routed routed(const QByteArray& method, const QString& path);
    FakeHttpServer::Reply carryOut(const FakeHttpServer::Request& request);
    // The answer of a read of a set: every record of the set as the store keeps it, with its
    // navigations (those the query does not expand are left out of the answer). `complete`
    // adds what is costly to make for every record (its navigations, a picture): to the rows
    // of the answer, or to every record when the query looks through a navigation. The query's
    // filter, order, paging and shape are carried out once, by carryOut.
    static FakeHttpServer::Reply yield(const Call& call, const QJsonArray& rows,
                                       std::function<QJsonObject(QJsonObject)> complete = {});
    static const Route* routeFor(QStringView base, const QString& operation, const QByteArray& method);
    // Reads the request's query as the service does; the refusal when a part does not read.
    static std::optional<FakeHttpServer::Reply> readQuery(const FakeHttpServer::Request& request, QStringView base,
                                                          const Route& route, Call& call);

    // The OData service.
    FakeHttpServer::Reply version(const Call&);
    FakeHttpServer::Reply validateUser(const Call&);
    FakeHttpServer::Reply storeSetup(const Call&);
    FakeHttpServer::Reply stores(const Call&);
    FakeHttpServer::Reply usersAndRoles(const Call&);
    FakeHttpServer::Reply companies(const Call&);
    FakeHttpServer::Reply paymentTypes(const Call&);
    FakeHttpServer::Reply vats(const Call&);
    FakeHttpServer::Reply countryVats(const Call&);
    FakeHttpServer::Reply families(const Call&);
    FakeHttpServer::Reply subfamilies(const Call&);
    FakeHttpServer::Reply barcodeInfo(const Call&);
    FakeHttpServer::Reply productsView(const Call&);
    FakeHttpServer::Reply nextTransactionNumber(const Call&);
    FakeHttpServer::Reply nextProgressive(const Call&);
    FakeHttpServer::Reply receipts(const Call&);
    FakeHttpServer::Reply receiptPayments(const Call&);
    FakeHttpServer::Reply discountCauses(const Call&);
    FakeHttpServer::Reply voucherGenerators(const Call&);
    FakeHttpServer::Reply fiscalDayCloses(const Call&);
    // The promotions engine.
    FakeHttpServer::Reply decodeBarcode(const Call&);
    FakeHttpServer::Reply shoppingCart(const Call&);
    FakeHttpServer::Reply saveShoppingCart(const Call&);
    FakeHttpServer::Reply validateVoucher(const Call&);
    FakeHttpServer::Reply tryUseVoucher(const Call&);
    FakeHttpServer::Reply cardInfo(const Call&);
    FakeHttpServer::Reply redemptionRules(const Call&);
    FakeHttpServer::Reply cardTypes(const Call&);
    FakeHttpServer::Reply contactVouchers(const Call&);
    FakeHttpServer::Reply satispayPending(const Call&);
    FakeHttpServer::Reply satispayAccept(const Call&);
    FakeHttpServer::Reply satispayCancel(const Call&);
    FakeHttpServer::Reply satispayVoid(const Call&);
    FakeHttpServer::Reply storeDayCloses(const Call&);
    // The payment terminal.
    FakeHttpServer::Reply exchangeAmount(const Call&);
    // What the sale, payment and shell screens call besides (BackOfficeCalls.cpp).
    FakeHttpServer::Reply validateFiscalCode(const Call&);
    FakeHttpServer::Reply styleInfo(const Call&);
    FakeHttpServer::Reply movements(const Call&);
    FakeHttpServer::Reply contactBestsellers(const Call&);
    // Every row of the store's receipts (the past weeks' and the saved sales'), as the movements
    // view gives them, with the receipt's customer and the product under "WSStyleInfo".
    QList<QJsonObject> receiptRows() const;
    FakeHttpServer::Reply authorizationRequests(const Call&);
    FakeHttpServer::Reply sendConfirmationEmail(const Call&);
    FakeHttpServer::Reply registerNewUser(const Call&);
    FakeHttpServer::Reply decodeStyleBarcode(const Call&);
    FakeHttpServer::Reply createVoucher(const Call&);
    FakeHttpServer::Reply enrolFidelity(const Call&);
    FakeHttpServer::Reply welcomeVoucher(const Call&);
    FakeHttpServer::Reply productImages(const Call&);
    // The catalogue's search, product records and styles (BackOfficeCatalogue.cpp).
    FakeHttpServer::Reply filteredProducts(const Call&);
    FakeHttpServer::Reply productInfo(const Call&);
    FakeHttpServer::Reply stylesView(const Call&);
    // A product's photos as ProductImages lists them, and how many it has.
    QJsonArray imagesOf(const QJsonObject& product) const;
    static int photoCountOf(const QJsonObject& product);
    // Every product as each of its styles (WSStyleInfo's keys, "IsDefault" for its own style).
    QJsonArray productStyles() const;
    // The product editors' lists, labels, barcodes and saves (BackOfficeProductEditor.cpp).
    FakeHttpServer::Reply sizeClasses(const Call&);
    // The size class of a family's products: "SizeClassId" and "SizeClassName" (frames and
    // sunglasses by caliber, the rest in one size).
    static QJsonObject sizeClassOfFamily(const QString& familyCode);
    FakeHttpServer::Reply sizes(const Call&);
    FakeHttpServer::Reply producers(const Call&);
    FakeHttpServer::Reply producerLines(const Call&);
    // The pickers' trees of producers and their lines of frames, lenses, or services and
    // treatments, by the view asked for.
    FakeHttpServer::Reply producerLineTree(const Call&);
    FakeHttpServer::Reply colorGroups(const Call&);
    FakeHttpServer::Reply colors(const Call&);
    FakeHttpServer::Reply seasons(const Call&);
    FakeHttpServer::Reply materials(const Call&);
    FakeHttpServer::Reply productAttributes(const Call&);
    FakeHttpServer::Reply features(const Call&);
    FakeHttpServer::Reply featureValues(const Call&);
    FakeHttpServer::Reply productFeatures(const Call&);
    FakeHttpServer::Reply customResource(const Call&);
    FakeHttpServer::Reply generateBarcode(const Call&);
    FakeHttpServer::Reply saveCustomProduct(const Call&);
    // The product editors' record of a catalogue product (WSProductInfo's keys), its producer
    // line (0 for none), and every product as the editors read it: saved in this run or not.
    QJsonObject editorRecordOf(const QJsonObject& product) const;
    qint64 producerLineOf(const QJsonObject& product) const;
    QList<QJsonObject> editorRecords() const;
    QJsonObject catalogueChangesOf(const QJsonObject& record) const;
    // The glasses configurator's kits and delivery actions (BackOfficeGlasses.cpp).
    FakeHttpServer::Reply itemTemplates(const Call&);
    FakeHttpServer::Reply removeExistingRVSAction(const Call&);
    // Work orders and the customers' documents (BackOfficeOrders.cpp).
    FakeHttpServer::Reply workOrders(const Call&);
    FakeHttpServer::Reply workOrderDetails(const Call&);
    FakeHttpServer::Reply workOrderActions(const Call&);
    FakeHttpServer::Reply saveWorkOrder(const Call&); // BackOfficeWorkOrders.cpp
    QString savedOrderFault(const QJsonObject& order) const;
    // BackOfficeWorkOrderWrites.cpp
    FakeHttpServer::Reply confirmWorkOrder(const Call&);
    FakeHttpServer::Reply saveWorkOrderTransaction(const Call&);
    FakeHttpServer::Reply fileWorkOrderDelivery(const Call&, qsizetype orderIndex);
    QString advanceFault(const QJsonObject& orderSale, double taken) const;
    // BackOfficeSales.cpp. What the service refuses of a sale's header and payments: another
    // store, a register it does not have, no number, a sign other than a sale's (or a return's,
    // where one may be), payments of unknown types or that do not come to `dueCents` with the
    // change (then `unpaid`), a number of that store and register filed that day.
    QString transactionFault(const QJsonObject& sale, qint64 dueCents, bool returnAllowed, const QString& unpaid) const;
    // What a cart's sale comes to, in cents: its rows at what they were paid, or, without rows,
    // the vouchers it sells.
    static qint64 saleValueCents(const QJsonObject& sale);
    // The header's faults, a row number twice, a style, customer or voucher the store does not
    // have, points beyond the card's.
    QString saleFault(const QJsonObject& sale) const;
    // The points a sale of `valueCents` earns on the card it names (FidelityCardId); a return
    // takes them back.
    void creditPoints(const QJsonObject& sale, qint64 valueCents);
    FakeHttpServer::Reply keepWorkOrderSale(const QJsonObject& sale, qsizetype orderIndex, double voucherValue, double amount);
    FakeHttpServer::Reply createWorkOrderAction(const Call&);
    FakeHttpServer::Reply workOrderSmsText(const Call&);
    FakeHttpServer::Reply sendWorkOrderSms(const Call&);
    FakeHttpServer::Reply sendWorkOrderEmail(const Call&);
    FakeHttpServer::Reply assembleWorkOrderKit(const Call&);
    FakeHttpServer::Reply documents(const Call&);
    FakeHttpServer::Reply attachmentTypes(const Call&);
    // A work order's printed documents (BackOfficeOrderReports.cpp).
    FakeHttpServer::Reply conformityReport(const Call&);
    FakeHttpServer::Reply workOrderReport(const Call&);
    std::optional<QJsonObject> keptWorkOrder(const QString& orderId) const;
    QJsonArray keptWorkOrderRows(const QString& orderId) const;
    QStringList workOrderHeading(const QJsonObject& order) const;
    // Customers' documents and loyalty cards (BackOfficeCustomerFiles.cpp).
    FakeHttpServer::Reply saveAttachment(const Call&);
    FakeHttpServer::Reply storedDocument(const Call&);
    FakeHttpServer::Reply createFidelityCard(const Call&);
    FakeHttpServer::Reply updateFidelityCustomer(const Call&);
    // Every customer's documents (WSDocumentsView's keys, without the data): the seeded ones,
    // then those uploaded in the run.
    QJsonArray storedDocuments() const;
    // A document's bytes (a picture, or a PDF for one filed as such); none for no such document.
    std::optional<QByteArray> documentBytes(const QString& documentId) const;
    // Customers, the head office's customer base, fiscal codes, countries, cities and the
    // geocoder (BackOfficeContacts.cpp).
    FakeHttpServer::Reply contacts(const Call&);
    // A customer as the store's entity gives her, with all her navigations (her card and its
    // type, her country, her clusters): what a read through a navigation to her finds.
    static QJsonObject customerAsRead(const QJsonObject& customer);
    FakeHttpServer::Reply createContact(const Call&);
    FakeHttpServer::Reply updateContact(const Call&);
    FakeHttpServer::Reply contactByKey(const Call&);
    FakeHttpServer::Reply searchHeadOffice(const Call&);
    FakeHttpServer::Reply copyFromHeadOfficeByCode(const Call&);
    FakeHttpServer::Reply copyFromHeadOfficeById(const Call&);
    FakeHttpServer::Reply contactDuplicates(const Call&);
    FakeHttpServer::Reply personFiscalCode(const Call&);
    FakeHttpServer::Reply decodeFiscalCode(const Call&);
    FakeHttpServer::Reply nextContactNumber(const Call&);
    FakeHttpServer::Reply countries(const Call&);
    FakeHttpServer::Reply cities(const Call&);
    FakeHttpServer::Reply registrationMail(const Call&);
    FakeHttpServer::Reply geocode(const FakeHttpServer::Request& request);
    // Invoices, e-mails, electronic invoices and health-expense receipts (BackOfficeDocuments.cpp).
    FakeHttpServer::Reply receiptInvoices(const Call&);
    FakeHttpServer::Reply issueInvoice(const Call&);
    FakeHttpServer::Reply sendEmail(const Call&);
    FakeHttpServer::Reply electronicInvoices(const Call&);
    FakeHttpServer::Reply saveElectronicInvoiceSender(const Call&);
    FakeHttpServer::Reply healthInsurance(const Call&);
    // Prescriptions, picker values, prescribers, new users and the printed prescription
    // (BackOfficeClinical.cpp).
    FakeHttpServer::Reply clinicalStatuses(const Call&);
    FakeHttpServer::Reply createClinicalStatus(const Call&);
    FakeHttpServer::Reply updateClinicalStatus(const Call&);
    FakeHttpServer::Reply clinicalStatusByKey(const Call&);
    FakeHttpServer::Reply clinicalParameters(const Call&);
    FakeHttpServer::Reply prescribers(const Call&);
    FakeHttpServer::Reply createPrescriber(const Call&);
    FakeHttpServer::Reply addUserAndUserRole(const Call&);
    FakeHttpServer::Reply clinicalStatusReport(const Call&);
    void seedClinicalStatuses();
    void seedPrescribers();
    QJsonObject expandedClinicalStatus(const QJsonObject& prescription) const;
    std::optional<FakeHttpServer::Reply> clinicalStatusFault(const QJsonObject& body) const;
    // Day closes and reports (BackOfficeReports.cpp).
    FakeHttpServer::Reply saveStoreDayClose(const Call&);
    FakeHttpServer::Reply salesView(const Call&);
    FakeHttpServer::Reply familySalesView(const Call&);
    FakeHttpServer::Reply commissionsView(const Call&);
    // The open day of a register: its movements and VAT lines since its last close.
    QJsonObject openDayClose(qint64 storeId, qint64 cashRegister) const;
    QJsonObject pastDayClose(const QDate& day) const;
    // Product containers, goods entrances and their suppliers (BackOfficeContainers.cpp).
    FakeHttpServer::Reply productContainers(const Call&);
    FakeHttpServer::Reply saveProductContainer(const Call&);
    FakeHttpServer::Reply deleteProductContainer(const Call&);
    FakeHttpServer::Reply productContainerDetails(const Call&);
    FakeHttpServer::Reply entranceGoods(const Call&);
    FakeHttpServer::Reply entranceGoodsAndDetails(const Call&);
    FakeHttpServer::Reply postEntranceGoodsDetails(const Call&);
    QJsonArray suppliers() const;
    std::optional<QJsonObject> productByStyle(qint64 styleId) const;
    // The store's goods entrances, made from the catalogue on first use.
    QJsonArray& entrances();
    // The clusters, privacy reports, consents, prospects and appointments (BackOfficeCustomersTwo.cpp).
    FakeHttpServer::Reply contactClusters(const Call&);
    FakeHttpServer::Reply saveClusterLinks(const Call&);
    FakeHttpServer::Reply dataReport(const Call&);
    FakeHttpServer::Reply signAuthorizationRequest(const Call&);
    // The store's consent requests, made on first use: three waiting, one signed.
    QJsonArray& consentRequests();
    FakeHttpServer::Reply createProspect(const Call&);
    FakeHttpServer::Reply prospectByKey(const Call&);
    FakeHttpServer::Reply appointments(const Call&);
    FakeHttpServer::Reply createAppointment(const Call&);
    FakeHttpServer::Reply changeAppointment(const Call&);
    std::optional<FakeHttpServer::Reply> appointmentFault(const QJsonObject& appointment) const;
    QJsonArray contactClustersList() const;
    QJsonArray seededAppointments() const;
    QJsonArray& storeAppointments();
    // The product with its picture ("ImageIcon"), drawn once per product.
    QJsonObject withPicture(QJsonObject product) const;

    // Whether the id is of one of the store's users, those added in the run among them.
    bool isStoreUser(const QString& userId) const;
    // Whether the number is of one of the store's cash registers.
    bool isCashRegister(qint64 cashRegister) const;
    QJsonObject receiptOf(const QJsonObject& sale) const;
    QJsonArray allReceipts() const;
    qint64 storeIdOf(const Call& call) const;
    // Whether a filed sale is an order's advance (its money taken for the order, no goods), and
    // what the advance took.
    static bool isAdvance(const QJsonObject& sale);
    static qint64 advanceCents(const QJsonObject& sale);

    // The data folder (BackOfficeKept.cpp): what the store keeps of its own, part by part, put
    // back from what was kept, and each change written to the journal, with the copies of the
    // sales filed as files.
    QHash<QString, QJsonValue> keptParts() const;
    void restoreParts(const QJsonObject& parts);
    // Writes what changed since it was last kept as the journal's next record; false when it
    // could not be written (the caller then puts back what it held before the change). True
    // without a data folder, and when nothing changed.
    bool keep();
    void writeSaleCopy(const QJsonObject& sale) const;
    // What the store holds of its own, as it was before a change, and that state put back.
    struct Held
    {
        StoreData data;
        QHash<QString, QJsonValue> parts;
        QJsonArray sales;
    };
    Held held() const;
    void putBack(const Held& before);
    // The request answered as the faults armed say, before what it changed is kept.
    FakeHttpServer::Reply answerUnkept(const FakeHttpServer::Request& request);

    StoreData data_;
    FaultScript faults_;
    QJsonArray sales_;
    QHash<QString, qint64> progressives_; // per table name
    // The last transaction number handed out to each register ("1"), with its day:
    // {"Day": "yyyy-MM-dd", "Number": n}.
    QJsonObject transactionNumbers_;
    QString folder_;
    StoreJournal journal_;
    QHash<QString, QJsonValue> keptParts_; // as last written
    qsizetype keptSales_ = 0;
    QList<QJsonObject> filedNow_; // the sales the request being answered filed, told once kept
    int satispayCounter_ = 0;
    QJsonArray satispayAccepted_;
    int terminalStan_ = 0; // the terminal's running transaction number
    QJsonArray terminalCharges_;
    int enrolledCards_ = 0;
    mutable QHash<QString, QString> icons_; // per product id
    QHash<QString, QJsonObject> invoices_; // per receipt id, upper case
    QJsonArray emails_;
    QJsonObject eiSender_;
    QJsonArray savedProducts_;
    QJsonArray workOrderMessages_;
    qint64 generatedBarcodes_ = 0;
    QJsonArray clinicalStatuses_;
    QJsonArray savedClinicalStatuses_;
    bool clinicalSeeded_ = false;
    QJsonArray prescribers_;
    QJsonArray addedUsers_;
    QJsonArray storeDayCloses_;
    QHash<qint64, qsizetype> closedSales_; // per cash register: the sales its last close took
    QJsonArray containers_;
    QJsonArray savedContainers_;
    QJsonArray entrances_;
    QJsonArray postedEntranceRows_;
    QJsonObject clusterLinks_;
    QJsonArray dataReports_;
    QJsonArray signedRequests_;
    QJsonArray consentRequests_;
    bool consentRequestsSeeded_ = false;
    QJsonArray prospects_;
    QJsonArray welcomeVouchers_;
    QJsonArray enrolments_;
    QJsonArray registrations_;
    QJsonArray appointments_;
    bool appointmentsSeeded_ = false;
    // Each route's requests, "METHOD path".
    QHash<QString, int> asked_;
    QJsonArray attachments_; // the documents uploaded, with their data
};

// The promotions engine's pricing of one cart (the "ShoppingCartV2" request body), with the
// store's promotion rules; the reply body.
QJsonObject priceCart(const QJsonObject& cart, const StoreData& data);

}
