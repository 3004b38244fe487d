#include "ClipSaveController.h"

#include "IncidentSaver.h"
#include "SaveCancel.h"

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
    const QString target = jobs.first().target;
    auto* progress = new QProgressDialog(m_window);
    auto* label = new QLabel(progress);
    label->setTextFormat(Qt::PlainText); // the file's name as it is
    progress->setLabel(label);
    progress->setLabelText(tr("Saving %1…").arg(QFileInfo(target).fileName()));
    progress->setCancelButtonText(tr("Cancel"));
    progress->setRange(0, 100);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300); // a quick save shows nothing
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    m_progress = progress;
    m_cancel = std::make_shared<SaveCancel>();
    // A cancel too late to stop the last rename changes nothing: the result says the clip was saved.
    connect(progress, &QProgressDialog::canceled, this, [cancel = m_cancel] { cancel->cancel(); });

    std::vector<IncidentRequest> requests;
    for (const Job& job : jobs) {
        IncidentRequest request;
        request.source = QFile::encodeName(job.source).toStdString();
        request.target = QFile::encodeName(job.target).toStdString();
        request.fromSeconds = from;
        request.toSeconds = to;
        requests.push_back(std::move(request));
    }
    QPointer<ClipSaveController> self(this);
    m_thread = std::thread([self, requests, target, cancel = m_cancel] {
        IncidentResult first;
        IncidentResult result;
        std::size_t done = 0;
        for (; done < requests.size(); ++done) {
            const double share = 1.0 / static_cast<double>(requests.size());
            const double before = static_cast<double>(done) * share;
            result = IncidentSaver::save(
                requests[done],
                [self, before, share](double part) {
                    QMetaObject::invokeMethod(qApp, [self, value = before + part * share] {
                        if (self && self->m_progress && !self->m_progress->wasCanceled())
                            self->m_progress->setValue(static_cast<int>(value * 100));
                    });
                },
                cancel.get());
            if (done == 0)
                first = result;
            if (!result.ok)
                break;
        }
        if (!result.ok) {
            // All or nothing: the cameras saved before the one that failed go again.
            for (std::size_t i = 0; i < done; ++i)
                std::remove(requests[i].target.c_str());
            if (done > 0 && !cancel->isCancelled())
                result.error = QFileInfo(QFile::decodeName(QByteArray::fromStdString(requests[done].source)))
                                   .fileName()
                                   .toStdString() +
                               ": " + result.error;
        }
        const bool telemetryKept = first.telemetryKept;
        QMetaObject::invokeMethod(qApp, [self, result, target, cancel, telemetryKept] {
            if (!self)
                return;
            if (self->m_thread.joinable())
                self->m_thread.join();
            self->closeProgress();
            const Outcome outcome = result.ok               ? Outcome::Saved
                                    : cancel->isCancelled() ? Outcome::Cancelled
                                                            : Outcome::Failed;
            emit self->finished(target, outcome, result.ok && telemetryKept,
                                QString::fromStdString(result.error));
        });
    });
}

// Hidden at once and never shown again (its show timer stopped), deleted once the event loop gets to it:
// the progress box can be inside its own setValue here.
void ClipSaveController::closeProgress() {
    QProgressDialog* progress = m_progress;
    m_progress = nullptr;
    if (!progress)
        return;
    progress->disconnect(this);
    progress->reset();
    progress->hide();
    progress->deleteLater();
}
