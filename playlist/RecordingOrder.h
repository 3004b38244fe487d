#pragma once

#include "PlayListEntry.h"

#include <QDateTime>
#include <QString>

#include <functional>

// The play list in recording-time order: a row's time is its first GPS record's (UTC), else the time in its
// file name, else its file's modification time (RecordingTime::recordingTimeOf). Rows of one time keep their
// order; rows without any time go last, in their order. Pure logic: the modification time is asked of
// `modified` (a row's key -> the time, invalid when unknown), only for rows that need it.
class RecordingOrder {
public:
    using ModifiedTime = std::function<QDateTime(const QString& key)>;

    RecordingOrder() = delete;

    static QDateTime recordingTimeOf(const PlayListEntry& row, const ModifiedTime& modified);
    static PlayList sorted(const PlayList& rows, const ModifiedTime& modified);
    // The modification time of a row's file (UTC), from the file system.
    static QDateTime fileModified(const QString& key);
};
