#pragma once
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>

class Contact;
class Document;
class DocumentCustomCell;
class QTableWidget;

// The documents the back office keeps for one customer, newest first: a row opens it in the
// document viewer ("documentDetailViewController"), the add button opens the screen that adds
// one ("addDocumentViewController"). The list is read again each time the screen appears.
//
// Made by identifier ("Main", "documentsViewController"); the opener sets, by property:
//   contact  std::shared_ptr<Contact>, the customer
class DocumentsViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
public:
    explicit DocumentsViewController(QWidget* parent = nullptr);
    ~DocumentsViewController() override;

    QPointer<QTableWidget> tableView;
    std::shared_ptr<Contact> contact;
    QList<std::shared_ptr<Document>> documents;

    void insertNewObject();
    void selectRow(int row);
    void reloadData();
    DocumentCustomCell* cellAt(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void loadDocuments();
    void showLoadFailure();
};
