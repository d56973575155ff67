// lost-on-save: the set as read compared with what the editor's Save writes for the rows it shows, row by row,
// and the pairing of the saved file compared with the pairing the table shows.
#include "save_losses.h"

#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "plist/short_text.h"
#include "table/columns.h"
#include "table/midi_vocabulary.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace velmora {

namespace {

const QStringList ROOT_KEYS = {QStringLiteral("Name"), QStringLiteral("SwitchingEnabled"),
                               QStringLiteral("Articulations"), QStringLiteral("Switches")};
const QStringList ARTICULATION_KEYS = {QStringLiteral("ArticulationID"), QStringLiteral("Name"),
                                       QStringLiteral("MidiChannel"), QStringLiteral("ID"), QStringLiteral("Symbol")};
const QStringList OUTPUT_KEYS = {QStringLiteral("Status"), QStringLiteral("MB1"), QStringLiteral("ValueLow"),
                                 QStringLiteral("MidiChannel")};
// the articulation's fields first: compare() takes the fields as the first entries of its known keys
const QStringList ARTICULATION_AND_OUTPUT_KEYS = ARTICULATION_KEYS + QStringList{QStringLiteral("Output")};
const QStringList SWITCH_KEYS = {QStringLiteral("Status"),   QStringLiteral("MB1"),       QStringLiteral("Mode"),
                                 QStringLiteral("ValueLow"), QStringLiteral("ValueHigh"), QStringLiteral("ID")};

const PlistValue& empty_array()
{
    static const PlistValue array = PlistValue::make_array();
    return array;
}

const PlistValue& array_of(const PlistValue& root, const QString& key)
{
    const PlistValue* value = root.find(key);
    return value && value->is_array() ? *value : empty_array();
}

QString quoted_key(const QString& label, const QString& key)
{
    const QString quoted = QLatin1Char('"') + short_text(key) + QLatin1Char('"');
    return label.isEmpty() ? quoted : label + QLatin1Char(' ') + quoted;
}

// Why a save leaves out an "MB1" the file holds, judged on the status beside it.
QString why_mb1_is_emptied(const PlistValue& dict)
{
    const PlistValue* status = dict.find(QStringLiteral("Status"));
    const QString text = status && status->is_string() ? status->text() : QString();
    if (is_note_status(text))
        return QStringLiteral("not a note under %1").arg(value_for_message(*status));
    if (is_controller_status(text))
        return QStringLiteral("not a whole number");
    return status ? QStringLiteral("no data byte under %1").arg(value_for_message(*status))
                  : QStringLiteral("no data byte without a status");
}

// Whether a status is one the check reports itself: of another kind than text (wrong-kind), or a text the
// editor does not offer (unknown-status). An empty status is no fault of the file; what a save does to it is ours.
bool status_reported_elsewhere(const PlistValue* status)
{
    if (!status)
        return false;
    if (!status->is_string())
        return true;
    return !status->text().isEmpty() && !STATUS_OPTIONS.contains(status->text());
}

// Whether another rule already reports the value of `key` in `dict`, so that what a save does to it is said
// once, under that rule: a value of the wrong kind (wrong-kind), a number outside its range (out-of-range),
// an unknown status and the data byte it empties (unknown-status, wrong-kind), an empty name (empty-name).
bool reported_elsewhere(const PlistValue& dict, const QString& key, const PlistValue& value)
{
    const bool text_key = key == QLatin1String("Name") || key == QLatin1String("Symbol") ||
                          key == QLatin1String("Status") || key == QLatin1String("Mode");
    if (value.kind() != (text_key ? PlistValue::Kind::string : PlistValue::Kind::integer))
        return true;
    if (key == QLatin1String("Status"))
        return status_reported_elsewhere(&value);
    if (key == QLatin1String("Name"))
        return value.text().isEmpty();
    if (key == QLatin1String("MB1") && status_reported_elsewhere(dict.find(QStringLiteral("Status"))))
        return true;
    const bool ranged = key == QLatin1String("MB1") || key == QLatin1String("ValueLow") ||
                        key == QLatin1String("ValueHigh") || key == QLatin1String("MidiChannel");
    if (!ranged)
        return false;
    const std::optional<qint64> number = value.to_int64();
    const qint64 high = key == QLatin1String("MidiChannel") ? 15 : MIDI_VALUE_MAX;
    return !number || *number < 0 || *number > high;
}

// The position of `key` in `list`, or -1.
int position_in(const QStringList& list, const QString& key)
{
    for (int i = 0; i < list.size(); ++i) {
        if (same_key(list.at(i), key))
            return i;
    }
    return -1;
}

// The position of the entry under `key` in a dictionary, or -1.
int position_of_key(const PlistValue& dict, const QString& key)
{
    for (int i = 0; i < dict.size(); ++i) {
        if (same_key(dict.key_at(i), key))
            return i;
    }
    return -1;
}

// Names every difference between a dictionary as read and as saved (`after` null when the save writes none).
// The first `field_count` keys of `known` are the fields compared here; a later one ("Output") is compared
// elsewhere.
void compare(QStringList& changes, const QString& label, const PlistValue& before, const PlistValue* after,
             const QStringList& known, int field_count)
{
    quint64 matched = 0; // the saved entries met by name, by position
    for (int i = 0; i < before.size(); ++i) {
        const QString& key = before.key_at(i);
        const PlistValue& value = before.at(i);
        const int position = position_in(known, key);
        if (position >= field_count)
            continue;
        if (position < 0) {
            changes << QStringLiteral("drops unknown key %1").arg(quoted_key(label, key));
            continue;
        }
        const int saved_at = after ? position_of_key(*after, key) : -1;
        const PlistValue* saved = saved_at >= 0 ? &after->at(saved_at) : nullptr;
        if (saved_at >= 0 && saved_at < 64)
            matched |= quint64(1) << saved_at;
        if (reported_elsewhere(before, key, value))
            continue;
        if (!saved && key == QLatin1String("MB1"))
            changes << QStringLiteral("empties %1 %2 (%3)")
                           .arg(quoted_key(label, key), value_for_message(value), why_mb1_is_emptied(before));
        else if (!saved)
            changes << QStringLiteral("drops %1 %2").arg(quoted_key(label, key), value_for_message(value));
        else if (*saved != value)
            changes << QStringLiteral("turns %1 %2 into %3")
                           .arg(quoted_key(label, key), value_for_message(value), value_for_message(*saved));
        else if (value.is_string() && value.text().contains(QLatin1Char('\r')))
            changes << QStringLiteral("turns the carriage returns of %1 into line feeds").arg(quoted_key(label, key));
    }
    for (int i = 0; after && i < after->size(); ++i) {
        // a saved key that a field of the dictionary as read already matched is no addition
        if (i < 64 && (matched & (quint64(1) << i)) != 0)
            continue;
        const QString& key = after->key_at(i);
        // a missing "MB1" already means 0, which the save writes out
        if (key == QLatin1String("MB1") && after->at(i) == PlistValue::make_integer(0))
            continue;
        const int position = position_in(known, key);
        if (position >= 0 && position < field_count && !before.find(key))
            changes << QStringLiteral("adds %1 %2").arg(quoted_key(label, key), value_for_message(after->at(i)));
    }
}

void compare_output(QStringList& changes, const PlistValue& articulation, const PlistValue* saved)
{
    const PlistValue* output = articulation.find(QStringLiteral("Output"));
    const PlistValue* saved_list = saved ? saved->find(QStringLiteral("Output")) : nullptr;
    const PlistValue* saved_event = saved_list ? &saved_list->at(0) : nullptr;
    if (!output) {
        if (saved_event)
            compare(changes, QStringLiteral("output"), PlistValue::make_dict(), saved_event, OUTPUT_KEYS,
                    static_cast<int>(OUTPUT_KEYS.size()));
        return;
    }
    // an "Output" or a first event of another kind is wrong-kind's, and so is what a save does to it
    if (!output->is_array() && !output->is_dict())
        return;
    const PlistValue* event = output;
    if (output->is_array()) {
        if (output->size() == 0)
            return;
        if (output->size() > 1)
            changes << QStringLiteral("drops %1 output event%2 after the first")
                           .arg(output->size() - 1)
                           .arg(output->size() > 2 ? QStringLiteral("s") : QString());
        event = &output->at(0);
    }
    if (event->is_dict())
        compare(changes, QStringLiteral("output"), *event, saved_event, OUTPUT_KEYS,
                static_cast<int>(OUTPUT_KEYS.size()));
}

QString summary(const QStringList& changes)
{
    return QStringLiteral("a save changes %1 thing%2: %3")
        .arg(changes.size())
        .arg(changes.size() == 1 ? QString() : QStringLiteral("s"))
        .arg(changes.join(QStringLiteral("; ")));
}

// The first text in a saved dictionary (or its "Output") that the XML writer refuses: a control character
// other than tab, line feed and carriage return, U+FFFE, U+FFFF or an unpaired surrogate.
std::optional<QString> unwritable_text(const PlistValue& dict)
{
    for (int i = 0; i < dict.size(); ++i) {
        const PlistValue& value = dict.at(i);
        if (value.is_array() && value.size() > 0) {
            if (std::optional<QString> inner = unwritable_text(value.at(0)))
                return inner;
        }
        if (!value.is_string())
            continue;
        const QString& text = value.text();
        for (int c = 0; c < text.size(); ++c) {
            const ushort code = text.at(c).unicode();
            const bool control =
                (code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xfffe || code == 0xffff;
            const bool high = QChar::isHighSurrogate(code);
            const bool paired = high && c + 1 < text.size() && text.at(c + 1).isLowSurrogate();
            if (control || (high && !paired) || (!high && QChar::isLowSurrogate(code)))
                return QStringLiteral("\"%1\" holds a character the file cannot hold").arg(short_text(dict.key_at(i)));
            if (paired)
                ++c;
        }
    }
    return std::nullopt;
}

// The entry under `key` of a dictionary that holds it.
PlistValue& entry(PlistValue& dict, const QString& key)
{
    int i = 0;
    while (dict.key_at(i) != key)
        ++i;
    return dict.at(i);
}

// What the save writes for one row: its articulation when the row yields one, and the position of its switch
// in the saved "Switches" (-1 when it yields none).
struct SavedRow {
    std::optional<PlistValue> articulation;
    int switch_position = -1;
};

// The first reason the saved row cannot be written as text, or an empty text.
QString unwritable_row(const SavedRow& row, const PlistValue& saved_switches)
{
    std::optional<QString> fault = row.articulation ? unwritable_text(*row.articulation) : std::nullopt;
    if (!fault && row.switch_position >= 0)
        fault = unwritable_text(saved_switches.at(row.switch_position));
    return fault.value_or(QString());
}

// Appends the row's switch, when it yields one, to `saved_switches`.
SavedRow save_row(const RowTexts& row, PlistValue& saved_switches, QString* fault)
{
    SavedRow saved;
    std::optional<PlistValue> document = document_from_rows({row}, fault);
    if (!document)
        return saved;
    PlistValue& articulations = entry(*document, QStringLiteral("Articulations"));
    PlistValue& switches = entry(*document, QStringLiteral("Switches"));
    if (articulations.size() > 0)
        saved.articulation = std::move(articulations.at(0));
    if (switches.size() > 0) {
        saved.switch_position = saved_switches.size();
        saved_switches.append(std::move(switches.at(0)));
    }
    if (fault->isEmpty())
        *fault = unwritable_row(saved, saved_switches);
    return saved;
}

bool holds_text(const std::optional<QString>& cell)
{
    return cell && !cell->isEmpty();
}

// Whether the save writes an articulation and a switch for the row, for a row whose save does not fail.
// A switch is written exactly when one of its texts (status 7, mode 9) holds text or one of its numbers (value
// range 10-11, ID 14) reads; its "MB1" needs a status. A name (1), symbol (12), output status (3) or number
// (articulation ID 0, ID 13) surely gives an articulation; any other row is saved alone to tell.
std::pair<bool, bool> writes_of(const RowTexts& row)
{
    QString unused;
    const auto reads = [&row, &unused](int column) {
        return safe_int(row[static_cast<size_t>(column)], &unused).has_value();
    };
    const auto text = [&row](int column) { return holds_text(row[static_cast<size_t>(column)]); };
    bool articulation = text(columns::ART_NAME) || text(columns::ART_SYMBOL) || text(columns::OUT_TYPE) ||
                        reads(columns::ART_ID) || reads(columns::ID);
    const bool switch_dict = text(columns::SWITCH_TYPE) || text(columns::SWITCH_MODE) ||
                             reads(columns::SWITCH_VALUE_START) || reads(columns::SWITCH_VALUE_END) ||
                             reads(columns::SWITCH_ID);
    if (!articulation) {
        std::optional<PlistValue> alone = document_from_rows({row}, &unused);
        articulation = alone && entry(*alone, QStringLiteral("Articulations")).size() > 0;
    }
    return {articulation, switch_dict};
}

// Every row saved in one document, as the save writes it, then its articulations and switches handed to the
// rows that wrote them. Gives false, leaving `saved` and `saved_switches` empty, when the save fails at some
// row (each row is then saved alone, to name every row that fails) or, as a safeguard, when the saved
// dictionaries and the rows do not pair up.
bool save_all_rows(const std::vector<RowTexts>& rows, std::vector<SavedRow>& saved, PlistValue& saved_switches)
{
    QString fault;
    std::optional<PlistValue> document = document_from_rows(rows, &fault);
    if (!document)
        return false;
    PlistValue& articulations = entry(*document, QStringLiteral("Articulations"));
    int next_articulation = 0;
    int next_switch = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        const auto [articulation, switch_dict] = writes_of(rows[row]);
        if (articulation && next_articulation < articulations.size())
            saved[row].articulation = std::move(articulations.at(next_articulation));
        next_articulation += articulation ? 1 : 0;
        saved[row].switch_position = switch_dict ? next_switch++ : -1;
    }
    saved_switches = std::move(entry(*document, QStringLiteral("Switches")));
    // every saved dictionary must have found its row
    if (next_articulation == articulations.size() && next_switch == saved_switches.size())
        return true;
    saved.assign(rows.size(), SavedRow());
    saved_switches = PlistValue::make_array();
    return false;
}

QStringList root_changes(const PlistValue& root)
{
    QStringList changes;
    for (int i = 0; i < root.size(); ++i) {
        if (!ROOT_KEYS.contains(root.key_at(i)))
            changes << QStringLiteral("drops root key \"%1\"").arg(short_text(root.key_at(i)));
    }
    // a missing "SwitchingEnabled" is added by design, and the boolean true the workstation writes means
    // the 1 a save writes; any other value is replaced
    const PlistValue* switching = root.find(QStringLiteral("SwitchingEnabled"));
    if (switching && *switching != PlistValue::make_integer(1) && *switching != PlistValue::make_boolean(true))
        changes << QStringLiteral("turns \"SwitchingEnabled\" %1 into 1").arg(value_for_message(*switching));
    return changes;
}

// A set as read beside what Save writes for the rows a load shows: each row's articulation, the saved
// "Switches" and where each row's switch stands in it, and the switch each row shows.
class SavedSet {
public:
    explicit SavedSet(const PlistValue& root);
    QStringList row_changes(int row) const;
    QStringList switch_changes(int index) const;

    const PlistValue& articulations;
    const PlistValue& switches;
    QStringList faults;

private:
    const PlistValue* saved_switch(int row) const;

    std::vector<SavedRow> saved;
    PlistValue saved_switches = PlistValue::make_array();
    std::optional<SwitchIndex> saved_index;
    std::vector<int> first_row_of_switch;
    QSet<ComparisonKey> articulation_ids;
};

SavedSet::SavedSet(const PlistValue& root)
    : articulations(array_of(root, QStringLiteral("Articulations"))),
      switches(array_of(root, QStringLiteral("Switches"))),
      first_row_of_switch(static_cast<size_t>(switches.size()), -1)
{
    const SwitchIndex index(switches);
    // the table pairs with the same index unless "Switches" is no array (a set the editor refuses)
    const PlistValue* found_switches = root.find(QStringLiteral("Switches"));
    const std::vector<RowTexts> rows =
        !found_switches || found_switches->is_array() ? shown_rows(root, index) : shown_rows(root);
    saved.resize(rows.size());
    const bool saved_at_once = save_all_rows(rows, saved, saved_switches);
    for (int row = 0; row < articulations.size(); ++row) {
        SavedRow& own = saved[static_cast<size_t>(row)];
        QString fault;
        if (saved_at_once)
            fault = unwritable_row(own, saved_switches);
        else
            own = save_row(rows[static_cast<size_t>(row)], saved_switches, &fault);
        if (!fault.isEmpty())
            faults << QStringLiteral("the save fails at row %1: %2").arg(row + 1).arg(fault);
        const PlistValue& articulation = articulations.at(row);
        const int match = index.find(articulation);
        // an empty switch fills the row like no switch at all
        if (match >= 0 && switches.at(match).size() > 0 && first_row_of_switch[static_cast<size_t>(match)] < 0)
            first_row_of_switch[static_cast<size_t>(match)] = row;
        articulation_ids.insert(comparison_key_of(articulation.find(QStringLiteral("ID"))));
    }
    saved_index.emplace(saved_switches);
}

const PlistValue* SavedSet::saved_switch(int row) const
{
    const int position = saved[static_cast<size_t>(row)].switch_position;
    return position >= 0 ? &saved_switches.at(position) : nullptr;
}

QStringList SavedSet::row_changes(int row) const
{
    const PlistValue& articulation = articulations.at(row);
    const std::optional<PlistValue>& own = saved[static_cast<size_t>(row)].articulation;
    QStringList changes;
    if (!own)
        changes << QStringLiteral("drops the row: none of its fields is written");
    compare(changes, QString(), articulation, own ? &*own : nullptr, ARTICULATION_AND_OUTPUT_KEYS,
            static_cast<int>(ARTICULATION_KEYS.size()));
    compare_output(changes, articulation, own ? &*own : nullptr);
    if (!own)
        return changes;
    // the saved file pairs again by "ID": the row must find the switch it wrote itself
    const int again = saved_index->find(*own);
    const PlistValue* paired_again = again >= 0 ? &saved_switches.at(again) : nullptr;
    const PlistValue* own_switch = saved_switch(row);
    if (paired_again && (!own_switch || *paired_again != *own_switch))
        changes << QStringLiteral("pairs the row with another switch when the saved file is read");
    else if (!paired_again && own_switch)
        changes << QStringLiteral("leaves the row without its switch when the saved file is read");
    return changes;
}

QStringList SavedSet::switch_changes(int index) const
{
    const PlistValue& switch_value = switches.at(index);
    QStringList changes;
    if (!switch_value.is_dict()) {
        changes << QStringLiteral("drops the switch %1, which is no dictionary and never shown")
                       .arg(value_for_message(switch_value));
        return changes;
    }
    const int row = first_row_of_switch[static_cast<size_t>(index)];
    if (row >= 0) {
        compare(changes, QString(), switch_value, saved_switch(row), SWITCH_KEYS, static_cast<int>(SWITCH_KEYS.size()));
        return changes;
    }
    // a switch whose "ID" matches no articulation is orphan-switch's; one behind an earlier match is ours
    if (!articulation_ids.contains(comparison_key_of(switch_value.find(QStringLiteral("ID")))))
        return changes;
    if (switch_value.size() == 0)
        changes << QStringLiteral("drops the empty switch");
    else
        changes << QStringLiteral("drops the switch: an earlier switch has the same \"ID\", so it is never shown");
    return changes;
}

} // namespace

std::vector<SetProblem> find_save_losses(const PlistValue& root)
{
    const QString rule = QStringLiteral("lost-on-save");
    const Severity severity = rule_severity(rule);
    std::vector<SetProblem> out;
    SavedSet set(root);
    QStringList at_root = root_changes(root);
    at_root << set.faults;
    if (!at_root.isEmpty())
        out.push_back(SetProblem{rule, severity, -1, -1, summary(at_root)});
    for (int row = 0; row < set.articulations.size(); ++row) {
        const QStringList changes = set.row_changes(row);
        if (!changes.isEmpty())
            out.push_back(SetProblem{rule, severity, row, -1, summary(changes)});
    }
    for (int i = 0; i < set.switches.size(); ++i) {
        const QStringList changes = set.switch_changes(i);
        if (!changes.isEmpty())
            out.push_back(SetProblem{rule, severity, -1, i, summary(changes)});
    }
    return out;
}

} // namespace velmora
