// The problems of an articulation set, each under a stable rule name: what the editor would refuse, what
// confuses a host (duplicate IDs, conflicting switches, values out of range) and what a save would lose.
// Widget-free: velmora-cli's check and keymap use these rules.
#ifndef VELMORA_FILES_SET_CHECK_H
#define VELMORA_FILES_SET_CHECK_H

#include "plist/plist_value.h"
#include "plist/short_text.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace velmora {

enum class Severity { error, warning };

// One problem: its rule name ("duplicate-id", ...), its severity, the position of the articulation and of
// the switch it concerns in the file's arrays (from 0; -1 for none), a one-line message, and for a rule that
// pairs an item with an earlier one of its array (duplicate-id, duplicate-articulation-id, switch-conflict,
// duplicate-output) the position of that earlier articulation or switch, the one the message names (-1 for
// the other rules).
struct SetProblem {
    QString rule;
    Severity severity = Severity::warning;
    int articulation = -1;
    int switch_index = -1;
    QString message;
    int other = -1;
};

// The outcome of checking one set: the lengths of its two arrays (0 for an unreadable set), the text each
// row's "Art Name" cell shows after a load, and its problems, the file's own first, then by articulation,
// then by switch.
struct SetCheck {
    int articulations = 0;
    int switches = 0;
    bool not_a_set = false; // read, but a property list without an "Articulations" array
    std::vector<QString> row_names;
    std::vector<SetProblem> problems;
};

// The severity every rule has: "error" for unreadable, duplicate-id, duplicate-articulation-id,
// switch-conflict and out-of-range; "warning" for the others.
Severity rule_severity(const QString& rule);

// Checks the content of a file: `unreadable` with the editor's box text when read_articulation_set refuses
// it, otherwise every rule of check_set.
SetCheck check_set_content(const QByteArray& content);

// Every rule over a root that read_articulation_set accepted. Never fails.
std::vector<SetProblem> check_set(const PlistValue& root);

// switch-conflict: every dictionary switch that answers the same incoming event as an earlier one: the same
// "Status" text and "MB1" (missing counts as 0) and overlapping "ValueLow"-"ValueHigh" ranges (a missing
// bound counts as 0 or 127). One problem per later switch, naming the first earlier one it meets (`other`);
// with `every_pair`, one problem for each earlier switch it overlaps (the keyboard map marks them all).
std::vector<SetProblem> find_switch_conflicts(const PlistValue& switches, bool every_pair = false);

// duplicate-output: every articulation whose output events (its "Output" array, or the dictionary given
// instead) equal an earlier articulation's, in the same order and with the same keys in the same order,
// naming the first such articulation (`other`); articulations without events are left alone.
std::vector<SetProblem> find_duplicate_outputs(const PlistValue& articulations);

// How check's rules tell two IDs or "MB1"s apart: a text that is equal for two values exactly when their
// kinds are and the texts a cell shows of them are.
QString comparison_key(const PlistValue& value);

// The equality pairing uses (see id_value: numbers by their value, a NaN equal to nothing), made without
// writing a text for a text or an integer, for rules that hash every row's ID; a missing value has a key of
// its own.
struct ComparisonKey {
    enum class Form { other, text, non_negative, negative, missing, shown, nan };
    Form form = Form::missing;
    quint64 magnitude = 0;
    QString text;

    bool operator==(const ComparisonKey& other) const
    {
        return form == other.form && form != Form::nan && magnitude == other.magnitude && text == other.text;
    }
};
ComparisonKey comparison_key_of(const PlistValue* value);
// A key that compares values by the text a cell shows of them, whatever their kinds.
ComparisonKey shown_key_of(const PlistValue& value);
uint qHash(const ComparisonKey& key, uint seed = 0);

// The output events of an articulation: its "Output" array's elements, or the dictionary given instead of
// one (an "Output" of another kind, or none, has no events).
std::vector<const PlistValue*> output_events(const PlistValue& articulation);

// The text of a file value for a message: a text in double quotes with `"`, `\` and line breaks escaped,
// an integer in decimal, booleans as true/false, a real in its shortest form, other kinds by their name.
QString value_for_message(const PlistValue& value);

} // namespace velmora

#endif
