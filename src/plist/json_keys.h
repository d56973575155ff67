// Keys that one JSON object states twice. Qt's JSON parser keeps the last of them without a word (and
// Qt 5.15's leaks an array or object that a later one replaces), so the readers of JSON from files and the
// clipboard look for them first and refuse such a text.
#ifndef VELMORA_PLIST_JSON_KEYS_H
#define VELMORA_PLIST_JSON_KEYS_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// The second of two equal keys of one object, as the JSON parser compares them (after unescaping, so
// "name" and "\u006eame" are equal), with the line it starts on, counted from 1.
struct RepeatedJsonKey {
    QString key;
    int line = 0;
};

// Containers nested deeper than this end the search: the JSON parser refuses them before reading further.
inline constexpr int JSON_KEYS_MAX_DEPTH = 1024;

// Which repeats count: every one, or only those where an earlier value of the key is an array or an object
// (the values Qt 5.15's parser leaks when a later one replaces them).
enum class RepeatedKeys { any, replacing_a_container };

// The first repeated key of `text` in reading order that `which` counts, or nullopt when there is none. The
// walk is lenient: it reads strings, brackets and commas and skips everything else, so it finds every repeat
// the parser would meet before a syntax error, in time and memory that grow with the text (the keys of the
// objects open at one time are kept).
std::optional<RepeatedJsonKey> find_repeated_json_key(const QByteArray& text, RepeatedKeys which = RepeatedKeys::any);

// "line N: the key "K" is given twice in one object", the key cut short (whoever prints it escapes it).
QString repeated_json_key_reason(const RepeatedJsonKey& repeated);

} // namespace velmora

#endif
