#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>

// The row of a customer's documents list: name, date and type, filled by the list's screen.
class DocumentCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentCustomCell(QWidget* parent = nullptr);

    QLabel* lfName() const { return name_; }
    QLabel* lfDate() const { return date_; }
    QLabel* lfType() const { return type_; }

private:
    QPointer<QLabel> name_;
    QPointer<QLabel> date_;
    QPointer<QLabel> type_;
};

// The row of the product list: the product's picture, title and subtitle.
class ProductCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit ProductCustomCell(QWidget* parent = nullptr);

    QLabel* productImage() const { return image_; }
    QLabel* productTitle() const { return title_; }
    QLabel* productSubtitle() const { return subtitle_; }

private:
    QPointer<QLabel> image_;
    QPointer<QLabel> title_;
    QPointer<QLabel> subtitle_;
};
