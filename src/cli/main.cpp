// velmora-cli: checks, converts and exports articulation sets, and draws their keyboard maps, without a window.
#include "check_command.h"
#include "check_rules.h"
#include "cli_help.h"
#include "cli_io.h"
#include "convert_command.h"
#include "diff_command.h"
#include "export_command.h"
#include "keymap_command.h"
#include "maps_command.h"
#include "show_command.h"

#include "base/platform_files.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// The commands listed here are the ones run dispatches and the ones nearest_word may suggest; help
// and --help write this text to standard output, while a run with no command writes it to standard
// error.
const char USAGE[] = "Usage: velmora-cli COMMAND [OPTIONS] ...\n"
                     "\n"
                     "Checks, converts and exports articulation sets (XML or binary property lists) and draws their\n"
                     "keyboard maps.\n"
                     "\n"
                     "Commands:\n"
                     "  check    report the problems of sets, each with its rule name\n"
                     "  convert  convert a map between sets, other hosts' maps and tables\n"
                     "  diff     show what changed between two maps, one line per change\n"
                     "  export   write the table of a set as CSV, TSV, JSON or Markdown\n"
                     "  keymap   draw the keyswitches and switches of a set on a keyboard\n"
                     "  maps     list the maps a file holds\n"
                     "  show     print a map as plain, stable text (for git's textconv)\n"
                     "\n"
                     "Run 'velmora-cli COMMAND --help' or 'velmora-cli help COMMAND' for a command's options.\n"
                     "  -h, --help     show this help\n"
                     "  -v, --version  show the version\n";

// Gets the arguments without the program's name and returns the exit status. The steps run in
// order: no command, the "help COMMAND" rewrite, general help and version, the commands, and then
// unknown. Command names match exactly and are case-sensitive.
int run(QStringList arguments)
{
    if (arguments.isEmpty()) {
        velmora::cli::print_error(QStringLiteral("no command given"));
        std::fputs(USAGE, stderr);
        return velmora::cli::EXIT_USAGE;
    }
    // The command word is taken off, so each run_* function sees only its own options and
    // operands.
    QString command = arguments.takeFirst();
    // "help COMMAND" is "COMMAND --help"
    if (command == QLatin1String("help") && !arguments.isEmpty()) {
        // Anything after the command name is dropped. For example, "help check a.plist" runs as
        // "check --help", and "help help" leaves the command "help", which prints the general
        // usage just below.
        command = arguments.takeFirst();
        arguments = QStringList{QStringLiteral("--help")};
    }
    // A bare "help" gets here unchanged, because the rewrite above needs a word after it.
    if (command == QLatin1String("-h") || command == QLatin1String("--help") || command == QLatin1String("help")) {
        std::fputs(USAGE, stdout);
        return velmora::cli::EXIT_DONE;
    }
    if (command == QLatin1String("-v") || command == QLatin1String("--version")) {
        // VELMORA_VERSION is pasted between the two literals, so it must expand to a string
        // literal.
        std::fputs("velmora-cli " VELMORA_VERSION "\n", stdout);
        return velmora::cli::EXIT_DONE;
    }
    if (command == QLatin1String("check"))
        return velmora::cli::run_check(arguments);
    if (command == QLatin1String("convert"))
        return velmora::cli::run_convert(arguments);
    if (command == QLatin1String("diff"))
        return velmora::cli::run_diff(arguments);
    if (command == QLatin1String("show"))
        return velmora::cli::run_show(arguments);
    if (command == QLatin1String("export"))
        return velmora::cli::run_export(arguments);
    if (command == QLatin1String("keymap"))
        return velmora::cli::run_keymap(arguments);
    if (command == QLatin1String("maps"))
        return velmora::cli::run_maps(arguments);
    // An empty result means no command was close enough to suggest, and then only the
    // unknown-command error is written.
    const QString near = velmora::cli::nearest_word(
        command, {QStringLiteral("check"), QStringLiteral("convert"), QStringLiteral("export"),
                  QStringLiteral("keymap"), QStringLiteral("maps"), QStringLiteral("diff"), QStringLiteral("show")});
    velmora::cli::print_error(QStringLiteral("unknown command '%1'").arg(command) +
                              (near.isEmpty() ? QString() : QStringLiteral(" (did you mean '%1'?)").arg(near)));
    velmora::cli::print_help_hint(QString());
    return velmora::cli::EXIT_USAGE;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before QCoreApplication::arguments() is read below.
    QCoreApplication app(argc, argv);
    velmora::cli::remember_native_arguments(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    // a write beyond the file-size limit fails with its reason instead of ending the run
    velmora::platform::keep_running_past_file_size_limit();
    QStringList arguments = QCoreApplication::arguments();
    // This drops the program's own path, so run sees the command first.
    arguments.removeFirst();
    // The command's status is kept but not returned yet, because output flushed at the end can
    // still fail.
    const int status = run(arguments);
    // output cut short (a full disk, a closed pipe) never ends in success, whatever the command found
    return velmora::cli::finish_standard_output() ? status : velmora::cli::EXIT_USAGE;
}
