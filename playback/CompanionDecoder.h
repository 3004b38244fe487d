#pragma once

#include <QString>
#include <QVideoFrame>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// Another camera's file decoded on a thread of its own a few frames ahead of where the main picture stands,
// so that the frame to show for any moment of the main picture is at hand on the main thread. It has no
// clock of its own: whatever time it is asked for (playing, paused, stepping, at any rate, after a seek) is
// the time it decodes towards, seeking when that time lies behind what it holds or well ahead of it.
// Frames are the file's own times in microseconds from its first frame, as the platform engine's are.
class CompanionDecoder {
public:
    CompanionDecoder() = default;
    ~CompanionDecoder(); // stops the thread
    CompanionDecoder(const CompanionDecoder&) = delete;
    CompanionDecoder& operator=(const CompanionDecoder&) = delete;

    // Starts decoding `path` (a local path's bytes) from its beginning; false when a thread runs already.
    bool open(const QByteArray& path);
    // The frame to show while the main picture shows `seconds`: the latest one that starts at or before it
    // (see kLeeway), if one is decoded; the time is also where decoding goes on from.
    std::optional<QVideoFrame> frameFor(double seconds);
    // Set once the file could not be opened or decoded at all.
    bool failed() const;
    // How far (seconds) the times GStreamer gives a file's frames lie after its frames' times here: an MP4
    // whose first frame the encoder's reordering delays starts its times after zero, and an edit list moves
    // them back, which FFmpeg applies and GStreamer's frame times do not. 0 for other files or on failure.
    static double presentationLead(const QByteArray& path);
    // The length of one frame of the file's picture (seconds), as its stream states its rate; 0 if unknown.
    static double frameLength(const QByteArray& path);

    static constexpr std::size_t kAhead = 6; // frames decoded ahead of the time asked for
    static constexpr double kFarAhead = 1.5; // seconds beyond the newest frame that are sought, not decoded
    // Seconds a frame may start after the time asked for and still be its frame: rounding only. The main
    // picture's first frame after a seek carries the time sought, which may lie anywhere inside it.
    static constexpr double kLeeway = 0.00005;

private:
    void run(QByteArray path);
    bool needsSeek() const; // with m_mutex held

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_failed = false;
    bool m_ended = false;             // the file's last frame is decoded
    double m_target = 0;              // seconds asked for last
    double m_frameSeconds = 1.0 / 30; // one frame's length, as the stream states it
    qint64 m_decodedUs = -1;          // the newest frame decoded since the last seek
    double m_from = 0;                // where decoding began: the file's start or the last seek
    std::deque<QVideoFrame> m_frames; // in time order
};
