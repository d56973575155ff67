// The rules of a set check, except lost-on-save (save_losses.cpp).
#include "set_check.h"

#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "files/save_losses.h"
#include "plist/json_text.h"
#include "plist/short_text.h"
#include "table/int_text.h"
#include "table/midi_vocabulary.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// The too-many-rows rule fires only when "Articulations" holds more than this many entries; a set
// of exactly 128 passes.
constexpr int MAX_ROWS = 128;
// The highest "MidiChannel" accepted as stored, for an articulation and for each of its output
// events alike; 16 is reported as out-of-range.
constexpr qint64 CHANNEL_MAX_STORED = 15;

// The rules in the order of their table; problems of one place are listed in this order.
const QStringList RULES = {
    QStringLiteral("unreadable"),      QStringLiteral("duplicate-id"),     QStringLiteral("duplicate-articulation-id"),
    QStringLiteral("switch-conflict"), QStringLiteral("out-of-range"),     QStringLiteral("orphan-switch"),
    QStringLiteral("unknown-status"),  QStringLiteral("unknown-mode"),     QStringLiteral("wrong-kind"),
    QStringLiteral("lost-on-save"),    QStringLiteral("duplicate-output"), QStringLiteral("empty-name"),
    QStringLiteral("too-many-rows")};

// Every problem of one rule takes that rule's severity from rule_severity. `other` stays -1 unless
// the problem points back at a second row or switch, such as the first holder of a duplicate.
SetProblem problem(const QString& rule, int articulation, int switch_index, const QString& message, int other = -1)
{
    return SetProblem{rule, rule_severity(rule), articulation, switch_index, message, other};
}

// Anything other than a dictionary reads as holding no key. An array or a text where a dictionary
// belongs then draws no key checks, only the wrong-kind its container reports.
const PlistValue* field(const PlistValue& dict, const QString& key)
{
    return dict.is_dict() ? dict.find(key) : nullptr;
}

QString kind_text(PlistValue::Kind kind)
{
    // Messages call a string "text"; every other kind keeps the name kind_name gives it.
    return kind == PlistValue::Kind::string ? QStringLiteral("text") : kind_name(kind);
}

// The kind's name after "a" or "an".
QString a_kind(PlistValue::Kind kind)
{
    const QString name = kind_text(kind);
    // Picks the article from the first letter only: "integer" becomes "an integer", "text" becomes
    // "a text".
    const bool vowel = QStringLiteral("aeiou").contains(name.at(0));
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}

// A whole number of any width, as check compares it: within 64 bits its value, beyond them its digits.
struct WholeNumber {
    // Holds the value only while `wide` is empty; a wide number leaves it 0 and is told by its
    // digits alone.
    qint64 small = 0;
    // the signed decimal digits of a number outside -2^63..2^63-1; empty otherwise
    QString wide;

    int sign() const
    {
        // A wide number is never zero, so its sign is read from a leading '-' and is -1 or 1.
        if (!wide.isEmpty())
            return wide.startsWith(QLatin1Char('-')) ? -1 : 1;
        // Gives -1, 0 or 1 for a number within 64 bits, with 0 only for zero.
        return small < 0 ? -1 : small > 0 ? 1 : 0;
    }
    // A wide number is shortened by short_text so a message stays readable.
    QString text() const { return wide.isEmpty() ? QString::number(small) : short_text(wide); }
};

// Compares by value: a number beyond 64 bits lies beyond every 64-bit one on its side of zero; two of them
// compare by their count of digits, then digit by digit.
int compare(const WholeNumber& a, const WholeNumber& b)
{
    // Two numbers within 64 bits compare as plain integers.
    if (a.wide.isEmpty() && b.wide.isEmpty())
        return a.small < b.small ? -1 : (a.small > b.small ? 1 : 0);
    // Different signs decide at once: a wide positive beats every negative, and zero lies between
    // the two sides.
    if (a.sign() != b.sign())
        return a.sign() < b.sign() ? -1 : 1;
    // on the same side of zero, a wide number is the one farther from it
    if (a.wide.isEmpty() != b.wide.isEmpty())
        return b.wide.isEmpty() ? a.sign() : -b.sign();
    // two wide numbers: more digits is farther from zero, then digit by digit
    const int farther =
        a.wide.size() != b.wide.size() ? (a.wide.size() < b.wide.size() ? -1 : 1) : a.wide.compare(b.wide);
    // Folds QString::compare's result to -1, 0 or 1. Equal lengths make the digit-by-digit
    // comparison a numeric one, since the sign, when present, is the same first character in both.
    const int side = farther < 0 ? -1 : (farther > 0 ? 1 : 0);
    // Below zero, farther from zero means smaller, so the order flips: -2^70 sorts before -2^64
    // although its digits compare as greater.
    return a.sign() < 0 ? -side : side;
}

bool operator<(const WholeNumber& a, const WholeNumber& b)
{
    // std::max, std::min and the range checks all order numbers through this.
    return compare(a, b) < 0;
}

WholeNumber whole(qint64 number)
{
    // Wraps a number that fits in 64 bits; `wide` stays empty.
    return WholeNumber{number, QString()};
}

// The number a field holds as a save would write it: an integer, or a text that reads as a whole number, of
// any width.
std::optional<WholeNumber> number_of(const PlistValue* value)
{
    // A missing field gives no number, so the range checks say nothing about it.
    if (!value)
        return std::nullopt;
    if (value->is_integer()) {
        // An integer that does not fit in 64 bits keeps its digits in `wide`, with `small` left at
        // 0.
        if (const std::optional<qint64> fits = value->to_int64())
            return whole(*fits);
        return WholeNumber{0, value->integer_text()};
    }
    if (value->is_string()) {
        // A text counts as a number only when read_int_digits accepts it. A text field such as
        // "MidiChannel" "20" is then both wrong-kind and out-of-range.
        const std::optional<QString> digits = read_int_digits(value->text());
        if (!digits)
            return std::nullopt;
        // When read_int accepts the digits the value is narrow; otherwise the digits themselves
        // become the wide form.
        if (const std::optional<qint64> fits = read_int(*digits))
            return whole(*fits);
        return WholeNumber{0, *digits};
    }
    // Reals, booleans and containers give no number, so they are left to wrong-kind and never
    // range-checked.
    return std::nullopt;
}

const PlistValue& empty_array()
{
    // One shared empty array, which array_of hands back by reference when there is nothing to
    // read.
    static const PlistValue array = PlistValue::make_array();
    return array;
}

const PlistValue& array_of(const PlistValue& root, const QString& key)
{
    const PlistValue* value = field(root, key);
    // A missing key, or one holding anything but an array, reads as an empty array. A root whose
    // "Articulations" is a dictionary is therefore checked as having no rows.
    return value && value->is_array() ? *value : empty_array();
}

QString event_label(int event)
{
    // The first event is named plainly and later ones by their 1-based position: index 2 gives
    // "output event 3".
    return event == 0 ? QStringLiteral("output") : QStringLiteral("output event %1").arg(event + 1);
}

QString prefixed(const QString& label, const QString& key)
{
    const QString quoted = QLatin1Char('"') + key + QLatin1Char('"');
    // Quotes the key as it stands, without shortening, and puts the place label before it when
    // there is one.
    return label.isEmpty() ? quoted : label + QLatin1Char(' ') + quoted;
}

// Says where a problem belongs. Both indices at -1 means the root; `label` names the part of an
// articulation, "" for the articulation itself.
struct Place {
    int articulation = -1;
    int switch_index = -1;
    QString label; // "", "output", "output event 2"
};

// wrong-kind for the value of `key`; gives the value (null when missing), for the checks that follow.
const PlistValue* check_kind(std::vector<SetProblem>& out, const Place& place, const PlistValue& dict,
                             const QString& key, PlistValue::Kind wanted)
{
    // A missing key is no fault here; whether it is missing is reported by other rules.
    const PlistValue* value = field(dict, key);
    if (!value || value->kind() == wanted)
        return value;
    // The message names the kind found, the value itself and the kind wanted, for example "\"ID\"
    // is a text (\"7\") where an integer belongs".
    out.push_back(problem(
        QStringLiteral("wrong-kind"), place.articulation, place.switch_index,
        QStringLiteral("%1 is %2 (%3) where %4 belongs")
            .arg(prefixed(place.label, key), a_kind(value->kind()), value_for_message(*value), a_kind(wanted))));
    // Gives back the value even when its kind is wrong, so that check_range can still read a
    // number out of a text.
    return value;
}

// out-of-range for `value`, the value of `key` (null when missing).
void check_range(std::vector<SetProblem>& out, const Place& place, const PlistValue* value, const QString& key,
                 qint64 high)
{
    // The value is reported when it reads as a number and is either below zero or above `high`.
    // With high 15: 16 is reported, -1 is reported, 15 passes, and a text "abc" gives no number
    // and passes.
    const std::optional<WholeNumber> number = number_of(value);
    if (!number || (number->sign() >= 0 && !(whole(high) < *number)))
        return;
    out.push_back(problem(
        QStringLiteral("out-of-range"), place.articulation, place.switch_index,
        QStringLiteral("%1 %2 is outside 0-%3").arg(prefixed(place.label, key), value_for_message(*value)).arg(high)));
}

void check_status(std::vector<SetProblem>& out, const Place& place, const PlistValue& dict)
{
    // A missing or empty status is skipped, and so is one that is not text, which check_kind has
    // already reported; only text outside STATUS_OPTIONS goes on.
    const PlistValue* status = field(dict, QStringLiteral("Status"));
    if (!status || !status->is_string() || status->text().isEmpty() || STATUS_OPTIONS.contains(status->text()))
        return;
    QString message = QStringLiteral("%1 %2 is not one of the editor's statuses")
                          .arg(prefixed(place.label, QStringLiteral("Status")), value_for_message(*status));
    // Suggests every editor status that equals the text once it is trimmed and case is ignored, so
    // a value like " note on" can get a hint.
    for (const QString& known : STATUS_OPTIONS) {
        if (known.compare(status->text().trimmed(), Qt::CaseInsensitive) == 0)
            message += QStringLiteral(" (\"%1\"?)").arg(known);
    }
    out.push_back(problem(QStringLiteral("unknown-status"), place.articulation, place.switch_index, message));
}

void check_articulation(std::vector<SetProblem>& out, const PlistValue& articulation, int row)
{
    // An articulation's own fields carry no label, so their keys appear bare in messages.
    const Place place{row, -1, QString()};
    check_kind(out, place, articulation, QStringLiteral("ArticulationID"), PlistValue::Kind::integer);
    check_kind(out, place, articulation, QStringLiteral("Name"), PlistValue::Kind::string);
    const PlistValue* channel =
        check_kind(out, place, articulation, QStringLiteral("MidiChannel"), PlistValue::Kind::integer);
    check_kind(out, place, articulation, QStringLiteral("ID"), PlistValue::Kind::integer);
    check_kind(out, place, articulation, QStringLiteral("Symbol"), PlistValue::Kind::string);
    // The channel range is checked after its kind, on the same value check_kind handed back.
    check_range(out, place, channel, QStringLiteral("MidiChannel"), CHANNEL_MAX_STORED);
    const PlistValue* output = field(articulation, QStringLiteral("Output"));
    // "Output" may be an array of events or a single dictionary. Any other kind is reported here
    // and then yields no events below.
    if (output && !output->is_array() && !output->is_dict())
        out.push_back(problem(
            QStringLiteral("wrong-kind"), row, -1,
            QStringLiteral("\"Output\" is %1 where an array of one dictionary belongs").arg(a_kind(output->kind()))));
    // Whether "Output" is an array or a lone dictionary, each event is checked the same way, and
    // labels follow event order.
    const std::vector<const PlistValue*> events = output_events(articulation);
    for (int e = 0; e < static_cast<int>(events.size()); ++e) {
        const PlistValue& event = *events[static_cast<size_t>(e)];
        const Place at{row, -1, event_label(e)};
        // An event that is not a dictionary has no keys to check, so it is reported once and
        // skipped.
        if (!event.is_dict()) {
            out.push_back(
                problem(QStringLiteral("wrong-kind"), row, -1,
                        QStringLiteral("%1 is %2 where a dictionary belongs").arg(at.label, a_kind(event.kind()))));
            continue;
        }
        check_kind(out, at, event, QStringLiteral("Status"), PlistValue::Kind::string);
        const PlistValue* mb1 = check_kind(out, at, event, QStringLiteral("MB1"), PlistValue::Kind::integer);
        const PlistValue* low = check_kind(out, at, event, QStringLiteral("ValueLow"), PlistValue::Kind::integer);
        const PlistValue* event_channel =
            check_kind(out, at, event, QStringLiteral("MidiChannel"), PlistValue::Kind::integer);
        check_range(out, at, mb1, QStringLiteral("MB1"), MIDI_VALUE_MAX);
        check_range(out, at, low, QStringLiteral("ValueLow"), MIDI_VALUE_MAX);
        check_range(out, at, event_channel, QStringLiteral("MidiChannel"), CHANNEL_MAX_STORED);
        // Runs after check_kind for "Status", so a status that is not text is never reported
        // twice.
        check_status(out, at, event);
    }
    const PlistValue* name = field(articulation, QStringLiteral("Name"));
    // A missing name or an empty text counts as no name; a name of another kind is wrong-kind's,
    // not this rule's.
    if (!name || (name->is_string() && name->text().isEmpty()))
        out.push_back(problem(QStringLiteral("empty-name"), row, -1, QStringLiteral("the articulation has no name")));
}

void check_switch(std::vector<SetProblem>& out, const PlistValue& switch_dict, int index)
{
    // A switch's problems go by its index in "Switches", with no articulation row.
    const Place place{-1, index, QString()};
    check_kind(out, place, switch_dict, QStringLiteral("Status"), PlistValue::Kind::string);
    const PlistValue* mb1 = check_kind(out, place, switch_dict, QStringLiteral("MB1"), PlistValue::Kind::integer);
    const PlistValue* mode = check_kind(out, place, switch_dict, QStringLiteral("Mode"), PlistValue::Kind::string);
    const PlistValue* low_value =
        check_kind(out, place, switch_dict, QStringLiteral("ValueLow"), PlistValue::Kind::integer);
    const PlistValue* high_value =
        check_kind(out, place, switch_dict, QStringLiteral("ValueHigh"), PlistValue::Kind::integer);
    check_kind(out, place, switch_dict, QStringLiteral("ID"), PlistValue::Kind::integer);
    // All three of a switch's numbers are bounded by MIDI_VALUE_MAX; a switch has no channel to
    // check.
    check_range(out, place, mb1, QStringLiteral("MB1"), MIDI_VALUE_MAX);
    check_range(out, place, low_value, QStringLiteral("ValueLow"), MIDI_VALUE_MAX);
    check_range(out, place, high_value, QStringLiteral("ValueHigh"), MIDI_VALUE_MAX);
    const std::optional<WholeNumber> low = number_of(low_value);
    const std::optional<WholeNumber> high = number_of(high_value);
    // Fires only when both ends read as numbers, texts included. "ValueLow" 100 with "ValueHigh"
    // 20 is reported, while equal ends pass.
    if (low && high && *high < *low)
        out.push_back(
            problem(QStringLiteral("out-of-range"), -1, index,
                    QStringLiteral("\"ValueLow\" %1 is above \"ValueHigh\" %2").arg(low->text(), high->text())));
    check_status(out, place, switch_dict);
    // Only a text mode is judged here; a mode of another kind has already been reported by
    // check_kind.
    if (mode && mode->is_string() && !SWITCH_MODE_OPTIONS.contains(mode->text()))
        out.push_back(
            problem(QStringLiteral("unknown-mode"), -1, index,
                    QStringLiteral("\"Mode\" %1 is not one of the editor's modes").arg(value_for_message(*mode))));
}

// duplicate-id and duplicate-articulation-id: every articulation after the first with a value of `key`.
void check_duplicates(std::vector<SetProblem>& out, const PlistValue& articulations, const QString& key,
                      const QString& rule, bool by_pairing)
{
    // Maps each key to the first row that held it; later holders point back to that row.
    QHash<ComparisonKey, int> first_row;
    for (int row = 0; row < articulations.size(); ++row) {
        const PlistValue* value = field(articulations.at(row), key);
        // An articulation without the key takes part in no duplicate.
        if (!value)
            continue;
        // pairing tells IDs apart by kind; an "ArticulationID" counts by the number the table shows
        const ComparisonKey id = by_pairing ? comparison_key_of(value) : shown_key_of(*value);
        // Rows 0 and 2 with "ID" 5: row 0 is remembered, and row 2 is reported as "also row 1's"
        // with `other` set to 0.
        const auto found = first_row.constFind(id);
        if (found == first_row.constEnd()) {
            first_row.insert(id, row);
            continue;
        }
        // one arg() call, so a "%1" in the file's text is never taken for a place holder
        QString message = QStringLiteral("\"%1\" %2 is also row %3's")
                              .arg(key, value_for_message(*value), QString::number(found.value() + 1));
        if (by_pairing)
            message += QStringLiteral(": both show the same switch");
        // Every later holder is reported on its own, so three equal IDs give two problems, both
        // pointing at the first row.
        out.push_back(problem(rule, row, -1, message, found.value()));
    }
}

void check_orphans(std::vector<SetProblem>& out, const PlistValue& articulations, const PlistValue& switches)
{
    // Collects every articulation "ID" as pairing compares it.
    QSet<ComparisonKey> ids;
    // Set when any articulation lacks an "ID". A switch that also lacks one then counts as
    // matched, not orphaned.
    bool missing_id = false;
    for (int row = 0; row < articulations.size(); ++row) {
        const PlistValue* id = field(articulations.at(row), QStringLiteral("ID"));
        if (id)
            ids.insert(comparison_key_of(id));
        else
            missing_id = true;
    }
    for (int i = 0; i < switches.size(); ++i) {
        // Switches that are not dictionaries are skipped here; lost-on-save reports them as
        // dropped.
        if (!switches.at(i).is_dict())
            continue;
        const PlistValue* id = field(switches.at(i), QStringLiteral("ID"));
        // A switch with an "ID" needs an articulation holding the same key; a switch without one
        // needs an articulation without one too.
        if (id ? ids.contains(comparison_key_of(id)) : missing_id)
            continue;
        const QString what = id ? QStringLiteral("\"ID\" %1 matches").arg(value_for_message(*id))
                                : QStringLiteral("a switch without \"ID\" matches");
        out.push_back(problem(QStringLiteral("orphan-switch"), -1, i,
                              what + QStringLiteral(" no articulation: it is never shown and a save drops it")));
    }
}

int scope_of(const SetProblem& p)
{
    // 0 for the root, 1 for an articulation, 2 for a switch. A problem that names a row is ordered
    // with that row even if it also names a switch.
    return p.articulation >= 0 ? 1 : p.switch_index >= 0 ? 2 : 0;
}

} // namespace

// Gives the events in file order, including ones that are not dictionaries, so callers can report
// those.
std::vector<const PlistValue*> output_events(const PlistValue& articulation)
{
    std::vector<const PlistValue*> events;
    const PlistValue* output = field(articulation, QStringLiteral("Output"));
    // An array yields each of its items; a lone dictionary yields itself; anything else, or no
    // "Output", yields none.
    if (output && output->is_array()) {
        for (int i = 0; i < output->size(); ++i)
            events.push_back(&output->at(i));
    } else if (output && output->is_dict()) {
        events.push_back(output);
    }
    return events;
}

// Kinds never equal each other; equal kinds compare their text forms. An integer, the usual case, is keyed
// by its sign and magnitude without writing out its digits: "i", the sign and the magnitude in four 16-bit
// parts (no other kind's name begins with "i").
QString comparison_key(const PlistValue& id)
{
    // an integer beyond 64 bits has no magnitude here: its digits key it below
    if (id.integer_fits()) {
        // Example: 1002 becomes 'i', '+', then the parts 0, 0, 0 and 1002, each 16-bit part taken
        // from the magnitude, highest first.
        const quint64 magnitude = id.integer_magnitude();
        const QChar form[] = {QLatin1Char('i'),
                              QLatin1Char(id.integer_negative() ? '-' : '+'),
                              QChar(static_cast<ushort>(magnitude >> 48)),
                              QChar(static_cast<ushort>(magnitude >> 32)),
                              QChar(static_cast<ushort>(magnitude >> 16)),
                              QChar(static_cast<ushort>(magnitude))};
        // Always six characters, so no integer key can be a prefix of another.
        return QString(form, 6);
    }
    // Other kinds, and integers beyond 64 bits, are keyed as their kind name, ':' and their cell
    // text, so values of different kinds never collide.
    return kind_name(id.kind()) + QLatin1Char(':') + cell_text(id);
}

ComparisonKey comparison_key_of(const PlistValue* found)
{
    // A missing value gives the default key, so every missing "ID" shares one key.
    ComparisonKey key;
    if (!found)
        return key;
    // numbers compare by value as pairing does: 1002.0 and 1002, true and 1; a NaN equals nothing
    std::optional<PlistValue> as_id;
    const PlistValue* value = found;
    // Texts and integers are keyed as they are; any other kind is first turned into an ID value by
    // id_value.
    if (!found->is_string() && !found->is_integer()) {
        as_id = id_value(*found);
        if (!as_id) {
            // A value id_value cannot turn into an ID gets the nan form.
            key.form = ComparisonKey::Form::nan;
            return key;
        }
        value = &*as_id;
    }
    // Text is keyed by its exact characters, without trimming.
    if (value->is_string()) {
        key.form = ComparisonKey::Form::text;
        key.text = value->text();
    } else if (value->integer_fits()) {
        key.form = value->integer_negative() ? ComparisonKey::Form::negative : ComparisonKey::Form::non_negative;
        key.magnitude = value->integer_magnitude();
    } else {
        // An integer beyond 64 bits falls back to its full string key.
        key.form = ComparisonKey::Form::other;
        key.text = comparison_key(*value);
    }
    return key;
}

ComparisonKey shown_key_of(const PlistValue& value)
{
    ComparisonKey key;
    // The shown form keys a value by the text its table cell shows, not by its kind, as
    // "ArticulationID" duplicates are counted.
    key.form = ComparisonKey::Form::shown;
    key.text = cell_text(value);
    return key;
}

uint qHash(const ComparisonKey& key, uint seed)
{
    // Mixes all three fields, so keys that differ only in form still tend to hash apart.
    return ::qHash(key.text, seed) ^ ::qHash(key.magnitude, seed) ^ static_cast<uint>(key.form);
}

Severity rule_severity(const QString& rule)
{
    // The first five rules of the table are errors; every other rule, lost-on-save among them, is
    // a warning.
    static const QStringList errors = {QStringLiteral("unreadable"), QStringLiteral("duplicate-id"),
                                       QStringLiteral("duplicate-articulation-id"), QStringLiteral("switch-conflict"),
                                       QStringLiteral("out-of-range")};
    return errors.contains(rule) ? Severity::error : Severity::warning;
}

SetCheck check_set_content(const QByteArray& content)
{
    SetCheck check;
    const ArticulationSetRead read = read_articulation_set(content);
    // An unreadable set yields this single problem, with zero counts and no row names.
    if (!read.ok()) {
        check.problems.push_back(problem(QStringLiteral("unreadable"), -1, -1, read.message));
        return check;
    }
    // holds_articulations decides whether the content counts as a set at all.
    check.not_a_set = !holds_articulations(*read.document);
    check.articulations = array_of(*read.document, QStringLiteral("Articulations")).size();
    check.switches = array_of(*read.document, QStringLiteral("Switches")).size();
    const PlistValue& articulations = array_of(*read.document, QStringLiteral("Articulations"));
    // One name per articulation, by position. A missing name gives an empty text, and a name of
    // another kind gives its cell text.
    check.row_names.reserve(static_cast<size_t>(articulations.size()));
    for (int row = 0; row < articulations.size(); ++row) {
        const PlistValue* name = field(articulations.at(row), QStringLiteral("Name"));
        check.row_names.push_back(name ? cell_text(*name) : QString());
    }
    // The problems are checked on the same document that the counts and names were read from.
    check.problems = check_set(*read.document);
    return check;
}

std::vector<SetProblem> check_set(const PlistValue& root)
{
    std::vector<SetProblem> out;
    const PlistValue& articulations = array_of(root, QStringLiteral("Articulations"));
    const PlistValue& switches = array_of(root, QStringLiteral("Switches"));
    // The root "Name" is only checked for its kind.
    check_kind(out, Place{}, root, QStringLiteral("Name"), PlistValue::Kind::string);
    // "SwitchingEnabled" is not checked for its kind: the workstation itself writes a boolean, and a save
    // writes 1 whatever the file holds, which lost-on-save reports for every other value
    if (articulations.size() > MAX_ROWS)
        out.push_back(problem(QStringLiteral("too-many-rows"), -1, -1,
                              QStringLiteral("%1 articulations: the editor loads them all but adds no row past %2")
                                  .arg(articulations.size())
                                  .arg(MAX_ROWS)));
    // "ID" duplicates use pairing keys, so 5 and "5" are different IDs; "ArticulationID" uses the
    // text the table shows.
    check_duplicates(out, articulations, QStringLiteral("ID"), QStringLiteral("duplicate-id"), true);
    check_duplicates(out, articulations, QStringLiteral("ArticulationID"), QStringLiteral("duplicate-articulation-id"),
                     false);
    // Duplicates and the per-row checks run in sequence; the sort below puts their results in
    // order afterwards.
    for (int row = 0; row < articulations.size(); ++row)
        check_articulation(out, articulations.at(row), row);
    for (int i = 0; i < switches.size(); ++i) {
        // Non-dictionary switches are left to lost-on-save.
        if (switches.at(i).is_dict())
            check_switch(out, switches.at(i), i);
    }
    check_orphans(out, articulations, switches);
    const std::vector<SetProblem> conflicts = find_switch_conflicts(switches);
    out.insert(out.end(), conflicts.begin(), conflicts.end());
    const std::vector<SetProblem> outputs = find_duplicate_outputs(articulations);
    out.insert(out.end(), outputs.begin(), outputs.end());
    // lost-on-save comes last because its rules skip whatever the rules above already report.
    const std::vector<SetProblem> losses = find_save_losses(root);
    out.insert(out.end(), losses.begin(), losses.end());
    // the file's own problems first, then by articulation, then by switch; the rule table's order within one
    std::stable_sort(out.begin(), out.end(), [](const SetProblem& a, const SetProblem& b) {
        const int scope_a = scope_of(a);
        const int scope_b = scope_of(b);
        if (scope_a != scope_b)
            return scope_a < scope_b;
        // Root problems all have index -1, so among them only the rule decides.
        const int index_a = scope_a == 2 ? a.switch_index : a.articulation;
        const int index_b = scope_b == 2 ? b.switch_index : b.articulation;
        if (index_a != index_b)
            return index_a < index_b;
        // Ties are broken by each rule's position in RULES.
        return RULES.indexOf(a.rule) < RULES.indexOf(b.rule);
    });
    return out;
}

std::vector<SetProblem> find_switch_conflicts(const PlistValue& switches, bool every_pair)
{
    // The inclusive value range of one switch, with its index for messages.
    struct Range {
        int index;
        WholeNumber low;
        WholeNumber high;
    };
    std::vector<SetProblem> out;
    // the event a switch answers: its status and its "MB1" (a missing one is 0)
    QHash<QPair<QString, ComparisonKey>, std::vector<Range>> by_event;
    // A missing "MB1" is taken as 0, so it conflicts with an explicit 0 under the same status.
    static const PlistValue no_mb1 = PlistValue::make_integer(0);
    for (int i = 0; i < switches.size(); ++i) {
        const PlistValue& candidate = switches.at(i);
        const PlistValue* status = field(candidate, QStringLiteral("Status"));
        // A switch without a text status answers no known event and is left out. Non-dictionaries
        // fall out here too, since field gives them no status.
        if (!status || !status->is_string())
            continue;
        const PlistValue* mb1 = field(candidate, QStringLiteral("MB1"));
        // A missing or unreadable end opens the range to MIDI_VALUE_MIN or MIDI_VALUE_MAX, so a
        // switch with no values covers every value of its event.
        const Range range{i, number_of(field(candidate, QStringLiteral("ValueLow"))).value_or(whole(MIDI_VALUE_MIN)),
                          number_of(field(candidate, QStringLiteral("ValueHigh"))).value_or(whole(MIDI_VALUE_MAX))};
        // Groups switches by status text plus MB1 key. An MB1 of 60 and a text "60" key
        // differently, so they never conflict.
        std::vector<Range>& earlier = by_event[qMakePair(status->text(), comparison_key_of(mb1 ? mb1 : &no_mb1))];
        for (const Range& other : earlier) {
            // Ranges overlap unless one ends before the other starts. Ends are inclusive, so 0-63
            // and 64-127 pass while 0-64 and 64-127 conflict.
            if (!(range.high < other.low) && !(other.high < range.low)) {
                // written piece by piece: a generated set can hold thousands of these
                QString message = QStringLiteral("answers the same event as switch ");
                // Space is reserved before appending, to avoid growing the string piece by piece.
                message.reserve(96);
                message += QString::number(other.index + 1);
                message += QLatin1String(": ");
                message += value_for_message(*status);
                message += QLatin1String(" with \"MB1\" ");
                message += mb1 ? value_for_message(*mb1) : QStringLiteral("0");
                message += QLatin1String(", values ");
                // The overlap shown is the higher low to the lower high: 50-70 against 0-63 gives
                // "values 50-63".
                message += std::max(range.low, other.low).text();
                message += QLatin1Char('-');
                message += std::min(range.high, other.high).text();
                // Reported at the later switch, with `other` naming the earlier one it overlaps.
                out.push_back(problem(QStringLiteral("switch-conflict"), -1, i, message, other.index));
                // Without every_pair, a switch reports only its first overlap with an earlier
                // switch.
                if (!every_pair)
                    break;
            }
        }
        // A switch joins its group only after it has been compared, so each pair is compared once,
        // later against earlier.
        earlier.push_back(range);
    }
    return out;
}

std::vector<SetProblem> find_duplicate_outputs(const PlistValue& articulations)
{
    std::vector<SetProblem> out;
    QHash<QString, int> first_row;
    for (int row = 0; row < articulations.size(); ++row) {
        // A row's key is all its events' record texts in order, each followed by a NUL, so the
        // same texts split differently do not match.
        QString events;
        bool any = false;
        for (const PlistValue* event : output_events(articulations.at(row))) {
            events += record_text(*event);
            events += QChar(0);
            // A row whose only events are empty dictionaries, or that has no events, sends nothing
            // and is never compared.
            any = any || !(event->is_dict() && event->size() == 0);
        }
        if (!any)
            continue;
        // As with IDs, the first row with given events is remembered and each later match points
        // back to it.
        const auto found = first_row.constFind(events);
        if (found == first_row.constEnd()) {
            first_row.insert(events, row);
            continue;
        }
        // Every later row with the same events is reported, not just the second.
        out.push_back(problem(QStringLiteral("duplicate-output"), row, -1,
                              QStringLiteral("sends the same output events as row %1").arg(found.value() + 1),
                              found.value()));
    }
    return out;
}

QString value_for_message(const PlistValue& value)
{
    switch (value.kind()) {
    case PlistValue::Kind::string: {
        // Shortened first, so the escaping below works on the shortened text.
        QString text = short_text(value.text());
        const auto plain = [](QChar c) {
            return c != QLatin1Char('\\') && c != QLatin1Char('"') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
        };
        // Most texts need no escaping and are just quoted.
        if (std::all_of(text.cbegin(), text.cend(), plain))
            return QLatin1Char('"') + text + QLatin1Char('"');
        // The backslash is replaced first; otherwise the backslashes added for quotes and line
        // breaks would be doubled.
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    case PlistValue::Kind::integer:
        // An integer beyond 64 bits is shortened; one that fits is shown in full.
        return value.integer_fits() ? value.integer_text() : short_text(value.integer_text());
    case PlistValue::Kind::boolean:
        return value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case PlistValue::Kind::real:
        // Non-finite reals are spelled out as "nan", "-inf" or "inf" instead of being passed to
        // shortest_real_text.
        if (!std::isfinite(value.real()))
            return std::isnan(value.real()) ? QStringLiteral("nan")
                   : value.real() < 0       ? QStringLiteral("-inf")
                                            : QStringLiteral("inf");
        return QString::fromLatin1(shortest_real_text(value.real()));
    default:
        // Containers and other kinds are named by kind alone, for example "an array", without
        // their contents.
        return a_kind(value.kind());
    }
}

} // namespace velmora
