#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;

// The row of the filter screens: a text on the left and a grey detail text on the right.
class FilterCell : public QWidget
{
    Q_OBJECT
public:
    explicit FilterCell(QWidget* parent = nullptr);

    QPointer<QLabel> textLabel;
    QPointer<QLabel> detailTextLabel;

    // The cell of `row` of `table`, made when the row has none.
    static FilterCell* of(QListWidget* table, int row, int height);
};
