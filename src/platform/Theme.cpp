#include "platform/Theme.h"

#include <QList>
#include <QPair>

namespace Theme {

QString resolve(QString styleSheet)
{
    // Longest names first, so that "@brand" does not eat the start of "@brandDark".
    static const QList<QPair<QString, QColor>> names{
        {QStringLiteral("@disabledTitle"), disabledTitle},
        {QStringLiteral("@brandDark"), brandDark},
        {QStringLiteral("@brand"), brand},
        {QStringLiteral("@text"), text},
    };
    for (const auto& [name, colour] : names)
        styleSheet.replace(name, colour.name(QColor::HexRgb));
    return styleSheet;
}

}
