#include "TrackExport.h"

#include "DrivingEventSettings.h"
#include "EventsCsvWriter.h"
#include "ExtractorCommand.h"
#include "GpxTrackWriter.h"
#include "MyCache.h"
#include "TrackExportWriter.h"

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

// The writer for the format a name filter names.
std::unique_ptr<TrackExportWriter> writerFor(const QString& filter) {
    const QString lower = filter.toLower();
    ExportFormat format = ExportFormat::Gpx;
    if (lower.startsWith("kml"))
        format = ExportFormat::Kml;
    else if (lower.startsWith("csv"))
        format = ExportFormat::Csv;
    else if (lower.startsWith("geojson"))
        format = ExportFormat::GeoJson;
    // The driving events with the thresholds in force: as waypoints in GPX, or alone as "Events CSV".
    const DrivingEventThresholds thresholds = DrivingEventSettings::thresholds();
    if (lower.startsWith("events"))
        return std::make_unique<EventsCsvWriter>(thresholds);
    if (format == ExportFormat::Gpx)
        return std::make_unique<GpxTrackWriter>(thresholds);
    return TrackExportWriter::create(format);
}

} // namespace

QStringList TrackExport::nameFilters() {
    return {"GPX (*.gpx)", "KML (*.kml)", "CSV (*.csv)", "GeoJSON (*.geojson)", "Events CSV (*.csv)"};
}

bool TrackExport::write(const QStringList& keys, const QString& path, const QString& filter, QString* error) {
    const std::unique_ptr<TrackExportWriter> writer = writerFor(filter);
    std::string text = writer->begin();
    for (const QString& key : keys)
        text += writer->track(trackOf(key));
    text += writer->end();
    QSaveFile file(path);
    const auto size = static_cast<qint64>(text.size());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), size) != size || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
