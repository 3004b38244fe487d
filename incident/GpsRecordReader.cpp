/*
 * Walks a clip's top-level boxes, enters only "moov", and in each "gps " box directly inside it
 * reads the 32-bit file offsets held in its index entries, then copies the fixed-size record at
 * each offset. A Collector carries the running count of entries seen, and all three loops stop
 * once it holds `count` records or that count reaches the limit the file's size allows. Entries
 * before `first` are counted but not kept, so the numbering follows the track's samples. The path
 * overload opens the file and hands it to the other.
 */
#include "GpsRecordReader.h"

#include "ByteOrder.h"
#include "FileReader.h"
#include "ReadWindow.h"
#include "VideoGpsTool.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint64_t kBoxHeader = 8;
constexpr std::uint64_t kLargeBoxHeader = 16;
// The "gps " box keeps its entry count at byte 12; entries start at byte 16 and are 8 bytes apart,
// and only the first 4 bytes of each (the record's offset) are read.
constexpr std::uint64_t kGpsCountOffset = 12;
constexpr std::uint64_t kGpsFirstEntry = 16;
constexpr std::uint64_t kGpsEntrySize = 8;
constexpr std::uint32_t kMoov = ByteOrder::fourCC("moov");
constexpr std::uint32_t kGps = ByteOrder::fourCC("gps ");

// Collects records first, first + 1, ... of the file's track. Box headers and index entries are read through
// a window of the file: what a box claims is never read whole, and no entry past the record limit is read.
class Collector {
public:
    Collector(RandomAccessSource& file, std::size_t first, std::size_t count)
        : m_file(file)
        , m_window(file)
        , m_first(first)
        , m_count(count)
        , m_limit(VideoGpsTool::recordLimit(file.size())) {}

    // The limit applies to entries seen, skipped ones included, so a huge index stops even when
    // `first` is past most of it.
    bool done() const { return m_records.size() >= m_count || m_seen >= m_limit; }
    std::vector<ClipWriter::RecordBytes> take() { return std::move(m_records); }

    // The top-level boxes; only "moov" is walked.
    void walk() {
        using namespace ByteOrder;
        const std::uint64_t fileSize = m_file.size();
        std::uint64_t next = 0;
        while (!done()) {
            const std::span<const std::byte> header = m_window.bytesAt(next, kLargeBoxHeader);
            if (header.size() < kBoxHeader)
                return;
            const std::uint64_t start = next;
            std::uint64_t size = readBigEndian32(header);
            const std::uint32_t type = readBigEndian32(header.subspan(4));
            std::uint64_t headerSize = kBoxHeader;
            // A size of 1 means a 64-bit size follows the 8-byte header; 0 means the box runs to
            // the end of the file.
            if (size == 1) {
                if (header.size() < kLargeBoxHeader)
                    return;
                size = readBigEndian64(header.subspan(kBoxHeader));
                headerSize = kLargeBoxHeader;
                if (size < kLargeBoxHeader)
                    return;
            } else if (size == 0) {
                // At or past the file's end the box is taken as 8 bytes long, so `next` still
                // moves forward and the next read comes back short, ending the walk.
                size = fileSize > start ? fileSize - start : kBoxHeader;
            } else if (size < kBoxHeader) {
                return;
            }
            // Saturating keeps a huge claimed size from wrapping `next` back to an earlier offset
            // and walking boxes again.
            next = size > std::numeric_limits<std::uint64_t>::max() - start
                       ? std::numeric_limits<std::uint64_t>::max()
                       : start + size;
            if (type != kMoov)
                continue;
            const std::uint64_t payloadStart = start + headerSize;
            const std::uint64_t available = fileSize > payloadStart ? fileSize - payloadStart : 0;
            // A "moov" that claims more than the file holds is cut to what is there: 1000 bytes
            // claimed at 900 in a 1200-byte file gives 300.
            const std::uint64_t payload = std::min(size - headerSize, available);
            if (payload > VideoGpsTool::kMaxMoovPayload)
                return;
            walkMoov(payloadStart, payload);
        }
    }

private:
    // Children use 32-bit sizes only; one below 8 bytes or longer than what is left of "moov" ends
    // the walk.
    void walkMoov(std::uint64_t at, std::uint64_t remaining) {
        using namespace ByteOrder;
        while (remaining >= kBoxHeader && !done()) {
            const std::span<const std::byte> header = m_window.bytesAt(at, kBoxHeader);
            if (header.size() < kBoxHeader)
                return;
            const std::uint32_t size = readBigEndian32(header);
            if (size < kBoxHeader || size > remaining)
                return;
            if (readBigEndian32(header.subspan(4)) == kGps)
                gpsBox(at, size);
            at += size;
            remaining -= size;
        }
    }

    void gpsBox(std::uint64_t boxStart, std::uint64_t boxSize) {
        using namespace ByteOrder;
        if (boxSize < kGpsFirstEntry)
            return;
        const std::span<const std::byte> countField = m_window.bytesAt(boxStart + kGpsCountOffset, 4);
        if (countField.size() < 4)
            return;
        // Read as signed, a count with its top bit set comes out negative and the box is skipped.
        const auto count = static_cast<std::int32_t>(readBigEndian32(countField));
        if (count <= 0)
            return;
        // The box's size bounds the entries: a 40-byte box holds (40 - 16) / 8 = 3 entries even if
        // its count says 100.
        const std::uint64_t entries = std::min<std::uint64_t>(static_cast<std::uint64_t>(count),
                                                              (boxSize - kGpsFirstEntry) / kGpsEntrySize);
        for (std::uint64_t i = 0; i < entries && !done(); ++i) {
            const std::span<const std::byte> entry =
                m_window.bytesAt(boxStart + kGpsFirstEntry + kGpsEntrySize * i, 4);
            if (entry.size() < 4)
                return; // unreadable: the index ends here
            const std::uint64_t offset = readBigEndian32(entry);
            if (offset + ClipWriter::kRecordHeaderSize >= m_file.size())
                continue; // no byte of the message in the file: the track has no sample for it
            // Only entries with bytes in the file advance the count, so index i is the track's
            // sample i.
            const std::uint64_t index = m_seen++;
            if (index < m_first)
                continue;
            ClipWriter::RecordBytes record{}; // a record cut short keeps zeros
            m_file.readAt(offset, record);
            m_records.push_back(record);
        }
    }

    RandomAccessSource& m_file;
    ReadWindow m_window;
    std::size_t m_first;
    std::size_t m_count;
    std::uint64_t m_limit;
    std::uint64_t m_seen = 0;
    std::vector<ClipWriter::RecordBytes> m_records;
};

} // namespace

std::vector<ClipWriter::RecordBytes> GpsRecordReader::read(const std::string& path, std::size_t first,
                                                           std::size_t count) {
    FileReader file(path);
    if (!file.isOpen())
        return {};
    return read(file, first, count);
}

std::vector<ClipWriter::RecordBytes> GpsRecordReader::read(RandomAccessSource& file, std::size_t first,
                                                           std::size_t count) {
    // No records are asked for, so the file is not walked at all.
    if (count == 0)
        return {};
    Collector collector(file, first, count);
    collector.walk();
    return collector.take();
}
