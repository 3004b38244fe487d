#pragma once

#include <QString>
#include <QStringList>

// Export Track's writing: the tracks of the chosen clips into one GPX, KML, CSV, GeoJSON or Events CSV file.
// No widgets; write() re-reads the clips, so it runs on the batch worker, never on the main thread.
class TrackExport {
public:
    TrackExport() = delete;

    // What an export did.
    struct Outcome {
        enum class Status {
            Written,         // the file is in place
            NothingToExport, // no chosen clip has a position: no file was written (nor one replaced)
            Failed,          // the file could not be written; `error` says why
        };
        Status status = Status::Failed;
        bool events = false; // the format was Events CSV
        int clips = 0;       // how many clips were chosen
        // The file names of the chosen clips that gave the file nothing, in order: those without a position
        // (the track formats) or without a driving event (Events CSV).
        QStringList emptyClips;
        QString error; // Failed: the reason, as the file system gave it
    };

    // The formats, as the save dialog offers them (GPX first); a filter names the format it writes.
    static QStringList nameFilters();
    // Writes the tracks of these file keys to `path`, replacing it whole, in the format `filter` names (GPX
    // when it names none). A clip without a position writes no track; when no clip has one, nothing is
    // written. Events CSV is written whatever it holds (a header alone says there was no event). A clip
    // still on disk is read again (its records give the points their times), else taken as the play list
    // stored it. The driving events use the thresholds of the settings in force.
    static Outcome write(const QStringList& keys, const QString& path, const QString& filter);
};
