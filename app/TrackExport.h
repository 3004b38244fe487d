#pragma once

#include <QString>
#include <QStringList>

// Export Track's writing: the tracks of the chosen clips into one GPX, KML, CSV, GeoJSON or Events CSV file.
// No widgets; write() re-reads the clips, so it runs on the batch worker, never on the main thread.
class TrackExport {
public:
    TrackExport() = delete;

    // The formats, as the save dialog offers them (GPX first); a filter names the format it writes.
    static QStringList nameFilters();
    // Writes the tracks of these file keys to `path`, replacing it whole, in the format `filter` names (GPX
    // when it names none); false on failure, with the reason (which may name the file) in `error`. A clip
    // still on disk is read again (its records give the points their times), else taken as the play list
    // stored it. The driving events use the thresholds of the settings in force.
    static bool write(const QStringList& keys, const QString& path, const QString& filter,
                      QString* error = nullptr);
};
