// A small SVG writer for the keyboard map: elements with attributes, numbers in a short fixed form, and the
// estimated width of a text in a sans-serif font.
#ifndef VELMORA_KEYMAP_SVG_WRITER_H
#define VELMORA_KEYMAP_SVG_WRITER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

#include <initializer_list>
#include <utility>

namespace velmora::keymap {

using SvgAttributes = std::initializer_list<std::pair<const char*, QString>>;

class SvgWriter {
public:
    // Writes into `out`, indenting one space per level.
    explicit SvgWriter(QByteArray* out);

    void start(const char* name, SvgAttributes attributes = {});
    void end();
    // An element without content.
    void empty(const char* name, SvgAttributes attributes);
    // An element holding one text.
    void text(const char* name, SvgAttributes attributes, const QString& content);
    QXmlStreamWriter& xml() { return writer; }

private:
    void attributes_of(SvgAttributes attributes);
    QXmlStreamWriter writer;
};

// A coordinate with at most one decimal: 12, 12.5.
QString svg_number(double value);

// The width a text takes in a sans-serif font of `font_size` pixels, estimated a little generously so that
// room made from it is never too short.
double text_width(const QString& text, double font_size);

// How many characters from the start of a text fit in `width` pixels (a surrogate pair is never split).
int fitting_length(const QString& text, double width, double font_size);

// Splits a text into lines of at most `width` pixels (estimated as text_width does), at spaces where it can,
// inside a word where one word is longer than a line. Gives at least one line.
QStringList wrapped_lines(const QString& text, double width, double font_size);

} // namespace velmora::keymap

#endif
