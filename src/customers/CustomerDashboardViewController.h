#pragma once
#include "customers/DashboardFigures.h"
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>

class BarButtonItem;
class Contact;
class ContactBestseller;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TabBarItem;
QT_BEGIN_NAMESPACE
class QChartView;
class QPieSlice;
QT_END_NAMESPACE

// The bar under a dashboard: its items by tag (0 documents, 1 appointments), each a button
// with its badge; a tap tells tabBarDidSelectItem.
class DashboardTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardTabBar(QWidget* parent = nullptr);

    TabBarItem* item(int tag) const;
    QToolButton* button(int tag) const;
    QList<TabBarItem*> items() const { return items_; }

Q_SIGNALS:
    void didSelectItem(TabBarItem* item, int tag);

private:
    void refresh(int tag);

    QList<TabBarItem*> items_;
    QList<QToolButton*> buttons_;
    QList<QLabel*> badges_;
};

// What the two customer dashboards share: the customer's panel, the sales, work-order and
// prescription panels, the best-sellers pie with its taps, the tab bar of documents and
// appointments, and the screens they open. Each appearance reads everything again; each reply
// fills only its own part. The dashboards never show an alert.
//
// Callers set `contact` (also by property) before the push; setting it again on a dashboard
// already shown reloads it.
class CustomerDashboardViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact READ contact WRITE setContact)
public:
    static constexpr int kDocumentsTag = 0;
    static constexpr int kAppointmentsTag = 1;

    explicit CustomerDashboardViewController(QWidget* parent = nullptr);
    ~CustomerDashboardViewController() override;

    std::shared_ptr<Contact> contact() const { return contact_; }
    void setContact(std::shared_ptr<Contact> contact);

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QWidget> contactInfoView;
    QPointer<QLabel> fiscalCode, streetName, postalCode, country, mobile, email, notes;
    QPointer<QLabel> authMarketingNotification, authMarketingAnalysis, authSensitiveData, authThirdPartyAnalysis;
    QPointer<QLabel> lfAdded, lfAddedDate, lfFidelityBarcode, lfCluster;
    QPointer<QWidget> totalSalesView;
    QPointer<QLabel> lfTotalSales, lfNumberOfSales, lfAvg, lfAvgSales;
    QPointer<QPushButton> btSales;
    QPointer<QWidget> totalWOView;
    QPointer<QLabel> lfTotalWO, lfNumberOfWO;
    QPointer<QPushButton> btWorkOrsers;
    QPointer<QWidget> csView;
    QPointer<QLabel> lfLastPrescription, lfPrescriptionType, lfLengthType, lfPrescriptionDate;
    QPointer<QPushButton> btClinicalStatus;
    QPointer<QWidget> dashboardView;
    QPointer<QWidget> pieChartView;
    QPointer<DashboardTabBar> tabBar;
    BarButtonItem* editClinicalStatusButton = nullptr;

    // ---- State ------------------------------------------------------------------------------
    QPointer<QChartView> chart;
    QList<std::shared_ptr<ContactBestseller>> bestsellers;
    QList<QList<qint64>> familiesIndexes;
    // The slices as drawn, in order.
    QList<dashboard::Slice> slices() const { return slices_; }

    // ---- Actions ----------------------------------------------------------------------------
    void editCurrentObject();
    void btSales_Click();
    void buttonClinicalStatus_Click();
    void tabBarDidSelectItem(int tag);
    // A tap on the slice at `position` of the chart's data set.
    void sliceTapped(int position);
    // Draws the pie again from `bestsellers`.
    void drawChart();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

    // ---- What each dashboard gives ------------------------------------------------------
    virtual bool isLegalPersonDashboard() const = 0;
    virtual QString navigationTitle() const = 0;
    // The name lines at the top of the customer panel.
    virtual void addNameLines(QVBoxLayout* panel) = 0;
    virtual void fillNameLines() = 0;
    virtual QString editorIdentifier() const = 0;
    // The work-orders button's action.
    virtual void openWorkOrders() = 0;

    // Shared by the twins.
    QLabel* makeLine(const QString& objectName, QWidget* parent, bool strong = false);
    // `value` under a caption (the localized `captionKey`, named "<value's name>Caption"), in a
    // line of its own that is hidden while the value is empty; returns the line.
    QWidget* captioned(QLabel* value, const QString& captionKey);
    void pushScreen(ViewController* screen);
    void openCustomerWorkOrders();
    // Pushes the screen `identifier` of the later libraries with `properties`; nothing when it
    // is not registered.
    ViewController* openByIdentifier(const QString& identifier, const QList<QPair<const char*, QVariant>>& properties);

private:
    void reload();
    void fillContactPanel();
    void requestReceipts();
    void requestWorkOrders();
    void requestPrescriptions();
    void requestBestsellers();
    void requestBadges();
    void setUpTabBar();
    QString currency() const;
    QString amountText(double amount) const;
    QWidget* makePanel(const QString& objectName);

    std::shared_ptr<Contact> contact_;
    QList<dashboard::Slice> slices_;
    // Replies of an earlier customer are not shown on this one.
    quint64 generation_ = 0;
};

// The dashboard of a private person ("Main", "detailViewController").
class DetailViewController : public CustomerDashboardViewController
{
    Q_OBJECT
public:
    explicit DetailViewController(QWidget* parent = nullptr);

    QPointer<QLabel> fullName;
    QPointer<QLabel> gender;

    void btWorkOrders_Click() { openCustomerWorkOrders(); }

protected:
    bool isLegalPersonDashboard() const override { return false; }
    QString navigationTitle() const override;
    void addNameLines(QVBoxLayout* panel) override;
    void fillNameLines() override;
    QString editorIdentifier() const override { return QStringLiteral("editViewController"); }
    void openWorkOrders() override { btWorkOrders_Click(); }
};

// The dashboard of a legal person ("Main", "LegalPersonDetailViewController").
class LegalPersonDetailViewController : public CustomerDashboardViewController
{
    Q_OBJECT
public:
    explicit LegalPersonDetailViewController(QWidget* parent = nullptr);

    QPointer<QLabel> companyName, delegateName, vatNumber, tel, lfEIDestinationCode;

    void btWorkOrder_Click() { openCustomerWorkOrders(); }

protected:
    bool isLegalPersonDashboard() const override { return true; }
    QString navigationTitle() const override;
    void addNameLines(QVBoxLayout* panel) override;
    void fillNameLines() override;
    QString editorIdentifier() const override { return QStringLiteral("EditLegalPersonViewController"); }
    void openWorkOrders() override { btWorkOrder_Click(); }
};
