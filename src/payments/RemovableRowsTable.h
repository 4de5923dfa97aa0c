#pragma once
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

// A one-section table of text rows under a header, whose rows may offer a red "Remove" action
// while the table is in editing mode (the lists of payments and of the cart's vouchers). Each
// row is a cell named "cell" with its text in "textLabel" and its action in "btRemove".
class RemovableRowsTable : public QWidget
{
    Q_OBJECT
public:
    struct Row
    {
        QString text;
        QColor background;
        bool removable = false;
    };

    static constexpr int kRowHeight = 50;

    explicit RemovableRowsTable(QWidget* parent = nullptr);

    void setHeaderText(const QString& text);
    QString headerText() const;
    // Replaces every row.
    void setRows(const QList<Row>& rows);
    int rowCount() const { return int(rows_.size()); }
    QString rowText(int row) const;
    QColor rowBackground(int row) const;
    // The row's cell, and its Remove button (null for a row that offers none).
    QWidget* cellAt(int row) const;
    QPushButton* removeButton(int row) const;

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

Q_SIGNALS:
    // The Remove action of a row was chosen.
    void removeRequested(int row);

private:
    void showRemoveButtons();

    QLabel* header_;
    QListWidget* list_;
    QList<Row> rows_;
    bool editing_ = false;
};
