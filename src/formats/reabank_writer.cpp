// Bank files written so the bank host reads them back as meant: the attributes it needs, names on one line
// without white space at their ends, outputs in its words.
#include "reabank_format.h"

#include "reabank_text.h"

#include <algorithm>
#include <functional>

namespace velmora::formats {

namespace {

// An attribute as the host reads it back: bare where the value has no white space and no quote, else in
// quotes with a quote written &quot; and a line break \n.
QString attribute(const QString& key, const QString& value)
{
    // A value is written bare only if it is non-empty and has no white space or quote, so "legato"
    // gives c=legato while an empty value gives c="" and "a b" gives c="a b".
    const bool bare = !value.isEmpty() && std::none_of(value.begin(), value.end(),
                                                       [](QChar c) { return is_space(c) || c == QLatin1Char('"'); });
    if (bare)
        return key + QLatin1Char('=') + value;
    QString escaped = value;
    // Only quotes and line feeds are rewritten, so the value a"b becomes the attribute
    // i="a&quot;b".
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return key + QStringLiteral("=\"") + escaped + QLatin1Char('"');
}

// A name as a Bank or program line holds it: on one line, without white space at its ends, never blank.
QString line_name(const QString& name, const QString& blank, const std::function<void(const QString&)>& loss)
{
    QString one_line = name;
    // Each CR and LF becomes its own space, so a CRLF turns into two spaces, and the loss is
    // reported once per name.
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
        one_line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        loss(QStringLiteral("a line break in the name is written as a space"));
    }
    // Trimming comes after the replacement, so a line break at either end is trimmed away as well.
    const QString trimmed = host_trimmed(one_line);
    // The fallback is returned as given, without being trimmed or checked again.
    if (trimmed.isEmpty()) {
        loss(QStringLiteral("a blank name, which a bank cannot hold, is written as \"%1\"").arg(blank));
        return blank;
    }
    // The trimming is reported only when it removed something.
    if (trimmed != one_line)
        loss(QStringLiteral("white space at the ends of the name is not kept"));
    return trimmed;
}

// The output text of one event ("note@2:24,100"), or nullopt when a bank has no output for it.
std::optional<QString> output_text(const MapEvent& event, int row, const QString& name, LossReport* losses)
{
    // Channels are held from 0 and written from 1, so a channel of 1 gives "@2". With no channel
    // the text has no @ part.
    const QString channel = event.channel ? QStringLiteral("@%1").arg(*event.channel + 1) : QString();
    // An out-of-range channel is still written; it is only reported.
    if (event.channel && (*event.channel < 0 || *event.channel > 15))
        losses->row(row, name, QStringLiteral("channel %1 is outside 1-16").arg(*event.channel + 1));
    // The first number falls back to 0 and the second is added only if present, so data1 60 with
    // no data2 gives "60".
    const auto with = [](const std::optional<qint64>& a, const std::optional<qint64>& b) {
        QString args = QString::number(a.value_or(0));
        if (b)
            args += QLatin1Char(',') + QString::number(*b);
        return args;
    };
    // A missing first number is reported once, before the switch, for the three kinds whose output
    // needs it.
    if (!event.data1 &&
        (event.kind == EventKind::note_on || event.kind == EventKind::controller || event.kind == EventKind::program))
        losses->row(row, name, QStringLiteral("%1 without a number, written as 0").arg(kind_word(event.kind)));
    switch (event.kind) {
    case EventKind::note_on:
        // A velocity of 0 is still written; it is only reported.
        if (event.data2 && *event.data2 == 0)
            losses->row(row, name, QStringLiteral("note with velocity 0, which the bank host sends as 127"));
        return (event.hold ? QStringLiteral("note-hold") : QStringLiteral("note")) + channel + QLatin1Char(':') +
               with(event.data1, event.data2);
    case EventKind::controller:
        return QStringLiteral("cc") + channel + QLatin1Char(':') + with(event.data1, event.data2);
    case EventKind::program:
        return QStringLiteral("program") + channel + QLatin1Char(':') + QString::number(event.data1.value_or(0));
    case EventKind::pitch_bend:
        // A bend with neither byte breaks out to the drop report below. Otherwise data1 0 and
        // data2 64 give 0+8192-8192 = 0, and 127 and 127 give 8191.
        if (!event.data1 && !event.data2)
            break;
        // the two data bytes, least significant first, as -8192..8191
        return QStringLiteral("pitch") + channel + QLatin1Char(':') +
               QString::number(event.data1.value_or(0) + 128 * event.data2.value_or(0) - 8192);
    case EventKind::channel_only:
        // The text is only the channel part, for example "@3", and it is empty when the event has
        // no channel.
        return channel;
    default:
        break;
    }
    // Kinds without a case here, and empty pitch bends, reach this point. An unknown kind is named
    // by its status text.
    losses->row(row, name,
                QStringLiteral("%1 output has no counterpart, dropped")
                    .arg(event.kind == EventKind::other ? QStringLiteral("\"%1\"").arg(event.status_text)
                                                        : kind_word(event.kind)));
    return std::nullopt;
}

// The text passes only if it is non-empty and made of digits and '*'.
bool is_bank_number(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return is_digit(c) || c == QLatin1Char('*'); });
}

// The "//!" line and the Bank line of a map.
QString bank_lines(const ArticulationMap& map, const WriteOptions& options, LossReport* losses, QStringList* notes)
{
    // Extras are taken only from maps in this format's vocabulary. Maps from other formats use an
    // empty set.
    const bool own = map.vocabulary == QLatin1String("reabank");
    const FormatExtras none;
    const FormatExtras& extras = own ? map.extras : none;
    QString stem = options.file_name;
    // Only the last extension is cut, and only when the dot is not first, so "strings.reabank"
    // gives "strings" while ".reabank" is kept whole.
    if (const int dot = stem.lastIndexOf(QLatin1Char('.')); dot > 0)
        stem.truncate(dot);
    // A blank map name falls back to the trimmed stem, or to "Bank" when the stem is blank too.
    const QString name =
        line_name(map.name, host_trimmed(stem).isEmpty() ? QStringLiteral("Bank") : host_trimmed(stem),
                  [losses](const QString& what) { losses->map_line(QStringLiteral("bank: ") + what); });
    QStringList annotations;
    // A g made from the name is added only when the extras have none. A g from the extras is
    // written by the loop below.
    if (!extra_value(extras, QStringLiteral("g"))) {
        annotations.append(attribute(QStringLiteral("g"), name));
        notes->append(
            QStringLiteral("the bank's group, which a bank needs, is made from its name: g=\"%1\"").arg(name));
    }
    // The bank numbers are left out here because they go on the Bank line instead.
    for (const auto& [key, value] : extras)
        if (key != QLatin1String("Bank MSB") && key != QLatin1String("Bank LSB"))
            annotations.append(attribute(key, value));
    QString msb = extra_value(extras, QStringLiteral("Bank MSB")).value_or(QStringLiteral("*"));
    QString lsb = extra_value(extras, QStringLiteral("Bank LSB")).value_or(QStringLiteral("*"));
    // If either number is invalid, both are written as *, so "0" and "x" give "Bank * *".
    if (!is_bank_number(msb) || !is_bank_number(lsb)) {
        losses->map_line(QStringLiteral("bank numbers \"%1\" \"%2\" are written as * *").arg(msb, lsb));
        msb = lsb = QStringLiteral("*");
    }
    return QStringLiteral("//! ") + annotations.join(QLatin1Char(' ')) + QLatin1Char('\n') +
           QStringLiteral("Bank %1 %2 ").arg(msb, lsb) + name + QLatin1Char('\n');
}

} // namespace

WriteOutcome write_reabank(const ArticulationMap& map, const WriteOptions& options)
{
    WriteOutcome outcome;
    std::vector<std::optional<qint64>> numbers;
    // A numbering fault refuses the whole write before any text is built.
    if (const std::optional<QString> fault = program_numbers(map, options.renumber, &numbers)) {
        outcome.refusal = *fault;
        return outcome;
    }
    LossReport losses;
    report_foreign_extras(map, "reabank", &losses);
    QString text = bank_lines(map, options, &losses, &outcome.notes);
    report_repeated_numbers(map, numbers, &losses);
    const bool own_words = map.vocabulary == QLatin1String("reabank");
    int made_icons = 0;
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const MapArticulation& articulation = map.articulations[i];
        const int row = static_cast<int>(i);
        losses.at_row(row, articulation.name);
        // Returning here drops all text built so far, so a refused map yields no bytes at all.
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
        // This array fixes the order of the attributes on each line: c, i, g, then f.
        const std::pair<const char*, const QString*> words[] = {{"c", &articulation.colour},
                                                                {"i", &articulation.symbol},
                                                                {"g", &articulation.group},
                                                                {"f", &articulation.flags}};
        for (const auto& [key, value] : words) {
            // For a map from another vocabulary, each non-empty field is counted as dropped. A
            // symbol is counted only when states_symbol holds for the articulation.
            if (!own_words && !value->isEmpty() && (key[0] != 'i' || states_symbol(map, articulation)))
                losses.count(QLatin1String(key[0] == 'c'   ? "colour dropped"
                                           : key[0] == 'i' ? "symbol dropped"
                                           : key[0] == 'g' ? "group dropped"
                                                           : "flags dropped"));
            // Every line gets an i. A map from another vocabulary always gets an icon made from
            // the name, and a map in this vocabulary gets one only when its symbol is empty.
            if (key[0] == 'i' && (!own_words || value->isEmpty())) {
                annotations.append(attribute(QStringLiteral("i"), bank_icon_for(articulation.name)));
                ++made_icons;
            } else if (own_words && !value->isEmpty()) {
                annotations.append(attribute(QLatin1String(key), *value));
            }
        }
        QStringList outputs;
        // Events without a counterpart are skipped. The rest join with '/', as in
        // o=note:60,100/cc@2:1,64, which stays bare because it has no white space.
        for (const MapEvent& event : articulation.events)
            if (const std::optional<QString> output = output_text(event, row, articulation.name, &losses))
                outputs.append(*output);
        if (!outputs.isEmpty())
            annotations.append(attribute(QStringLiteral("o"), outputs.join(QLatin1Char('/'))));
        // An articulation's own extras follow o, and they are written only for maps in this
        // vocabulary.
        if (own_words)
            for (const auto& [key, value] : articulation.extras)
                annotations.append(attribute(key, value));
        if (articulation.trigger)
            losses.count(QStringLiteral("input trigger dropped"));
        if (articulation.channel)
            losses.count(QStringLiteral("articulation channel dropped"));
        // A blank name becomes "Articulation 5" for number 5. Losses from the name are reported
        // against this row.
        const QString name = line_name(articulation.name, QStringLiteral("Articulation %1").arg(*numbers[i]),
                                       [&](const QString& what) { losses.row(row, articulation.name, what); });
        text += QStringLiteral("//! ") + annotations.join(QLatin1Char(' ')) + QLatin1Char('\n') +
                QString::number(*numbers[i]) + QLatin1Char(' ') + name + QLatin1Char('\n');
    }
    // One note covers every made icon, for example "(3 articulations)".
    if (made_icons > 0)
        outcome.notes.append(
            QStringLiteral("an icon, which a bank needs, is made from the name (%1 %2)")
                .arg(made_icons)
                .arg(made_icons == 1 ? QStringLiteral("articulation") : QStringLiteral("articulations")));
    // The text always uses LF line ends and is encoded as UTF-8.
    outcome.bytes = text.toUtf8();
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace velmora::formats
