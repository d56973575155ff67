// Reading the maps of a file for diff and show.
#include "side_input.h"

#include "cli_io.h"

namespace velmora::cli {

namespace {

// The position of the map chosen by name (a name held once) or by position from 1, or -1 with the fault.
int chosen_map(const std::vector<formats::MapSide>& sides, const QString& choice, QString* fault)
{
    // A name held by exactly one map wins, even over a number. With maps named "2" and "x", the
    // choice "2" gives index 0, not position 2. A repeated name falls through to the position
    // reading.
    const int count = static_cast<int>(sides.size());
    int named = -1;
    int times = 0;
    for (int i = 0; i < count; ++i)
        if (sides[static_cast<size_t>(i)].map.name == choice) {
            named = i;
            ++times;
        }
    if (times == 1)
        return named;
    bool is_number = false;
    // The choice is read as a whole number; it counts as a position only within 1..count.
    const int position = choice.toInt(&is_number);
    if (is_number && position >= 1 && position <= count)
        return position - 1;
    *fault = times > 1 ? QStringLiteral("%1 maps are named \"%2\": give the position").arg(times).arg(choice)
                       : QStringLiteral("no map is named \"%1\" and it is no position 1-%2").arg(choice).arg(count);
    return -1;
}

} // namespace

std::optional<std::vector<formats::MapSide>> read_map_sides(const QString& path, const QString& from,
                                                            const QString& choice, bool one, bool warn, int* status)
{
    // An empty from picks the format by the path's extension. show has already refused an unknown
    // non-empty name.
    const formats::MapFormat* format = from.isEmpty() ? formats::format_of_path(path) : formats::format_named(from);
    const std::optional<QByteArray> content = read_input(path);
    // A path that cannot be read is a usage error, not refused content.
    if (!content) {
        *status = EXIT_USAGE;
        return std::nullopt;
    }
    formats::SidesRead read = formats::read_sides(*content, format);
    // Refused content gives EXIT_FOUND, the only failure here that is not EXIT_USAGE.
    if (!read.ok()) {
        print_error(shown_argument(path) + QStringLiteral(": ") + read.refusal);
        *status = EXIT_FOUND;
        return std::nullopt;
    }
    if (warn)
        for (const QString& warning : read.warnings)
            print_error(shown_argument(path) + QStringLiteral(": warning: ") + warning);
    QString fault;
    // This branch comes before the choice, so with one set a single-map file is given whatever
    // --map says, even a name it does not hold.
    if (one && read.sides.size() == 1) {
        return std::move(read.sides);
    } else if (!choice.isEmpty()) {
        const int chosen = chosen_map(read.sides, choice, &fault);
        if (chosen >= 0)
            return std::vector<formats::MapSide>{std::move(read.sides[static_cast<size_t>(chosen)])};
    } else if (one && read.sides.size() != 1) {
        fault = read.sides.empty() ? QStringLiteral("the file holds no map")
                                   : QStringLiteral("the file holds %1 maps: choose one with --map NAME or POSITION "
                                                    "('velmora-cli maps' lists them)")
                                         .arg(read.sides.size());
    } else {
        // Without one and without a choice, every map of the file is given in file order.
        return std::move(read.sides);
    }
    // Reached from a failed choice, where chosen_map set the fault, or from the one-map rule.
    print_error(shown_argument(path) + QStringLiteral(": ") + fault);
    *status = EXIT_USAGE;
    return std::nullopt;
}

} // namespace velmora::cli
