// velmora-cli export.
#ifndef VELMORA_CLI_EXPORT_COMMAND_H
#define VELMORA_CLI_EXPORT_COMMAND_H

#include <QStringList>

namespace velmora::cli {

// Runs "velmora-cli export" with the arguments that follow the command's name; gives the exit status.
int run_export(const QStringList& arguments);

} // namespace velmora::cli

#endif
