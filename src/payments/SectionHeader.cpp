/*
 * Builds a caption label whose look is fixed here in code; Qt deletes it with `parent`, and
 * without one the caller owns it.
 */
#include "payments/SectionHeader.h"

#include <QLabel>

QLabel* makeSectionHeader(const QString& text, QWidget* parent)
{
    auto* header = new QLabel(text, parent);
    header->setObjectName(QStringLiteral("tableHeader"));
    header->setAlignment(Qt::AlignCenter);
    header->setMinimumHeight(44);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("background-color: rgb(239, 239, 244); color: black; font-size: 15px;"));
    return header;
}
