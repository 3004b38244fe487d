#pragma once

#include <QString>
#include <QStringList>

// What a snapshot's caption says of a second of a listed clip: the record's date and time in the user's
// time zone, the speed in the unit in force, the position (each when the clip has it).
class SnapshotCaption {
public:
    SnapshotCaption() = delete;

    static QStringList lines(const QString& key, double seconds);
};
