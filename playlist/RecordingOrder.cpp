/*
 * Finds a recording time for each play-list row and orders rows by it. recordingTimeOf picks the
 * time's source. sorted works out every row's time once, then stable-sorts a vector of indexes, so
 * rows with equal or missing times keep their input order. fileModified is a ready `modified`
 * callback that reads the file at the row's cached local path.
 */
#include "RecordingOrder.h"

#include "MyCache.h"
#include "RecordingTime.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <numeric>

QDateTime RecordingOrder::recordingTimeOf(const PlayListEntry& row, const ModifiedTime& modified) {
    const QString key = row.path().value_or(QString());
    std::optional<QDateTime> gps;
    if (const auto& text = row.body().recordTime) {
        // A recordTime that does not parse as ISO 8601 is treated as absent.
        const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODate);
        if (parsed.isValid())
            gps = parsed.toUTC();
    }
    const QString name = QUrl(key).fileName();
    // `modified` is asked only when neither the GPS record nor the file name gives a time; an
    // empty callback gives an invalid time.
    if (gps || RecordingTime::fromFileName(name))
        return RecordingTime::recordingTimeOf(gps, name, QDateTime());
    return RecordingTime::recordingTimeOf(std::nullopt, name, modified ? modified(key) : QDateTime());
}

PlayList RecordingOrder::sorted(const PlayList& rows, const ModifiedTime& modified) {
    std::vector<QDateTime> times;
    times.reserve(rows.size());
    for (const PlayListEntry& row : rows)
        times.push_back(recordingTimeOf(row, modified));
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Valid times go before invalid ones, and two invalid times compare equal. Example: times
    // [invalid, 10:00, 09:00] give the order [2, 1, 0].
    std::stable_sort(order.begin(), order.end(), [&times](std::size_t a, std::size_t b) {
        if (times[a].isValid() != times[b].isValid())
            return times[a].isValid();
        return times[a].isValid() && times[a] < times[b];
    });
    PlayList result;
    result.reserve(rows.size());
    for (const std::size_t index : order)
        result.push_back(rows[index]);
    return result;
}

QDateTime RecordingOrder::fileModified(const QString& key) {
    const QFileInfo info(QFile::decodeName(MyCache::localPathBytes(key)));
    return info.exists() ? info.lastModified().toUTC() : QDateTime();
}
