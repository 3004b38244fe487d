#include "TrackExport.h"

#include "DrivingEventSettings.h"
#include "DrivingEvents.h"
#include "EventsCsvWriter.h"
#include "ExportTrack.h"
#include "ExtractorCommand.h"
#include "GpxTrackWriter.h"
#include "MyCache.h"
#include "TrackExportWriter.h"

#include <QFile>
#include <QSaveFile>

#include <memory>

#include <sys/stat.h>

namespace {

// The track of one file: extracted again when the file is still there (it carries the records' times),
// otherwise as the play list stored it.
ExportTrack trackOf(const QString& key) {
    const QByteArray path = MyCache::localPathBytes(key);
    struct stat status = {};
    if (::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode))
        return ExtractorCommand::extract(path.toStdString());
    ExportTrack track;
    track.path = path.toStdString();
    const auto list = MyCache::playList();
    for (const PlayListEntry& entry : list ? *list : PlayList{}) {
        if (entry.path() != key)
            continue;
        const PlayListEntryBody& body = entry.body();
        if (const auto samples = body.samples())
            track.info.videoDatas = *samples;
        track.info.maxSpeed = body.maxSpeed;
        track.info.aevSpeed = body.aevSpeed;
        track.info.totailDistance = body.totailDistance;
        track.info.isInChina = body.isInChina.value_or(false);
        track.info.fileSize = body.fileSize.value_or(0);
        track.info.fileTime = body.fileTime.value_or(QString()).toStdString();
        break;
    }
    return track;
}

// Whether a name filter names Events CSV.
bool namesEvents(const QString& filter) {
    return filter.toLower().startsWith("events");
}

// The writer for the format a name filter names; the driving events with these thresholds, as waypoints in
// GPX or alone as "Events CSV".
std::unique_ptr<TrackExportWriter> writerFor(const QString& filter,
                                             const DrivingEventThresholds& thresholds) {
    const QString lower = filter.toLower();
    if (namesEvents(filter))
        return std::make_unique<EventsCsvWriter>(thresholds);
    if (lower.startsWith("kml"))
        return TrackExportWriter::create(ExportFormat::Kml);
    if (lower.startsWith("csv"))
        return TrackExportWriter::create(ExportFormat::Csv);
    if (lower.startsWith("geojson"))
        return TrackExportWriter::create(ExportFormat::GeoJson);
    return std::make_unique<GpxTrackWriter>(thresholds);
}

// Whether a track gives the file anything: a position for the track formats, a driving event for Events CSV.
bool givesAnything(const ExportTrack& track, bool events, const DrivingEventThresholds& thresholds) {
    if (!track.info.videoDatas)
        return false;
    if (events)
        return !detectDrivingEvents(*track.info.videoDatas, thresholds).empty();
    for (std::size_t i = 0; i < track.info.videoDatas->size(); ++i) {
        if (positionedPoint(track, i))
            return true;
    }
    return false;
}

} // namespace

QStringList TrackExport::nameFilters() {
    return {"GPX (*.gpx)", "KML (*.kml)", "CSV (*.csv)", "GeoJSON (*.geojson)", "Events CSV (*.csv)"};
}

TrackExport::Outcome TrackExport::write(const QStringList& keys, const QString& path, const QString& filter) {
    Outcome outcome;
    outcome.events = namesEvents(filter);
    outcome.clips = static_cast<int>(keys.size());
    const DrivingEventThresholds thresholds = DrivingEventSettings::thresholds();
    const std::unique_ptr<TrackExportWriter> writer = writerFor(filter, thresholds);
    std::string text = writer->begin();
    for (const QString& key : keys) {
        const ExportTrack track = trackOf(key);
        if (!givesAnything(track, outcome.events, thresholds)) {
            const std::string_view name = fileNameOf(track.path);
            outcome.emptyClips << QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
        }
        text += writer->track(track);
    }
    text += writer->end();
    // A document without a single position would be an empty file said to be a track; whatever lies at the
    // path stays as it was. An Events CSV without a row still answers what was asked.
    if (!outcome.events && outcome.emptyClips.size() == outcome.clips) {
        outcome.status = Outcome::Status::NothingToExport;
        return outcome;
    }
    QSaveFile file(path);
    const auto size = static_cast<qint64>(text.size());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), size) != size || !file.commit()) {
        outcome.status = Outcome::Status::Failed;
        outcome.error = file.errorString();
        return outcome;
    }
    outcome.status = Outcome::Status::Written;
    return outcome;
}
