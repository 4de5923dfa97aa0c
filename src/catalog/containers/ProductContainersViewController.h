#pragma once
#include "catalog/containers/StockTable.h"

#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class BarButtonItem;
class ProductContainer;
class QLabel;
struct WriteOutcome;

// One container of the list: its name, when it was made and its status word.
class ProductContainerCell : public QWidget
{
    Q_OBJECT
public:
    explicit ProductContainerCell(QWidget* parent = nullptr);

    QLabel* lfFileName;
    QLabel* lfDate;
    QLabel* lfFileStatus;
};

// The store's product containers, newest first, as the back office lists them each time the
// screen comes on screen. "+" starts a new container by its name (it reaches the back office
// only when saved on its details screen); in editing mode a container is deleted on the back
// office through the write road (ContainerWrites) and leaves the list once the back office has
// agreed (a refusal keeps it, with the reply's reasons; a failure after the screen left is
// told by a notice). A row opens its details.
//
// A main-menu screen ("Main", "productContainersViewController").
class ProductContainersViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ProductContainersViewController(QWidget* parent = nullptr);
    ~ProductContainersViewController() override;

    // ---- Outlets and state ----------------------------------------------------------------
    QPointer<StockTable> tableView;
    QList<std::shared_ptr<ProductContainer>> productContainers;
    QPointer<BarButtonItem> add;

    // ---- Actions --------------------------------------------------------------------------
    void addItem();
    void didSelectRow(int row);
    bool canEditRow(int row) const;
    void commitEditingStyle(StockTable::EditingStyle style, int row);
    void setEditing(bool editing, bool animated) override;

    // ---- Operations -----------------------------------------------------------------------
    void openContainer(const std::shared_ptr<ProductContainer>& container);
    void createContainer(const std::optional<QString>& name);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void reloadData();
    void containersLoaded(const std::optional<QList<std::shared_ptr<ProductContainer>>>& containers);
    void deleteAnswered(const std::shared_ptr<ProductContainer>& container, const WriteOutcome& outcome);
};
