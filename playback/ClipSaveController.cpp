#include "ClipSaveController.h"

#include "IncidentSaver.h"
#include "SaveCancel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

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
    if (isSaving())
        return;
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
    // A cancel too late to stop the rename changes nothing: the result says the clip was saved.
    connect(progress, &QProgressDialog::canceled, this, [cancel = m_cancel] { cancel->cancel(); });

    IncidentRequest request;
    request.source = QFile::encodeName(source).toStdString();
    request.target = QFile::encodeName(target).toStdString();
    request.fromSeconds = from;
    request.toSeconds = to;
    QPointer<ClipSaveController> self(this);
    m_thread = std::thread([self, request, target, cancel = m_cancel] {
        const IncidentResult result = IncidentSaver::save(
            request,
            [self](double done) {
                QMetaObject::invokeMethod(qApp, [self, done] {
                    if (self && self->m_progress && !self->m_progress->wasCanceled())
                        self->m_progress->setValue(static_cast<int>(done * 100));
                });
            },
            cancel.get());
        QMetaObject::invokeMethod(qApp, [self, result, target, cancel] {
            if (!self)
                return;
            if (self->m_thread.joinable())
                self->m_thread.join();
            self->closeProgress();
            const Outcome outcome = result.ok               ? Outcome::Saved
                                    : cancel->isCancelled() ? Outcome::Cancelled
                                                            : Outcome::Failed;
            emit self->finished(target, outcome, result.telemetryKept, QString::fromStdString(result.error));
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
