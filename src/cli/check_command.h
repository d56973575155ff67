// velmora-cli check.
#ifndef VELMORA_CLI_CHECK_COMMAND_H
#define VELMORA_CLI_CHECK_COMMAND_H

#include <QStringList>

namespace velmora::cli {

// Runs "velmora-cli check" with the arguments that follow the command's name; gives the exit status.
int run_check(const QStringList& arguments);

} // namespace velmora::cli

#endif
