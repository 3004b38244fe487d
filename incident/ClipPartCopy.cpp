#include "ClipPartCopy.h"

#include "SaveCancel.h"
#include "SaveErrors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

// Tolerance of the key-frame search, in AV_TIME_BASE units: timestamps rounded between time bases.
constexpr std::int64_t kTimeTolerance = AV_TIME_BASE / 1000;
// Packets read after a seek while looking for the key frame, before the search gives up on that seek.
constexpr std::size_t kMaxPacketsToKeyFrame = 100000;

// The packet's time: presentation time, else decoding time; AV_NOPTS_VALUE when it has neither.
std::int64_t packetTime(const AVPacket& packet) {
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}
std::int64_t decodeTime(const AVPacket& packet) {
    return packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
}

std::int64_t toBase(std::int64_t value, AVRational timeBase) {
    return av_rescale_q(value, timeBase, AV_TIME_BASE_Q);
}

// The codec tag of a copied stream: the source's, unless the output format knows the codec under another tag.
unsigned copiedCodecTag(const AVOutputFormat& format, const AVCodecParameters& source) {
    unsigned tag = 0;
    if (!format.codec_tag || av_codec_get_id(format.codec_tag, source.codec_tag) == source.codec_id ||
        !av_codec_get_tag2(format.codec_tag, source.codec_id, &tag))
        return source.codec_tag;
    return 0;
}

} // namespace

void MediaOutputCloser::operator()(AVFormatContext* context) const {
    if (context->pb)
        avio_closep(&context->pb);
    avformat_free_context(context);
}

void ClipPartCopy::InputCloser::operator()(AVFormatContext* context) const {
    avformat_close_input(&context);
}

void ClipPartCopy::PacketFree::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

ClipPartCopy::ClipPartCopy(SaveCancel* cancel)
    : m_cancel(cancel) {}

ClipPartCopy::~ClipPartCopy() = default;

bool ClipPartCopy::cancelled() const {
    return m_cancel && m_cancel->isCancelled();
}

std::string ClipPartCopy::fileUrl(const std::string& path) {
    return "file:" + path;
}

bool ClipPartCopy::sameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

bool ClipPartCopy::open(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, fileUrl(path).c_str(), nullptr, nullptr) != 0)
        return false;
    m_input.reset(raw);
    if (avformat_find_stream_info(m_input.get(), nullptr) < 0)
        return false;
    m_startTime = m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time : 0;
    m_reference = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_reference < 0)
        m_reference = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return m_reference >= 0;
}

bool ClipPartCopy::isTransportStream() const {
    return std::strcmp(m_input->iformat->name, "mpegts") == 0;
}

bool ClipPartCopy::isMovFamily() const {
    return std::strstr(m_input->iformat->name, "mp4") != nullptr ||
           std::strstr(m_input->iformat->name, "mov") != nullptr;
}

double ClipPartCopy::durationSeconds() const {
    return m_input->duration != AV_NOPTS_VALUE ? static_cast<double>(m_input->duration) / AV_TIME_BASE
                                               : std::numeric_limits<double>::infinity();
}

std::int64_t ClipPartCopy::referenceStreamEnd() const {
    const AVStream* stream = m_input->streams[m_reference];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        return toBase(start + stream->duration, stream->time_base);
    }
    return m_input->duration != AV_NOPTS_VALUE ? m_startTime + m_input->duration
                                               : std::numeric_limits<std::int64_t>::max();
}

// A seek that lands behind the in point, as an inexact seek in a transport stream can, is repeated further
// back.
bool ClipPartCopy::findKeyFrame(std::int64_t from, std::string* error) {
    const AVStream* reference = m_input->streams[m_reference];
    std::int64_t target = from;
    std::int64_t step = AV_TIME_BASE;
    for (;;) {
        m_pending.clear();
        if (avformat_seek_file(m_input.get(), -1, std::numeric_limits<std::int64_t>::min(), target, target,
                               0) < 0 &&
            av_seek_frame(m_input.get(), -1, target, AVSEEK_FLAG_BACKWARD) < 0 && target > m_startTime) {
            target = m_startTime;
            continue;
        }
        bool found = false;
        while (!found && m_pending.size() < kMaxPacketsToKeyFrame) {
            if (cancelled()) {
                *error = SaveErrors::kCancelled;
                return false;
            }
            Packet packet(av_packet_alloc());
            if (av_read_frame(m_input.get(), packet.get()) < 0)
                break;
            found = packet->stream_index == m_reference && (packet->flags & AV_PKT_FLAG_KEY) &&
                    packetTime(*packet) != AV_NOPTS_VALUE;
            if (found) {
                m_keyTimestamp = packetTime(*packet);
                m_keyTime = toBase(m_keyTimestamp, reference->time_base);
            }
            m_pending.push_back(std::move(packet));
        }
        const bool atStart = target <= m_startTime;
        if (found && (m_keyTime <= from + kTimeTolerance || atStart))
            return true;
        if (atStart) {
            *error = SaveErrors::kUnreadable;
            return false;
        }
        target = std::max(m_startTime, target - step);
        step *= 2;
    }
}

bool ClipPartCopy::canHold(const AVFormatContext& output, const AVStream& in) {
    return in.codecpar->codec_id != AV_CODEC_ID_NONE &&
           avformat_query_codec(output.oformat, in.codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 0;
}

bool ClipPartCopy::addStreamLike(AVFormatContext& output, const AVStream& in) {
    AVStream* out = avformat_new_stream(&output, nullptr);
    if (!out || avcodec_parameters_copy(out->codecpar, in.codecpar) < 0)
        return false;
    out->codecpar->codec_tag = copiedCodecTag(*output.oformat, *in.codecpar);
    out->time_base = in.time_base;
    out->sample_aspect_ratio = in.sample_aspect_ratio;
    out->avg_frame_rate = in.avg_frame_rate;
    out->r_frame_rate = in.r_frame_rate;
    out->disposition = in.disposition;
    av_dict_copy(&out->metadata, in.metadata, 0);
    for (int s = 0; s < in.nb_side_data; ++s) {
        const AVPacketSideData& side = in.side_data[s];
        std::uint8_t* copy = av_stream_new_side_data(out, side.type, side.size);
        if (copy)
            std::memcpy(copy, side.data, side.size);
    }
    return true;
}

bool ClipPartCopy::writePacket(AVPacket& packet, AVFormatContext& output, const std::vector<int>& map,
                               std::int64_t offset, std::vector<std::int64_t>& lastDts, std::string* error) {
    const AVStream* in = m_input->streams[packet.stream_index];
    const int index = map[static_cast<std::size_t>(packet.stream_index)];
    const AVStream* out = output.streams[index];
    // Every stream is shifted by the same time, the key frame's: the part starts at `offset` and stays in
    // sync.
    const std::int64_t shift = packet.stream_index == m_reference
                                   ? m_keyTimestamp
                                   : av_rescale_q(m_keyTime, AV_TIME_BASE_Q, in->time_base);
    if (packet.pts != AV_NOPTS_VALUE)
        packet.pts -= shift;
    if (packet.dts != AV_NOPTS_VALUE)
        packet.dts -= shift;
    if (packetTime(packet) != AV_NOPTS_VALUE) {
        const std::int64_t end = toBase(packetTime(packet) + packet.duration, in->time_base);
        m_end = std::max(m_end, end);
        if (packet.stream_index == m_reference)
            m_referenceEnd = std::max(m_referenceEnd, end);
    }
    av_packet_rescale_ts(&packet, in->time_base, out->time_base);
    const std::int64_t shifted = av_rescale_q(offset, AV_TIME_BASE_Q, out->time_base);
    if (packet.pts != AV_NOPTS_VALUE)
        packet.pts += shifted;
    if (packet.dts != AV_NOPTS_VALUE) {
        packet.dts += shifted;
        // Where two parts meet, a decode time rounded onto the same tick as the last one is moved past it.
        std::int64_t& last = lastDts[static_cast<std::size_t>(index)];
        if (last != AV_NOPTS_VALUE && packet.dts <= last) {
            packet.dts = last + 1;
            if (packet.pts != AV_NOPTS_VALUE)
                packet.pts = std::max(packet.pts, packet.dts);
        }
        last = packet.dts;
    }
    packet.stream_index = index;
    packet.pos = -1;
    const int written = av_interleaved_write_frame(&output, &packet);
    if (written < 0) {
        *error = SaveErrors::forWriteError(output.pb && output.pb->error < 0 ? output.pb->error : written);
        return false;
    }
    return true;
}

// A stream closes with its first packet decoded at or after the out point. Frames shown after the out point
// but decoded before it are held back: they are dropped, unless a frame shown before the out point follows
// them in decode order (a B-frame that may reference them); then they are written, and so is every frame up
// to the latest one shown, so that every kept frame decodes and none is missing in between.
bool ClipPartCopy::copy(AVFormatContext& output, const std::vector<int>& map, std::int64_t to,
                        std::int64_t offset, std::vector<std::int64_t>& lastDts,
                        const std::function<void(double)>& progress, std::string* error) {
    struct StreamState {
        bool open = false;
        bool closing = false;
        bool finished = false;
        bool extended = false; // frames shown after the out point were needed and are kept
        std::deque<Packet> held;
        std::int64_t latest = std::numeric_limits<std::int64_t>::min(); // latest presentation time kept
    };
    m_end = 0;
    m_referenceEnd = 0;
    std::vector<StreamState> streams(m_input->nb_streams);
    std::size_t open = 0;
    for (std::size_t i = 0; i < map.size() && i < streams.size(); ++i) {
        const auto type = m_input->streams[i]->codecpar->codec_type;
        // Sparse streams are copied while the others run but do not hold the copy open.
        streams[i].open = map[i] >= 0 && (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO);
        open += streams[i].open ? 1 : 0;
    }
    bool keyWritten = false;
    const double span = static_cast<double>(std::max<std::int64_t>(to - m_keyTime, 1));
    while (open > 0) {
        if (cancelled()) {
            *error = SaveErrors::kCancelled;
            return false;
        }
        Packet packet;
        if (!m_pending.empty()) {
            packet = std::move(m_pending.front());
            m_pending.pop_front();
        } else {
            packet.reset(av_packet_alloc());
            const int read = av_read_frame(m_input.get(), packet.get());
            if (read == AVERROR_EOF)
                break;
            if (read < 0) {
                *error = SaveErrors::kUnreadable;
                return false;
            }
        }
        const auto index = static_cast<std::size_t>(packet->stream_index);
        if (index >= map.size() || map[index] < 0)
            continue;
        StreamState& state = streams[index];
        if (state.finished)
            continue;
        const AVRational timeBase = m_input->streams[index]->time_base;
        const std::int64_t shown = packetTime(*packet);
        const std::int64_t decoded = decodeTime(*packet);
        if (static_cast<int>(index) == m_reference && !keyWritten) {
            // Frames of the reference stream in front of the key frame cannot be decoded without what
            // precedes.
            if (!(packet->flags & AV_PKT_FLAG_KEY) || shown != m_keyTimestamp)
                continue;
            keyWritten = true;
        } else if (shown != AV_NOPTS_VALUE && toBase(shown, timeBase) < m_keyTime - kTimeTolerance) {
            continue; // before the start of the part
        }
        if (decoded != AV_NOPTS_VALUE && toBase(decoded, timeBase) >= to)
            state.closing = true;
        if (state.closing && (shown == AV_NOPTS_VALUE || shown >= state.latest)) {
            state.finished = true;
            state.held.clear();
            if (state.open) {
                state.open = false;
                --open;
            }
            continue;
        }
        if (!state.closing && shown != AV_NOPTS_VALUE)
            state.latest = std::max(state.latest, shown);
        if (!state.closing && decoded != AV_NOPTS_VALUE && progress)
            progress(std::clamp(static_cast<double>(toBase(decoded, timeBase) - m_keyTime) / span, 0.0, 1.0));
        if (!state.extended && shown != AV_NOPTS_VALUE && toBase(shown, timeBase) >= to) {
            state.held.push_back(std::move(packet));
            continue;
        }
        if (!state.held.empty()) {
            state.extended = true;
            for (Packet& earlier : state.held) {
                if (!writePacket(*earlier, output, map, offset, lastDts, error))
                    return false;
            }
            state.held.clear();
        }
        if (!writePacket(*packet, output, map, offset, lastDts, error))
            return false;
    }
    return true;
}
