#pragma once

#include "DrivingEvents.h"
#include "PlayListEntry.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

// The driving events of the play list's rows, kept in memory by row key, each with the thresholds it was
// found with (nothing of it is stored on disk). They are found:
//   - when a clip is added, from the track the batch has just read (add());
//   - by a worker thread of its own for the rows a list shows without them: the list read back at start, a
//     list given whole, and every row again once the thresholds change (find());
//   - by the caller of keep(), for a row asked for before the worker reached it.
// count() answers from memory alone, so a painted row never reads a track nor looks for events.
//
// Thread-safe. The object lives in the main thread; found() is emitted from the worker.
class PlayListEvents : public QObject {
    Q_OBJECT
public:
    using Events = std::shared_ptr<const std::vector<DrivingEvent>>;

    // The application's. Its worker starts with the first find() and stops when the application object is
    // destroyed.
    static PlayListEvents& shared();

    // The number of events known for the row with this key (found with the thresholds in force when they
    // were found); none until they are.
    std::optional<int> count(const QString& key) const;
    // The events known for this key when they were found with `thresholds`; null otherwise.
    Events known(const QString& key, const DrivingEventThresholds& thresholds) const;
    // Keeps `events`, found with `thresholds`, for this key (in place of what was known) and returns them.
    Events keep(const QString& key, const DrivingEventThresholds& thresholds,
                std::vector<DrivingEvent> events);

    // Any thread, with the row's samples in hand (the batch, before the row is stored): its events with the
    // thresholds in force, kept. A row without a key or a track is left out.
    void add(const PlayListEntry& row);

    // Has the worker find the events of these rows (the first row of a key counts) that are not known for the
    // thresholds in force, reading their tracks there; a request replaces the one that waits or runs. Reads
    // the thresholds on the calling thread.
    void find(std::shared_ptr<const PlayList> rows);

signals:
    // The worker has found events for some rows (at most every few tenths of a second while it runs, and
    // when it is done).
    void found();

private:
    PlayListEvents() = default;
    void run();
    static void stop();

    struct Known {
        DrivingEventThresholds thresholds;
        Events events;
    };
    struct Request {
        std::shared_ptr<const PlayList> rows;
        DrivingEventThresholds thresholds;
    };

    mutable std::mutex m_mutex;
    QHash<QString, Known> m_known;
    std::condition_variable m_wake;
    std::optional<Request> m_request; // waiting for the worker
    std::uint64_t m_generation = 0;   // of the latest request; a running one that is older stops
    bool m_stopping = false;
    QThread* m_thread = nullptr; // started with the first request; left to the process's end
};
