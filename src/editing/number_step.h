// The counting rules of Batch Increase: the value of each row of a run and the start note of a note step
// (which column counts how is part of the column definition, table/columns.h). Pure functions on plain values.
#ifndef VELMORA_EDITING_NUMBER_STEP_H
#define VELMORA_EDITING_NUMBER_STEP_H

#include "table/columns.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace velmora {

// The number written `offset` rows (>= 0) below a top cell holding `start`, for the three integer rules:
// unbounded gives start + offset; channel cycles through 1..16 (floored modulo, so negative starts cycle
// too); value gives start + offset held within 0..127. Fails with nullopt when an unbounded result does
// not fit a 64-bit signed integer, when offset is negative, or for a rule that is not an integer rule.
std::optional<qint64> counted_value(BatchRule rule, qint64 start, qint64 offset);

// The numbers of a whole run of `count` rows (count >= 1) from `start`, top row first. Fails with nullopt
// as soon as one of them fails, so a caller can refuse the run before writing anything.
std::optional<QList<qint64>> counted_run(BatchRule rule, qint64 start, int count);

// The note index `offset` rows (>= 0) below a top note `start` (0..127): the run wraps from 127 to 0.
int stepped_note(int start, qint64 offset);

// What the top cell of a note step yields.
struct NoteStart {
    std::optional<int> index; // set when the start is a note 0..127
    QString shown;            // for the refusal: an out-of-range integer in decimal, otherwise "None"
};

// Reads the start of a note step from the top cell's value (an invalid QVariant for no value or no item).
// A text is first looked up whole and case-sensitive among the 128 note names, then read as an integer
// (digits with optional sign and surrounding white space, any width); an integer value is taken as it is.
// The start is a note only when it is an integer 0..127.
NoteStart read_note_start(const QVariant& value);

} // namespace velmora

#endif
