// The one rule for reading a text as a whole number, shared by editors, save, Batch Increase and paste.
#ifndef VELMORA_TABLE_INT_TEXT_H
#define VELMORA_TABLE_INT_TEXT_H

#include <QString>
#include <QVariant>

#include <optional>

namespace velmora {

// Reads `text` as decimal digits with an optional leading "+" or "-" and white space before and after,
// nothing else (no fraction, exponent, hexadecimal or inner space). Gives the number in plain form:
// no plus sign, no leading zeros, "-" only before a non-zero number; any width. Fails with nullopt.
std::optional<QString> read_int_digits(const QString& text);

// The same rule, giving a 64-bit signed integer; nullopt also when the number does not fit.
std::optional<qint64> read_int(const QString& text);

// The same rule, the number clamped into [low, high] whatever its width; nullopt when it does not read.
std::optional<qint64> read_int_clamped(const QString& text, qint64 low, qint64 high);

// True for the integer kinds a cell value can hold (int, unsigned, 64-bit signed and unsigned).
bool is_integer_value(const QVariant& value);

} // namespace velmora

#endif
