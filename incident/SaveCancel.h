#pragma once

#include <atomic>
#include <functional>
#include <mutex>

// Settles the race between a cancel and the end of a save. The save's last step, putting the new file in
// place, and a cancel never overlap: a cancel that comes first always wins (the save ends cancelled and
// leaves nothing), one that comes after is too late and says so. Shared by the thread that saves and the one
// that cancels.
class SaveCancel {
public:
    // Asks the save to stop. True when the save will end cancelled; false when the file is already in place.
    bool cancel();
    // Polled by the save between steps.
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Runs `step` (what puts the file in place) unless the save was cancelled first; false when it was.
    bool finish(const std::function<void()>& step);

private:
    std::mutex m_mutex;
    std::atomic<bool> m_cancelled = false;
    bool m_finished = false;
};
