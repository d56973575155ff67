// Reading any map format where a command needs a set.
#include "map_input.h"

#include "cli_io.h"
#include "formats/format_table.h"
#include "formats/set_format.h"

#include <QFileInfo>

namespace velmora::cli {

namespace {

// The format of a path, nullptr for a set (and for an extension no format has, read as a set as always).
const formats::MapFormat* other_format(const QString& path)
{
    const formats::MapFormat* format = formats::format_of_path(path);
    return format && format->read != formats::read_set ? format : nullptr;
}

// The rules about a set's own keys, which a set converted from another format always satisfies or which
// mean nothing there.
bool is_set_rule(const QString& rule)
{
    static const QStringList set_rules{QStringLiteral("duplicate-id"), QStringLiteral("orphan-switch"),
                                       QStringLiteral("unknown-mode"), QStringLiteral("wrong-kind"),
                                       QStringLiteral("lost-on-save"), QStringLiteral("too-many-rows")};
    return set_rules.contains(rule);
}

} // namespace

std::optional<QByteArray> read_input_as_set(const QString& path, int* status)
{
    const std::optional<QByteArray> content = read_input(path);
    if (!content) {
        *status = EXIT_USAGE;
        return std::nullopt;
    }
    const formats::MapFormat* format = other_format(path);
    if (!format)
        return content;
    const formats::ReadOutcome read = format->read(*content);
    for (const QString& warning : read.warnings)
        print_error(path + QStringLiteral(": warning: ") + warning);
    if (!read.ok() || read.maps.empty()) {
        print_error(path + QStringLiteral(": ") + (read.ok() ? QStringLiteral("the file holds no map") : read.refusal));
        *status = EXIT_FOUND;
        return std::nullopt;
    }
    if (read.maps.size() > 1)
        print_error(path + QStringLiteral(": warning: the file holds %1 maps; the first, \"%2\", is read")
                               .arg(read.maps.size())
                               .arg(read.maps.front().name));
    formats::WriteOptions options;
    options.file_name = QFileInfo(path).fileName();
    return formats::write_set(read.maps.front(), options).bytes;
}

bool is_set_path(const QString& path)
{
    return other_format(path) == nullptr;
}

SetCheck check_map_content(const QString& path, const QByteArray& content)
{
    const formats::MapFormat* format = other_format(path);
    if (!format)
        return check_set_content(content);
    SetCheck check;
    const formats::ReadOutcome read = format->read(content);
    if (!read.ok()) {
        SetProblem problem;
        problem.rule = QStringLiteral("unreadable");
        problem.severity = rule_severity(problem.rule);
        problem.message = read.refusal;
        check.problems.push_back(problem);
        return check;
    }
    formats::WriteOptions options;
    options.file_name = QFileInfo(path).fileName();
    for (size_t m = 0; m < read.maps.size(); ++m) {
        const formats::ArticulationMap& map = read.maps[m];
        const SetCheck one = check_set_content(formats::write_set(map, options).bytes);
        const QString prefix =
            read.maps.size() > 1 ? QStringLiteral("map %1 \"%2\": ").arg(m + 1).arg(map.name) : QString();
        for (SetProblem problem : one.problems) {
            if (is_set_rule(problem.rule))
                continue;
            problem.message.prepend(prefix);
            if (problem.articulation >= 0)
                problem.articulation += check.articulations;
            if (problem.switch_index >= 0)
                problem.switch_index += check.switches;
            if (problem.other >= 0)
                problem.other += problem.switch_index >= 0 ? check.switches : check.articulations;
            check.problems.push_back(problem);
        }
        check.articulations += one.articulations;
        check.switches += one.switches;
        check.row_names.insert(check.row_names.end(), one.row_names.begin(), one.row_names.end());
    }
    return check;
}

} // namespace velmora::cli
