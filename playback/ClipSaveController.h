#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <thread>

class QWidget;
class SaveCancel;

// Runs one Save Clip (or Save Trip) at a time on a thread of its own, behind a progress box with a Cancel
// button. A cancel that comes before the new file is in place always wins; the progress box goes as soon as
// the save ends, however it ends, before anything is said about it.
class ClipSaveController : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Saved, Cancelled, Failed };

    // Boxes open over `window`.
    explicit ClipSaveController(QWidget* window);
    ~ClipSaveController() override; // cancels a save that still runs and waits for it

    bool isSaving() const { return m_thread.joinable(); }
    struct Job {
        QString source;
        QString target;
    };
    // Saves [from, to] seconds of `source` to `target`; nothing when a save runs already.
    void start(const QString& source, const QString& target, double from, double to);
    // The same part of several files (the cameras of one moment), one after the other behind one progress
    // box. All or nothing: when one fails or the save is cancelled, the files already written go too.
    // The outcome is said for the first job's target.
    void start(const QList<Job>& jobs, double from, double to);
    // The clips of a trip, in playing order, as one file: from `from` seconds into the first clip to `to`
    // seconds into the last one.
    void startTrip(const QStringList& clips, const QString& target, double from, double to);
    QProgressDialog* progressBox() const { return m_progress; }

signals:
    // `gpsKept`: the new file carries GPS records; `problem`: why it failed, for the user.
    void finished(const QString& target, ClipSaveController::Outcome outcome, bool gpsKept,
                  const QString& problem);

private:
    struct Result {
        bool ok = false;
        bool telemetryKept = false;
        std::string error;
    };
    using Progress = std::function<void(double)>;
    // Runs `work` on the save's thread behind the progress box, then says how it ended.
    void run(const QString& target, std::function<Result(const Progress&, SaveCancel*)> work);
    void closeProgress();

    QWidget* m_window;
    std::shared_ptr<SaveCancel> m_cancel;
    std::thread m_thread;
    QPointer<QProgressDialog> m_progress;
};
