// How diff and show read a file: every map of it, or the one chosen by name or position, with a set's root
// keys and loose switches.
#ifndef VELMORA_CLI_SIDE_INPUT_H
#define VELMORA_CLI_SIDE_INPUT_H

#include "formats/map_side.h"

#include <optional>

namespace velmora::cli {

// The maps of `path`, read as the format named `from` (by the path's extension when empty; a set when no
// format claims it). With `choice` (a map's name, or its position from 1 where names repeat) only that map.
// With `one` the file must give exactly one map: a file of one map gives it whatever the choice, a file of
// several needs a choice. Reader warnings go to standard error when
// `warn`. Gives nullopt after writing the reason to standard error, with `status` EXIT_USAGE for a path that
// cannot be read or a map that cannot be chosen, EXIT_FOUND for content that is refused.
std::optional<std::vector<formats::MapSide>> read_map_sides(const QString& path, const QString& from,
                                                            const QString& choice, bool one, bool warn, int* status);

} // namespace velmora::cli

#endif
