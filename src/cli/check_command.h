// velmora-cli check.
#ifndef VELMORA_CLI_CHECK_COMMAND_H
#define VELMORA_CLI_CHECK_COMMAND_H

#include <QStringList>

namespace velmora::cli {

// Runs "velmora-cli check" with the arguments that follow the command's name; gives the exit status.
int run_check(const QStringList& arguments);

// The program's arguments as the system gave them, so a PATH whose name is not UTF-8 (which Qt's decoded
// arguments cannot spell) is still found.
void remember_native_arguments(int argc, char* argv[]);

} // namespace velmora::cli

#endif
