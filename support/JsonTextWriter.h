#pragma once

#include <QByteArray>
#include <QVariant>

#include <string>
#include <string_view>

// Compact JSON text of lists, string-keyed maps, strings, booleans and numbers, written without the current
// locale. Numbers that are not finite become null; so does an invalid QVariant.
namespace JsonTextWriter {

enum class NumberStyle {
    // "%.17g" of the number's double value: a single-precision 113.94 becomes 113.94000244140625. For script
    // arguments, which are read as doubles.
    Double17g,
    // The shortest text that reads back as the same value in the number's own precision: a single-precision
    // 113.94 stays 113.94. For files that people read.
    Shortest,
};

QByteArray write(const QVariant& value, NumberStyle style = NumberStyle::Double17g);

// A JSON string literal, quotes included: \n, \t and their kind as short escapes, other control characters
// and U+2028/U+2029 (which end a line in a script) as \u escapes, so the text may stand in a script.
QByteArray quoted(const QString& text);

// For texts built in a std::string (the settings file and the play list), appended to `out`:
// A JSON string literal of UTF-8 text, quotes included, with only the escapes JSON requires: \" and \\, and
// every control character as \u00XX; all other bytes as they are (U+2028 and U+2029 too).
void appendQuotedMinimal(std::string& out, std::string_view utf8);
// A single-precision number in `style`; null when it is not finite.
void appendNumber(std::string& out, float value, NumberStyle style);

} // namespace JsonTextWriter
