// The expression map's own data among the extras: the visuals as text and back, the slot settings by name.
#include "expression_map_extras.h"

namespace velmora::formats {

namespace {

// Reads the text from `at` on, one part after another; any mismatch leaves it failed.
class VisualParser {
public:
    // Keeps a reference to the source string, so that string must outlive the parser.
    explicit VisualParser(const QString& source) : text(source) {}

    // A match moves past the part. A mismatch leaves `at` where it was. Once failed, the parser
    // stays failed.
    void expect(QLatin1String part)
    {
        if (ok && QStringView(text).mid(at).startsWith(part))
            at += part.size();
        else
            ok = false;
    }

    // Reads an optional minus sign and then digits. A lone "-" or no digits makes toLongLong fail
    // and clears ok. For "-12, type", it returns -12 and leaves `at` on the comma.
    qint64 number()
    {
        qsizetype end = at;
        if (end < text.size() && text.at(end) == QLatin1Char('-'))
            ++end;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        bool read = false;
        // After an earlier failure, nothing is parsed and 0 is returned.
        const qint64 value = ok ? text.mid(at, end - at).toLongLong(&read) : 0;
        ok = ok && read;
        at = end;
        return value;
    }

    // a text in double quotes, a quote or backslash in it after a backslash (as quoted_name writes it)
    QString quoted()
    {
        expect(QLatin1String("\""));
        QString out;
        // A backslash that is the last character is kept as it is. The loop then reaches the end,
        // and the closing expect fails.
        while (ok && at < text.size() && text.at(at) != QLatin1Char('"')) {
            if (text.at(at) == QLatin1Char('\\') && at + 1 < text.size())
                ++at;
            out.append(text.at(at++));
        }
        expect(QLatin1String("\""));
        return out;
    }

    // Everything must be consumed, so trailing characters make visual_from_text return nullopt.
    bool done() const { return ok && at == text.size(); }

private:
    const QString& text;
    qsizetype at = 0;
    bool ok = true;
};

} // namespace

bool SlotVisual::operator==(const SlotVisual& other) const
{
    return display == other.display && type == other.type && symbol == other.symbol && group == other.group &&
           text == other.text && description == other.description;
}

QString visual_text(const SlotVisual& visual)
{
    // The labels and their order must match the expects in visual_from_text, or a written visual
    // would not read back.
    return QStringLiteral("display %1, type %2, symbol %3, group %4, text ")
               .arg(visual.display)
               .arg(visual.type)
               .arg(visual.symbol)
               .arg(visual.group) +
           quoted_name(visual.text) + QStringLiteral(", description ") + quoted_name(visual.description);
}

std::optional<SlotVisual> visual_from_text(const QString& text)
{
    VisualParser parser(text);
    SlotVisual visual;
    // Every step runs even after a failure. Only done() decides, so a half-read visual is never
    // returned.
    parser.expect(QLatin1String("display "));
    visual.display = parser.number();
    parser.expect(QLatin1String(", type "));
    visual.type = parser.number();
    parser.expect(QLatin1String(", symbol "));
    visual.symbol = parser.number();
    parser.expect(QLatin1String(", group "));
    visual.group = parser.number();
    parser.expect(QLatin1String(", text "));
    visual.text = parser.quoted();
    parser.expect(QLatin1String(", description "));
    visual.description = parser.quoted();
    return parser.done() ? std::optional<SlotVisual>(visual) : std::nullopt;
}

// Action and note changer share element names such as minVelocity, so note_changer picks the half.
// For example, "channel" with false gives -1.
int slot_setting_of(std::string_view element, bool note_changer)
{
    for (int i = 0; i < SLOT_SETTING_COUNT; ++i)
        if (SLOT_SETTINGS[i].note_changer == note_changer && element == SLOT_SETTINGS[i].element)
            return i;
    return -1;
}

} // namespace velmora::formats
