// Pairing two maps' articulations and comparing each pair.
#include "map_diff.h"

#include "map_listing.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace velmora::formats {

namespace {

// The value of the `nth` (from 0) entry of `key` among `extras`: a key may stand several times (an expression
// map's "visuals"), its entries paired in order.
std::optional<QString> nth_value(const FormatExtras& extras, const QString& key, int nth)
{
    // nth counts down at each entry of the key, so the nth occurrence is returned. Example: with
    // visuals=a, x=1, visuals=b, nth 1 gives "b".
    for (const auto& [name, value] : extras)
        if (name == key && nth-- == 0)
            return value;
    return std::nullopt;
}

// The keys of what a format holds beyond the shared fields whose values differ (in the old order, then the
// keys only the new one has), each with its old and new value (empty where one side lacks it).
std::vector<std::tuple<QString, QString, QString>> changed_extras(const FormatExtras& a, const FormatExtras& b)
{
    // The first pass pairs each occurrence of a key in `a` with the same occurrence in `b`; a
    // missing one shows as an empty new text. The second pass adds the occurrences of `b` beyond
    // what `a` has. Example: three "visuals" in b against two in a adds the third with an empty
    // old text.
    std::vector<std::tuple<QString, QString, QString>> changed;
    QHash<QString, int> seen;
    for (const auto& [key, value] : a) {
        // seen[key]++ gives this entry's occurrence number of its key, from 0.
        const std::optional<QString> other = nth_value(b, key, seen[key]++);
        if (other != value)
            changed.emplace_back(key, value, other.value_or(QString()));
    }
    seen.clear();
    for (const auto& [key, value] : b)
        if (!nth_value(a, key, seen[key]++))
            changed.emplace_back(key, QString(), value);
    return changed;
}

// Which fields two maps are compared by (see diff_maps).
struct Compared {
    bool numbers = true;
    bool channels = true;
    bool articulation_channels = true;
    bool triggers = true;
    bool words = true;
    bool ids = true;
};

// Whether any articulation of a map states each field; a trigger's channel counts as a stated
// channel.
struct MapStates {
    bool numbers = false;
    bool channels = false;
    bool articulation_channels = false;
    bool triggers = false;
};

MapStates states_of(const ArticulationMap& map)
{
    MapStates states;
    for (const MapArticulation& articulation : map.articulations) {
        states.numbers = states.numbers || articulation.number.has_value();
        states.articulation_channels = states.articulation_channels || articulation.channel.has_value();
        states.triggers = states.triggers || articulation.trigger.has_value();
        if (articulation.trigger && articulation.trigger->event.channel)
            states.channels = true;
        for (const MapEvent& event : articulation.events)
            states.channels = states.channels || event.channel.has_value();
    }
    return states;
}

// Ids are compared only between two sets. Maps of one vocabulary are compared on every field.
// Across vocabularies a field is compared only when both maps state it somewhere, and words and
// extras never are. Example: a map without numbers against one with numbers leaves numbers out.
Compared compared_fields(const MapSide& old_side, const MapSide& new_side)
{
    Compared compared;
    compared.ids = old_side.is_set && new_side.is_set;
    if (old_side.map.vocabulary == new_side.map.vocabulary)
        return compared;
    const MapStates a = states_of(old_side.map);
    const MapStates b = states_of(new_side.map);
    compared.numbers = a.numbers && b.numbers;
    compared.channels = a.channels && b.channels;
    compared.articulation_channels = a.articulation_channels && b.articulation_channels;
    compared.triggers = a.triggers && b.triggers;
    compared.words = false;
    return compared;
}

// The pairing under way: for each row of each side the row it is paired with (-1 for none) and how.
struct Pairs {
    std::vector<int> old_to_new;
    std::vector<int> new_to_old;
    // Every old row counts as paired by position until a pass says otherwise.
    std::vector<Pairing> how; // by old row

    void pair(int old_row, int new_row, Pairing by)
    {
        old_to_new[static_cast<size_t>(old_row)] = new_row;
        new_to_old[static_cast<size_t>(new_row)] = old_row;
        how[static_cast<size_t>(old_row)] = by;
    }
};

// Pairs the unpaired rows whose key occurs once on each side (`by`), or, with `in_order`, the k-th of each
// repeated key on one side with the k-th on the other. `key_of(side, row)` gives nullopt for a row without
// a key; side 0 is the old map. Sorting makes it O(n log n).
template <typename Key, typename KeyOf> void pair_by_key(Pairs* pairs, KeyOf key_of, Pairing by, bool in_order)
{
    struct Entry {
        Key key;
        int side;
        int row;
    };
    std::vector<Entry> entries;
    // Only rows still unpaired on their side are collected, so earlier passes take precedence.
    for (int side = 0; side < 2; ++side) {
        const std::vector<int>& partner = side == 0 ? pairs->old_to_new : pairs->new_to_old;
        for (size_t row = 0; row < partner.size(); ++row)
            if (partner[row] < 0)
                if (std::optional<Key> key = key_of(side, static_cast<int>(row)))
                    entries.push_back({std::move(*key), side, static_cast<int>(row)});
    }
    // Sorting by key, then side, then row puts each key's old rows first and its new rows after
    // them, each in ascending row order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return a.side != b.side ? a.side < b.side : a.row < b.row;
    });
    for (size_t start = 0; start < entries.size();) {
        size_t end = start;
        // entries.size() marks that no new row of this key has been seen yet; when none turns up,
        // first_new becomes end and new_count is 0.
        size_t first_new = entries.size();
        while (end < entries.size() && entries[end].key == entries[start].key) {
            if (entries[end].side == 1 && first_new == entries.size())
                first_new = end;
            ++end;
        }
        if (first_new == entries.size())
            first_new = end;
        const size_t old_count = first_new - start;
        const size_t new_count = end - first_new;
        // A key that occurs once on each side pairs with `by`. With in_order, repeated keys pair
        // in order as repeated_name whatever `by` is. Example: old Legato rows 2 and 5 against new
        // rows 1, 4 and 7 pair 2↔1 and 5↔4, and row 7 stays unpaired.
        if (old_count == 1 && new_count == 1)
            pairs->pair(entries[start].row, entries[first_new].row, by);
        else if (in_order)
            for (size_t k = 0; k < std::min(old_count, new_count); ++k)
                pairs->pair(entries[start + k].row, entries[first_new + k].row, Pairing::repeated_name);
        start = end;
    }
}

// The passes run in order: numbers (only when numbers are compared), unique names, repeated names
// in order, then equal positions. Rows without a number are skipped by the number pass.
Pairs pair_articulations(const ArticulationMap& old_map, const ArticulationMap& new_map, bool by_number)
{
    Pairs pairs;
    pairs.old_to_new.assign(old_map.articulations.size(), -1);
    pairs.new_to_old.assign(new_map.articulations.size(), -1);
    pairs.how.assign(old_map.articulations.size(), Pairing::position);
    const auto articulation = [&](int side, int row) -> const MapArticulation& {
        return (side == 0 ? old_map : new_map).articulations[static_cast<size_t>(row)];
    };
    if (by_number)
        pair_by_key<qint64>(
            &pairs, [&](int side, int row) { return articulation(side, row).number; }, Pairing::number, false);
    // name_of always gives a value, so empty names pair with each other as well.
    const auto name_of = [&](int side, int row) { return std::optional<QString>(articulation(side, row).name); };
    pair_by_key<QString>(&pairs, name_of, Pairing::name, false);
    pair_by_key<QString>(&pairs, name_of, Pairing::name, true);
    // two articulations that state different numbers are two articulations, wherever they stand
    const size_t common = std::min(pairs.old_to_new.size(), pairs.new_to_old.size());
    // Position pairing covers only the rows both maps have, and only where neither row is paired
    // yet.
    for (size_t row = 0; row < common; ++row) {
        const std::optional<qint64>& a = old_map.articulations[row].number;
        const std::optional<qint64>& b = new_map.articulations[row].number;
        if (pairs.old_to_new[row] < 0 && pairs.new_to_old[row] < 0 && !(by_number && a && b && *a != *b))
            pairs.pair(static_cast<int>(row), static_cast<int>(row), Pairing::position);
    }
    return pairs;
}

// The old rows of the pairs that moved: those outside a longest run of pairs whose new rows rise with their
// old rows (patience sorting, O(n log n)).
std::vector<bool> moved_rows(const Pairs& pairs)
{
    std::vector<int> sequence; // old rows of the pairs, in old order
    for (size_t row = 0; row < pairs.old_to_new.size(); ++row)
        if (pairs.old_to_new[row] >= 0)
            sequence.push_back(static_cast<int>(row));
    std::vector<int> tails;                         // index into `sequence` of the smallest tail of each length
    std::vector<int> previous(sequence.size(), -1); // the element before each in its run
    for (size_t i = 0; i < sequence.size(); ++i) {
        // value is the new row. lower_bound finds the first tail whose new row is not below it, so
        // a run's new rows rise strictly.
        const int value = pairs.old_to_new[static_cast<size_t>(sequence[i])];
        const auto at = std::lower_bound(tails.begin(), tails.end(), value, [&](int tail, int v) {
            return pairs.old_to_new[static_cast<size_t>(sequence[static_cast<size_t>(tail)])] < v;
        });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(static_cast<int>(i));
        else
            *at = static_cast<int>(i);
    }
    // Every paired row is first marked moved, then the longest run is walked back through
    // `previous` and cleared. Example: pairs 0→1, 1→0 and 2→2 give the run of rows 1 and 2, so
    // only old row 0 is moved. Unpaired rows stay false.
    std::vector<bool> moved(pairs.old_to_new.size(), false);
    for (const int row : sequence)
        moved[static_cast<size_t>(row)] = true;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[static_cast<size_t>(i)])
        moved[static_cast<size_t>(sequence[static_cast<size_t>(i)])] = false;
    return moved;
}

QString optional_text(const std::optional<qint64>& value, qint64 shown_offset = 0)
{
    // An absent value gives empty text; the offset lets channels show from 1.
    return value ? QString::number(*value + shown_offset) : QString();
}

// The changes between two paired articulations, in a fixed order of fields.
void compare_pair(const MapArticulation& a, const MapArticulation& b, const QString& a_other, const QString& b_other,
                  const Compared& compared, bool moved, const MapChange& base, std::vector<MapChange>* out)
{
    const auto add = [&](const char* change, const QString& what, const QString& old_text, const QString& new_text) {
        // Each change copies the base's rows, name and pairing.
        MapChange c = base;
        c.change = QLatin1String(change);
        c.what = what;
        c.old_text = old_text;
        c.new_text = new_text;
        out->push_back(std::move(c));
    };
    if (a.name != b.name)
        add("renamed", QString(), a.name, b.name);
    // Moves are shown as rows counted from 1.
    if (moved)
        add("moved", QString(), QString::number(base.old_row + 1), QString::number(base.new_row + 1));
    if (compared.numbers && a.number != b.number)
        add("number", QString(), optional_text(a.number), optional_text(b.number));
    const size_t events = std::max(a.events.size(), b.events.size());
    // Outputs are compared position by position; an output only one side has shows an empty text
    // on the other. Example: 2 outputs against 3 gives an "output 3" change with empty old text.
    for (size_t e = 0; e < events; ++e) {
        const QString old_text = e < a.events.size() ? event_text(a.events[e], compared.channels) : QString();
        const QString new_text = e < b.events.size() ? event_text(b.events[e], compared.channels) : QString();
        if (old_text != new_text)
            add("output", QStringLiteral("output %1").arg(e + 1), old_text, new_text);
    }
    if (compared.triggers) {
        const QString old_text = a.trigger ? trigger_text(*a.trigger, compared.channels) : QString();
        const QString new_text = b.trigger ? trigger_text(*b.trigger, compared.channels) : QString();
        if (old_text != new_text)
            add("trigger", QString(), old_text, new_text);
    }
    if (compared.articulation_channels && a.channel != b.channel)
        add("channel", QString(), optional_text(a.channel, 1), optional_text(b.channel, 1));
    if (compared.words) {
        const std::pair<const char*, const QString MapArticulation::*> words[] = {{"colour", &MapArticulation::colour},
                                                                                  {"symbol", &MapArticulation::symbol},
                                                                                  {"group", &MapArticulation::group},
                                                                                  {"flags", &MapArticulation::flags}};
        for (const auto& [label, field] : words)
            if (a.*field != b.*field)
                add(label, QString(), a.*field, b.*field);
        for (const auto& [key, old_text, new_text] : changed_extras(a.extras, b.extras))
            add("attribute", key, old_text, new_text);
    }
    if (compared.ids) {
        if (a.set_id != b.set_id)
            add("id", QString(), optional_text(a.set_id), optional_text(b.set_id));
        if (a.switch_id != b.switch_id)
            add("switch id", QString(), optional_text(a.switch_id), optional_text(b.switch_id));
        if (a_other != b_other)
            add("other", QString(), a_other, b_other);
    }
}

QString unread(const MapSide& side, int row)
{
    // Empty when the side's unread list is shorter than the row.
    return row < side.unread.size() ? side.unread.at(row) : QString();
}

void diff_root_keys(const MapSide& old_side, const MapSide& new_side, std::vector<MapChange>* out)
{
    // The lists are walked in step as a merge, which matches keys only when both are in ascending
    // key order. A key on one side gives one empty text; equal values on both sides are skipped.
    const auto& a = old_side.root_keys;
    const auto& b = new_side.root_keys;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        MapChange change;
        change.change = QStringLiteral("root key");
        if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
            change.name = a[i].first;
            change.old_text = a[i++].second;
        } else if (i == a.size() || b[j].first < a[i].first) {
            change.name = b[j].first;
            change.new_text = b[j++].second;
        } else {
            change.name = a[i].first;
            change.old_text = a[i++].second;
            change.new_text = b[j++].second;
            if (change.old_text == change.new_text)
                continue;
        }
        out->push_back(std::move(change));
    }
}

void diff_loose_switches(const MapSide& old_side, const MapSide& new_side, std::vector<MapChange>* out)
{
    // Copies are sorted so the merge can match them. Equal strings cancel one for one: "x" twice
    // in old against once in new reports one removal, and these changes carry no name.
    QStringList a = old_side.loose_switches;
    QStringList b = new_side.loose_switches;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() || j < b.size()) {
        MapChange change;
        change.change = QStringLiteral("loose switch");
        if (j == b.size() || (i < a.size() && a.at(i) < b.at(j))) {
            change.old_text = a.at(i++);
        } else if (i == a.size() || b.at(j) < a.at(i)) {
            change.new_text = b.at(j++);
        } else {
            ++i;
            ++j;
            continue;
        }
        out->push_back(std::move(change));
    }
}

} // namespace

bool is_text_change(const QString& change)
{
    // True only for the eight kinds listed: the changes of names, word fields and format
    // attributes. Rows, numbers, outputs, triggers, channels and ids are not among them.
    static const QStringList texts{QStringLiteral("map name"),      QStringLiteral("renamed"),
                                   QStringLiteral("colour"),        QStringLiteral("symbol"),
                                   QStringLiteral("group"),         QStringLiteral("flags"),
                                   QStringLiteral("map attribute"), QStringLiteral("attribute")};
    return texts.contains(change);
}

QString pairing_name(Pairing pairing)
{
    switch (pairing) {
    case Pairing::number:
        return QStringLiteral("number");
    case Pairing::name:
        return QStringLiteral("name");
    case Pairing::repeated_name:
        return QStringLiteral("repeated name");
    case Pairing::position:
        // position falls through to the return below, which also takes any value outside the enum.
        break;
    }
    return QStringLiteral("position");
}

std::vector<MapChange> diff_maps(const MapSide& old_side, const MapSide& new_side, const DiffOptions& options)
{
    std::vector<MapChange> out;
    // Changes come in this order: map name, root keys (sets only), map attributes, the rows in new
    // order with the removals placed among them, then loose switches (sets only).
    if (old_side.map.name != new_side.map.name) {
        MapChange change;
        change.change = QStringLiteral("map name");
        change.old_text = old_side.map.name;
        change.new_text = new_side.map.name;
        out.push_back(std::move(change));
    }
    if (old_side.is_set && new_side.is_set)
        diff_root_keys(old_side, new_side, &out);
    const Compared compared = compared_fields(old_side, new_side);
    // what the map holds in its format's own words (a bank's numbers and attributes), between maps of one format
    if (compared.words)
        for (const auto& [key, old_text, new_text] : changed_extras(old_side.map.extras, new_side.map.extras)) {
            MapChange change;
            change.change = QStringLiteral("map attribute");
            change.what = key;
            change.old_text = old_text;
            change.new_text = new_text;
            out.push_back(std::move(change));
        }
    const std::vector<MapArticulation>& a = old_side.map.articulations;
    const std::vector<MapArticulation>& b = new_side.map.articulations;
    const Pairs pairs = pair_articulations(old_side.map, new_side.map, compared.numbers);
    // With ignore_order no pair is reported as moved.
    const std::vector<bool> moved = options.ignore_order ? std::vector<bool>(a.size(), false) : moved_rows(pairs);
    // each removed row follows the new row of the nearest paired row before it (bucket 0: before every row)
    std::vector<std::vector<int>> removed_after(b.size() + 1);
    // Removals before any paired row go in bucket 0. Example: old A, B, C, where A pairs with new
    // 0, B is removed and C pairs with new 1, puts B in bucket 1, reported after new row 0 and
    // before new row 1.
    int anchor = 0;
    for (size_t row = 0; row < a.size(); ++row) {
        if (pairs.old_to_new[row] >= 0)
            anchor = pairs.old_to_new[row] + 1;
        else
            removed_after[static_cast<size_t>(anchor)].push_back(static_cast<int>(row));
    }
    const auto removed = [&](size_t bucket) {
        for (const int row : removed_after[bucket]) {
            MapChange change;
            change.change = QStringLiteral("removed");
            change.old_row = row;
            change.name = a[static_cast<size_t>(row)].name;
            change.old_text = articulation_line(a[static_cast<size_t>(row)], unread(old_side, row));
            out.push_back(std::move(change));
        }
    };
    removed(0);
    for (size_t row = 0; row < b.size(); ++row) {
        MapChange base;
        base.new_row = static_cast<int>(row);
        base.name = b[row].name;
        const int old_row = pairs.new_to_old[row];
        // A new row without a partner is reported as added, with its whole line.
        if (old_row < 0) {
            base.change = QStringLiteral("added");
            base.new_text = articulation_line(b[row], unread(new_side, static_cast<int>(row)));
            out.push_back(std::move(base));
        } else {
            base.old_row = old_row;
            base.paired_by = pairs.how[static_cast<size_t>(old_row)];
            compare_pair(a[static_cast<size_t>(old_row)], b[row], unread(old_side, old_row),
                         unread(new_side, static_cast<int>(row)), compared, moved[static_cast<size_t>(old_row)], base,
                         &out);
        }
        // Removals anchored after this new row are reported right after its changes.
        removed(row + 1);
    }
    if (old_side.is_set && new_side.is_set)
        diff_loose_switches(old_side, new_side, &out);
    return out;
}

} // namespace velmora::formats
