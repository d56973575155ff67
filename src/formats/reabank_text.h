// What the bank reader and writer share: the host's white space, digits and trimming.
#ifndef VELMORA_FORMATS_REABANK_TEXT_H
#define VELMORA_FORMATS_REABANK_TEXT_H

#include <QString>

namespace velmora::formats {

// The white space the host trims: space, tab, line feed, vertical tab, form feed, carriage return.
inline bool is_space(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

inline bool is_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

inline QString host_trimmed(const QString& line)
{
    int begin = 0;
    int end = line.size();
    while (begin < end && is_space(line.at(begin)))
        ++begin;
    while (end > begin && is_space(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

} // namespace velmora::formats

#endif
