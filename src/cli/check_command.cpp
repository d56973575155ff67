// velmora-cli check.
#include "check_command.h"

#include "cli_io.h"

namespace velmora::cli {

int run_check(const QStringList& arguments)
{
    Q_UNUSED(arguments)
    print_error(QStringLiteral("check: not built yet"));
    return EXIT_USAGE;
}

} // namespace velmora::cli
