// Bank files, read as the bank host reads them. A plain bank list ("Bank <msb> <lsb> <name>", then
// "<program> <name>" per articulation) with attributes in "//!" comment lines before the line they describe:
// for a bank g= (group path) n= (short name) m= (message) id= chase= off= f= clone=, for a program c= (colour)
// i= (icon) g= (group) f= (flags) o= (outputs, "/"-separated, each "[type][@channel]:args") spacer= n=
// transpose= velocity= velrange= pitchrange=. Every line is trimmed; a line starting "Bank" in any case starts
// a bank; a program line is digits, spaces and the name; the "//!" lines before a bank or program line
// gather its attributes, the first value of a key counting; other "//" lines and blank lines keep what was
// gathered, any other line drops it.
#include "reabank_format.h"

#include "reabank_text.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <functional>

namespace velmora::formats {

namespace {

bool is_word(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The attributes of one "//!" line as the host reads them: every key=value whose value does not start with a
// quote (it runs to the next white space), then every key="value" (where \n stands for a line break and
// &quot; for a quote), keys of ASCII letters and digits; of a key given twice on one line the last counts.
// They are added to `into` in the order the keys first appear, where `into` does not have them yet.
void read_attributes(const QString& text, FormatExtras* into)
{
    struct Found {
        int position;
        QString key;
        QString value;
    };
    std::vector<Found> found;
    const auto add = [&found](int position, const QString& key, const QString& value) {
        for (Found& earlier : found)
            if (earlier.key == key) {
                earlier.value = value;
                return;
            }
        found.push_back({position, key, value});
    };
    const int n = text.size();
    for (const bool quoted : {false, true}) {
        int i = 0;
        while (i < n) {
            if (!is_word(text.at(i))) {
                ++i;
                continue;
            }
            int k = i;
            while (k < n && is_word(text.at(k)))
                ++k;
            // every start inside this word meets the same "=" or none
            if (k + 1 >= n || text.at(k) != QLatin1Char('=') || (text.at(k + 1) == QLatin1Char('"')) != quoted) {
                i = k;
                continue;
            }
            if (!quoted) {
                int end = k + 2;
                while (end < n && !is_space(text.at(end)))
                    ++end;
                add(i, text.mid(i, k - i), text.mid(k + 1, end - k - 1));
                i = end;
                continue;
            }
            const int close = text.indexOf(QLatin1Char('"'), k + 2);
            if (close < 0) {
                i = k;
                continue;
            }
            QString value = text.mid(k + 2, close - k - 2);
            value.replace(QLatin1String("\\n"), QLatin1String("\n"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""));
            add(i, text.mid(i, k - i), value);
            i = close + 1;
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.position < b.position; });
    for (Found& pair : found)
        if (!extra_value(*into, pair.key))
            into->emplace_back(std::move(pair.key), std::move(pair.value));
}

// A Bank line's two numbers (digits or "*") and name, found as the host finds them: after any four
// characters, spaces, a number, spaces, a number, spaces and the rest. Nullopt when the line has none.
struct BankLine {
    QString msb;
    QString lsb;
    QString name;
};
std::optional<BankLine> read_bank_line(const QString& line)
{
    const int n = line.size();
    const auto token_end = [&line, n](int i) {
        while (i < n && (is_digit(line.at(i)) || line.at(i) == QLatin1Char('*')))
            ++i;
        return i;
    };
    const auto spaces_end = [&line, n](int i) {
        while (i < n && line.at(i) == QLatin1Char(' '))
            ++i;
        return i;
    };
    // every start whose fifth character lies in one run of spaces reads the same: try each run once
    for (int q = 4; q < n;) {
        if (line.at(q) != QLatin1Char(' ')) {
            ++q;
            continue;
        }
        const int msb_begin = spaces_end(q);
        const int msb_end = token_end(msb_begin);
        const int lsb_begin = spaces_end(msb_end);
        const int lsb_end = token_end(lsb_begin);
        const int name_begin = spaces_end(lsb_end);
        if (msb_end > msb_begin && lsb_begin > msb_end && lsb_end > lsb_begin && name_begin > lsb_end)
            return BankLine{line.mid(msb_begin, msb_end - msb_begin), line.mid(lsb_begin, lsb_end - lsb_begin),
                            line.mid(name_begin)};
        q = msb_begin;
    }
    return std::nullopt;
}

std::optional<qint64> number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A data byte kept within 0-127, with a line when it was outside.
std::optional<qint64> data_byte(std::optional<qint64> value, const QString& where, const QString& output,
                                QStringList* warnings)
{
    if (value && (*value < 0 || *value > 127)) {
        warnings->append(where + QStringLiteral(": output \"%1\": %2 is outside 0-127, read as %3")
                                     .arg(output)
                                     .arg(*value)
                                     .arg(std::clamp<qint64>(*value, 0, 127)));
        return std::clamp<qint64>(*value, 0, 127);
    }
    return value;
}

// One output ("note@2:24,100"): its event, or nullopt with a warning for what has no counterpart. A note
// without a velocity is sent with velocity 127; a pitch bend's -8192..8191 becomes its two data bytes, least
// significant first (value + 8192 = data1 + 128 * data2).
std::optional<MapEvent> read_output(const QString& text, const QString& where, QStringList* warnings)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    QString head = colon < 0 ? text : text.left(colon);
    QString args = colon < 0 ? QString() : text.mid(colon + 1);
    MapEvent event;
    const int at = head.indexOf(QLatin1Char('@'));
    QString type = at < 0 ? head : head.left(at);
    if (at >= 0) {
        QString target = head.mid(at + 1);
        const int percent = target.indexOf(QLatin1Char('%'));
        if (percent >= 0) {
            warnings->append(where +
                             QStringLiteral(": output \"%1\": its filter has no counterpart, dropped").arg(text));
            target = target.left(percent);
        }
        const int dot = target.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            warnings->append(where + QStringLiteral(": output \"%1\": its bus has no counterpart, dropped").arg(text));
            target = target.left(dot);
        }
        const std::optional<qint64> channel = number(target);
        if (channel && *channel >= 1 && *channel <= 16)
            event.channel = *channel - 1;
        else if (!target.isEmpty())
            warnings->append(where +
                             QStringLiteral(": output \"%1\": channel \"%2\" is not 1-16, dropped").arg(text, target));
    }
    const int percent = args.indexOf(QLatin1Char('%'));
    if (percent >= 0) {
        warnings->append(where + QStringLiteral(": output \"%1\": its filter has no counterpart, dropped").arg(text));
        args = args.left(percent);
    }
    const QStringList values = args.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto value = [&](int i) {
        return data_byte(i < values.size() ? number(values.at(i)) : std::nullopt, where, text, warnings);
    };
    if (type.isEmpty()) {
        if (!event.channel)
            return std::nullopt;
        event.kind = EventKind::channel_only;
        return event;
    }
    if (type == QLatin1String("note") || type == QLatin1String("note-hold")) {
        event.kind = EventKind::note_on;
        event.hold = type == QLatin1String("note-hold");
        event.data1 = value(0);
        event.data2 = values.size() > 1 ? value(1) : std::optional<qint64>(127);
    } else if (type == QLatin1String("cc")) {
        event.kind = EventKind::controller;
        event.data1 = value(0);
        event.data2 = value(1);
    } else if (type == QLatin1String("program")) {
        event.kind = EventKind::program;
        event.data1 = value(0);
    } else if (type == QLatin1String("pitch")) {
        event.kind = EventKind::pitch_bend;
        if (const std::optional<qint64> bend = values.isEmpty() ? std::nullopt : number(values.at(0))) {
            const qint64 kept = std::clamp<qint64>(*bend, -8192, 8191);
            if (kept != *bend)
                warnings->append(where + QStringLiteral(": output \"%1\": %2 is outside -8192 to 8191, read as %3")
                                             .arg(text)
                                             .arg(*bend)
                                             .arg(kept));
            event.data1 = (kept + 8192) % 128;
            event.data2 = (kept + 8192) / 128;
        }
    } else {
        warnings->append(where + QStringLiteral(": output \"%1\" has no counterpart, dropped").arg(text));
        return std::nullopt;
    }
    return event;
}

// The attributes of a program line that have a field of the shared model; the rest stay the bank's own.
void take_program_attributes(const FormatExtras& attributes, MapArticulation* articulation, const QString& where,
                             QStringList* warnings)
{
    for (const auto& [key, value] : attributes) {
        if (key == QLatin1String("c")) {
            articulation->colour = value;
        } else if (key == QLatin1String("i")) {
            articulation->symbol = value;
        } else if (key == QLatin1String("g")) {
            articulation->group = value;
        } else if (key == QLatin1String("f")) {
            articulation->flags = value;
        } else if (key == QLatin1String("o")) {
            for (const QString& output : value.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                if (static_cast<int>(articulation->events.size()) >= FORMAT_MAX_EVENTS)
                    break;
                if (const std::optional<MapEvent> event = read_output(output, where, warnings))
                    articulation->events.push_back(*event);
            }
        } else {
            articulation->extras.emplace_back(key, value);
        }
    }
}

struct Bank {
    ArticulationMap map;
    QString clone;
    QString path; // its group and short name (else its name), what clone= names
    int line = 0;
    qint64 own_count = 0;    // its own articulations
    qint64 cloned_count = 0; // those its clone brings, once counted
    // what was said of its rows (the row, the words after its label), which a clone of it says again of its
    // copies: converting the clone loses the same
    std::vector<std::pair<int, QString>> row_notes;
    enum { open, filling, filled } state = open;
};

// The bank's path as a clone= names it: its group and its short name (else its name).
QString bank_path(const ArticulationMap& map)
{
    const QString shown = extra_value(map.extras, QStringLiteral("n")).value_or(map.name);
    const std::optional<QString> group = extra_value(map.extras, QStringLiteral("g"));
    return group ? *group + QLatin1Char('/') + shown : shown;
}

// Fills every bank that clones another with the articulations of its source (after its own, through a
// chain of clones) and the source's attributes it lacks (but its id and its Bank line's numbers), or with
// `count_only` only counts them. Fails when the filled banks would hold more than FORMAT_MAX_ARTICULATIONS
// articulations.
bool fill_clones(std::vector<Bank>& banks, ReadOutcome* outcome, qint64 count, bool count_only)
{
    QHash<QString, size_t> by_key;
    for (size_t i = 0; i < banks.size(); ++i) {
        by_key.insert(banks[i].path, i);
        if (const std::optional<QString> id = extra_value(banks[i].map.extras, QStringLiteral("id")))
            by_key.insert(*id, i);
    }
    for (size_t first = 0; first < banks.size(); ++first) {
        // the chain from this bank to a bank that clones nothing (or is already filled), filled from its end
        std::vector<size_t> chain;
        for (size_t i = first; banks[i].state == Bank::open && !banks[i].clone.isEmpty();) {
            banks[i].state = Bank::filling;
            chain.push_back(i);
            const auto source = by_key.constFind(banks[i].clone);
            if (source == by_key.constEnd() || banks[*source].state == Bank::filling)
                break;
            i = *source;
        }
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            Bank& bank = banks[*link];
            const auto filled = qScopeGuard([&bank] { bank.state = Bank::filled; });
            const auto found = by_key.constFind(bank.clone);
            if (found == by_key.constEnd()) {
                outcome->warnings.append(map_label(static_cast<int>(*link), bank.map.name) +
                                         QStringLiteral(": line %1: the bank it clones, %2, is not in the file")
                                             .arg(bank.line)
                                             .arg(quoted_name(bank.clone)));
                continue;
            }
            const Bank& source = banks[*found];
            if (source.state == Bank::filling) {
                outcome->warnings.append(map_label(static_cast<int>(*link), bank.map.name) +
                                         QStringLiteral(": line %1: its clones lead back to it").arg(bank.line));
                continue;
            }
            const qint64 cloned = count_only ? source.cloned_count + source.own_count
                                             : static_cast<qint64>(source.map.articulations.size());
            bank.cloned_count = cloned;
            count += cloned;
            if (count > FORMAT_MAX_ARTICULATIONS) {
                outcome->refusal = QStringLiteral("more than %1 articulations once clones are filled in")
                                       .arg(FORMAT_MAX_ARTICULATIONS);
                return false;
            }
            if (count_only)
                continue;
            const std::vector<MapArticulation> copied = source.map.articulations;
            const std::vector<std::pair<int, QString>> notes = source.row_notes;
            const int offset = static_cast<int>(bank.map.articulations.size());
            bank.map.articulations.insert(bank.map.articulations.end(), copied.begin(), copied.end());
            for (const auto& [row, words] : notes) {
                const int at = offset + row;
                outcome->warnings.append(map_label(static_cast<int>(*link), bank.map.name) + QStringLiteral(": ") +
                                         row_label(at, bank.map.articulations[static_cast<size_t>(at)].name) + words);
                bank.row_notes.emplace_back(at, words);
            }
            for (const auto& [key, value] : source.map.extras)
                if (key != QLatin1String("id") && !key.startsWith(QLatin1String("Bank ")) &&
                    !extra_value(bank.map.extras, key))
                    bank.map.extras.emplace_back(key, value);
        }
    }
    return true;
}

} // namespace

ReadOutcome read_reabank(const QByteArray& content)
{
    ReadOutcome outcome;
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    const QByteArray bytes = without_bom(content);
    if (const std::optional<QString> fault = utf8_fault(bytes)) {
        outcome.refusal = *fault;
        return outcome;
    }
    const QString text = QString::fromUtf8(bytes);
    std::vector<Bank> banks;
    FormatExtras pending;
    int line_number = 0;
    qint64 articulations = 0;
    bool in_bank = false; // false before the first bank and after a Bank line the host cannot read
    bool skipped_bank = false;
    for (const QString& line_view : text.split(QLatin1Char('\n'))) {
        ++line_number;
        if (line_view.size() > FORMAT_MAX_TEXT * 4) {
            outcome.refusal =
                QStringLiteral("line %1: longer than %2 characters").arg(line_number).arg(FORMAT_MAX_TEXT * 4);
            return outcome;
        }
        const QString line = host_trimmed(line_view);
        if (line.left(4).compare(QLatin1String("bank"), Qt::CaseInsensitive) == 0) {
            const std::optional<BankLine> bank_line = read_bank_line(line);
            if (!bank_line) {
                outcome.warnings.append(
                    QStringLiteral("line %1: a Bank line without two numbers and a name, skipped with its programs")
                        .arg(line_number));
                in_bank = false;
                skipped_bank = true;
                continue;
            }
            if (static_cast<int>(banks.size()) >= FORMAT_MAX_MAPS) {
                outcome.refusal = QStringLiteral("more than %1 banks").arg(FORMAT_MAX_MAPS);
                return outcome;
            }
            Bank bank;
            bank.line = line_number;
            bank.map.vocabulary = QStringLiteral("reabank");
            bank.map.name = bank_line->name;
            if (bank_line->msb != QLatin1String("*") || bank_line->lsb != QLatin1String("*"))
                bank.map.extras = {{QStringLiteral("Bank MSB"), bank_line->msb},
                                   {QStringLiteral("Bank LSB"), bank_line->lsb}};
            for (auto& pair : pending)
                if (pair.first == QLatin1String("clone"))
                    bank.clone = pair.second;
                else
                    bank.map.extras.push_back(std::move(pair));
            bank.path = bank_path(bank.map);
            banks.push_back(std::move(bank));
            pending.clear();
            in_bank = true;
            continue;
        }
        if (line.startsWith(QLatin1String("//!"))) {
            read_attributes(line, &pending);
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        // a program line: digits, spaces (not tabs), the name
        int digits = 0;
        while (digits < line.size() && is_digit(line.at(digits)))
            ++digits;
        int name_begin = digits;
        while (name_begin < line.size() && line.at(name_begin) == QLatin1Char(' '))
            ++name_begin;
        const FormatExtras attributes = std::move(pending);
        pending.clear();
        if (digits == 0 || name_begin == digits || name_begin == line.size()) {
            outcome.warnings.append(
                QStringLiteral("line %1: neither a bank nor a program line, skipped").arg(line_number));
            continue;
        }
        if (!in_bank) {
            // the programs of a Bank line that could not be read were skipped with it
            if (banks.empty() && !skipped_bank)
                outcome.warnings.append(
                    QStringLiteral("line %1: a program before the first bank, skipped").arg(line_number));
            continue;
        }
        const std::optional<qint64> program = number(line.left(digits));
        if (!program) {
            outcome.warnings.append(QStringLiteral("line %1: program number %2 is too large, skipped")
                                        .arg(line_number)
                                        .arg(line.left(digits)));
            continue;
        }
        if (++articulations > FORMAT_MAX_ARTICULATIONS) {
            outcome.refusal = QStringLiteral("more than %1 articulations").arg(FORMAT_MAX_ARTICULATIONS);
            return outcome;
        }
        ArticulationMap& map = banks.back().map;
        MapArticulation articulation;
        articulation.number = program;
        articulation.name = line.mid(name_begin);
        const QString where = map_label(static_cast<int>(banks.size()) - 1, map.name) + QStringLiteral(": ") +
                              row_label(static_cast<int>(map.articulations.size()), articulation.name);
        QStringList said;
        take_program_attributes(attributes, &articulation, where, &said);
        for (const QString& words : said)
            if (words.startsWith(where))
                banks.back().row_notes.emplace_back(static_cast<int>(map.articulations.size()),
                                                    words.mid(where.size()));
        outcome.warnings += said;
        map.articulations.push_back(std::move(articulation));
    }
    // counted first, so a file that clones a big bank thousands of times is refused before anything is copied
    for (Bank& bank : banks)
        bank.own_count = static_cast<qint64>(bank.map.articulations.size());
    QStringList warnings = outcome.warnings;
    if (!fill_clones(banks, &outcome, articulations, true))
        return outcome;
    outcome.warnings = warnings;
    for (Bank& bank : banks)
        bank.state = Bank::open;
    if (!fill_clones(banks, &outcome, articulations, false))
        return outcome;
    for (Bank& bank : banks)
        outcome.maps.push_back(std::move(bank.map));
    if (outcome.maps.empty())
        outcome.refusal = QStringLiteral("no Bank line");
    return outcome;
}

} // namespace velmora::formats
