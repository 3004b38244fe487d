/*
 * Serves byte spans of a source from one buffer, allocated on first use. A request inside the
 * bytes already read is answered from the buffer; any other request refills the whole buffer
 * starting at the requested offset.
 */
#include "ReadWindow.h"

#include <algorithm>

ReadWindow::ReadWindow(RandomAccessSource& source, std::size_t capacity)
    : m_source(source)
    , m_capacity(static_cast<std::size_t>(std::min<std::uint64_t>(capacity, source.size()))) {}

std::span<const std::byte> ReadWindow::bytesAt(std::uint64_t offset, std::size_t count) {
    count = std::min(count, m_capacity);
    if (count == 0)
        return {};
    if (offset >= m_start && offset - m_start < m_filled) {
        const auto at = static_cast<std::size_t>(offset - m_start);
        const std::size_t held = m_filled - at;
        // A buffer that was filled short ends where the source ends: reading there again gives no more.
        if (held >= count || m_filled < m_capacity)
            return {m_buffer.get() + at, std::min(held, count)};
    }
    if (!m_buffer)
        m_buffer = std::make_unique_for_overwrite<std::byte[]>(m_capacity);
    // The refill starts at the requested offset, so the reads that follow, moving forward from
    // there, are served from this buffer.
    m_start = offset;
    m_filled = m_source.readAt(offset, {m_buffer.get(), m_capacity});
    return {m_buffer.get(), std::min(m_filled, count)};
}
