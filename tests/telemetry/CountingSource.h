#pragma once

#include "RandomAccessSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

// A source that passes every read on and counts what was asked of it: how many reads, how many bytes came
// back, and the largest single read (what a reader must hold at once).
class CountingSource final : public RandomAccessSource {
public:
    explicit CountingSource(RandomAccessSource& inner)
        : m_inner(inner) {}

    std::size_t readAt(std::uint64_t offset, std::span<std::byte> out) override {
        ++reads;
        largestRead = std::max<std::uint64_t>(largestRead, out.size());
        const std::size_t got = m_inner.readAt(offset, out);
        bytesRead += got;
        return got;
    }
    std::uint64_t size() const override { return m_inner.size(); }

    std::uint64_t reads = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t largestRead = 0;

private:
    RandomAccessSource& m_inner;
};
