/*
 * Keeps the in and out points of the playing file, turns them into the part to save, runs the save
 * dialogs and reports how each save ended. Setting a point drops the other one when it no longer
 * lies on the correct side, and each change emits pointsChanged for the seek bar, which reads
 * fractions(). saveClipPart() and saveTrip() open a file dialog that does not block; its
 * fileSelected handler passes jobs to the ClipSaveController, whose finished signal arrives in
 * finished(). m_savingTrip and m_cameras carry what the handler started over to that report, and
 * no new save starts while one is running.
 */
#include "IncidentController.h"
#include "KestrunLog.h"

#include "AppResources.h"
#include "IncidentSaver.h"
#include "MediaTrackReader.h"
#include "PlainMessageBox.h"
#include "TimeFormatUtils.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The cast drops fractions of a second, so 12.9 s reads as 12 s.
QString timeText(double seconds) {
    return TimeFormatUtils::stringFromSeconds(static_cast<std::int32_t>(seconds));
}

} // namespace

IncidentController::IncidentController(QWidget* window, std::function<void(const QString&)> notice)
    : QObject(window)
    , m_window(window)
    , m_notice(std::move(notice))
    , m_saver(new ClipSaveController(window)) {
    connect(m_saver, &ClipSaveController::finished, this, &IncidentController::finished);
}

IncidentController::Range IncidentController::range(double position, double length, std::optional<double> in,
                                                    std::optional<double> out) {
    // A negative length counts as 0, which bounds a part found from one point.
    length = std::max(0.0, length);
    const double span = IncidentSaver::kSecondsBefore + IncidentSaver::kSecondsAfter;
    // Two points are returned as they are, not fitted to the length.
    if (in && out)
        return {*in, *out};
    // With a span of 30 s, an in point at 10 in a 25 s file gives (10, 25), and an out point at 20
    // gives (0, 20).
    if (in)
        return {*in, std::min(length, *in + span)};
    if (out)
        return {std::max(0.0, *out - span), *out};
    return IncidentSaver::defaultRange(position, length);
}

QString IncidentController::clipName(const QString& fileName, const Range& range, const QString& suffix) {
    // Colons in the times become hyphens, since many file systems refuse colons in names.
    return QFileInfo(fileName).completeBaseName() + " " + timeText(range.first).replace(':', '-') + " to " +
           timeText(range.second).replace(':', '-') + "." + suffix;
}

QString IncidentController::suffixFor(const QString& fileName, bool playedByVlc) {
    const QString suffix = QFileInfo(fileName).suffix();
    // For example, "a.ts" keeps "ts" when playedByVlc is set, "a.MP4" becomes "mp4" either way,
    // and any file not played that way gets "mp4".
    return playedByVlc && suffix.compare("mp4", Qt::CaseInsensitive) != 0 ? suffix : QString("mp4");
}

std::pair<std::optional<double>, std::optional<double>> IncidentController::fractions(double length) const {
    const auto fraction = [length](std::optional<double> at) -> std::optional<double> {
        // !(length > 0) also rejects a NaN length; a point past the end is placed at the end.
        if (!at || !(length > 0))
            return std::nullopt;
        return std::min(1.0, *at / length);
    };
    return {fraction(m_in), fraction(m_out)};
}

void IncidentController::clearPoints() {
    // With nothing to clear no signal is sent, so stopping an unmarked file causes no repaint.
    if (!m_in && !m_out)
        return;
    m_in.reset();
    m_out.reset();
    emit pointsChanged();
}

void IncidentController::setInPoint(double at) {
    m_in = at;
    // Keeps in before out: an out point at or before the new in point is dropped, so an in point
    // at 30 with an out point at 20 leaves only the in point.
    if (m_out && *m_out <= at)
        m_out.reset();
    emit pointsChanged();
    m_notice(tr("In point at %1").arg(timeText(at)));
}

void IncidentController::setOutPoint(double at) {
    m_out = at;
    // The mirror case: an in point at or after the new out point is dropped.
    if (m_in && *m_in >= at)
        m_in.reset();
    emit pointsChanged();
    m_notice(tr("Out point at %1").arg(timeText(at)));
}

QString IncidentController::clipFolder() const {
    if (!m_clipFolder.isEmpty())
        return m_clipFolder;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // Falls back to the home folder when there is no Movies location or it cannot be created.
    return videos.isEmpty() || !QDir().mkpath(videos) ? QDir::homePath() : videos;
}

QString IncidentController::companionTarget(const QString& mainTarget, const QString& mainDefaultName,
                                            const QString& companionFileName, const QString& channel,
                                            const Range& part) {
    const QFileInfo main(mainTarget);
    // The companion's suffix comes from its own name: a .ts companion stays a transport stream,
    // and any other companion is saved as MP4.
    const bool transportStream =
        QFileInfo(companionFileName).suffix().compare("ts", Qt::CaseInsensitive) == 0;
    const QString suffix = suffixFor(companionFileName, transportStream);
    const QString camera = channel.isEmpty() ? QStringLiteral("2") : channel;
    if (main.fileName() != mainDefaultName) // a name of the user's own: the same name with the camera
        return main.dir().filePath(main.completeBaseName() + " " + camera + "." + suffix);
    QString name = clipName(companionFileName, part, suffix);
    // Under the default name the companion is named after its own clip and part; if that name
    // equals the main one or the file already exists, the camera goes before the extension, so
    // "rear 00-10 to 00-40.mp4" becomes "rear 00-10 to 00-40 R.mp4".
    if (name == main.fileName() || QFileInfo::exists(main.dir().filePath(name))) {
        const int dot = name.lastIndexOf('.');
        name.insert(dot < 0 ? name.size() : dot, " " + camera);
    }
    return main.dir().filePath(name);
}

void IncidentController::saveClip(const QUrl& url, bool playedByVlc, double position, double length,
                                  const QList<Companion>& companions) {
    saveClipPart(url, playedByVlc, range(position, length, m_in, m_out), companions);
}

void IncidentController::saveClipPart(const QUrl& url, bool playedByVlc, const Range& part,
                                      const QList<Companion>& companions) {
    // A second save is ignored while one is running.
    if (m_saver->isSaving())
        return;
    // The path's bytes are kept as the file system has them, so names that are not UTF-8 still
    // open.
    const QString source = QString::fromLocal8Bit(MediaTrackReader::localPath(url));
    const QString suffix = suffixFor(url.fileName(), playedByVlc);
    const bool transportStream = playedByVlc && suffix.compare("ts", Qt::CaseInsensitive) == 0;
    // Only a transport stream kept as one gets the title warning that its GPS track is left out.
    auto* dialog = new QFileDialog(m_window, transportStream ? tr("Save Clip (a transport stream is saved as "
                                                                  "one, without its GPS track)")
                                                             : tr("Save Clip"));
    // The dialog deletes itself when it closes; open() returns at once, and the work happens in
    // the fileSelected handler.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDirectory(clipFolder());
    const QString defaultName = clipName(url.fileName(), part, suffix);
    dialog->selectFile(defaultName);
    dialog->setDefaultSuffix(suffix);
    dialog->setNameFilters({suffix.toUpper() + " (*." + suffix + ")"});
    dialog->setOption(QFileDialog::DontUseNativeDialog, QGuiApplication::platformName() == "offscreen");
    // Everything is captured by value, because the handler runs after this call has returned.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, source, part, companions, defaultName](const QString& target) {
                // The main file is the first job, and each companion follows with its own target
                // beside it.
                QList<ClipSaveController::Job> jobs{{source, target}};
                for (const Companion& companion : companions)
                    jobs.append({QString::fromLocal8Bit(MediaTrackReader::localPath(companion.url)),
                                 companionTarget(target, defaultName, companion.url.fileName(),
                                                 companion.channel, part)});
                // Stored for finished(), which reports a save of several cameras by their folder.
                m_cameras = static_cast<int>(jobs.size());
                m_saver->start(jobs, part.first, part.second);
            });
    dialog->open();
    emit saveDialogShown(dialog);
}

void IncidentController::saveTrip(const QStringList& clips, double from, double to) {
    if (m_saver->isSaving() || clips.isEmpty())
        return;
    auto* dialog = new QFileDialog(m_window, tr("Save Trip"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDirectory(clipFolder());
    // A trip counts as whole only from 0 or earlier up to the default infinite end, and the
    // offered name says which case applies.
    const bool whole = from <= 0 && std::isinf(to);
    dialog->selectFile(
        QFileInfo(clips.first()).completeBaseName() + " " +
        (whole ? tr("trip of %1 clips") : tr("part of a trip, %1 clips")).arg(QString::number(clips.size())) +
        ".mp4");
    dialog->setDefaultSuffix("mp4");
    dialog->setNameFilters({"MP4 (*.mp4)"});
    dialog->setOption(QFileDialog::DontUseNativeDialog, QGuiApplication::platformName() == "offscreen");
    connect(dialog, &QFileDialog::fileSelected, this, [this, clips, from, to](const QString& target) {
        // Set just before the start so that finished() reports a trip; finished() clears it
        // whatever the outcome.
        m_savingTrip = true;
        m_saver->startTrip(clips, target, from, to);
    });
    dialog->open();
    emit saveDialogShown(dialog);
}

void IncidentController::finished(const QString& target, ClipSaveController::Outcome outcome, bool gpsKept,
                                  const QString& problem) {
    const QString shown = QDir::toNativeSeparators(target);
    const bool trip = std::exchange(m_savingTrip, false);
    switch (outcome) {
    case ClipSaveController::Outcome::Saved:
        qCInfo(lcKestrun).noquote() << (trip ? "Trip saved to" : "Clip saved to") << target;
        // A trip reports whether its GPS track was kept; a clip from several cameras reports the
        // camera count and the folder instead of one path.
        if (trip)
            m_notice(gpsKept ? tr("Trip saved to %1").arg(shown)
                             : tr("Trip saved to %1, without a GPS track").arg(shown));
        else if (m_cameras > 1)
            m_notice(
                tr("Clips of %1 cameras saved to %2")
                    .arg(QString::number(m_cameras), QDir::toNativeSeparators(QFileInfo(target).path())));
        else
            m_notice(gpsKept ? tr("Clip saved to %1").arg(shown)
                             : tr("Clip saved to %1, without a GPS track").arg(shown));
        break;
    case ClipSaveController::Outcome::Cancelled:
        qCInfo(lcKestrun).noquote() << "Saving to" << target << "was cancelled";
        m_notice(tr("Saving was cancelled; nothing was saved."));
        break;
    case ClipSaveController::Outcome::Failed:
        qWarning().noquote() << (trip ? "Trip" : "Clip") << "could not be saved to" << target << ":"
                             << problem;
        // Only a failure opens a message box; the other outcomes are shown as notices over the
        // picture.
        PlainMessageBox::open(m_window, QMessageBox::Warning, AppResources::displayName(),
                              trip ? tr("The trip could not be saved to %1: %2.").arg(shown, problem)
                                   : tr("The clip could not be saved to %1: %2.").arg(shown, problem));
        break;
    }
    // Emitted for every outcome; ok is true only when the save succeeded.
    emit clipSaved(target, outcome == ClipSaveController::Outcome::Saved, problem);
}
