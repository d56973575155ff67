// Articulation-map lists (JSON, {"ArticulationMaps": [...]}): each entry is a map.
#ifndef VELMORA_FORMATS_ARTMAP_FORMAT_H
#define VELMORA_FORMATS_ARTMAP_FORMAT_H

#include "formats/map_model.h"

namespace velmora::formats {

ReadOutcome read_artmap(const QByteArray& content);
WriteOutcome write_artmap(const ArticulationMap& map, const WriteOptions& options);

// A JSON string literal for `text` in UTF-8: quotes, backslashes and control characters escaped.
QByteArray json_quoted(const QString& text);

} // namespace velmora::formats

#endif
