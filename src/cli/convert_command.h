// velmora-cli convert.
#ifndef VELMORA_CLI_CONVERT_COMMAND_H
#define VELMORA_CLI_CONVERT_COMMAND_H

#include <QStringList>

namespace velmora::cli {

// Runs "velmora-cli convert" with the arguments that follow the command's name; gives the exit status.
int run_convert(const QStringList& arguments);

} // namespace velmora::cli

#endif
