// Reading a map file for diff and show.
#include "map_side.h"

#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "formats/set_format.h"
#include "plist/json_text.h"
#include "plist/short_text.h"

#include <algorithm>

namespace velmora::formats {

namespace {

// Appends a value's text to `out`, stopping once `out` passes FORMAT_MAX_TEXT characters, so a value of any
// size or depth costs at most that much.
void append_value(const PlistValue& value, QString* out)
{
    // Checked before each value is added, so a long array or dictionary stops growing once the
    // text passes FORMAT_MAX_TEXT. It can overshoot by one value's text and its closing brackets,
    // which value_text cuts off.
    if (out->size() > FORMAT_MAX_TEXT)
        return;
    switch (value.kind()) {
    case PlistValue::Kind::string:
        *out += quoted_text(value.text());
        break;
    case PlistValue::Kind::integer:
        *out += value.integer_text();
        break;
    case PlistValue::Kind::boolean:
        *out += value.boolean() ? QLatin1String("true") : QLatin1String("false");
        break;
    case PlistValue::Kind::real:
        *out += QString::fromLatin1(shortest_real_text(value.real()));
        break;
    case PlistValue::Kind::date:
        *out += value.date_time().toString(Qt::ISODate);
        break;
    case PlistValue::Kind::data:
        *out += QLatin1Char('<') + QString::fromLatin1(value.data().left(FORMAT_MAX_TEXT).toHex()) + QLatin1Char('>');
        break;
    case PlistValue::Kind::uid:
        *out += QStringLiteral("uid ") + value.integer_text();
        break;
    case PlistValue::Kind::array:
        *out += QLatin1Char('[');
        // The size is checked again on every pass, so a huge or deeply nested array stops early.
        // The closing bracket is still added after the loop.
        for (int i = 0; i < value.size() && out->size() <= FORMAT_MAX_TEXT; ++i) {
            if (i > 0)
                *out += QLatin1String(", ");
            append_value(value.at(i), out);
        }
        *out += QLatin1Char(']');
        break;
    case PlistValue::Kind::dict: {
        // keys sorted, so that the file's key order never shows
        std::vector<int> order(static_cast<size_t>(value.size()));
        for (int i = 0; i < value.size(); ++i)
            order[static_cast<size_t>(i)] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return value.key_at(a) < value.key_at(b); });
        *out += QLatin1Char('{');
        for (size_t i = 0; i < order.size() && out->size() <= FORMAT_MAX_TEXT; ++i) {
            if (i > 0)
                *out += QLatin1String(", ");
            *out += quoted_text(value.key_at(order[i])) + QLatin1String(": ");
            append_value(value.at(order[i]), out);
        }
        *out += QLatin1Char('}');
        break;
    }
    }
}

// The keys the map reads from a dictionary: as texts, as integers, and looked into elsewhere.
struct ReadKeys {
    // A key named here whose value has another plist kind counts as unread; for example, an "ID"
    // holding the string "7" is shown.
    std::vector<QString> texts;
    std::vector<QString> integers;
    // Keys that add_unread skips entirely, because unread_text walks into them separately.
    std::vector<QString> elsewhere;
};

// "Output" is listed under elsewhere because its events are examined one by one with OUTPUT_KEYS.
const ReadKeys ARTICULATION_KEYS{
    {QStringLiteral("Name"), QStringLiteral("Symbol")},
    {QStringLiteral("ArticulationID"), QStringLiteral("ID"), QStringLiteral("MidiChannel")},
    {QStringLiteral("Output")}};
const ReadKeys OUTPUT_KEYS{
    {QStringLiteral("Status")}, {QStringLiteral("MB1"), QStringLiteral("ValueLow"), QStringLiteral("MidiChannel")}, {}};
const ReadKeys SWITCH_KEYS{{QStringLiteral("Status"), QStringLiteral("Mode")},
                           {QStringLiteral("ID"), QStringLiteral("MB1"), QStringLiteral("ValueLow"),
                            QStringLiteral("ValueHigh"), QStringLiteral("MidiChannel")},
                           {}};

bool holds(const std::vector<QString>& keys, const QString& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Copies into `into` the entries of `dict` the map does not hold as they stand: keys it does not read, a
// text key whose value is no text, an integer key whose value is no integer. `prefix()` names the dictionary
// ("output 2: "); it is made only for an entry copied.
template <typename Prefix>
void add_unread(const PlistValue& dict, const ReadKeys& keys, Prefix prefix, PlistValue* into)
{
    for (int k = 0; k < dict.size(); ++k) {
        const QString& key = dict.key_at(k);
        const PlistValue& value = dict.at(k);
        if (holds(keys.elsewhere, key))
            continue;
        const bool text = holds(keys.texts, key);
        const bool integer = !text && holds(keys.integers, key);
        // An entry is copied when its key is unknown, or when it is known but holds the wrong kind
        // of value; a key listed in both texts and integers is treated as a text key.
        if ((!text && !integer) || (text && !value.is_string()) || (integer && !value.is_integer()))
            into->insert(prefix() + key, value);
    }
}

// What the map leaves out of one articulation dictionary, its outputs and its switch, as one text.
QString unread_text(const PlistValue& articulation, const PlistValue* switch_dict)
{
    PlistValue unread = PlistValue::make_dict();
    add_unread(
        articulation, ARTICULATION_KEYS, [] { return QString(); }, &unread);
    if (const PlistValue* output = articulation.find(QStringLiteral("Output"))) {
        // A single dictionary is taken as one output event. Anything that is neither a dictionary
        // nor an array is copied whole under "Output", and the loop bound is then 0.
        const bool one = output->is_dict();
        if (!one && !output->is_array())
            unread.insert(QStringLiteral("Output"), *output);
        for (int e = 0; e < (one ? 1 : output->is_array() ? output->size() : 0); ++e) {
            const PlistValue& event = one ? *output : output->at(e);
            // Outputs are numbered from 1: an unknown key "Foo" in the second output becomes
            // "output 2: Foo".
            const auto prefix = [e] { return QStringLiteral("output %1: ").arg(e + 1); };
            if (event.is_dict())
                add_unread(event, OUTPUT_KEYS, prefix, &unread);
            else
                unread.insert(QStringLiteral("output %1").arg(e + 1), event);
        }
    }
    if (switch_dict)
        add_unread(
            *switch_dict, SWITCH_KEYS, [] { return QStringLiteral("switch: "); }, &unread);
    // Gives an empty text when nothing is left out, so that articulation's entry in
    // MapSide::unread is empty.
    return unread.size() > 0 ? value_text(unread) : QString();
}

// The order is: parse the document, require a dictionary root, run check_document, then build the
// map. Each failure returns a refusal with no sides.
SidesRead read_set_side(const QByteArray& content)
{
    SidesRead outcome;
    const ArticulationSetRead read = read_set_document(content);
    if (!read.ok()) {
        outcome.refusal = read.message;
        return outcome;
    }
    const PlistValue& root = *read.document;
    if (!root.is_dict()) {
        outcome.refusal = QStringLiteral("the property list's root is not a dictionary");
        return outcome;
    }
    if (const std::optional<QString> fault = check_document(root)) {
        outcome.refusal = *fault;
        return outcome;
    }
    MapSide side;
    side.is_set = true;
    side.map = map_from_set_document(root, &outcome.warnings);
    // Set after map_from_set_document so it holds for any map that function returns.
    side.map.from_set = true;
    for (int i = 0; i < root.size(); ++i) {
        const QString& key = root.key_at(i);
        if (key != QLatin1String("Name") && key != QLatin1String("Articulations") && key != QLatin1String("Switches"))
            side.root_keys.emplace_back(key, value_text(root.at(i)));
    }
    // Pairs sort by key first and then by value text, so the file's key order never shows.
    std::sort(side.root_keys.begin(), side.root_keys.end());
    const PlistValue* articulations = root.find(QStringLiteral("Articulations"));
    const PlistValue* switches = root.find(QStringLiteral("Switches"));
    // A missing or non-array "Switches" is replaced by this empty array, so the rest of the code
    // needs no null checks. Because it is static, the pointer stays valid after the function
    // returns.
    static const PlistValue empty_array = PlistValue::make_array();
    if (!switches || !switches->is_array())
        switches = &empty_array;
    const SwitchIndex index(*switches);
    // One flag per switch. A switch paired with an articulation is marked, and the unmarked ones
    // become loose_switches.
    std::vector<bool> shown(static_cast<size_t>(switches->size()), false);
    if (articulations && articulations->is_array()) {
        side.unread.reserve(articulations->size());
        for (int i = 0; i < articulations->size(); ++i) {
            const PlistValue& articulation = articulations->at(i);
            // A non-dictionary entry still adds one text, so `unread` has exactly one entry per
            // element of the "Articulations" array.
            if (!articulation.is_dict()) {
                side.unread.append(value_text(articulation));
                continue;
            }
            const int paired = index.find(articulation);
            // A negative result means no switch is paired with this articulation.
            if (paired >= 0)
                shown[static_cast<size_t>(paired)] = true;
            // A paired switch that is not a dictionary is still marked shown, but it adds no keys
            // to the articulation's unread text.
            const PlistValue* switch_dict =
                paired >= 0 && switches->at(paired).is_dict() ? &switches->at(paired) : nullptr;
            side.unread.append(unread_text(articulation, switch_dict));
        }
    }
    // Loose switches are kept in file order, each as the text of its whole value.
    for (int s = 0; s < switches->size(); ++s)
        if (!shown[static_cast<size_t>(s)])
            side.loose_switches.append(value_text(switches->at(s)));
    outcome.sides.push_back(std::move(side));
    return outcome;
}

} // namespace

QString quoted_text(const QString& text)
{
    // The text is cut before escaping, so the result can exceed FORMAT_MAX_TEXT. A text made
    // entirely of quotes doubles in length, and the two outer quotes are added on top.
    QString cut = short_text(text, FORMAT_MAX_TEXT);
    const auto plain = [](QChar c) {
        return c != QLatin1Char('\\') && c != QLatin1Char('"') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
    };
    // The four replace passes run only when the text holds a character that needs escaping.
    if (!std::all_of(cut.cbegin(), cut.cend(), plain))
        cut.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + cut + QLatin1Char('"');
}

QString value_text(const PlistValue& value)
{
    QString out;
    append_value(value, &out);
    // The final cut trims the overshoot append_value allows past FORMAT_MAX_TEXT.
    return short_text(out, FORMAT_MAX_TEXT);
}

SidesRead read_sides(const QByteArray& content, const MapFormat* format)
{
    // Sets are recognised by comparing the reader function pointer. They take the set path, which
    // also fills root_keys, loose_switches and unread.
    if (!format || format->read == read_set)
        return read_set_side(content);
    SidesRead outcome;
    ReadOutcome read = format->read(content);
    // Warnings are copied before the refusal check, so a refused read still reports what the
    // reader met.
    outcome.warnings = read.warnings;
    if (!read.ok()) {
        outcome.refusal = read.refusal;
        return outcome;
    }
    outcome.sides.reserve(read.maps.size());
    // Sides from other formats keep is_set false and leave root_keys, loose_switches and unread
    // empty.
    for (ArticulationMap& map : read.maps) {
        MapSide side;
        side.map = std::move(map);
        outcome.sides.push_back(std::move(side));
    }
    return outcome;
}

} // namespace velmora::formats
