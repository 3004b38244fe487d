/*
 * Decodes one companion camera's file with FFmpeg on a worker thread and hands finished frames to
 * the main thread by time. Decoding holds the FFmpeg objects of the open file. run opens it and
 * then loops: it waits on m_wake until a stop, a seek or free room calls for work, decodes one
 * frame, converts it to a planar 4:2:0 QVideoFrame and appends it to m_frames under m_mutex.
 * frameFor runs on the main thread: it records the time asked for, trims frames already passed and
 * wakes the worker, so that time both picks the frame shown and steers where decoding goes. The
 * static helpers open the file separately to read its frame rate and the lead of its first shown
 * time.
 */
#include "CompanionDecoder.h"

#include <QVideoFrameFormat>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The FFmpeg objects of one open file, released together.
struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* convert = nullptr;
    AVStream* stream = nullptr;
    int index = -1;
    std::int64_t start = 0; // the stream's first time, in its time base

    // Frees in reverse order of allocation. The FFmpeg free functions do nothing for members still
    // null, so an open that failed part way needs no cleanup of its own.
    ~Decoding() {
        sws_freeContext(convert);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Any failing step returns false. What was allocated up to that point is freed by the
    // destructor.
    bool open(const QByteArray& path) {
        if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (index < 0 || !decoder)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (static_cast<int>(i) != index)
                format->streams[i]->discard = AVDISCARD_ALL; // only the picture is read
        }
        stream = format->streams[index];
        // frameMicroseconds and seek both measure from this start, so times here run from the
        // file's first frame; a missing start counts as 0.
        start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0)
            return false;
        codec->thread_count = 2;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet && frame && avcodec_open2(codec, decoder, nullptr) >= 0;
    }

    // The next decoded frame: 1, or 0 at the end of the file, or a negative error.
    int next() {
        // Follows FFmpeg's send/receive pattern. A frame the decoder already holds is taken first,
        // and another packet is read only when the decoder asks for input (EAGAIN). Once reading
        // ends, the null packet puts the decoder into draining, so it gives up what it holds and
        // then reports AVERROR_EOF, which returns 0.
        for (;;) {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0)
                return 1;
            if (received == AVERROR_EOF)
                return 0;
            if (received != AVERROR(EAGAIN))
                return received;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                avcodec_send_packet(codec, nullptr); // drains what the decoder holds
                continue;
            }
            // Packets of other streams are dropped here as well.
            if (packet->stream_index == index)
                avcodec_send_packet(codec, packet); // a damaged packet is passed over
            av_packet_unref(packet);
        }
    }

    // Converts seconds from the file's first frame into the stream's time base and adds the start:
    // 2.5 s with a 1/90000 base and start 0 gives 225000. AVSEEK_FLAG_BACKWARD lands on a keyframe
    // at or before that time, and run drops the frames decoded before keepFrom. The flush discards
    // frames of the old position still inside the decoder.
    void seek(double seconds) {
        const std::int64_t at =
            start + av_rescale_q(std::llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
        av_seek_frame(format, index, at, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
    }

    // Returns -1 when there is no time at all, and run skips such frames. Example: pts 93003 with
    // start 3003 and base 1/90000 gives 1000000 µs.
    qint64 frameMicroseconds() const {
        const std::int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return -1;
        return av_rescale_q(pts - start, stream->time_base, AVRational{1, 1000000});
    }

    // The decoded frame as a planar 4:2:0 video frame, the format the surface paints.
    QVideoFrame videoFrame(double frameSeconds) {
        const QSize size(frame->width, frame->height);
        QVideoFrameFormat format(size, QVideoFrameFormat::Format_YUV420P);
        format.setColorSpace(frame->colorspace == AVCOL_SPC_BT709 ? QVideoFrameFormat::ColorSpace_BT709
                                                                  : QVideoFrameFormat::ColorSpace_BT601);
        const bool full = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
        format.setColorRange(full ? QVideoFrameFormat::ColorRange_Full : QVideoFrameFormat::ColorRange_Video);
        QVideoFrame video(format);
        if (!video.map(QVideoFrame::WriteOnly))
            return {};
        // Chroma planes are half size rounded up, so a picture 1081 rows high has 541 chroma rows.
        const int heights[3] = {size.height(), (size.height() + 1) / 2, (size.height() + 1) / 2};
        const int widths[3] = {size.width(), (size.width() + 1) / 2, (size.width() + 1) / 2};
        // Already planar 4:2:0, so the frame is copied row by row, because the decoder's line
        // stride and the video frame's may differ; only each row's visible width is copied.
        if (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) {
            for (int plane = 0; plane < 3; ++plane) {
                for (int y = 0; y < heights[plane]; ++y)
                    std::memcpy(video.bits(plane) + y * video.bytesPerLine(plane),
                                frame->data[plane] + y * frame->linesize[plane],
                                static_cast<std::size_t>(widths[plane]));
            }
        } else {
            // Every other pixel format is converted. The cached context is reused while the size
            // and the formats stay the same, and it stays in Decoding until the destructor frees
            // it.
            convert = sws_getCachedContext(
                convert, size.width(), size.height(), static_cast<AVPixelFormat>(frame->format), size.width(),
                size.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!convert) {
                video.unmap();
                return {};
            }
            uint8_t* planes[4] = {video.bits(0), video.bits(1), video.bits(2), nullptr};
            int lines[4] = {video.bytesPerLine(0), video.bytesPerLine(1), video.bytesPerLine(2), 0};
            sws_scale(convert, frame->data, frame->linesize, 0, size.height(), planes, lines);
        }
        video.unmap();
        const qint64 at = frameMicroseconds();
        // The end is one frame length after the start: a frame at 1000000 µs with 1/30 s frames
        // ends at 1033333.
        video.setStartTime(at);
        video.setEndTime(at + std::llround(frameSeconds * 1e6));
        return video;
    }
};

// The earliest presentation time (seconds) among the first video packets of `path`, read as the file
// states them or with its edit list ignored.
std::optional<double> firstVideoTime(const QByteArray& path, bool ignoreEditList) {
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    // With this option the MP4 demuxer gives packet times as stored, without the edit list's
    // shift, which presentationLead compares with the edited times.
    if (ignoreEditList)
        av_dict_set(&options, "ignore_editlist", "1", 0);
    const int opened = avformat_open_input(&format, path.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt;
    std::optional<double> first;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    if (index >= 0) {
        const AVRational base = format->streams[index]->time_base;
        AVPacket* packet = av_packet_alloc();
        // Enough packets to hold the first frame shown, whatever the reordering.
        for (int seen = 0; packet && seen < 16 && av_read_frame(format, packet) >= 0;) {
            if (packet->stream_index == index) {
                ++seen;
                if (packet->pts != AV_NOPTS_VALUE) {
                    // Stream time base to seconds: pts 6006 in 1/90000 is 0.0667 s.
                    const double at = static_cast<double>(packet->pts) * base.num / base.den;
                    // The minimum, not the first packet's time, because with reordering the first
                    // packet read need not be the first frame shown.
                    first = first ? std::min(*first, at) : at;
                }
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return first;
}

} // namespace

// Opens the file on its own, apart from any decoder. A rate of 30000/1001 gives 0.0333667 s. The
// result is 0 when the file does not open, has no video or states no usable rate.
double CompanionDecoder::frameLength(const QByteArray& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0)
        return 0;
    double length = 0;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVRational rate = av_guess_frame_rate(format, format->streams[index], nullptr);
            if (rate.num > 0 && rate.den > 0)
                length = static_cast<double>(rate.den) / rate.num;
        }
    }
    avformat_close_input(&format);
    return length;
}

// Reads the first shown time twice, raw and with the edit list applied. Example: raw 0.0667 s and
// edited 0 give a lead of 0.0667. A failed read, or a raw time not later than the edited one,
// gives 0.
double CompanionDecoder::presentationLead(const QByteArray& path) {
    const std::optional<double> raw = firstVideoTime(path, true);
    const std::optional<double> edited = firstVideoTime(path, false);
    return raw && edited && *raw > *edited ? *raw - *edited : 0.0;
}

// m_stop is set under the lock so the worker's wait predicate sees it. The notify wakes the
// worker, and the join waits until it leaves its loop and its Decoding is freed. A worker that is
// busy decoding sees the stop at its next wait.
CompanionDecoder::~CompanionDecoder() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// A decoder runs one thread for its whole life, so a second open is refused. The path is captured
// by value for that thread.
bool CompanionDecoder::open(const QByteArray& path) {
    if (m_thread.joinable())
        return false;
    m_thread = std::thread([this, path] { run(path); });
    return true;
}

bool CompanionDecoder::failed() const {
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

// Drops front frames while the second one also starts by the time plus kLeeway, which leaves the
// latest frame starting at or before it at the front. Example: frames at 0, 33333 and 66667 µs,
// asked for 0.05 s (until 50050), drop the first and show the one at 33333. A front frame that
// starts later gives nothing. The worker is woken after the lock is released, because the new
// target may call for a seek or leave room for more frames.
std::optional<QVideoFrame> CompanionDecoder::frameFor(double seconds) {
    std::optional<QVideoFrame> shown;
    {
        const std::lock_guard lock(m_mutex);
        m_target = seconds;
        const auto until = static_cast<qint64>(std::llround((seconds + kLeeway) * 1e6));
        while (m_frames.size() > 1 && m_frames[1].startTime() <= until)
            m_frames.pop_front();
        if (!m_frames.empty() && m_frames.front().startTime() <= until)
            shown = m_frames.front();
    }
    m_wake.notify_one();
    return shown;
}

bool CompanionDecoder::needsSeek() const {
    // Checks three cases: a target behind the held frames, a target more than one frame before
    // m_from while nothing is held since a seek, and a target too far ahead.
    const double frame = m_frameSeconds;
    // Behind what is held: decoding goes back.
    if (!m_frames.empty() && m_target * 1e6 < m_frames.front().startTime() - kLeeway * 1e6)
        return true;
    // Nothing held since a seek beyond what is there, and asked for before it.
    if (m_frames.empty() && m_target < m_from - frame)
        return true;
    // Well ahead of what is decoded: sought rather than decoded through.
    const double newest = m_decodedUs >= 0 ? m_decodedUs / 1e6 : m_from;
    // Example: with the newest frame at 2.0 s, a target of 3.6 s seeks and 3.4 s is decoded
    // through. Once the end is reached, a later target does not seek.
    return !m_ended && m_target > newest + kFarAhead;
}

// Works in a loop: wait, take any seek, decode one frame, keep it. The FFmpeg calls run outside
// the lock, so frameFor is not held up by decoding.
void CompanionDecoder::run(QByteArray path) {
    Decoding decoding;
    // After a failure the thread ends with nothing held, so frameFor gives no frame from then on.
    if (!decoding.open(path)) {
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        return;
    }
    // Set once here. Without a usable rate the 1/30 s default stays and is used for keepFrom and
    // for frame end times.
    const AVRational rate = av_guess_frame_rate(decoding.format, decoding.stream, nullptr);
    {
        const std::lock_guard lock(m_mutex);
        if (rate.num > 0 && rate.den > 0)
            m_frameSeconds = static_cast<double>(rate.den) / rate.num;
    }
    double keepFrom = -1; // after a seek, frames before this are decoded but not kept
    for (;;) {
        std::optional<double> seekTo;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock,
                        [this] { return m_stop || needsSeek() || (!m_ended && m_frames.size() < kAhead); });
            if (m_stop)
                return;
            // The seek's state is reset under the lock before decoding moves. Held frames go,
            // m_from becomes the target (so needsSeek measures from it until a new frame comes),
            // and m_ended is cleared.
            if (needsSeek()) {
                seekTo = m_target;
                m_frames.clear();
                m_decodedUs = -1;
                m_from = m_target;
                m_ended = false;
            }
        }
        if (seekTo) {
            // keepFrom lies 1.5 frames before the target, so the frame on show at the target is
            // kept although it starts before it. At 30 fps, a seek to 10.0 s keeps frames from
            // 9.95 s on.
            decoding.seek(*seekTo);
            keepFrom = *seekTo - 1.5 * m_frameSeconds;
        }
        const int got = decoding.next();
        // Goes back to the wait; with m_ended set, the worker sleeps there until a later target
        // calls for a seek.
        if (got <= 0) {
            const std::lock_guard lock(m_mutex);
            m_ended = true; // the end, or a decoder that gives up: the last frame stays
            continue;
        }
        const qint64 at = decoding.frameMicroseconds();
        // Frames without a time, and frames from the keyframe up to keepFrom, are decoded only to
        // reach the target.
        if (at < 0 || at < keepFrom * 1e6)
            continue;
        const QVideoFrame video = decoding.videoFrame(m_frameSeconds);
        // A frame that could not be mapped or converted is left out, and decoding goes on.
        if (!video.isValid())
            continue;
        const std::lock_guard lock(m_mutex);
        m_decodedUs = at;
        // Frames come in presentation order; one before the newest (a damaged file) goes in its place.
        while (!m_frames.empty() && m_frames.back().startTime() >= at)
            m_frames.pop_back();
        m_frames.push_back(video);
        // What the time asked for has passed goes, the frame for it stays.
        const auto until = static_cast<qint64>(std::llround((m_target + kLeeway) * 1e6));
        while (m_frames.size() > 1 && m_frames[1].startTime() <= until)
            m_frames.pop_front();
    }
}
