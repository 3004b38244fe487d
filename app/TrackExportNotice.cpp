/*
 * Turns an export's Outcome into the one sentence the user reads. Events CSV and the track formats
 * word success differently. The clips that gave nothing are named, at most kNamesShown of them,
 * and the rest are counted.
 */
#include "TrackExportNotice.h"

namespace {

// With kNamesShown 3 and five names a to e, the result is "“a”, “b”, “c” and 2 more". Three or
// fewer names are listed whole, with no count.
QString namesOf(const QStringList& names) {
    QStringList shown;
    for (const QString& name : names.mid(0, TrackExportNotice::kNamesShown))
        shown << QCoreApplication::translate("TrackExportNotice", "“%1”").arg(name);
    const QString list = shown.join(QStringLiteral(", "));
    // This is negative when there are fewer names than kNamesShown; only a positive rest adds the
    // "and %n more" part.
    const int rest = static_cast<int>(names.size()) - TrackExportNotice::kNamesShown;
    return rest > 0
               ? QCoreApplication::translate("TrackExportNotice", "%1 and %n more", nullptr, rest).arg(list)
               : list;
}

} // namespace

QString TrackExportNotice::text(const TrackExport::Outcome& outcome, const QString& path) {
    using Status = TrackExport::Outcome::Status;
    switch (outcome.status) {
    case Status::Written:
        if (outcome.events) {
            // Events count as exported when at least one chosen clip had one, that is, when there
            // are fewer empty clips than chosen ones. With 3 chosen and 3 empty, the written file
            // holds only its header.
            return outcome.emptyClips.size() < outcome.clips
                       ? tr("Driving events exported to %1").arg(path)
                       : tr("Exported to %1: no driving events in the chosen clips").arg(path);
        }
        return outcome.emptyClips.isEmpty()
                   ? tr("Track exported to %1").arg(path)
                   : tr("Track exported to %1; no GPS position in %2").arg(path, namesOf(outcome.emptyClips));
    case Status::NothingToExport:
        return tr("No track was exported: none of the chosen clips has a GPS position.");
    case Status::Failed:
        break;
    }
    // Failed breaks out of the switch to here, so the file system's reason is shown after the
    // path.
    return tr("The export could not be written to %1: %2.").arg(path, outcome.error);
}
