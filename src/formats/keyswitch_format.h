// Key-switch lists (XML, root "Music.KeySwitchList"): one map, or one per folder.
#ifndef VELMORA_FORMATS_KEYSWITCH_FORMAT_H
#define VELMORA_FORMATS_KEYSWITCH_FORMAT_H

#include "formats/map_model.h"

namespace velmora::formats {

ReadOutcome read_keyswitch(const QByteArray& content);
WriteOutcome write_keyswitch(const ArticulationMap& map, const WriteOptions& options);

} // namespace velmora::formats

#endif
