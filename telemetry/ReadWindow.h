#pragma once

#include "RandomAccessSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Reads a source through one buffer of a fixed size, for walks over many small neighbouring pieces (box
// headers, index entries): bytes near each other cost one read of the source per buffer, not one per piece,
// and however much a box claims, no more than the buffer is held. Not thread-safe; the source must outlive
// the window.
class ReadWindow {
public:
    static constexpr std::size_t kDefaultCapacity = 64 * 1024;

    // The buffer is capacity bytes, or the source's size when that is smaller; it is allocated on first use.
    explicit ReadWindow(RandomAccessSource& source, std::size_t capacity = kDefaultCapacity);

    // The source's bytes from `offset` on: `count` of them, but no more than the buffer holds; fewer only at
    // the end of the source or after a read error, none past the end. Valid until the next call.
    std::span<const std::byte> bytesAt(std::uint64_t offset, std::size_t count);

    std::size_t capacity() const { return m_capacity; }
    std::uint64_t size() const { return m_source.size(); }

private:
    RandomAccessSource& m_source;
    std::size_t m_capacity;
    std::unique_ptr<std::byte[]> m_buffer;
    std::uint64_t m_start = 0; // source offset of the buffer's first byte
    std::size_t m_filled = 0;  // bytes of the buffer read from the source
};
