// The keyboard map of a set as one HTML page: the SVG picture embedded, with the events on the keys, the
// events beside them and the conflicts as tables. No scripts and no external files.
#ifndef VELMORA_KEYMAP_KEYMAP_HTML_H
#define VELMORA_KEYMAP_KEYMAP_HTML_H

#include "keymap_model.h"

#include <QByteArray>

namespace velmora::keymap {

// Gives the page as UTF-8 HTML text; `range` chooses the keys the picture shows.
QByteArray keymap_html(const KeymapModel& model, RangeMode range);

} // namespace velmora::keymap

#endif
