#include "TripSaver.h"

#include "ClipPartCopy.h"
#include "FileReader.h"
#include "GpsRecordReader.h"
#include "HDGPSMessage.h"
#include "NumberText.h"
#include "PartFile.h"
#include "SaveCancel.h"
#include "SaveErrors.h"
#include "TrackAppender.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>

namespace {

using namespace SaveErrors;

constexpr const char* kNoClips = "the trip has no clips";
constexpr const char* kNotMp4 = "only MP4 clips can be saved as one trip";

// Progress is reported in steps of at least this much.
constexpr double kProgressStep = 0.01;
// Records reserved beyond the seconds the parts are expected to last: their lengths are known only once
// copied (frames kept past an out point, rounding where clips meet).
constexpr std::size_t kSpareRecords = 16;
// At most this many records are reserved (a day); a longer trip's track goes behind the media.
constexpr std::size_t kMaxReservedRecords = 24 * 3600;
// Seconds closer than this are the same second (times rounded between time bases).
constexpr double kSecondTolerance = 1e-6;

// One clip of the trip: its media, the descriptor its GPS records are read from, and what its part became.
struct TripClip {
    explicit TripClip(SaveCancel* cancel)
        : media(cancel) {}
    std::string path;
    std::unique_ptr<FileReader> records;
    ClipPartCopy media;
    std::vector<int> streams; // the copied streams, in the order of the new file's streams
    std::int64_t from = 0;    // the part, AV_TIME_BASE units on the clip's clock
    std::int64_t to = 0;
    double offsetSeconds = 0; // where the part starts in the new file
    double keySeconds = 0;    // where it starts in the clip (its key frame), from the clip's start
    double videoSeconds = 0;  // how long its video runs
};

std::string clipName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

std::string number(std::int64_t value) {
    return NumberText::formatInteger(value);
}

// The streams of a clip that go into the new file: its video and sound (not a cover picture), in the clip's
// order, that `format` can hold.
std::vector<int> copiedStreams(const AVFormatContext& input, const AVOutputFormat& format) {
    std::vector<int> streams;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVCodecParameters& codec = *input.streams[i]->codecpar;
        if ((codec.codec_type == AVMEDIA_TYPE_VIDEO || codec.codec_type == AVMEDIA_TYPE_AUDIO) &&
            !(input.streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            codec.codec_id != AV_CODEC_ID_NONE &&
            avformat_query_codec(&format, codec.codec_id, FF_COMPLIANCE_NORMAL) != 0)
            streams.push_back(static_cast<int>(i));
    }
    return streams;
}

std::size_t countOf(const AVFormatContext& input, const std::vector<int>& streams, AVMediaType type) {
    return static_cast<std::size_t>(std::count_if(streams.begin(), streams.end(), [&](int i) {
        return input.streams[i]->codecpar->codec_type == type;
    }));
}

bool sameBytes(const AVCodecParameters& a, const AVCodecParameters& b) {
    return a.extradata_size == b.extradata_size &&
           (a.extradata_size == 0 || std::memcmp(a.extradata, b.extradata, a.extradata_size) == 0);
}

// Why stream `b` of a later clip cannot follow stream `a` of the first one in one file; empty when it can.
std::string streamDifference(const AVCodecParameters& a, const AVCodecParameters& b) {
    const bool video = a.codec_type == AVMEDIA_TYPE_VIDEO;
    const std::string what = video ? "video" : "sound";
    if (a.codec_id != b.codec_id)
        return "its " + what + " is " + avcodec_get_name(b.codec_id) + ", the first clip's " +
               avcodec_get_name(a.codec_id);
    if (video) {
        if (a.width != b.width || a.height != b.height)
            return "its picture is " + number(b.width) + "x" + number(b.height) + ", the first clip's " +
                   number(a.width) + "x" + number(a.height);
        if (a.format != b.format) {
            const char* mine = av_get_pix_fmt_name(static_cast<AVPixelFormat>(b.format));
            const char* theirs = av_get_pix_fmt_name(static_cast<AVPixelFormat>(a.format));
            return std::string("its pixel format is ") + (mine ? mine : "unknown") + ", the first clip's " +
                   (theirs ? theirs : "unknown");
        }
    } else {
        if (a.sample_rate != b.sample_rate)
            return "its sound is sampled at " + number(b.sample_rate) + " Hz, the first clip's at " +
                   number(a.sample_rate) + " Hz";
        if (a.ch_layout.nb_channels != b.ch_layout.nb_channels)
            return "its sound has " + number(b.ch_layout.nb_channels) + " channels, the first clip's " +
                   number(a.ch_layout.nb_channels);
        if (a.format != b.format) {
            const char* mine = av_get_sample_fmt_name(static_cast<AVSampleFormat>(b.format));
            const char* theirs = av_get_sample_fmt_name(static_cast<AVSampleFormat>(a.format));
            return std::string("its sample format is ") + (mine ? mine : "unknown") + ", the first clip's " +
                   (theirs ? theirs : "unknown");
        }
    }
    if (!sameBytes(a, b))
        return "its " + what + " is encoded with other settings than the first clip's";
    return {};
}

// Why `clip` cannot follow `first` in one file; empty when it can.
std::string clipDifference(const TripClip& first, const TripClip& clip) {
    const AVFormatContext& a = first.media.input();
    const AVFormatContext& b = clip.media.input();
    for (const auto& [type, what] :
         {std::pair{AVMEDIA_TYPE_VIDEO, "video"}, std::pair{AVMEDIA_TYPE_AUDIO, "sound"}}) {
        const std::size_t mine = countOf(b, clip.streams, type);
        const std::size_t theirs = countOf(a, first.streams, type);
        if (mine == theirs)
            continue;
        if (mine == 0)
            return std::string("it has no ") + what + ", the first clip has";
        if (theirs == 0)
            return std::string("it has ") + what + ", the first clip has none";
        return "it has " + number(static_cast<std::int64_t>(mine)) + " " + what + " tracks, the first clip " +
               number(static_cast<std::int64_t>(theirs));
    }
    for (std::size_t i = 0; i < clip.streams.size(); ++i) {
        const AVCodecParameters& mine = *b.streams[clip.streams[i]]->codecpar;
        const AVCodecParameters& theirs = *a.streams[first.streams[i]]->codecpar;
        if (mine.codec_type != theirs.codec_type)
            return "its tracks come in another order than the first clip's";
        if (std::string difference = streamDifference(theirs, mine); !difference.empty())
            return difference;
    }
    return {};
}

// A record for a second of the new file that no clip has a record for: the neighbouring record's clock and
// G-sensor reading, without a fix and at rest, so that it adds no distance.
ClipWriter::RecordBytes withoutFix(const ClipWriter::RecordBytes& neighbour) {
    ClipWriter::RecordBytes record = neighbour;
    const auto bytes = std::span(record).subspan<ClipWriter::kRecordHeaderSize, HDGPSMessage::kSize>();
    HDGPSMessage message = HDGPSMessage::fromBytes(bytes);
    message.status = 'V';
    message.speed = 0;
    const auto encoded = message.toBytes();
    std::copy(encoded.begin(), encoded.end(), bytes.begin());
    return record;
}

class Saver {
public:
    Saver(const TripRequest& request, const std::function<void(double)>& progress, SaveCancel* cancel)
        : m_request(request)
        , m_progress(progress)
        , m_cancel(cancel) {}

    TripResult run();

private:
    TripResult failed(std::string text, int clip = -1) const {
        TripResult result;
        result.error = std::move(text);
        result.refusedClip = clip;
        return result;
    }
    // The text for the user about clip `index`: its name, where it stands in the trip, and why.
    std::string aboutClip(std::size_t index, const std::string& text) const {
        return "\"" + clipName(m_request.clips[index]) + "\" (clip " +
               number(static_cast<std::int64_t>(index) + 1) + " of " +
               number(static_cast<std::int64_t>(m_request.clips.size())) + "): " + text;
    }
    bool openOutput(const std::string& path, std::string* error);
    void reserveRecords(double seconds);
    bool writeTrack(const std::string& path, std::span<const ClipWriter::RecordBytes> track,
                    std::string* error);
    std::vector<ClipWriter::RecordBytes> records(std::size_t seconds) const;
    void report(double fraction);
    bool cancelled() const { return m_cancel && m_cancel->isCancelled(); }

    const TripRequest& m_request;
    const std::function<void(double)>& m_progress;
    SaveCancel* m_cancel;

    std::vector<std::unique_ptr<TripClip>> m_clips;
    const AVOutputFormat* m_format = nullptr;
    MediaOutput m_output;
    std::uint64_t m_roomAt = 0;   // where the room for the track's records starts in the new file
    std::uint64_t m_roomSize = 0; // its bytes; 0 without a room
    double m_reported = -1;
};

bool Saver::openOutput(const std::string& path, std::string* error) {
    const TripClip& first = *m_clips.front();
    const AVFormatContext& input = first.media.input();
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, m_format, nullptr, path.c_str()) < 0 || !raw) {
        *error = kWriteFailed;
        return false;
    }
    m_output.reset(raw);
    av_dict_copy(&m_output->metadata, input.metadata, 0);
    for (const int index : first.streams) {
        if (!ClipPartCopy::addStreamLike(*m_output, *input.streams[index])) {
            *error = kWriteFailed;
            return false;
        }
    }
    const int opened = avio_open(&m_output->pb, ClipPartCopy::fileUrl(path).c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        *error = forWriteError(opened);
        return false;
    }
    const int header = avformat_write_header(m_output.get(), nullptr);
    if (header < 0) {
        *error = m_output->pb->error < 0 ? forWriteError(m_output->pb->error) : kNoStreams;
        return false;
    }
    return true;
}

// Room for the track's records at the front of the media, where no packet is: an index entry holds a 32-bit
// offset, so records behind 4 GiB of a long trip's media could not be indexed. Only when a clip has records
// at all.
void Saver::reserveRecords(double seconds) {
    const bool anyTrack = std::any_of(m_clips.begin(), m_clips.end(), [](const auto& clip) {
        return !GpsRecordReader::read(*clip->records, 0, 1).empty();
    });
    if (!anyTrack)
        return;
    const std::size_t records =
        std::min(kMaxReservedRecords, static_cast<std::size_t>(std::ceil(std::max(0.0, seconds))) +
                                          kSpareRecords + m_clips.size());
    m_roomAt = static_cast<std::uint64_t>(avio_tell(m_output->pb));
    m_roomSize = 8 + records * ClipWriter::kRecordSize;
    const ClipWriter::RecordBytes empty{};
    avio_write(m_output->pb, reinterpret_cast<const unsigned char*>(empty.data()), 8);
    for (std::size_t i = 0; i < records; ++i)
        avio_write(m_output->pb, reinterpret_cast<const unsigned char*>(empty.data()),
                   static_cast<int>(empty.size()));
}

// Puts the track into the closed new file: the records into their room and an index of them into the movie
// box; when they do not fit there, behind the media with their index. The room becomes a box of its own
// either way.
bool Saver::writeTrack(const std::string& path, std::span<const ClipWriter::RecordBytes> track,
                       std::string* error) {
    int errorNumber = 0;
    bool written = true;
    if (m_roomSize > 0) {
        const bool fits = track.size() <= (m_roomSize - 8) / ClipWriter::kRecordSize;
        std::vector<std::uint32_t> offsets;
        written = TrackAppender::fillRoom(path, m_roomAt, m_roomSize,
                                          fits ? track : std::span<const ClipWriter::RecordBytes>(), &offsets,
                                          error, &errorNumber) &&
                  (track.empty() || (fits ? TrackAppender::appendIndex(path, offsets, error, &errorNumber)
                                          : TrackAppender::append(path, track, error, &errorNumber)));
    } else if (!track.empty()) {
        written = TrackAppender::append(path, track, error, &errorNumber);
    }
    if (!written)
        *error = errorNumber != 0 ? forErrno(errorNumber) : kTrackFailed;
    return written;
}

void Saver::report(double fraction) {
    if (!m_progress)
        return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction < m_reported + kProgressStep && fraction < 1)
        return;
    m_reported = fraction;
    m_progress(fraction);
}

// The records of the new file's `seconds` seconds: second n takes the record of the clip second that shows at
// its start. Empty when no clip has a record for any of them.
std::vector<ClipWriter::RecordBytes> Saver::records(std::size_t seconds) const {
    struct ClipRecords {
        std::size_t first = 0; // the clip second of records[0]
        std::vector<ClipWriter::RecordBytes> records;
    };
    std::vector<ClipRecords> clips;
    clips.reserve(m_clips.size());
    for (const auto& clip : m_clips) {
        ClipRecords read;
        read.first = static_cast<std::size_t>(std::floor(clip->keySeconds + kSecondTolerance));
        const auto count = static_cast<std::size_t>(std::max(0.0, std::ceil(clip->videoSeconds + 1)));
        read.records = GpsRecordReader::read(*clip->records, read.first, count);
        clips.push_back(std::move(read));
    }

    std::vector<std::optional<ClipWriter::RecordBytes>> found(seconds);
    bool any = false;
    std::size_t clip = 0;
    for (std::size_t n = 0; n < seconds; ++n) {
        const double at = static_cast<double>(n) + kSecondTolerance;
        while (clip + 1 < m_clips.size() && m_clips[clip + 1]->offsetSeconds <= at)
            ++clip;
        const TripClip& part = *m_clips[clip];
        const double inClip = at - part.offsetSeconds + part.keySeconds;
        const auto second = static_cast<std::size_t>(std::max(0.0, std::floor(inClip)));
        const ClipRecords& read = clips[clip];
        if (second >= read.first && second - read.first < read.records.size()) {
            found[n] = read.records[second - read.first];
            any = true;
        }
    }
    if (!any)
        return {};

    std::vector<ClipWriter::RecordBytes> records(seconds);
    const auto firstFound =
        std::find_if(found.begin(), found.end(), [](const auto& r) { return r.has_value(); });
    const ClipWriter::RecordBytes* last = &**firstFound;
    for (std::size_t n = 0; n < seconds; ++n) {
        if (found[n]) {
            records[n] = *found[n];
            last = &*found[n];
        } else {
            records[n] = withoutFix(*last);
        }
    }
    return records;
}

TripResult Saver::run() {
    if (m_request.clips.empty())
        return failed(kNoClips);
    if (m_request.target.empty())
        return failed(kNoTarget);
    for (std::size_t i = 0; i < m_request.clips.size(); ++i) {
        if (ClipPartCopy::sameFile(m_request.clips[i], m_request.target))
            return failed(aboutClip(i, kSameFile), static_cast<int>(i));
    }
    if (cancelled())
        return failed(kCancelled);

    // Every clip is opened before anything is written: one that cannot be read or cannot follow the others
    // is refused at once. Its GPS records are read from the descriptor opened here, with its media.
    for (std::size_t i = 0; i < m_request.clips.size(); ++i) {
        const int index = static_cast<int>(i);
        auto clip = std::make_unique<TripClip>(m_cancel);
        clip->path = m_request.clips[i];
        clip->records = std::make_unique<FileReader>(clip->path);
        if (!clip->records->isOpen() || !clip->media.open(clip->path))
            return failed(aboutClip(i, kUnreadable), index);
        if (!clip->media.isMovFamily())
            return failed(aboutClip(i, kNotMp4), index);
        if (i == 0) {
            // A QuickTime movie keeps its container, so that codecs MP4 has no place for (PCM sound) are
            // kept.
            const AVDictionaryEntry* brand =
                av_dict_get(clip->media.input().metadata, "major_brand", nullptr, 0);
            const bool quickTime = brand && std::strncmp(brand->value, "qt", 2) == 0;
            m_format = av_guess_format(quickTime ? "mov" : "mp4", nullptr, nullptr);
            if (!m_format)
                return failed(kWriteFailed);
        }
        clip->streams = copiedStreams(clip->media.input(), *m_format);
        const int reference = clip->media.reference();
        if (std::find(clip->streams.begin(), clip->streams.end(), reference) == clip->streams.end())
            return failed(aboutClip(i, kNoStreams), index);
        if (i > 0) {
            if (const std::string difference = clipDifference(*m_clips.front(), *clip); !difference.empty())
                return failed(aboutClip(i, "it cannot follow the clips before it in one file: " + difference),
                              index);
        }
        m_clips.push_back(std::move(clip));
    }

    // The part: from the in point of the first clip to the out point of the last; the clips between them
    // whole, each up to the end of its video, so that the next clip's picture follows at once.
    TripClip& first = *m_clips.front();
    TripClip& last = *m_clips.back();
    const double from = std::max(0.0, m_request.fromSeconds);
    const double to = std::min(m_request.toSeconds, last.media.durationSeconds());
    if (!std::isfinite(from) || !(from < first.media.durationSeconds()) || !(to > 0) ||
        (m_clips.size() == 1 && !(to > from)))
        return failed(kEmptyRange);
    for (const auto& clip : m_clips) {
        clip->from = clip->media.startTime();
        clip->to = clip->media.referenceStreamEnd();
    }
    first.from += std::llround(from * AV_TIME_BASE);
    last.to = std::isfinite(to) ? last.media.startTime() + std::llround(to * AV_TIME_BASE)
                                : std::numeric_limits<std::int64_t>::max();

    std::string error;
    if (!first.media.findKeyFrame(first.from, &error))
        return failed(error, error == kUnreadable ? 0 : -1);

    // Progress runs over the parts' lengths, as far as they are known before the copy.
    std::vector<double> spans;
    double total = 0;
    for (const auto& clip : m_clips) {
        const std::int64_t start = clip.get() == &first ? first.media.keyTime() : clip->from;
        const std::int64_t end =
            clip->to != std::numeric_limits<std::int64_t>::max()
                ? clip->to
                : start + std::llround(std::min(clip->media.durationSeconds(), 1e9) * AV_TIME_BASE);
        spans.push_back(std::max(1.0, static_cast<double>(end - start)));
        total += spans.back();
    }

    PartFile part(m_request.target);
    if (!part.created())
        return failed(forErrno(part.errorNumber()));
    if (!openOutput(part.path(), &error))
        return failed(error);
    reserveRecords(total / AV_TIME_BASE);
    std::vector<std::int64_t> lastDts(m_output->nb_streams, std::numeric_limits<std::int64_t>::min());
    std::int64_t offset = 0; // where the next part starts in the new file, AV_TIME_BASE units
    std::int64_t end = 0;
    double done = 0;
    for (std::size_t i = 0; i < m_clips.size(); ++i) {
        TripClip& clip = *m_clips[i];
        if (i > 0 && !clip.media.findKeyFrame(clip.from, &error))
            return failed(error == kUnreadable ? aboutClip(i, error) : error,
                          error == kUnreadable ? static_cast<int>(i) : -1);
        std::vector<int> map(clip.media.input().nb_streams, -1);
        for (std::size_t s = 0; s < clip.streams.size(); ++s)
            map[static_cast<std::size_t>(clip.streams[s])] = static_cast<int>(s);
        const double span = spans[i];
        const auto progress = [&](double fraction) {
            report((done + fraction * span) / total);
        };
        if (!clip.media.copy(*m_output, map, clip.to, offset, lastDts, progress, &error))
            return failed(error);
        done += span;
        clip.offsetSeconds = static_cast<double>(offset) / AV_TIME_BASE;
        clip.keySeconds =
            std::max(0.0, static_cast<double>(clip.media.keyTime() - clip.media.startTime()) / AV_TIME_BASE);
        clip.videoSeconds = static_cast<double>(clip.media.referenceEnd()) / AV_TIME_BASE;
        end = std::max(end, offset + clip.media.end());
        offset += clip.media.referenceEnd();
    }
    const int trailer = av_write_trailer(m_output.get());
    avio_flush(m_output->pb);
    const int pending = m_output->pb->error;
    const int closed = avio_closep(&m_output->pb);
    if (trailer < 0 || pending < 0 || closed < 0)
        return failed(forWriteError(pending < 0 ? pending : trailer < 0 ? trailer : closed));
    if (cancelled())
        return failed(kCancelled);

    TripResult result;
    result.startSeconds = first.keySeconds;
    result.durationSeconds = static_cast<double>(end) / AV_TIME_BASE;
    // One record for every second the trip's video covers (sound that runs a few milliseconds longer adds no
    // second).
    const double videoSeconds = static_cast<double>(offset) / AV_TIME_BASE;
    const auto seconds = static_cast<std::size_t>(std::max(0.0, std::ceil(videoSeconds - kSecondTolerance)));
    const auto track = records(seconds);
    if (!writeTrack(part.path(), track, &error))
        return failed(error);
    result.gpsSeconds = track.size();
    result.telemetryKept = !track.empty();
    // Adding the track flushed the file already; without one it is flushed before it takes its name.
    if (!result.telemetryKept) {
        if (const int synced = part.sync(); synced != 0)
            return failed(forErrno(synced));
    }
    // The rename is the save's last step: a cancel before it wins, one after it is too late.
    int renamed = 0;
    const auto rename = [&] {
        if (std::rename(part.path().c_str(), m_request.target.c_str()) != 0)
            renamed = errno;
        else
            part.committed();
    };
    if (!m_cancel)
        rename();
    else if (!m_cancel->finish(rename))
        return failed(kCancelled);
    if (renamed != 0)
        return failed(forErrno(renamed));
    report(1);
    result.ok = true;
    return result;
}

} // namespace

TripResult TripSaver::save(const TripRequest& request, const std::function<void(double)>& progress,
                           SaveCancel* cancel) {
    return Saver(request, progress, cancel).run();
}
