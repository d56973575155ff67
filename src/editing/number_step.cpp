// The counting rules of Batch Increase, kept free of any table so they can be checked on their own.
#include "number_step.h"

#include "table/int_text.h"
#include "table/midi_vocabulary.h"

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

constexpr qint64 CHANNEL_COUNT = MIDI_CHANNEL_MAX - MIDI_CHANNEL_MIN + 1;

// The remainder of a division whose result lies in 0..divisor-1 also for a negative dividend.
qint64 floored_mod(qint64 dividend, qint64 divisor)
{
    const qint64 rest = dividend % divisor;
    return rest < 0 ? rest + divisor : rest;
}

} // namespace

std::optional<qint64> counted_value(BatchRule rule, qint64 start, qint64 offset)
{
    if (offset < 0)
        return std::nullopt;
    switch (rule) {
    case BatchRule::unbounded: {
        if (start > std::numeric_limits<qint64>::max() - offset)
            return std::nullopt;
        return start + offset;
    }
    case BatchRule::channel: {
        // ((start + offset - 1) mod 16) + 1, reduced first so that no sum can overflow
        const qint64 reduced = floored_mod(start, CHANNEL_COUNT) + floored_mod(offset, CHANNEL_COUNT) - 1;
        return floored_mod(reduced, CHANNEL_COUNT) + MIDI_CHANNEL_MIN;
    }
    case BatchRule::value: {
        // a sum beyond 64 bits lies above the top (the offset is never negative), so it is held at 127
        if (start > std::numeric_limits<qint64>::max() - offset)
            return MIDI_VALUE_MAX;
        return std::clamp<qint64>(start + offset, MIDI_VALUE_MIN, MIDI_VALUE_MAX);
    }
    case BatchRule::note:
    case BatchRule::refused:
        break;
    }
    return std::nullopt;
}

std::optional<QList<qint64>> counted_run(BatchRule rule, qint64 start, int count)
{
    QList<qint64> values;
    values.reserve(count);
    for (int offset = 0; offset < count; ++offset) {
        const std::optional<qint64> value = counted_value(rule, start, offset);
        if (!value)
            return std::nullopt;
        values.append(*value);
    }
    return values;
}

int stepped_note(int start, qint64 offset)
{
    return static_cast<int>(
        floored_mod(floored_mod(start, MIDI_NOTE_COUNT) + floored_mod(offset, MIDI_NOTE_COUNT), MIDI_NOTE_COUNT));
}

NoteStart read_note_start(const QVariant& value)
{
    const QString none = QStringLiteral("None");
    if (is_integer_value(value)) {
        if (value.userType() == QMetaType::ULongLong && value.toULongLong() >= MIDI_NOTE_COUNT)
            return {std::nullopt, QString::number(value.toULongLong())};
        const qint64 number = value.toLongLong();
        if (number >= 0 && number < MIDI_NOTE_COUNT)
            return {static_cast<int>(number), QString()};
        return {std::nullopt, QString::number(number)};
    }
    if (value.userType() != QMetaType::QString)
        return {std::nullopt, none};
    const QString text = value.toString();
    const int named = note_index(text);
    if (named >= 0)
        return {named, QString()};
    // an integer text of any width: its plain digits are shown when it is no note
    const std::optional<QString> digits = read_int_digits(text);
    if (!digits)
        return {std::nullopt, none};
    bool ok = false;
    const int number = digits->toInt(&ok);
    if (ok && number >= 0 && number < MIDI_NOTE_COUNT)
        return {number, QString()};
    return {std::nullopt, *digits};
}

} // namespace velmora
