/*
 * Runs a save on a worker thread behind a window-modal progress box: one or more camera files
 * together through IncidentSaver, or a trip's clips through TripSaver. Both start calls copy their
 * requests into a work function and hand it to run, which creates the box and a shared SaveCancel,
 * starts m_thread, and posts progress and the result back to the main thread through qApp. Starts
 * are ignored while isSaving() answers true or when there is nothing to save. The result leaves
 * through finished, with an Outcome; closeProgress gets rid of the box.
 */
#include "ClipSaveController.h"

#include "IncidentSaver.h"
#include "SaveCancel.h"
#include "TripSaver.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include <cstdio>

ClipSaveController::ClipSaveController(QWidget* window)
    : QObject(window)
    , m_window(window) {}

ClipSaveController::~ClipSaveController() {
    // A std::thread destroyed while joinable ends the program, so the save is asked to stop and
    // then waited for.
    if (m_cancel)
        m_cancel->cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void ClipSaveController::start(const QString& source, const QString& target, double from, double to) {
    start(QList<Job>{{source, target}}, from, to);
}

void ClipSaveController::start(const QList<Job>& jobs, double from, double to) {
    if (isSaving() || jobs.isEmpty())
        return;
    std::vector<IncidentRequest> requests;
    for (const Job& job : jobs) {
        IncidentRequest request;
        // Paths go to the savers in the file system's local encoding.
        request.source = QFile::encodeName(job.source).toStdString();
        request.target = QFile::encodeName(job.target).toStdString();
        request.fromSeconds = from;
        request.toSeconds = to;
        requests.push_back(std::move(request));
    }
    run(jobs.first().target, [requests](const Progress& progress, SaveCancel* cancel) {
        IncidentResult first;
        IncidentResult result;
        std::size_t done = 0;
        for (; done < requests.size(); ++done) {
            // Each camera owns an equal share of the bar: with 3 cameras, the second at half
            // reports 1/3 + 0.5/3 = 0.5.
            const double share = 1.0 / static_cast<double>(requests.size());
            const double before = static_cast<double>(done) * share;
            result = IncidentSaver::save(
                requests[done], [&progress, before, share](double part) { progress(before + part * share); },
                cancel);
            // Whether telemetry was kept is answered by the first camera alone.
            if (done == 0)
                first = result;
            if (!result.ok)
                break;
        }
        if (!result.ok) {
            // All or nothing: the cameras saved before the one that failed go again.
            for (std::size_t i = 0; i < done; ++i)
                std::remove(requests[i].target.c_str());
            // The failing file's name is put in front of the error only when it is not the first
            // camera and the save was not cancelled.
            if (done > 0 && !cancel->isCancelled())
                result.error = QFileInfo(QFile::decodeName(QByteArray::fromStdString(requests[done].source)))
                                   .fileName()
                                   .toStdString() +
                               ": " + result.error;
        }
        return Result{result.ok, result.ok && first.telemetryKept, result.error};
    });
}

void ClipSaveController::startTrip(const QStringList& clips, const QString& target, double from, double to) {
    if (isSaving() || clips.isEmpty())
        return;
    TripRequest request;
    for (const QString& clip : clips)
        request.clips.push_back(QFile::encodeName(clip).toStdString());
    request.target = QFile::encodeName(target).toStdString();
    request.fromSeconds = from;
    request.toSeconds = to;
    run(target, [request](const Progress& progress, SaveCancel* cancel) {
        const TripResult result = TripSaver::save(request, progress, cancel);
        return Result{result.ok, result.telemetryKept, result.error};
    });
}

void ClipSaveController::run(const QString& target,
                             std::function<Result(const Progress&, SaveCancel*)> work) {
    auto* progress = new QProgressDialog(m_window);
    auto* label = new QLabel(progress);
    // Plain text, so a name with markup characters shows literally.
    label->setTextFormat(Qt::PlainText); // the file's name as it is
    progress->setLabel(label);
    progress->setLabelText(tr("Saving %1…").arg(QFileInfo(target).fileName()));
    progress->setCancelButtonText(tr("Cancel"));
    progress->setRange(0, 100);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300); // a quick save shows nothing
    // Without these, setValue(100) would close or reset the box on its own; closeProgress decides
    // instead.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    m_progress = progress;
    m_cancel = std::make_shared<SaveCancel>();
    // A cancel too late to stop the last rename changes nothing: the result says the file was saved.
    connect(progress, &QProgressDialog::canceled, this, [cancel = m_cancel] { cancel->cancel(); });

    // Lets the lambdas posted from the worker see that the controller is gone.
    QPointer<ClipSaveController> self(this);
    m_thread = std::thread([self, work = std::move(work), target, cancel = m_cancel] {
        const Progress progress = [self](double done) {
            // Posting to qApp runs the lambda on the main thread, where the box lives.
            QMetaObject::invokeMethod(qApp, [self, done] {
                // Progress already queued is dropped once closeProgress has cleared m_progress, or
                // after a cancel.
                if (self && self->m_progress && !self->m_progress->wasCanceled())
                    self->m_progress->setValue(static_cast<int>(done * 100));
            });
        };
        const Result result = work(progress, cancel.get());
        QMetaObject::invokeMethod(qApp, [self, result, target, cancel] {
            if (!self)
                return;
            // The work is done; joining here leaves m_thread free for the next run to assign
            // without ending the program.
            if (self->m_thread.joinable())
                self->m_thread.join();
            self->closeProgress();
            // Success wins over a cancel that came too late.
            const Outcome outcome = result.ok               ? Outcome::Saved
                                    : cancel->isCancelled() ? Outcome::Cancelled
                                                            : Outcome::Failed;
            emit self->finished(target, outcome, result.ok && result.telemetryKept,
                                QString::fromStdString(result.error));
        });
    });
}

// Hidden at once and never shown again (its show timer stopped), deleted once the event loop gets to it:
// the progress box can be inside its own setValue here.
void ClipSaveController::closeProgress() {
    QProgressDialog* progress = m_progress;
    // Cleared first, so progress still queued finds no box.
    m_progress = nullptr;
    if (!progress)
        return;
    // Drops the connection that turns canceled into a cancel, so nothing done to the box from here
    // on reaches the save.
    progress->disconnect(this);
    progress->reset();
    progress->hide();
    progress->deleteLater();
}
