#pragma once

#include "ClipWriter.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Gives an MP4 file on disk a GPS track in place: the records go into a "free" box behind the media and the
// movie box, with a "gps " index appended, becomes the file's last box. Only the movie box and the records
// are held in memory; the media data is neither read nor moved, so no chunk offset changes.
class TrackAppender {
public:
    // Adds `records` (as they are) to the MP4 file at `path` and flushes it to the disk. False with a reason
    // in `error` and `errorNumber` (errno of a failed system call, 0 otherwise); the file may then be
    // damaged.
    static bool append(const std::string& path, std::span<const ClipWriter::RecordBytes> records,
                       std::string* error, int* errorNumber);

    // Room for records at the front of a new file's media: `roomSize` bytes at `roomAt`, written right after
    // libavformat's MP4 header and not counted in its "mdat" box, whose header (8 or 16 bytes) lies just in
    // front of the room. The room becomes a "free" box holding `records` (at most (roomSize - 8) / record
    // size of them) and the "mdat" header moves behind it, so that it still heads the media; nothing else
    // moves. The records' offsets go to `offsets`. Failures as for append().
    static bool fillRoom(const std::string& path, std::uint64_t roomAt, std::uint64_t roomSize,
                         std::span<const ClipWriter::RecordBytes> records,
                         std::vector<std::uint32_t>* offsets, std::string* error, int* errorNumber);
    // Gives the MP4 file at `path`, whose movie box is its last box, a "gps " index of records that are in
    // the file already, at the given offsets: the index is appended to the movie box, nothing else moves. The
    // file is flushed to the disk. Failures as for append().
    static bool appendIndex(const std::string& path, std::span<const std::uint32_t> recordOffsets,
                            std::string* error, int* errorNumber);
};
