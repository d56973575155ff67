// velmora-cli show.
#ifndef VELMORA_CLI_SHOW_COMMAND_H
#define VELMORA_CLI_SHOW_COMMAND_H

#include <QStringList>

namespace velmora::cli {

// Runs "velmora-cli show" with the arguments that follow the command's name; gives the exit status.
int run_show(const QStringList& arguments);

} // namespace velmora::cli

#endif
