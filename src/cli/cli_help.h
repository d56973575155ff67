// The words every command of velmora-cli shares for a usage error: the hint to its help, and Qt's parser
// messages in the tool's own style.
#ifndef VELMORA_CLI_CLI_HELP_H
#define VELMORA_CLI_CLI_HELP_H

#include <QString>

class QCommandLineParser;

namespace velmora::cli {

// Writes "Run 'velmora-cli COMMAND --help' for its options." to standard error ("velmora-cli --help"
// for no command).
void print_help_hint(const QString& command);

// A message of QCommandLineParser as the tool writes its own: "Unknown option 'fast'." becomes
// "unknown option '--fast'".
QString cli_message(const QString& parser_text);

// The usage fault of -o/--output, or "": given twice, or given as an empty name.
QString output_fault(const QCommandLineParser& parser);

} // namespace velmora::cli

#endif
