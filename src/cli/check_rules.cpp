// The rule table of velmora-cli check and the choice of rules for a run.
#include "check_rules.h"

#include <algorithm>

namespace velmora::cli {

namespace {

CheckRule rule(const char* name, const char* summary, const char* explanation)
{
    // The severity is not written in the table: rule_severity supplies it by name. Names are read
    // as Latin-1, while summaries and explanations are read as UTF-8.
    const QString rule_name = QString::fromLatin1(name);
    return CheckRule{rule_name, rule_severity(rule_name), QString::fromUtf8(summary), QString::fromUtf8(explanation)};
}

std::vector<CheckRule> make_rules()
{
    // The table order is the order check_rules() gives to listings, to severity expansion and to
    // SARIF rule indexes. Names must stay lowercase, because add_entry lowercases what the user
    // typed before find_rule compares it exactly.
    return {
        rule("unreadable", "the file is not an articulation set the editor can load",
             "The file is not a property list, is damaged, or holds something the editor refuses to load (a\n"
             "root that is no dictionary, an articulation that is no dictionary). Nothing else is checked.\n"
             "Why: the editor and the workstation cannot open it.\n"
             "Fix: restore the file from a copy, or save it again from the workstation. For XML, the message\n"
             "names the line and column of the first fault.\n"
             "Example: <dict><key>Name</key><string>Strings</dict>  (mismatched tag)"),
        rule("duplicate-id", "two articulations share an \"ID\", so both show the same switch",
             "Two articulations have the same \"ID\". Switches are paired with articulations by \"ID\", so\n"
             "both rows show the first matching switch.\n"
             "Why: the second articulation answers its neighbour's keyswitch.\n"
             "Fix: give each articulation its own \"ID\" and its switch the same one.\n"
             "Example: rows 1 and 2 both with <key>ID</key><integer>1001</integer>"),
        rule("duplicate-articulation-id", "two articulations share an \"ArticulationID\"",
             "Two articulations have the same \"ArticulationID\", the number a host uses to name them.\n"
             "Why: the host cannot tell the two apart; automation recorded for one plays the other.\n"
             "Fix: number the articulations 1, 2, 3, ... (Batch Increase in the editor does it).\n"
             "Example: rows 1 and 3 both with <key>ArticulationID</key><integer>1</integer>"),
        rule("switch-conflict", "two switches answer the same incoming event",
             "Two switches have the same \"Status\" and \"MB1\" and overlapping \"ValueLow\"-\"ValueHigh\"\n"
             "ranges (a missing bound counts as 0 or 127).\n"
             "Why: one played key or controller value selects two articulations; only one wins.\n"
             "Fix: give each switch its own key or controller, or ranges that do not overlap.\n"
             "Example: two switches \"Note On\" with \"MB1\" 24 and no value range"),
        rule("out-of-range", "a MIDI number lies outside its range",
             "A note, controller or value lies outside 0-127, a stored channel outside 0-15 (shown 1-16),\n"
             "or a switch's \"ValueLow\" lies above its \"ValueHigh\".\n"
             "Why: no MIDI event can carry the number; the host clamps it or ignores the event. A save\n"
             "may empty such a note; this rule reports it and lost-on-save does not again.\n"
             "Fix: enter a number inside the range.\n"
             "Example: <key>MB1</key><integer>200</integer>"),
        rule("orphan-switch", "a switch whose \"ID\" matches no articulation",
             "A switch's \"ID\" matches no articulation's \"ID\".\n"
             "Why: the switch is never shown in the editor and a save drops it.\n"
             "Fix: give it the \"ID\" of the articulation it selects, or delete it.\n"
             "Example: a switch with <key>ID</key><integer>1009</integer> and no articulation 1009"),
        rule("unknown-status", "a \"Status\" the editor does not offer",
             "An output or switch \"Status\" is none of the editor's statuses (\"Note On\", \"Controller\",\n"
             "...); the message suggests the one that differs only in case or spaces.\n"
             "Why: the editor shows an empty status, and a save loses the event's note (reported here,\n"
             "not again under lost-on-save).\n"
             "Fix: write the status exactly as the editor offers it.\n"
             "Example: <string>Note ON</string> where \"Note On\" is meant"),
        rule("unknown-mode", "a switch \"Mode\" the editor does not offer",
             "A switch's \"Mode\" is none of the editor's modes.\n"
             "Why: the editor shows an empty mode and the host falls back to its default.\n"
             "Fix: choose one of the editor's modes.\n"
             "Example: <key>Mode</key><string>Latch</string>"),
        rule("wrong-kind", "a value of another kind than the key holds",
             "A key holds a value of another kind than the format gives it: a text where an integer belongs,\n"
             "a real channel, an \"Output\" that is neither an array nor a dictionary. A save converts such\n"
             "a value or leaves it out (with a status, also the note beside it); that is reported here, not\n"
             "again under lost-on-save. \"SwitchingEnabled\" is lost-on-save's, whatever it holds: a save\n"
             "writes 1 in its place.\n"
             "Why: hosts read such values differently or not at all.\n"
             "Fix: write the value in its kind: <integer>3</integer>, not <string>3</string>.\n"
             "Example: <key>MidiChannel</key><string>2</string>"),
        rule("lost-on-save", "what the editor's Save would drop or change",
             "The editor's Save writes only the keys it knows and one output event per articulation; this\n"
             "rule names what a save would drop, empty, convert or add, counted per articulation, switch and\n"
             "root. A value another rule reports (wrong-kind, out-of-range, unknown-status, empty-name)\n"
             "and a switch orphan-switch reports are left to that rule; \"SwitchingEnabled\" is this rule's.\n"
             "Why: saving the set from the editor changes it in ways a musician may not expect.\n"
             "Fix: nothing, when the change is wanted; otherwise keep editing that set in the workstation.\n"
             "Example: a root key \"OctaveOffset\" (dropped), \"SwitchingEnabled\" false (turned into 1)"),
        rule("duplicate-output", "two articulations send the same output events",
             "An articulation sends exactly the same output events as an earlier one.\n"
             "Why: the instrument plays the same articulation for both rows, usually a copied row that\n"
             "was never changed.\n"
             "Fix: give the row its own keyswitch or controller value, or delete it.\n"
             "Example: rows 8 and 18 both send \"Note On\" with \"MB1\" 31"),
        rule("empty-name", "an articulation without a name",
             "An articulation has no \"Name\", or an empty one.\n"
             "Why: the host's articulation menu shows an empty entry. A save leaves an empty \"Name\" out;\n"
             "that is reported here, not again under lost-on-save.\n"
             "Fix: name the articulation.\n"
             "Example: <key>Name</key><string></string>"),
        rule("too-many-rows", "more articulations than the editor adds rows for",
             "The set has more than 128 articulations.\n"
             "Why: the editor loads them all but adds no row past 128.\n"
             "Fix: split the set into two.\n"
             "Example: a set of 129 articulations"),
    };
}

QStringList rule_names()
{
    // Collects the rule names in table order, as the candidates for nearest_word suggestions.
    QStringList names;
    for (const CheckRule& r : check_rules())
        names << r.name;
    return names;
}

// Computes the Levenshtein distance with two rolling rows. previous holds the costs for a's first
// i characters against every prefix of b, and current builds the row for i+1. The comparison is
// case-sensitive per QChar, so callers lowercase first. For example, "dupliate-id" against
// "duplicate-id" is 1, one insertion.
int edit_distance(const QString& a, const QString& b)
{
    std::vector<int> previous(static_cast<size_t>(b.size()) + 1);
    std::vector<int> current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (int i = 0; i < a.size(); ++i) {
        current[0] = i + 1;
        for (int j = 0; j < b.size(); ++j) {
            const size_t k = static_cast<size_t>(j);
            const int replace = previous[k] + (a.at(i) == b.at(j) ? 0 : 1);
            // Takes the cheapest of deleting a's character, inserting b's character, and keeping
            // or replacing it.
            current[k + 1] = std::min({previous[k + 1] + 1, current[k] + 1, replace});
        }
        // After the swap, previous holds the finished row, so previous.back() is the distance
        // between a and b.
        previous.swap(current);
    }
    return previous.back();
}

// Adds the rules an entry names to `into`; false for an unknown entry.
bool add_entry(const QString& entry, QSet<QString>& into)
{
    // Trims and lowercases the entry, so "Error" and " duplicate-id " are both accepted. The two
    // severity words are tested before rule names.
    const QString word = entry.trimmed().toLower();
    if (word == QLatin1String("error") || word == QLatin1String("warning")) {
        // Expands a severity word into every rule of that severity in the table.
        const Severity severity = word == QLatin1String("error") ? Severity::error : Severity::warning;
        for (const CheckRule& r : check_rules()) {
            if (r.severity == severity)
                into.insert(r.name);
        }
        return true;
    }
    // An unknown name leaves into untouched.
    if (!find_rule(word))
        return false;
    into.insert(word);
    return true;
}

bool add_entries(const QStringList& entries, QSet<QString>& into, QString* reason)
{
    for (const QString& entry : entries) {
        // Blank entries are skipped without error. The loop stops at the first unknown entry, so
        // later entries go unchecked, while into keeps what earlier entries added.
        if (entry.trimmed().isEmpty() || add_entry(entry, into))
            continue;
        *reason = QStringLiteral("unknown rule '%1'").arg(entry.trimmed());
        const QString near = nearest_word(entry.trimmed().toLower(), rule_names());
        if (!near.isEmpty())
            *reason += QStringLiteral(" (did you mean '%1'?)").arg(near);
        return false;
    }
    return true;
}

} // namespace

const std::vector<CheckRule>& check_rules()
{
    // Built once, on the first call. References and the pointers find_rule returns into it stay
    // valid for the rest of the run.
    static const std::vector<CheckRule> rules = make_rules();
    return rules;
}

const CheckRule* find_rule(const QString& name)
{
    // Compares names exactly and case-sensitively, so callers with user input lowercase it first.
    for (const CheckRule& r : check_rules()) {
        if (r.name == name)
            return &r;
    }
    return nullptr;
}

bool choose_rules(const QStringList& select, const QStringList& ignore, QSet<QString>* chosen, QString* reason)
{
    QSet<QString> selected;
    // Both lists are checked before chosen is cleared, so a false return leaves chosen as it was.
    if (!add_entries(select, selected, reason))
        return false;
    QSet<QString> ignored;
    if (!add_entries(ignore, ignored, reason))
        return false;
    // A select list holding only blank entries means every rule, not none.
    const bool narrowed =
        std::any_of(select.begin(), select.end(), [](const QString& s) { return !s.trimmed().isEmpty(); });
    chosen->clear();
    for (const CheckRule& r : check_rules()) {
        // Ignore wins over select. For example, --select error with --ignore naming one error rule
        // gives every other error rule.
        if ((!narrowed || selected.contains(r.name)) && !ignored.contains(r.name))
            chosen->insert(r.name);
    }
    return true;
}

QString nearest_word(const QString& word, const QStringList& candidates)
{
    QString best;
    // A candidate must lie within max(2, length/3) edits. For "dupe" (4 characters) that is at
    // most 2, and for a 12-character word at most 4.
    int best_distance = std::max(2, static_cast<int>(word.size()) / 3) + 1;
    for (const QString& candidate : candidates) {
        // A candidate that begins with a word of three or more characters counts as distance 1, so
        // "orph" suggests "orphan-switch". Only a strictly smaller distance replaces the best, so
        // ties keep the earlier candidate in table order.
        const int distance = candidate.startsWith(word) && word.size() >= 3 ? 1 : edit_distance(word, candidate);
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

QString rules_listing()
{
    QString out;
    for (const CheckRule& r : check_rules()) {
        // Pads the name to 27 columns and the severity to 9, so summaries line up. A longer name
        // is not cut and pushes its line's summary right.
        out += r.name.leftJustified(27);
        out += (r.severity == Severity::error ? QStringLiteral("error    ") : QStringLiteral("warning  "));
        out += r.summary;
        out += QLatin1Char('\n');
    }
    return out;
}

QString rule_explanation(const CheckRule& r)
{
    // Produces the form "NAME (error): SUMMARY", then a blank line, then the explanation, ending
    // with a newline.
    return r.name + QStringLiteral(" (") +
           (r.severity == Severity::error ? QStringLiteral("error") : QStringLiteral("warning")) +
           QStringLiteral("): ") + r.summary + QStringLiteral("\n\n") + r.explanation + QLatin1Char('\n');
}

} // namespace velmora::cli
