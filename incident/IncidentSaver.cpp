#include "IncidentSaver.h"

#include "ClipPartCopy.h"
#include "FileReader.h"
#include "GpsRecordReader.h"
#include "PartFile.h"
#include "SaveCancel.h"
#include "SaveErrors.h"
#include "TrackAppender.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace SaveErrors;

// Progress is reported in steps of at least this much.
constexpr double kProgressStep = 0.01;

class Saver {
public:
    Saver(const IncidentRequest& request, const std::function<void(double)>& progress, SaveCancel* cancel)
        : m_request(request)
        , m_progress(progress)
        , m_cancel(cancel)
        , m_part(cancel) {}

    IncidentResult run();

private:
    IncidentResult failed(std::string text) const {
        IncidentResult result;
        result.error = std::move(text);
        return result;
    }
    bool openOutput(const std::string& path, std::string* error);
    void report(double fraction);
    bool cancelled() const { return m_cancel && m_cancel->isCancelled(); }

    const IncidentRequest& m_request;
    const std::function<void(double)>& m_progress;
    SaveCancel* m_cancel;

    ClipPartCopy m_part;
    MediaOutput m_output;
    std::vector<int> m_map; // input stream index -> output stream index, -1 when not copied
    double m_reported = -1;
};

bool Saver::openOutput(const std::string& path, std::string* error) {
    const AVFormatContext& input = m_part.input();
    // A QuickTime movie keeps its container, so that codecs MP4 has no place for (PCM sound) are kept too.
    const AVDictionaryEntry* brand = av_dict_get(input.metadata, "major_brand", nullptr, 0);
    const bool quickTime = brand && std::strncmp(brand->value, "qt", 2) == 0;
    const char* format = m_part.isTransportStream() ? "mpegts" : quickTime ? "mov" : "mp4";
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, format, path.c_str()) < 0 || !raw) {
        *error = kWriteFailed;
        return false;
    }
    m_output.reset(raw);
    av_dict_copy(&m_output->metadata, input.metadata, 0);

    m_map.assign(input.nb_streams, -1);
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& in = *input.streams[i];
        if (!ClipPartCopy::canHold(*m_output, in))
            continue; // a stream the new file's format cannot hold (a camera's private data track)
        if (!ClipPartCopy::addStreamLike(*m_output, in)) {
            *error = kWriteFailed;
            return false;
        }
        m_map[i] = static_cast<int>(m_output->nb_streams) - 1;
    }
    if (m_map[static_cast<std::size_t>(m_part.reference())] < 0) {
        *error = kNoStreams;
        return false;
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

void Saver::report(double fraction) {
    if (!m_progress)
        return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction < m_reported + kProgressStep && fraction < 1)
        return;
    m_reported = fraction;
    m_progress(fraction);
}

IncidentResult Saver::run() {
    if (m_request.target.empty())
        return failed(kNoTarget);
    if (ClipPartCopy::sameFile(m_request.source, m_request.target))
        return failed(kSameFile);
    if (cancelled())
        return failed(kCancelled);

    // The GPS records are read from this descriptor, opened with the media: what is kept does not depend on
    // the source's path still naming the file once the copy is done.
    FileReader source(m_request.source);
    if (!source.isOpen() || !m_part.open(m_request.source))
        return failed(kUnreadable);
    if (!m_part.isTransportStream() && !m_part.isMovFamily())
        return failed(kUnsupported);
    const bool transport = m_part.isTransportStream();

    const double duration = m_part.durationSeconds();
    const double from = std::max(0.0, m_request.fromSeconds);
    const double to = std::min(m_request.toSeconds, duration);
    if (!(to > from) || !std::isfinite(from))
        return failed(kEmptyRange);
    const std::int64_t start = m_part.startTime();
    const std::int64_t fromTime = start + std::llround(from * AV_TIME_BASE);
    const std::int64_t toTime = std::isfinite(to) ? start + std::llround(to * AV_TIME_BASE)
                                                  : std::numeric_limits<std::int64_t>::max();

    std::string error;
    if (!m_part.findKeyFrame(fromTime, &error))
        return failed(error);

    PartFile part(m_request.target);
    if (!part.created())
        return failed(forErrno(part.errorNumber()));
    if (!openOutput(part.path(), &error))
        return failed(error);
    std::vector<std::int64_t> lastDts(m_output->nb_streams, std::numeric_limits<std::int64_t>::min());
    if (!m_part.copy(
            *m_output, m_map, toTime, 0, lastDts, [this](double f) { report(f); }, &error))
        return failed(error);
    const int trailer = av_write_trailer(m_output.get());
    avio_flush(m_output->pb);
    const int pending = m_output->pb->error;
    const int closed = avio_closep(&m_output->pb);
    if (trailer < 0 || pending < 0 || closed < 0)
        return failed(forWriteError(pending < 0 ? pending : trailer < 0 ? trailer : closed));
    if (cancelled())
        return failed(kCancelled);

    IncidentResult result;
    result.startSeconds = std::max(0.0, static_cast<double>(m_part.keyTime() - start) / AV_TIME_BASE);
    result.durationSeconds = static_cast<double>(m_part.end()) / AV_TIME_BASE;
    if (!transport) {
        // Sample n of the part is the second that begins n seconds after the whole second the part starts in,
        // for every second its video covers (sound that runs a few milliseconds longer adds no second).
        const auto first = static_cast<std::size_t>(std::floor(result.startSeconds + 1e-6));
        const double videoSeconds = static_cast<double>(m_part.referenceEnd()) / AV_TIME_BASE;
        const auto seconds = static_cast<std::size_t>(std::max(0.0, std::ceil(videoSeconds - 1e-6)));
        const auto records = GpsRecordReader::read(source, first, seconds);
        if (!records.empty()) {
            int number = 0;
            if (!TrackAppender::append(part.path(), records, &error, &number))
                return failed(number != 0 ? forErrno(number) : kTrackFailed);
        }
        result.gpsSeconds = records.size();
        result.telemetryKept = !records.empty();
    }
    // Appending the track flushed the file already; anything else is flushed before it takes its name.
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

IncidentResult IncidentSaver::save(const IncidentRequest& request,
                                   const std::function<void(double)>& progress, SaveCancel* cancel) {
    return Saver(request, progress, cancel).run();
}

std::pair<double, double> IncidentSaver::defaultRange(double positionSeconds, double durationSeconds) {
    const double duration = std::isfinite(durationSeconds) ? std::max(0.0, durationSeconds) : 0.0;
    const double position = std::isfinite(positionSeconds) ? std::clamp(positionSeconds, 0.0, duration) : 0.0;
    return {std::max(0.0, position - kSecondsBefore), std::min(duration, position + kSecondsAfter)};
}
