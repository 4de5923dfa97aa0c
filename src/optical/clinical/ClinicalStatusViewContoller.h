#pragma once
// The prescription history: the store's prescriptions (main menu, a page at a time) or one
// customer's (customer dashboards, with an add button for a new glasses or contact-lens
// prescription; the glasses configurator, glasses only, handing the chosen one back to its
// delegate). Made by the identifier "history". The list is the shared state's cached
// prescriptions, reloaded each time the screen comes into view.

#include "optical/ClinicalStatusViewContollerDelegate.h"

#include "platform/ViewController.h"
#include "ui/SlideMenuControllerDelegate.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class ClinicalStatus;
class Contact;
class QLabel;
class QPushButton;
class QTableWidget;

// A row of the history: type icon, title, customer, two-line summary and creation day.
class ClinicalStatusCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit ClinicalStatusCustomCell(QWidget* parent = nullptr);

    QPointer<QLabel> clinicalStatusTypeImage;
    QPointer<QLabel> tfTitle;
    QPointer<QLabel> tfSubtitle;
    QPointer<QLabel> lfDetail;
    QPointer<QLabel> lfDate;
    QString iconName;
};

class ClinicalStatusViewContoller : public ViewController, public SlideMenuControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isSlideMenuEnabled MEMBER isSlideMenuEnabled)
    Q_PROPERTY(bool loadRecentClinicalStatus MEMBER loadRecentClinicalStatus)
    Q_PROPERTY(bool isAddNewCSEnable MEMBER isAddNewCSEnable)
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegate)
    Q_PROPERTY(QString prescriptionType READ prescriptionTypeText WRITE setPrescriptionType)
public:
    explicit ClinicalStatusViewContoller(QWidget* parent = nullptr);
    ~ClinicalStatusViewContoller() override;

    static constexpr int kFirstPageSize = 100;
    static constexpr int kNextPageSize = 20;

    bool isSlideMenuEnabled = true;
    bool loadRecentClinicalStatus = true;
    bool lastRequestReturnData = true;
    bool isAddNewCSEnable = false;
    std::shared_ptr<Contact> contact;
    QPointer<QPushButton> addCSButton;
    // Whoever takes the chosen prescription instead of the editor (a QObject implementing
    // ClinicalStatusViewContollerDelegate); none by default.
    ClinicalStatusViewContollerDelegate* delegate() const;
    QObject* delegateObject() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    std::optional<QString> prescriptionType;

    QPointer<QTableWidget> tableView;

    QString prescriptionTypeText() const { return prescriptionType.value_or(QString()); }
    void setPrescriptionType(const QString& type) { prescriptionType = type; }

    int numberOfRows() const;
    ClinicalStatusCustomCell* cellForRow(int row) const;
    // A row comes into view: the last one of a long store-wide list asks for the next page.
    void willDisplayRow(int row);
    void selectRow(int row);
    void insertNewObject();
    void createPrescription(const QString& type);
    void loadFirstPage();
    bool isPageRequestPending() const { return pageRequestPending_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void installAddButton();
    void listArrived(std::optional<bool> hadRows);
    void reloadTable();
    void fillCell(ClinicalStatusCustomCell* cell, const ClinicalStatus& status) const;
    void checkLastRowShown();

    bool pageRequestPending_ = false;
    QPointer<QObject> delegate_;
};
