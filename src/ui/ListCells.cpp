/*
 * Builds two kinds of list row out of labels. The constructors only name the labels and lay them
 * out; they start empty, and whoever uses the row fills them through the accessors.
 */
#include "ui/ListCells.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QLabel* namedLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The object name is what style sheets and findChild() can select the label by.
    label->setObjectName(QString::fromLatin1(name));
    // The cells show the back office's names and codes: as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}
}

DocumentCustomCell::DocumentCustomCell(QWidget* parent)
    : QWidget(parent)
    , name_(namedLabel("lfName", this))
    , date_(namedLabel("lfDate", this))
    , type_(namedLabel("lfType", this))
{
    setObjectName(QStringLiteral("documentCell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    // Stretch 1 gives the spare width to the name; date and type stay near their natural size.
    layout->addWidget(name_, 1);
    layout->addWidget(date_);
    layout->addWidget(type_);
}

ProductCustomCell::ProductCustomCell(QWidget* parent)
    : QWidget(parent)
    , image_(namedLabel("productImage", this))
    , title_(namedLabel("productTitle", this))
    , subtitle_(namedLabel("productSubtitle", this))
{
    setObjectName(QStringLiteral("productCell"));
    image_->setFixedSize(60, 60);
    // The picture is stretched to fill the 60 x 60 square, whatever its proportions.
    image_->setScaledContents(true);
    auto* texts = new QVBoxLayout;
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->addWidget(image_);
    layout->addLayout(texts, 1);
}
