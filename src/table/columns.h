// The fifteen columns of the articulation table.
#ifndef VELMORA_TABLE_COLUMNS_H
#define VELMORA_TABLE_COLUMNS_H

#include <QStringList>

namespace velmora {

// The headers of the fifteen columns, in column order.
inline const QStringList COLUMN_HEADERS = {QStringLiteral("Art ID"),
                                           QStringLiteral("Art Name"),
                                           QStringLiteral("Art CH"),
                                           QStringLiteral("Out Type"),
                                           QStringLiteral("Out Selector"),
                                           QStringLiteral("Out Value"),
                                           QStringLiteral("Out Midi CH"),
                                           QStringLiteral("Switch Type"),
                                           QStringLiteral("Switch Selector"),
                                           QStringLiteral("Switch Mode"),
                                           QStringLiteral("Switch ValueStart"),
                                           QStringLiteral("Switch ValueEnd"),
                                           QStringLiteral("Art Symbol"),
                                           QStringLiteral("ID"),
                                           QStringLiteral("Switch ID")};

} // namespace velmora

#endif
