// velmora-cli maps.
#ifndef VELMORA_CLI_MAPS_COMMAND_H
#define VELMORA_CLI_MAPS_COMMAND_H

#include <QStringList>

namespace velmora::cli {

// Runs "velmora-cli maps" with the arguments that follow the command's name; gives the exit status.
int run_maps(const QStringList& arguments);

} // namespace velmora::cli

#endif
