// Drop-down lists wide enough for their longest entry: a list as narrow as its cell cuts entries to
// "Perma…gger)", which hides the difference between two of them.
#include "fit_popup_width.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace velmora {

void fit_popup_width(QComboBox& combo)
{
    QAbstractItemView* list = combo.view();
    const QFontMetrics metrics(list->font());
    // the list's own item delegate knows the margins the current style puts around a text; the font's
    // measure with the item view's text margins is the floor for a delegate that answers less
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    int entries = list->sizeHintForColumn(combo.modelColumn());
    for (int row = 0; row < combo.count(); ++row)
        entries = std::max(entries, metrics.horizontalAdvance(combo.itemText(row)) + 2 * margin);
    // room for the scroll bar, always: the list scrolls when it has more entries than it shows at once, and
    // also when the screen is too short for them, which is only known as it opens
    const int scroll_bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());
    const int width = entries + 2 * list->frameWidth() + scroll_bar;
    list->setMinimumWidth(width);
}

} // namespace velmora
