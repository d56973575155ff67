// velmora-cli diff.
#ifndef VELMORA_CLI_DIFF_COMMAND_H
#define VELMORA_CLI_DIFF_COMMAND_H

#include <QStringList>

namespace velmora::cli {

// Runs "velmora-cli diff" with the arguments that follow the command's name; gives the exit status.
int run_diff(const QStringList& arguments);

} // namespace velmora::cli

#endif
