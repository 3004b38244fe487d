/*
 * Edits an MP4 file in place with positioned reads and writes. findMoov() walks the top-level
 * boxes to find the movie box; append() rewrites it with the track behind it, appendIndex() grows
 * a trailing movie box by an index, and fillRoom() turns reserved bytes before the media into a
 * free box of records whose offsets appendIndex() can then take.
 */
#include "TrackAppender.h"

#include "ByteOrder.h"
#include "VideoGpsTool.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kBoxHeader = 8;
constexpr std::uint64_t kLargeBoxHeader = 16;

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now; false (errno set) when the close reports a failed write.
    bool close() {
        // Clearing m_fd first keeps the destructor from closing the descriptor again, even when
        // this close fails.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Retries interrupted and partial reads until out is full; at end of file it returns false with
// errno 0, so a too-short file is not reported as a system error.
bool readFully(int fd, std::uint64_t offset, std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = 0;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Retries interrupted and partial writes until every byte is written.
bool writeFully(int fd, std::uint64_t offset, std::span<const std::byte> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// size counts the header, which is 8 bytes, or 16 with a 64-bit size.
struct Box {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t headerSize = 0;
};

// The top-level "moov" and whether it is the last box; nothing when the file's boxes do not add up.
std::optional<std::pair<Box, bool>> findMoov(int fd, std::uint64_t fileSize) {
    using namespace ByteOrder;
    std::optional<Box> moov;
    std::uint64_t at = 0;
    // Each accepted box is at least its header long, so at grows by 8 or more per pass and the
    // walk ends. Example: ftyp of 32 bytes at 0, mdat of 900 at 32 and moov of 68 at 932 end at
    // 1000, so in a 1000-byte file moov is last.
    while (at < fileSize) {
        std::array<std::byte, kLargeBoxHeader> header{};
        if (fileSize - at < kBoxHeader || !readFully(fd, at, std::span(header).first(kBoxHeader)))
            return std::nullopt;
        Box box{at, readBigEndian32(header), kBoxHeader};
        // Size 1: the real size is the 64-bit value in bytes 8 to 15.
        if (box.size == 1) {
            if (fileSize - at < kLargeBoxHeader || !readFully(fd, at + 8, std::span(header).subspan(8)))
                return std::nullopt;
            box.size = readBigEndian64(std::span(header).subspan(8));
            box.headerSize = kLargeBoxHeader;
        } else if (box.size == 0) {
            box.size = fileSize - at;
        }
        if (box.size < box.headerSize || box.size > fileSize - at)
            return std::nullopt;
        if (readBigEndian32(std::span(header).subspan(4)) == fourCC("moov")) {
            if (moov)
                return std::nullopt; // two movie boxes: not a file this writer made
            moov = box;
        }
        at += box.size;
    }
    if (!moov)
        return std::nullopt;
    return std::pair{*moov, moov->offset + moov->size == fileSize};
}

bool fail(std::string* error, int* errorNumber, const std::string& text, int number) {
    if (error)
        *error = text;
    if (errorNumber)
        *errorNumber = number;
    return false;
}

} // namespace

bool TrackAppender::append(const std::string& path, std::span<const ClipWriter::RecordBytes> records,
                           std::string* error, int* errorNumber) {
    Descriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return fail(error, errorNumber, std::string("cannot open the new file: ") + std::strerror(errno),
                    errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(error, errorNumber, "the new file is not a regular file", 0);
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);

    const auto found = findMoov(fd.get(), fileSize);
    // Only an 8-byte moov header is accepted, and the size limit is checked before the whole box
    // is read into memory.
    if (!found || found->first.headerSize != kBoxHeader || found->first.size > VideoGpsTool::kMaxMoovPayload)
        return fail(error, errorNumber, "the new file has no movie box the track can be added to", 0);
    const auto& [moov, last] = *found;

    std::vector<std::byte> moovBytes(static_cast<std::size_t>(moov.size));
    if (!readFully(fd.get(), moov.offset, moovBytes))
        return fail(error, errorNumber, std::string("cannot read the new file: ") + std::strerror(errno),
                    errno);

    // A last "moov" is replaced where it stands; one in front of other boxes becomes a "free" box and the
    // track goes behind everything.
    const std::uint64_t at = last ? moov.offset : fileSize;
    std::string tailError;
    // The tail is built before anything is written, so a failure here leaves the file untouched.
    const auto tail = ClipWriter::trackTail(moovBytes, at, records, &tailError);
    if (!tail)
        return fail(error, errorNumber, tailError, 0);
    if (!last) {
        static constexpr std::array kFree{std::byte{'f'}, std::byte{'r'}, std::byte{'e'}, std::byte{'e'}};
        // Only the type at offset + 4 changes, so the old box keeps its size and readers skip its
        // bytes.
        if (!writeFully(fd.get(), moov.offset + 4, kFree))
            return fail(error, errorNumber, std::strerror(errno), errno);
    }
    // ftruncate drops what a shorter tail leaves of a replaced moov; the close is checked because
    // it can report a failed write.
    if (!writeFully(fd.get(), at, *tail) ||
        ::ftruncate(fd.get(), static_cast<off_t>(at + tail->size())) != 0 || ::fsync(fd.get()) != 0 ||
        !fd.close())
        return fail(error, errorNumber, std::strerror(errno), errno);
    return true;
}

bool TrackAppender::appendIndex(const std::string& path, std::span<const std::uint32_t> recordOffsets,
                                std::string* error, int* errorNumber) {
    Descriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return fail(error, errorNumber, std::string("cannot open the new file: ") + std::strerror(errno),
                    errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(error, errorNumber, "the new file is not a regular file", 0);
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);

    const auto found = findMoov(fd.get(), fileSize);
    const ClipWriter::Bytes index = ClipWriter::gpsIndexBox(recordOffsets);
    // Only a last movie box can grow: appended bytes would otherwise run into the next box.
    if (!found || !found->second || found->first.headerSize != kBoxHeader ||
        found->first.size + index.size() > VideoGpsTool::kMaxMoovPayload)
        return fail(error, errorNumber, "the new file has no movie box the index can be added to", 0);
    const Box& moov = found->first;

    // The movie box stays where it is and grows by the index: only its size field changes.
    const auto grown = static_cast<std::uint32_t>(moov.size + index.size());
    const std::array size{std::byte(grown >> 24), std::byte(grown >> 16), std::byte(grown >> 8),
                          std::byte(grown)};
    // The index goes first, so the size never covers bytes that failed to reach the file.
    if (!writeFully(fd.get(), moov.offset + moov.size, index) || !writeFully(fd.get(), moov.offset, size) ||
        ::fsync(fd.get()) != 0 || !fd.close())
        return fail(error, errorNumber, std::strerror(errno), errno);
    return true;
}

bool TrackAppender::fillRoom(const std::string& path, std::uint64_t roomAt, std::uint64_t roomSize,
                             std::span<const ClipWriter::RecordBytes> records,
                             std::vector<std::uint32_t>* offsets, std::string* error, int* errorNumber) {
    using namespace ByteOrder;
    // The room must hold its 8-byte free header and every record, have 16 readable bytes before
    // it, and end within 32 bits so each record offset fits a uint32.
    if (roomSize < kBoxHeader || (roomSize - kBoxHeader) / ClipWriter::kRecordSize < records.size() ||
        roomAt < kLargeBoxHeader || roomAt + roomSize > std::numeric_limits<std::uint32_t>::max())
        return fail(error, errorNumber, "the records do not fit the room kept for them", 0);
    Descriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return fail(error, errorNumber, std::string("cannot open the new file: ") + std::strerror(errno),
                    errno);

    // The "mdat" header in front of the room: 32-bit size and type, or size 1, type and a 64-bit size.
    std::array<std::byte, kLargeBoxHeader> before{};
    if (!readFully(fd.get(), roomAt - kLargeBoxHeader, before))
        return fail(error, errorNumber, "cannot read the new file's media header", errno);
    const auto shortHeader = std::span(before).subspan(kBoxHeader);
    std::span<const std::byte> header;
    // The 16-byte form (size field 1, then mdat) is tried first; otherwise the last 8 bytes must
    // be an mdat header with a size above 1.
    if (readBigEndian32(std::span(before).subspan(4)) == fourCC("mdat") && readBigEndian32(before) == 1)
        header = before;
    else if (readBigEndian32(shortHeader.subspan(4)) == fourCC("mdat") && readBigEndian32(shortHeader) > 1)
        header = shortHeader;
    else
        return fail(error, errorNumber, "the new file's media header is not in front of the room", 0);
    const std::uint64_t at = roomAt - header.size();

    // One write lays the free box over the old header's place and moves the header roomSize bytes
    // on; unused record slots stay zero. Example: an 8-byte header and roomAt 1000 give at 992,
    // the first record at 1000 and the header at 992 + roomSize.
    std::vector<std::byte> bytes(static_cast<std::size_t>(roomSize + header.size()));
    const auto size = static_cast<std::uint32_t>(roomSize);
    bytes[0] = std::byte(size >> 24);
    bytes[1] = std::byte(size >> 16);
    bytes[2] = std::byte(size >> 8);
    bytes[3] = std::byte(size);
    std::memcpy(bytes.data() + 4, "free", 4);
    // offsets must not be null; it holds only this room's offsets.
    offsets->clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t offset = kBoxHeader + i * ClipWriter::kRecordSize;
        std::memcpy(bytes.data() + offset, records[i].data(), ClipWriter::kRecordSize);
        offsets->push_back(static_cast<std::uint32_t>(at + offset));
    }
    // The mdat size field is unchanged: the room was never counted in it, so the header still
    // covers exactly the same media.
    std::memcpy(bytes.data() + roomSize, header.data(), header.size());
    // No fsync here; an fsync by a later append() or appendIndex() on the same file flushes these
    // bytes too.
    if (!writeFully(fd.get(), at, bytes) || !fd.close())
        return fail(error, errorNumber, std::strerror(errno), errno);
    return true;
}
