// Expression maps (XML, root "InstrumentMap"): one map of sound slots.
#ifndef VELMORA_FORMATS_EXPRESSION_MAP_H
#define VELMORA_FORMATS_EXPRESSION_MAP_H

#include "formats/map_model.h"

namespace velmora::formats {

ReadOutcome read_expression_map(const QByteArray& content);
// The two readings read_expression_map chooses between, for tests and fuzzing: the quick scanner alone
// (nullopt when it declines the content) and the full XML stream reader alone.
std::optional<ReadOutcome> scan_expression_map_only(const QByteArray& content);
ReadOutcome read_expression_map_fully(const QByteArray& content);
WriteOutcome write_expression_map(const ArticulationMap& map, const WriteOptions& options);

} // namespace velmora::formats

#endif
