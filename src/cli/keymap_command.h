// velmora-cli keymap.
#ifndef VELMORA_CLI_KEYMAP_COMMAND_H
#define VELMORA_CLI_KEYMAP_COMMAND_H

#include <QStringList>

namespace velmora::cli {

// Runs "velmora-cli keymap" with the arguments that follow the command's name; gives the exit status.
int run_keymap(const QStringList& arguments);

} // namespace velmora::cli

#endif
