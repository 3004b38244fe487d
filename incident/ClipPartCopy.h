#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;
struct AVStream;
class SaveCancel;

// Closes a new file's libavformat context (and its file, when open).
struct MediaOutputCloser {
    void operator()(AVFormatContext* context) const;
};
using MediaOutput = std::unique_ptr<AVFormatContext, MediaOutputCloser>;

// One clip, opened with libavformat, and the part of it that is copied packet by packet into a new file a
// saver opened: from the key frame at or before an in point to an out point, its times moved so that the part
// starts at a given time of the new file. Every stream starts with the same shift, so the part stays in sync;
// frames needed to decode the kept ones are kept. Used on the saving thread only; the clip is only read.
class ClipPartCopy {
public:
    explicit ClipPartCopy(SaveCancel* cancel);
    ~ClipPartCopy();
    ClipPartCopy(const ClipPartCopy&) = delete;
    ClipPartCopy& operator=(const ClipPartCopy&) = delete;

    // Opens the clip at `path` and finds its streams; false when it cannot be read or has neither video nor
    // sound.
    bool open(const std::string& path);
    AVFormatContext& input() const { return *m_input; }
    bool isTransportStream() const;
    bool isMovFamily() const;
    // The stream whose key frame starts the part: the video, else the sound.
    int reference() const { return m_reference; }
    // The clip's first time, AV_TIME_BASE units on its own clock.
    std::int64_t startTime() const { return m_startTime; }
    // The clip's length in seconds (infinite when unknown).
    double durationSeconds() const;
    // Where the reference stream ends, AV_TIME_BASE units on the clip's clock; the clip's end when unknown.
    std::int64_t referenceStreamEnd() const;

    // Positions the clip at the key frame at or before `from` (AV_TIME_BASE units on the clip's clock).
    bool findKeyFrame(std::int64_t from, std::string* error);
    // The key frame found, AV_TIME_BASE units on the clip's clock.
    std::int64_t keyTime() const { return m_keyTime; }

    // Copies from the key frame up to `to` (AV_TIME_BASE units on the clip's clock) into `output`, whose
    // header is written: input stream i goes to output stream map[i] (-1: left out). The key frame lands at
    // `offset` (AV_TIME_BASE units) of the new file. `lastDts` holds, per output stream, the last decode
    // time written (the output stream's time base), std::numeric_limits<std::int64_t>::min() before the
    // first; it is kept increasing across parts. `progress` gets the fraction of the part copied (0..1).
    bool copy(AVFormatContext& output, const std::vector<int>& map, std::int64_t to, std::int64_t offset,
              std::vector<std::int64_t>& lastDts, const std::function<void(double)>& progress,
              std::string* error);
    // After the copy: the end of the written part and of its reference stream, AV_TIME_BASE units from the
    // key frame.
    std::int64_t end() const { return m_end; }
    std::int64_t referenceEnd() const { return m_referenceEnd; }

    // Adds to `output` a stream that takes the packets of `in` as they are; false when it cannot.
    static bool addStreamLike(AVFormatContext& output, const AVStream& in);
    // True when libavformat's output format can hold `in`'s codec.
    static bool canHold(const AVFormatContext& output, const AVStream& in);
    // A path as libavformat's file protocol takes it: a name such as "cam:0001.mp4" is not a protocol.
    static std::string fileUrl(const std::string& path);
    // True when `a` and `b` name the same file, also through other spellings or links.
    static bool sameFile(const std::string& a, const std::string& b);

private:
    struct InputCloser {
        void operator()(AVFormatContext* context) const;
    };
    struct PacketFree {
        void operator()(AVPacket* packet) const;
    };
    using Packet = std::unique_ptr<AVPacket, PacketFree>;

    bool cancelled() const;
    bool writePacket(AVPacket& packet, AVFormatContext& output, const std::vector<int>& map,
                     std::int64_t offset, std::vector<std::int64_t>& lastDts, std::string* error);

    SaveCancel* m_cancel;
    std::unique_ptr<AVFormatContext, InputCloser> m_input;
    int m_reference = -1;
    std::int64_t m_startTime = 0;
    std::int64_t m_keyTime = 0;      // the key frame, AV_TIME_BASE units on the clip's clock
    std::int64_t m_keyTimestamp = 0; // the same in the reference stream's own time base
    std::deque<Packet> m_pending;    // read while looking for the key frame, the key packet last
    std::int64_t m_end = 0;
    std::int64_t m_referenceEnd = 0;
};
