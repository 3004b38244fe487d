/*
 * Writes QVariant values as compact JSON bytes. write starts appendValue, which dispatches on the
 * type id and recurses into lists and maps. Numbers go through numberText: non-finite values
 * become null. Otherwise the text is either %.17g of the double, or the shortest form in the
 * precision the variant held. quoted produces a string literal that can stand in a script.
 * appendQuotedMinimal escapes a UTF-8 std::string byte by byte with only the escapes JSON
 * requires.
 */
#include "JsonTextWriter.h"

#include "NumberText.h"

#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace JsonTextWriter {

namespace {

std::string numberText(double value, bool singlePrecision, NumberStyle style) {
    // The finiteness test comes before the style, so NaN and infinities are null in both styles.
    if (!std::isfinite(value))
        return "null";
    if (style == NumberStyle::Double17g)
        return NumberText::formatG17(value);
    // Only Shortest looks at the precision flag. Both callers that pass true start from a float,
    // so narrowing back to float loses nothing.
    if (singlePrecision)
        return NumberText::formatShortest(static_cast<float>(value));
    return NumberText::formatShortest(value);
}

void appendNumber(QByteArray& out, double value, bool singlePrecision, NumberStyle style) {
    out += QByteArray::fromStdString(numberText(value, singlePrecision, style));
}

void appendValue(QByteArray& out, const QVariant& value, NumberStyle style) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out += "null";
        return;
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Every signed width goes through long long and every unsigned one through unsigned long
        // long, so integers are never formatted as floating point.
        out += QByteArray::fromStdString(NumberText::formatInteger(value.toLongLong()));
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out += QByteArray::fromStdString(NumberText::formatUnsigned(value.toULongLong()));
        return;
    case QMetaType::Float:
        appendNumber(out, value.toFloat(), true, style);
        return;
    case QMetaType::Double:
        appendNumber(out, value.toDouble(), false, style);
        return;
    case QMetaType::QString:
        out += quoted(value.toString());
        return;
    case QMetaType::QByteArray:
        // Byte arrays are read as UTF-8 and written as JSON strings.
        out += quoted(QString::fromUtf8(value.toByteArray()));
        return;
    case QMetaType::QStringList:
    // A QStringList converts with toList into a list of string variants, so it is written like any
    // other list.
    case QMetaType::QVariantList: {
        out += '[';
        bool first = true;
        for (const QVariant& item : value.toList()) {
            if (!first)
                out += ',';
            first = false;
            appendValue(out, item, style);
        }
        out += ']';
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A QVariantHash is converted to a map as well, so both kinds come out sorted by key.
        const QVariantMap map = value.toMap(); // ordered by key, so the text is stable
        out += '{';
        bool first = true;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out += ',';
            first = false;
            out += quoted(it.key());
            out += ':';
            appendValue(out, it.value(), style);
        }
        out += '}';
        return;
    }
    default:
        // Any other type that converts to QString is written as its text in quotes; anything else
        // becomes null.
        if (value.canConvert<QString>())
            out += quoted(value.toString());
        else
            out += "null";
        return;
    }
}

} // namespace

QByteArray quoted(const QString& text) {
    static const char kHex[] = "0123456789abcdef";
    QByteArray out;
    // Two more than the UTF-16 length is only a first guess; escapes and multibyte UTF-8 grow the
    // buffer further.
    out.reserve(text.size() + 2);
    out += '"';
    qsizetype runStart =
        0; // characters since the last escape go out as one UTF-8 run (keeps surrogate pairs)
    // Appends the unescaped characters from runStart up to, but not including, end, and then moves
    // runStart past the character at end. For a"b, the quote at index 1 flushes "a" and writes \",
    // and the final flush writes "b".
    const auto flush = [&](qsizetype end) {
        out += QStringView(text).mid(runStart, end - runStart).toUtf8();
        runStart = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const char* escape = nullptr;
        switch (u) {
        case '"':
            escape = "\\\"";
            break;
        case '\\':
            escape = "\\\\";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\b':
            escape = "\\b";
            break;
        case '\f':
            escape = "\\f";
            break;
        default:
            break;
        }
        // Control characters, and the separators that end a line in a script, as \u escapes.
        const bool unicodeEscape = !escape && (u < 0x20 || u == 0x2028 || u == 0x2029);
        if (!escape && !unicodeEscape)
            continue;
        flush(i);
        if (escape) {
            out += escape;
        } else {
            // Four lowercase hex digits, from the highest nibble down.
            out += "\\u";
            out += kHex[(u >> 12) & 0xf];
            out += kHex[(u >> 8) & 0xf];
            out += kHex[(u >> 4) & 0xf];
            out += kHex[u & 0xf];
        }
    }
    flush(text.size());
    out += '"';
    return out;
}

void appendQuotedMinimal(std::string& out, std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t runStart = 0; // bytes since the last escape go out in one piece
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto u = static_cast<unsigned char>(utf8[i]);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out += utf8.substr(runStart, i - runStart);
        runStart = i + 1;
        if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            // What remains here is a quote or a backslash, each written with a backslash before
            // it.
            out += '\\';
            out += static_cast<char>(u);
        }
    }
    // The bytes after the last escape, or the whole text when nothing needed escaping.
    out += utf8.substr(runStart);
    out += '"';
}

void appendNumber(std::string& out, float value, NumberStyle style) {
    out += numberText(value, true, style);
}

// No whitespace is added anywhere, so equal values give equal bytes.
QByteArray write(const QVariant& value, NumberStyle style) {
    QByteArray out;
    appendValue(out, value, style);
    return out;
}

} // namespace JsonTextWriter
