// Bank files. A plain bank list ("Bank <msb> <lsb> <name>", then "<program> <name>" per articulation) with
// the annotations in "//!" comment lines placed before the line they describe: for a bank g= n= m= id=
// chase= off= clone=, for an articulation c= (colour) i= (icon) g= (group) f= (flags) o= (outputs, "/"-
// separated, each "[type][@channel]:args").
#include "reabank_format.h"

#include <QHash>
#include <QRegularExpression>

namespace velmora::formats {

namespace {

// The key=value pairs of an annotation line; a value may be quoted ("Long name").
void read_annotations(const QString& text, QHash<QString, QString>* into)
{
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        const int key_start = i;
        while (i < n && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace())
            ++i;
        const QString key = text.mid(key_start, i - key_start);
        if (i >= n || text.at(i) != QLatin1Char('=')) {
            continue;
        }
        ++i;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('"')) {
            const int end = text.indexOf(QLatin1Char('"'), i + 1);
            value = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
        } else {
            const int start = i;
            while (i < n && !text.at(i).isSpace())
                ++i;
            value = text.mid(start, i - start);
        }
        if (!key.isEmpty())
            into->insert(key, value);
    }
}

std::optional<qint64> number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// One output ("note@2:24,100"): its event, or nullopt with a warning for what has no counterpart.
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
    const auto value = [&](int i) { return i < values.size() ? number(values.at(i)) : std::nullopt; };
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
        event.data2 = value(1);
    } else if (type == QLatin1String("cc")) {
        event.kind = EventKind::controller;
        event.data1 = value(0);
        event.data2 = value(1);
    } else if (type == QLatin1String("program")) {
        event.kind = EventKind::program;
        event.data1 = value(0);
    } else if (type == QLatin1String("pitch")) {
        event.kind = EventKind::pitch_bend;
        event.data2 = value(0);
    } else {
        warnings->append(where + QStringLiteral(": output \"%1\" has no counterpart, dropped").arg(text));
        return std::nullopt;
    }
    return event;
}

struct Bank {
    ArticulationMap map;
    QString clone;
    QString path; // g= and n= joined, what clone= names
    QString id;
};

} // namespace

ReadOutcome read_reabank(const QByteArray& content)
{
    ReadOutcome outcome;
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    const QString text = QString::fromUtf8(without_bom(content));
    std::vector<Bank> banks;
    QHash<QString, QString> pending;
    int line_number = 0;
    int articulations = 0;
    for (const QString& line_view : text.split(QLatin1Char('\n'))) {
        ++line_number;
        QString line = line_view;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.size() > FORMAT_MAX_TEXT * 4) {
            outcome.refusal =
                QStringLiteral("line %1: longer than %2 characters").arg(line_number).arg(FORMAT_MAX_TEXT * 4);
            return outcome;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("//!"))) {
            read_annotations(trimmed.mid(3), &pending);
            continue;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//")))
            continue;
        if (trimmed.startsWith(QLatin1String("Bank")) && (trimmed.size() == 4 || trimmed.at(4).isSpace())) {
            static const QRegularExpression bank_line(QStringLiteral("^\\s*Bank\\s+(\\S+)\\s+(\\S+)\\s?(.*)$"));
            const QRegularExpressionMatch match = bank_line.match(line);
            if (!match.hasMatch()) {
                outcome.refusal = QStringLiteral("line %1: a Bank line without its two numbers").arg(line_number);
                return outcome;
            }
            if (static_cast<int>(banks.size()) >= FORMAT_MAX_MAPS) {
                outcome.refusal = QStringLiteral("more than %1 banks").arg(FORMAT_MAX_MAPS);
                return outcome;
            }
            Bank bank;
            bank.map.vocabulary = QStringLiteral("reabank");
            bank.map.name = match.captured(3);
            bank.clone = pending.value(QStringLiteral("clone"));
            bank.id = pending.value(QStringLiteral("id"));
            bank.path = pending.value(QStringLiteral("g")) + QLatin1Char('/') + pending.value(QStringLiteral("n"));
            banks.push_back(std::move(bank));
            pending.clear();
            continue;
        }
        static const QRegularExpression program_line(QStringLiteral("^\\s*(\\d+)\\s(.*)$"));
        const QRegularExpressionMatch match = program_line.match(line);
        if (!match.hasMatch() || banks.empty()) {
            outcome.warnings.append(
                QStringLiteral("line %1: neither a bank nor a program line, skipped").arg(line_number));
            pending.clear();
            continue;
        }
        if (++articulations > FORMAT_MAX_ARTICULATIONS) {
            outcome.refusal = QStringLiteral("more than %1 articulations").arg(FORMAT_MAX_ARTICULATIONS);
            return outcome;
        }
        ArticulationMap& map = banks.back().map;
        MapArticulation articulation;
        articulation.number = number(match.captured(1));
        articulation.name = match.captured(2);
        const QString where = map_label(static_cast<int>(banks.size()) - 1, map.name) + QStringLiteral(": ") +
                              row_label(static_cast<int>(map.articulations.size()), articulation.name);
        articulation.colour = pending.value(QStringLiteral("c"));
        articulation.symbol = pending.value(QStringLiteral("i"));
        articulation.group = pending.value(QStringLiteral("g"));
        articulation.flags = pending.value(QStringLiteral("f"));
        const QString outputs = pending.value(QStringLiteral("o"));
        if (!outputs.isEmpty())
            for (const QString& output : outputs.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                if (static_cast<int>(articulation.events.size()) >= FORMAT_MAX_EVENTS)
                    break;
                if (const std::optional<MapEvent> event = read_output(output, where, &outcome.warnings))
                    articulation.events.push_back(*event);
            }
        pending.clear();
        map.articulations.push_back(std::move(articulation));
    }
    // a bank with clone= holds the articulations of the bank it names (by its group path and name, or its id)
    QHash<QString, size_t> by_name;
    for (size_t i = banks.size(); i-- > 0;)
        if (banks[i].clone.isEmpty()) {
            by_name.insert(banks[i].path, i);
            if (!banks[i].id.isEmpty())
                by_name.insert(banks[i].id, i);
        }
    for (Bank& bank : banks) {
        if (bank.clone.isEmpty())
            continue;
        const auto source = by_name.constFind(bank.clone);
        if (source == by_name.constEnd()) {
            outcome.warnings.append(QStringLiteral("bank %1: the bank it clones, %2, is not in the file")
                                        .arg(quoted_name(bank.map.name), quoted_name(bank.clone)));
            continue;
        }
        if (!bank.map.articulations.empty())
            outcome.warnings.append(
                QStringLiteral("bank %1 clones %2 and lists articulations of its own: the cloned ones are kept")
                    .arg(quoted_name(bank.map.name), quoted_name(bank.clone)));
        bank.map.articulations = banks[*source].map.articulations;
    }
    for (Bank& bank : banks)
        outcome.maps.push_back(std::move(bank.map));
    if (outcome.maps.empty())
        outcome.refusal = QStringLiteral("no Bank line");
    return outcome;
}

namespace {

QString quoted(const QString& value)
{
    if (value.isEmpty() || value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('\t')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

} // namespace

WriteOutcome write_reabank(const ArticulationMap& map, const WriteOptions& options)
{
    WriteOutcome outcome;
    std::vector<std::optional<qint64>> numbers;
    if (const std::optional<QString> fault = program_numbers(map, options.renumber, &numbers)) {
        outcome.refusal = *fault;
        return outcome;
    }
    LossReport losses;
    QString text;
    const QString name = map.name.isEmpty() ? options.file_name : map.name;
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        losses.map_line(QStringLiteral("a line break in the bank's name is written as a space"));
    text += QStringLiteral("Bank * * ") +
            QString(name).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
            QLatin1Char('\n');
    report_repeated_numbers(map, numbers, &losses);
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& articulation = map.articulations[i];
        const int row = static_cast<int>(i);
        losses.at_row(row, articulation.name);
        if (!numbers[i]) {
            outcome.refusal =
                row_label(row, articulation.name) +
                QStringLiteral(": no number, which a bank needs (--renumber numbers the articulations 1, 2, 3...)");
            return outcome;
        }
        if (*numbers[i] > 127) {
            outcome.refusal =
                row_label(row, articulation.name) + QStringLiteral(": number %1 is outside 0-127").arg(*numbers[i]);
            return outcome;
        }
        QStringList annotations;
        const bool own_words = map.vocabulary == QLatin1String("reabank");
        const std::pair<const char*, const QString*> words[] = {{"c=", &articulation.colour},
                                                                {"i=", &articulation.symbol},
                                                                {"g=", &articulation.group},
                                                                {"f=", &articulation.flags}};
        for (const auto& [key, value] : words) {
            if (value->isEmpty())
                continue;
            if (own_words)
                annotations.append(QLatin1String(key) + quoted(*value));
            else
                losses.count(QLatin1String(key[0] == 'c'   ? "colour dropped"
                                           : key[0] == 'i' ? "symbol dropped"
                                           : key[0] == 'g' ? "group dropped"
                                                           : "flags dropped"));
        }
        QStringList outputs;
        for (const MapEvent& event : articulation.events) {
            if (!event.data1 && (event.kind == EventKind::note_on || event.kind == EventKind::controller ||
                                 event.kind == EventKind::program))
                losses.row(row, articulation.name,
                           QStringLiteral("%1 without a number, written as 0").arg(kind_word(event.kind)));
            const QString channel = event.channel ? QStringLiteral("@%1").arg(*event.channel + 1) : QString();
            const auto with = [](const std::optional<qint64>& a, const std::optional<qint64>& b) {
                QString args = QString::number(a.value_or(0));
                if (b)
                    args += QLatin1Char(',') + QString::number(*b);
                return args;
            };
            if (event.kind == EventKind::note_on)
                outputs.append((event.hold ? QStringLiteral("note-hold") : QStringLiteral("note")) + channel +
                               QLatin1Char(':') + with(event.data1, event.data2));
            else if (event.kind == EventKind::controller)
                outputs.append(QStringLiteral("cc") + channel + QLatin1Char(':') + with(event.data1, event.data2));
            else if (event.kind == EventKind::program)
                outputs.append(QStringLiteral("program") + channel + QLatin1Char(':') +
                               QString::number(event.data1.value_or(0)));
            else if (event.kind == EventKind::pitch_bend && event.data2)
                outputs.append(QStringLiteral("pitch") + channel + QLatin1Char(':') + QString::number(*event.data2));
            else if (event.kind == EventKind::channel_only)
                outputs.append(channel);
            else
                losses.row(row, articulation.name,
                           QStringLiteral("%1 output has no counterpart, dropped")
                               .arg(event.kind == EventKind::other ? QStringLiteral("\"%1\"").arg(event.status_text)
                                                                   : kind_word(event.kind)));
            if (event.channel && (*event.channel < 0 || *event.channel > 15))
                losses.row(row, articulation.name,
                           QStringLiteral("channel %1 is outside 1-16").arg(*event.channel + 1));
        }
        if (!outputs.isEmpty())
            annotations.append(QStringLiteral("o=") + outputs.join(QLatin1Char('/')));
        if (articulation.trigger)
            losses.count(QStringLiteral("input trigger dropped"));
        if (articulation.channel)
            losses.count(QStringLiteral("articulation channel dropped"));
        if (articulation.name.contains(QLatin1Char('\n')) || articulation.name.contains(QLatin1Char('\r')))
            losses.row(row, articulation.name, QStringLiteral("a line break in the name is written as a space"));
        if (!annotations.isEmpty())
            text += QStringLiteral("//! ") + annotations.join(QLatin1Char(' ')) + QLatin1Char('\n');
        text += QString::number(*numbers[i]) + QLatin1Char(' ') +
                QString(articulation.name)
                    .replace(QLatin1Char('\r'), QLatin1Char(' '))
                    .replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                QLatin1Char('\n');
    }
    outcome.bytes = text.toUtf8();
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace velmora::formats
