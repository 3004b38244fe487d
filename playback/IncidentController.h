#pragma once

#include "ClipSaveController.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

class QWidget;

// The in and out points of the file that plays, and Save Clip: the dialog that asks where, the save on a
// thread of its own behind its progress box (ClipSaveController; incident/ does the saving itself), and
// what the user is told when it ends.
class IncidentController : public QObject {
    Q_OBJECT

public:
    // The part saved when there are no points: this long before the position, and after it.
    using Range = std::pair<double, double>;

    // Boxes and dialogs open over `window`; notices go to `notice` (shown over the picture).
    IncidentController(QWidget* window, std::function<void(const QString&)> notice);

    // The seconds saved of a file of `length` seconds: between the points, from one point as long a part
    // as the default one, else the default part around `position`.
    static Range range(double position, double length, std::optional<double> in, std::optional<double> out);
    // The name offered: the clip's name, then the part ("clip 00-10 to 00-40.mp4").
    static QString clipName(const QString& fileName, const Range& range, const QString& suffix);
    // A transport stream the VLC engine plays is saved as one; every other file as MP4.
    static QString suffixFor(const QString& fileName, bool playedByVlc);

    std::optional<double> inPoint() const { return m_in; }
    std::optional<double> outPoint() const { return m_out; }
    // The points as parts of a file of `length` seconds, for the seek bar (none while the length is unknown).
    std::pair<std::optional<double>, std::optional<double>> fractions(double length) const;
    // The file changed or stopped: its points go.
    void clearPoints();
    // A point at `at`; a point on the wrong side of it goes.
    void setInPoint(double at);
    void setOutPoint(double at);

    // Where saved clips go by default (the Videos folder unless set).
    void setClipFolder(const QString& folder) { m_clipFolder = folder; }
    bool isSaving() const { return m_saver->isSaving(); }
    // Another camera's file of the same moment, saved beside the main one.
    struct Companion {
        QUrl url;
        QString channel; // "R", "I"; named so when its clip's name is the main one's
    };
    // Asks where to save the part of `url` (see range()) and saves it there, with the same part of each
    // companion beside it, named after its own clip.
    void saveClip(const QUrl& url, bool playedByVlc, double position, double length,
                  const QList<Companion>& companions = {});
    // The same for a part of the file given in seconds of it.
    void saveClipPart(const QUrl& url, bool playedByVlc, const Range& part,
                      const QList<Companion>& companions = {});
    // Asks where to save the trip whose clips (local paths, in playing order) are given, and saves it there
    // as one file: from `from` seconds of the first clip to `to` seconds of the last one.
    void saveTrip(const QStringList& clips, double from = 0,
                  double to = std::numeric_limits<double>::infinity());
    // Where a companion's part goes beside the main part saved to `mainTarget`: named after its own clip
    // while the main part keeps the name offered (`mainDefaultName`), else after the main part's name,
    // with the companion's camera added wherever the two would be alike.
    static QString companionTarget(const QString& mainTarget, const QString& mainDefaultName,
                                   const QString& companionFileName, const QString& channel,
                                   const Range& part);

signals:
    void pointsChanged();
    void saveDialogShown(QWidget* dialog);
    void clipSaved(const QString& path, bool ok, const QString& problem);

private:
    void finished(const QString& target, ClipSaveController::Outcome outcome, bool gpsKept,
                  const QString& problem);
    QString clipFolder() const;

    QWidget* m_window;
    std::function<void(const QString&)> m_notice;
    ClipSaveController* m_saver;
    std::optional<double> m_in;
    std::optional<double> m_out;
    QString m_clipFolder;
    bool m_savingTrip = false; // the save under way is a trip
    int m_cameras = 1;         // the cameras of the clip being saved
};
