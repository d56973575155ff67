// Expression maps (XML, root "InstrumentMap"): one map of sound slots.
#ifndef VELMORA_FORMATS_EXPRESSION_MAP_H
#define VELMORA_FORMATS_EXPRESSION_MAP_H

#include "formats/map_model.h"

namespace velmora::formats {

ReadOutcome read_expression_map(const QByteArray& content);
WriteOutcome write_expression_map(const ArticulationMap& map, const WriteOptions& options);

} // namespace velmora::formats

#endif
