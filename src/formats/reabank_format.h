// Bank files with articulation annotations (text, LF or CRLF): each bank is a map.
#ifndef VELMORA_FORMATS_REABANK_FORMAT_H
#define VELMORA_FORMATS_REABANK_FORMAT_H

#include "formats/map_model.h"

namespace velmora::formats {

ReadOutcome read_reabank(const QByteArray& content);
WriteOutcome write_reabank(const ArticulationMap& map, const WriteOptions& options);

} // namespace velmora::formats

#endif
