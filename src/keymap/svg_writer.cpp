// Elements, numbers and text widths for the SVG of the keyboard map.
#include "svg_writer.h"

#include <algorithm>
#include <cmath>

namespace velmora::keymap {

namespace {

// advances of the printable ASCII characters in DejaVu Sans (the sans-serif face of Debian's renderers), in
// 1/2048 em, from the space to "~"
constexpr int ASCII_ADVANCE[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,  1303, 1303, 1303,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087, 2048, 1401, 1405, 1430, 1577, 1294,
    1178, 1589, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403,
    1251, 1403, 799,  690,  799,  1716, 1024, 1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186,
    569,  1995, 1298, 1253, 1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
constexpr double EM_UNITS = 2048;
// other faces (Verdana, Liberation Sans) run a little wider or narrower: keep some room to spare
constexpr double SPARE = 1.06;
// letters beyond ASCII: most Latin, Greek and Cyrillic ones stay below this; CJK and the like take a whole em
constexpr double OTHER_ADVANCE = 0.75;
constexpr double WIDE_ADVANCE = 1.0;

double advance_of(QChar c)
{
    const ushort code = c.unicode();
    if (code >= 0x20 && code < 0x7f)
        return ASCII_ADVANCE[code - 0x20] / EM_UNITS;
    if (c.isLowSurrogate())
        return 0;
    if (c.isHighSurrogate() || code >= 0x2e80)
        return WIDE_ADVANCE;
    return OTHER_ADVANCE;
}

} // namespace

SvgWriter::SvgWriter(QByteArray* out) : writer(out)
{
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
}

void SvgWriter::start(const char* name, SvgAttributes attributes)
{
    writer.writeStartElement(QLatin1String(name));
    attributes_of(attributes);
}

void SvgWriter::end()
{
    writer.writeEndElement();
}

void SvgWriter::empty(const char* name, SvgAttributes attributes)
{
    writer.writeEmptyElement(QLatin1String(name));
    attributes_of(attributes);
}

void SvgWriter::text(const char* name, SvgAttributes attributes, const QString& content)
{
    writer.writeStartElement(QLatin1String(name));
    attributes_of(attributes);
    writer.writeCharacters(content);
    writer.writeEndElement();
}

void SvgWriter::attributes_of(SvgAttributes attributes)
{
    for (const auto& [name, value] : attributes)
        writer.writeAttribute(QLatin1String(name), value);
}

QString svg_number(double value)
{
    const double rounded = std::round(value * 10.0) / 10.0;
    return QString::number(rounded, 'f', rounded == std::floor(rounded) ? 0 : 1);
}

double text_width(const QString& text, double font_size)
{
    double ems = 0;
    for (const QChar c : text)
        ems += advance_of(c);
    return ems * font_size * SPARE;
}

int fitting_length(const QString& text, double width, double font_size)
{
    double used = 0;
    for (int i = 0; i < text.size(); ++i) {
        used += advance_of(text.at(i)) * font_size * SPARE;
        if (used > width)
            return text.at(i).isLowSurrogate() ? i - 1 : i;
    }
    return static_cast<int>(text.size());
}

QStringList wrapped_lines(const QString& text, double width, double font_size)
{
    // a little tolerance: a column made exactly as wide as its text must hold it on one line
    const double room = width + 0.01;
    const double space = text_width(QStringLiteral(" "), font_size);
    QStringList lines;
    QString line;
    double line_width = -1; // no word on the line yet
    for (QString word : text.split(QLatin1Char(' '))) {
        double word_width = text_width(word, font_size);
        if (line_width >= 0 && line_width + space + word_width <= room) {
            line += QLatin1Char(' ') + word;
            line_width += space + word_width;
            continue;
        }
        if (line_width >= 0)
            lines.append(line);
        // a word longer than a line is split where it reaches the edge; each piece is measured once, so a
        // long word takes time in proportion to its length
        int start = 0;
        while (word_width > room) {
            int cut = start;
            double used = 0;
            while (cut < word.size()) {
                const double advance = advance_of(word.at(cut)) * font_size * SPARE;
                if (used + advance > width)
                    break;
                used += advance;
                ++cut;
            }
            if (cut < word.size() && word.at(cut).isLowSurrogate() && cut - 1 > start)
                --cut; // a pair stays whole
            cut = std::max(cut, start + 1);
            const QString piece = word.mid(start, cut - start);
            lines.append(piece);
            word_width -= text_width(piece, font_size);
            start = cut;
        }
        line = start == 0 ? word : word.mid(start);
        line_width = word_width;
    }
    lines.append(line);
    return lines;
}

} // namespace velmora::keymap
