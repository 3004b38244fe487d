/*
 * Both calls hold one mutex, so a cancel lands either before finish() checks the flag, keeping
 * step from running, or after m_finished is set.
 */
#include "SaveCancel.h"

bool SaveCancel::cancel() {
    const std::lock_guard lock(m_mutex);
    if (m_finished)
        return false;
    m_cancelled.store(true, std::memory_order_release);
    return true;
}

bool SaveCancel::finish(const std::function<void()>& step) {
    const std::lock_guard lock(m_mutex);
    if (m_cancelled.load(std::memory_order_acquire))
        return false;
    step();
    m_finished = true;
    return true;
}
