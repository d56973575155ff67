// velmora-cli export.
#include "export_command.h"

#include "cli_io.h"

namespace velmora::cli {

int run_export(const QStringList& arguments)
{
    Q_UNUSED(arguments)
    print_error(QStringLiteral("export: not built yet"));
    return EXIT_USAGE;
}

} // namespace velmora::cli
