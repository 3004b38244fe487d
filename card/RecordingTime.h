#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

// The date and time a clip was recorded, and the rule that orders clips by it.
//
// Names: the first date and time in the file name in one of these forms, with anything that is not a digit
// (a channel letter, a sequence number after a separator, a prefix such as "NO") around it:
//   2024_0601_083000     20240601_083000     20240601-083000     20240601083000 (exactly 14 digits in a row)
// The date and the time must each be a whole run of digits: digits directly before the date or after the
// time ("120240601_083000", "20240601_0830001") make it some other number. Years 2000-2099 (no dash-cam
// named files before), month 1-12, the day within its month (leap years counted), hour 0-23, minute and
// second 0-59.
//
// Clock: a name carries the camera's wall clock without a zone. It is returned as those very fields in a
// QDateTime of Qt::UTC, a fixed zone, so that no rule of the machine's time zone (a daylight-saving gap)
// shifts or invalidates it; GPS times are UTC, and modification times are converted to UTC, so all three
// compare on one scale. They are not one clock: a camera set to local time names its files hours away
// from its own GPS records. Pure; any thread.
class RecordingTime {
public:
    RecordingTime() = delete;

    static constexpr int kFirstYear = 2000;
    static constexpr int kLastYear = 2099;

    // The date and time in `fileName` (a name or a path; only the part after the last '/' is read), none
    // when it has none in a form above or when the fields are out of range.
    static std::optional<QDateTime> fromFileName(QStringView fileName);

    // The time a clip is ordered by: its first GPS record's date and time, else the time in its file name,
    // else its file's modification time (which is when the camera last wrote it, about the end of the
    // clip). In Qt::UTC, see above; invalid only when all three are missing or invalid.
    static QDateTime recordingTimeOf(const std::optional<QDateTime>& firstGpsTime, QStringView fileName,
                                     const QDateTime& modificationTime);
};
