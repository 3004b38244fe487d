/*
 * Reads a clip's date and time from its file name with one cached regular expression. It picks the
 * ordering time from GPS, then the name, then the modification time, and returns UTC whenever it
 * returns a valid time.
 */
#include "RecordingTime.h"

#include <QRegularExpression>

namespace {

// Year, month, day, hour, minute, second in groups 1-6 of one of three alternatives (the groups of a
// later alternative are renumbered with (?|...)). `\d` is ASCII only without the Unicode option.
const QRegularExpression& dateTimePattern() {
    // Built once on first use. The lookarounds make a longer run of digits fail rather than match
    // part of it.
    static const QRegularExpression pattern(
        QStringLiteral("(?<!\\d)(?|"
                       "(\\d{4})_(\\d\\d)(\\d\\d)_(\\d\\d)(\\d\\d)(\\d\\d)|"
                       "(\\d{4})(\\d\\d)(\\d\\d)[_-](\\d\\d)(\\d\\d)(\\d\\d)|"
                       "(\\d{4})(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)"
                       ")(?!\\d)"));
    return pattern;
}

int digitsValue(QStringView digits) {
    int value = 0;
    for (const QChar digit : digits)
        value = value * 10 + (digit.unicode() - u'0');
    return value;
}

} // namespace

std::optional<QDateTime> RecordingTime::fromFileName(QStringView fileName) {
    const QStringView name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    QRegularExpressionMatchIterator matches = dateTimePattern().globalMatch(name);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int year = digitsValue(match.capturedView(1));
        const QDate date(year, digitsValue(match.capturedView(2)), digitsValue(match.capturedView(3)));
        const QTime time(digitsValue(match.capturedView(4)), digitsValue(match.capturedView(5)),
                         digitsValue(match.capturedView(6)));
        // A match out of range, such as 20240230_120000 (there is no 30 February), is skipped, and
        // the search goes on with the next match in the name.
        if (year >= kFirstYear && year <= kLastYear && date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    return std::nullopt;
}

QDateTime RecordingTime::recordingTimeOf(const std::optional<QDateTime>& firstGpsTime, QStringView fileName,
                                         const QDateTime& modificationTime) {
    if (firstGpsTime && firstGpsTime->isValid())
        return firstGpsTime->toUTC();
    if (const auto named = fromFileName(fileName))
        return *named;
    return modificationTime.isValid() ? modificationTime.toUTC() : QDateTime();
}
