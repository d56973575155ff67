// velmora-cli keymap.
#include "keymap_command.h"

#include "cli_io.h"

namespace velmora::cli {

int run_keymap(const QStringList& arguments)
{
    Q_UNUSED(arguments)
    print_error(QStringLiteral("keymap: not built yet"));
    return EXIT_USAGE;
}

} // namespace velmora::cli
