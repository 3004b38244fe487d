#include "PlayListEvents.h"

#include "DrivingEventSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr const char* kThreadName = "kestrun.playlist.events";
// found() at most this often while the worker runs: a list of 10,000 rows read back at start repaints a few
// times a second, not once a row.
constexpr int kFoundIntervalMs = 250;
constexpr int kStopTimeoutMs = 1000;
constexpr int kWorkerNice = 10;

PlayListEvents* g_events = nullptr;

bool sameThresholds(const DrivingEventThresholds& a, const DrivingEventThresholds& b) {
    return a.speedChangeKmhPerSecond == b.speedChangeKmhPerSecond && a.lateralG == b.lateralG &&
           a.impactG == b.impactG && a.axisJumpG == b.axisJumpG;
}

} // namespace

PlayListEvents& PlayListEvents::shared() {
    static PlayListEvents* events = [] {
        g_events = new PlayListEvents; // lives until the process ends, in the main thread
        if (QCoreApplication::instance())
            g_events->moveToThread(QCoreApplication::instance()->thread());
        return g_events;
    }();
    return *events;
}

std::optional<int> PlayListEvents::count(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_known.constFind(key);
    if (it == m_known.constEnd())
        return std::nullopt;
    return static_cast<int>(it->events->size());
}

PlayListEvents::Events PlayListEvents::known(const QString& key,
                                             const DrivingEventThresholds& thresholds) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_known.constFind(key);
    return it != m_known.constEnd() && sameThresholds(it->thresholds, thresholds) ? it->events : nullptr;
}

PlayListEvents::Events PlayListEvents::keep(const QString& key, const DrivingEventThresholds& thresholds,
                                            std::vector<DrivingEvent> events) {
    auto kept = std::make_shared<const std::vector<DrivingEvent>>(std::move(events));
    std::lock_guard lock(m_mutex);
    m_known.insert(key, Known{thresholds, kept});
    return kept;
}

void PlayListEvents::add(const PlayListEntry& row) {
    const std::optional<QString> key = row.path();
    const auto samples = key ? row.body().samples() : nullptr;
    if (!samples)
        return;
    const DrivingEventThresholds thresholds = DrivingEventSettings::thresholds();
    keep(*key, thresholds, detectDrivingEvents(*samples, thresholds));
}

void PlayListEvents::find(std::shared_ptr<const PlayList> rows) {
    const DrivingEventThresholds thresholds = DrivingEventSettings::thresholds();
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return;
    m_request = Request{std::move(rows), thresholds};
    ++m_generation;
    if (!m_thread) {
        m_thread = QThread::create([this] { run(); });
        m_thread->setObjectName(kThreadName);
        m_thread->start();
        qAddPostRoutine(&PlayListEvents::stop);
    }
    m_wake.notify_one();
}

void PlayListEvents::stop() {
    if (!g_events)
        return;
    QThread* thread = nullptr;
    {
        std::lock_guard lock(g_events->m_mutex);
        g_events->m_stopping = true;
        g_events->m_request.reset();
        thread = g_events->m_thread;
    }
    g_events->m_wake.notify_all();
    // A track read that never returns must not keep the process from ending: the thread is left to the
    // process's exit.
    if (thread)
        thread->wait(QDeadlineTimer(kStopTimeoutMs));
}

void PlayListEvents::run() {
    // Behind the main thread for a core: on a busy machine a key or a paint must not wait while the worker
    // reads and looks through tracks (per-thread nice value, Linux).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_request; });
        if (m_stopping)
            return;
        const Request request = std::move(*m_request);
        m_request.reset();
        const std::uint64_t generation = m_generation;
        lock.unlock();
        // Rows in list order, so the top of a list read at start shows its counts first. A newer request
        // (another list, other thresholds) takes over at once: it skips what this one found for its
        // thresholds.
        const auto current = [this, generation] {
            std::lock_guard guard(m_mutex);
            return generation == m_generation && !m_stopping;
        };
        bool untold = false; // events found since found() was last emitted
        QElapsedTimer sinceTold;
        sinceTold.start();
        static const PlayList kNoRows;
        QSet<QString> seen;
        for (const PlayListEntry& row : request.rows ? *request.rows : kNoRows) {
            const std::optional<QString> key = row.path();
            if (!key || seen.contains(*key))
                continue; // the first row of a key is the one whose events count
            seen.insert(*key);
            if (!row.body().hasSamples() || known(*key, request.thresholds))
                continue;
            if (!current())
                break;
            const auto samples = row.body().samples(); // read from the store for a row read back at start
            if (!samples)
                continue;
            Known result{request.thresholds, std::make_shared<const std::vector<DrivingEvent>>(
                                                 detectDrivingEvents(*samples, request.thresholds))};
            {
                std::lock_guard guard(m_mutex); // held briefly: the painted rows ask under it
                if (generation != m_generation || m_stopping)
                    break;
                m_known.insert(*key, std::move(result));
            }
            untold = true;
            if (sinceTold.elapsed() >= kFoundIntervalMs) {
                emit found();
                untold = false;
                sinceTold.restart();
            }
        }
        if (untold)
            emit found();
        lock.lock();
    }
}
