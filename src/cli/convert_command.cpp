// velmora-cli convert.
#include "convert_command.h"

#include "cli_io.h"

namespace velmora::cli {

int run_convert(const QStringList& arguments)
{
    Q_UNUSED(arguments)
    print_error(QStringLiteral("convert: not built yet"));
    return EXIT_USAGE;
}

} // namespace velmora::cli
