// Checking one file's content for velmora-cli check: a set as it is, another format map by map.
#include "check_content.h"

#include "check_locations.h"
#include "check_rules.h"
#include "map_input.h"

#include "files/articulation_set.h"
#include "files/set_check.h"
#include "formats/format_table.h"
#include "formats/set_format.h"
#include "plist/json_keys.h"
#include "plist/short_text.h"

#include <QJsonDocument>

namespace velmora::cli {

namespace {

// A JSON object or array, which people sometimes save under a .plist name.
bool is_json_document(const QByteArray& content)
{
    const QByteArray start = content.left(64).trimmed();
    if (!start.startsWith('{') && !start.startsWith('['))
        return false;
    // an object that states a key twice is JSON enough to say so, and is kept from the parser
    if (find_repeated_json_key(content))
        return true;
    QJsonParseError error;
    QJsonDocument::fromJson(content, &error);
    return error.error == QJsonParseError::NoError;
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

Finding unreadable(const QString& message)
{
    Finding f;
    f.rule = QStringLiteral("unreadable");
    f.severity = rule_severity(f.rule);
    f.message = message;
    return f;
}

// The findings of one set's check, of the rules kept; `map` and `label` name the map they belong to.
void add_findings(const SetCheck& check, const QSet<QString>& rules, bool set_rules, int map, const QString& label,
                  CheckedFile& file)
{
    for (const SetProblem& p : check.problems) {
        if (!rules.contains(p.rule) || (!set_rules && is_set_rule(p.rule)))
            continue;
        Finding f;
        f.rule = p.rule;
        f.severity = p.severity;
        f.articulation = p.articulation;
        f.switch_index = p.switch_index;
        f.message = p.message;
        if (p.articulation >= 0 && static_cast<size_t>(p.articulation) < check.row_names.size())
            f.row_name = short_text(check.row_names[static_cast<size_t>(p.articulation)]);
        f.map = map;
        f.map_label = label;
        file.findings.push_back(f);
    }
}

void check_set_file(const QByteArray& content, const QSet<QString>& rules, CheckedFile& file)
{
    const SetCheck check = check_set_content(content);
    file.articulations = check.articulations;
    file.switches = check.switches;
    if (check.not_a_set) {
        if (rules.contains(QStringLiteral("unreadable")))
            file.findings.push_back(unreadable(QLatin1String(NOT_A_SET)));
        return;
    }
    add_findings(check, rules, true, -1, QString(), file);
    for (Finding& f : file.findings) {
        if (f.rule != QLatin1String("unreadable"))
            continue;
        if (const std::optional<XmlFault> fault = find_xml_fault(content)) {
            // the editor's own reason stays; the parser's is added where it says more
            const QString reason = f.message.endsWith(fault->reason) ? QString() : fault->reason + QStringLiteral(": ");
            f.message += QStringLiteral(" (%1line %2, column %3)").arg(reason).arg(fault->line).arg(fault->column);
            f.line = fault->line;
            f.column = fault->column + 1;
        } else if (is_json_document(content)) {
            f.message += QStringLiteral(" (a JSON document, not a property list)");
        }
    }
    locate_findings(content, file.findings);
}

} // namespace

bool check_content(const QByteArray& content, const formats::MapFormat& format, const QString& choice,
                   const QSet<QString>& rules, CheckedFile& file)
{
    if (formats::is_set_format(format) && choice.isEmpty()) {
        check_set_file(content, rules, file);
        return true;
    }
    const formats::ReadOutcome read = format.read(content);
    QString fault;
    bool no_map = false;
    const std::optional<std::vector<int>> chosen =
        read.ok() ? formats::chosen_maps(read.maps, choice, true, &fault, &no_map) : std::nullopt;
    if (!read.ok() && formats::is_set_format(format)) {
        // a set the editor refuses is reported in the words of its box, wherever it stands
        check_set_file(content, rules, file);
        return true;
    }
    if (!read.ok() || no_map) {
        if (rules.contains(QStringLiteral("unreadable")))
            file.findings.push_back(unreadable(read.ok() ? fault : read.refusal));
        return true;
    }
    if (!chosen) {
        // the file is not checked: it counts with the paths that could not be opened
        print_error(one_line(file.path) + QStringLiteral(": ") + fault);
        file.opened = false;
        file.reason = fault;
        return false;
    }
    if (formats::is_set_format(format)) {
        check_set_file(content, rules, file);
        return true;
    }
    formats::WriteOptions options;
    options.file_name = file_name_of(file.path);
    const bool several = read.maps.size() > 1;
    for (const int m : *chosen) {
        const formats::ArticulationMap& map = read.maps[static_cast<size_t>(m)];
        const formats::WriteOutcome written = formats::write_map(formats::map_formats().front(), map, options);
        if (!written.ok()) {
            if (rules.contains(QStringLiteral("unreadable")))
                file.findings.push_back(unreadable(
                    (several ? formats::map_label(m, map.name) + QStringLiteral(": ") : QString()) + written.refusal));
            continue;
        }
        const SetCheck one = check_set_content(written.bytes);
        add_findings(one, rules, false, several ? m : -1, several ? formats::map_label(m, map.name) : QString(), file);
        file.articulations += one.articulations;
        file.switches += one.switches;
    }
    return true;
}

} // namespace velmora::cli
