/*
 * Extracts a per-second track of positions, speeds and G-sensor values from an MP4 clip.
 * walkSource steps over the top-level boxes and enters only "moov", and walkMoovChildren hands
 * each "gps " child to readGpsIndex. That index lists file offsets; 16 bytes past each offset lies
 * a fixed-size record, which decodecPacket turns into a FileGPSModel. createGpsShowData keeps
 * valid fixes and substitutes the last valid fix for invalid ones, and buildSample appends a
 * sample and its clock while keeping speed totals. parseGPSComplete then sums these up into a
 * TrackInfo and passes it to the results block once.
 */
#include "VideoGpsTool.h"

#include "ByteOrder.h"
#include "CoordinatePattern.h"
#include "MemorySource.h"
#include "NumberText.h"
#include "ReadWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kMoov = ByteOrder::fourCC("moov");
constexpr std::uint32_t kGps = ByteOrder::fourCC("gps ");

// A box header is a 32-bit size and a type; a large header adds a 64-bit size after them.
constexpr std::uint64_t kBoxHeader = 8;
constexpr std::uint64_t kLargeBoxHeader = 16;
// In a "gps " box, the entry count sits at byte 12 and the entries start at byte 16. Each entry is
// 8 bytes, of which only the first four, the record's offset, are read.
constexpr std::size_t kGpsCountOffset = 12;
constexpr std::size_t kGpsFirstEntry = 16;
constexpr std::size_t kGpsEntrySize = 8;
// A record's message starts 16 bytes after the offset its index entry gives.
constexpr std::uint64_t kRecordHeader = 16;

// Substituted speeds at or above this are implausible, knots.
constexpr float kMaxSubstituteSpeed = 400.0f;

// The diagnostics, in the player's original wording and in English.
struct LogTexts {
    std::string_view path;      // followed by the path
    std::string_view badFix;    // an invalid fix
    std::string_view longitude; // a sample: longitude, latitude and speed follow
    std::string_view latitude;
    std::string_view speed;
    std::string_view boxData;   // a top-level box that cannot be read
    std::string_view destroyed; // the extraction object is released
};

constexpr LogTexts kOriginalTexts{"选择文件的路径为：", "错误的经纬度",    "TS经度：：",
                                  " TS纬度：：：：：",  " 速度：：：：：", "boxData 初始化失败",
                                  "VideoGpsTool销毁"};
constexpr LogTexts kEnglishTexts{
    "reading ",       "invalid position", "sample: longitude ",
    " latitude ",     " speed ",          "unreadable top-level box: the walk ends here",
    "extraction done"};

// Every language other than English gets the original texts.
const LogTexts& textsFor(LogLanguage language) {
    return language == LogLanguage::English ? kEnglishTexts : kOriginalTexts;
}

std::string twoDigits(int value) {
    std::string text = NumberText::formatInteger(value);
    // Pads to two digits, so 7 becomes "07".
    return text.size() < 2 ? "0" + text : text;
}

// The local date and time now, "yyyy-MM-dd HH:mm:ss".
std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string year = NumberText::formatInteger(local.tm_year + 1900);
    // Pads the year to four digits.
    if (year.size() < 4)
        year = std::string(4 - year.size(), '0') + year;
    return year + "-" + twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday) + " " +
           twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + ":" + twoDigits(local.tm_sec);
}

// Room for `more` elements; grows at least geometrically, so that many small indexes stay linear.
template <typename T> void reserveFor(std::vector<T>& list, std::size_t more) {
    const std::size_t needed = list.size() + more;
    if (needed > list.capacity())
        list.reserve(std::max(needed, 2 * list.capacity()));
}

} // namespace

VideoGpsTool::VideoGpsTool()
    : m_log(defaultLogSink()) {}

VideoGpsTool::~VideoGpsTool() {
    log(textsFor(m_language).destroyed);
}

void VideoGpsTool::setResultsBlock(ResultsBlock block) {
    m_resultsBlock = std::move(block);
}

void VideoGpsTool::setLogSink(LogSink sink) {
    m_log = std::move(sink);
}

void VideoGpsTool::log(std::string_view text) const {
    if (m_log)
        m_log(LogChannel::Log, text);
}

void VideoGpsTool::diagnoseBoxData() const {
    if (m_log)
        m_log(LogChannel::StandardOutput, textsFor(m_language).boxData);
}

void VideoGpsTool::createVideoForGPSUrl(const std::string& path) {
    // The path text is built only when a sink will receive it.
    if (m_log)
        log(std::string(textsFor(m_language).path) + path);
    // parseGPSComplete runs even when the file could not be opened, and then reports an empty
    // track.
    getFileParseType(path);
    parseGPSComplete(path);
}

void VideoGpsTool::getFileParseType(const std::string& path) {
    FileReader file(path);
    m_fileStatus = file.status();
    m_fileErrorText = file.errorText();
    if (!file.isOpen())
        return;
    walkSource(file);
}

void VideoGpsTool::walkSource(RandomAccessSource& file) {
    using namespace ByteOrder;
    // Box headers and index entries are read through a window of the file, records from the file itself:
    // what a box claims is never read whole, and the many small reads of a walk are few reads of the file.
    ReadWindow boxes(file);
    const std::uint64_t fileSize = file.size();
    std::uint64_t next = 0;
    while (!walkEnded()) {
        // Sixteen bytes are asked for, so a large header arrives in the same read. Near the end of
        // the file fewer come back.
        const std::span<const std::byte> header = boxes.bytesAt(next, kLargeBoxHeader);
        if (header.size() < kBoxHeader)
            return; // end of file
        const std::uint64_t start = next;
        std::uint64_t size = readBigEndian32(header);
        const std::uint32_t type = readBigEndian32(header.subspan(4));
        std::uint64_t headerSize = kBoxHeader;
        if (size == 1) {
            // A 64-bit size follows the type.
            if (header.size() < kLargeBoxHeader)
                return; // cut off inside the header: end of file
            size = readBigEndian64(header.subspan(kBoxHeader));
            headerSize = kLargeBoxHeader;
            if (size < kLargeBoxHeader) {
                diagnoseBoxData();
                return;
            }
        } else if (size == 0) {
            // kBoxHeader as the fallback keeps next moving forward.
            size = fileSize > start ? fileSize - start : kBoxHeader; // the box runs to the end of the file
        } else if (size < kBoxHeader) {
            diagnoseBoxData();
            return;
        }
        // Saturates instead of wrapping, so a huge claimed size cannot send the walk back to an
        // earlier offset.
        next = size > std::numeric_limits<std::uint64_t>::max() - start
                   ? std::numeric_limits<std::uint64_t>::max()
                   : start + size;

        // Only "moov" is walked; "mdat" and every other box are skipped by their size.
        if (type != kMoov)
            continue;

        const std::uint64_t payloadStart = start + headerSize;
        // The checks above leave size at least headerSize, so this cannot underflow. A size-0 box
        // here spans at least the 8 header bytes just read.
        const std::uint64_t claimed = size - headerSize;
        const std::uint64_t available = fileSize > payloadStart ? fileSize - payloadStart : 0;
        const std::uint64_t payload =
            std::min(claimed, available); // a box cut short is walked as far as it goes
        // A moov payload larger than kMaxMoovPayload ends the whole walk with the box diagnostic.
        if (payload > kMaxMoovPayload) {
            diagnoseBoxData();
            return;
        }
        // After a moov the loop goes on, so every moov in the file is walked.
        walkMoovChildren(boxes, payloadStart, payload, file);
    }
}

void VideoGpsTool::walkMoovChildren(ReadWindow& boxes, std::uint64_t payloadStart, std::uint64_t payloadSize,
                                    RandomAccessSource& file) {
    using namespace ByteOrder;
    std::uint64_t at = payloadStart;
    std::uint64_t remaining = payloadSize;
    // Children are read with 32-bit sizes only. A child whose size field is 0 or 1 fails the size
    // check below and ends this moov's walk.
    while (remaining >= kBoxHeader && !walkEnded()) {
        const std::span<const std::byte> header = boxes.bytesAt(at, kBoxHeader);
        if (header.size() < kBoxHeader)
            return; // unreadable: the payload ends here
        const std::uint32_t size = readBigEndian32(header);
        const std::uint32_t type = readBigEndian32(header.subspan(4));
        if (size < kBoxHeader || size > remaining)
            return;
        if (type == kGps)
            readGpsIndex(boxes, at, size, file);
        at += size;
        remaining -= size;
    }
}

// A gps box already held in memory is indexed from offset 0, while its records are still read from
// the file.
void VideoGpsTool::parseMP4VideoGPS(std::span<const std::byte> box, RandomAccessSource& file) {
    MemorySource bytes(box);
    ReadWindow index(bytes);
    readGpsIndex(index, 0, box.size(), file);
}

void VideoGpsTool::readGpsIndex(ReadWindow& index, std::uint64_t boxStart, std::uint64_t boxSize,
                                RandomAccessSource& file) {
    using namespace ByteOrder;
    // Too short to hold the count and the start of the entries.
    if (boxSize < kGpsFirstEntry)
        return;
    const std::span<const std::byte> countField = index.bytesAt(boxStart + kGpsCountOffset, 4);
    if (countField.size() < 4)
        return;
    // Read as signed, so a count of 2^31 or more is negative and yields nothing.
    const auto count = static_cast<std::int32_t>(readBigEndian32(countField));
    if (count <= 0)
        return;
    // The count is capped by what the box can hold; a 40-byte box holds (40 - 16) / 8 = 3 entries.
    const std::uint64_t entriesInBox = (boxSize - kGpsFirstEntry) / kGpsEntrySize;
    const std::uint64_t entries = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), entriesInBox);
    // recordLimit(file.size()) bounds the records of the whole walk, across all gps boxes.
    const std::uint64_t limit = recordLimit(file.size());
    if (m_recordsRead < limit) {
        // At most one sample per record still allowed: grown once, never beyond what the file can hold.
        const auto more = static_cast<std::size_t>(std::min(entries, limit - m_recordsRead));
        reserveFor(m_resultsArray, more);
        reserveFor(m_sampleClocks, more);
    }
    // The entries are read a window at a time, and only as far as the walk gets: an index that claims more
    // than the file can give is never read past the record limit.
    const std::uint64_t firstEntry = boxStart + kGpsFirstEntry;
    std::uint64_t i = 0;
    while (i < entries) {
        // At most one buffer of entries per read: 8192 entries with the default 64 KiB window.
        const std::uint64_t wanted = std::min<std::uint64_t>(entries - i, index.capacity() / kGpsEntrySize);
        std::span<const std::byte> chunk =
            index.bytesAt(firstEntry + kGpsEntrySize * i, static_cast<std::size_t>(wanted * kGpsEntrySize));
        if (chunk.size() < 4)
            return; // unreadable: the index ends here
        // A last entry cut to between 4 and 7 bytes still yields its offset.
        for (; chunk.size() >= 4 && i < entries; ++i) {
            if (m_stop.stop_requested())
                return;
            if (m_recordsRead >= limit) {
                log("record limit reached: a file of " + NumberText::formatUnsigned(file.size()) +
                    " bytes holds at most " + NumberText::formatUnsigned(limit) + " records");
                m_walkEnded = true;
                return;
            }
            const std::uint64_t offset = readBigEndian32(chunk);
            // std::min keeps the subspan inside a chunk that ends partway through an entry.
            chunk = chunk.subspan(std::min(chunk.size(), kGpsEntrySize));
            std::array<std::byte, HDGPSMessage::kSize> message{}; // a short read leaves zeros
            if (file.readAt(offset + kRecordHeader, message) == 0)
                continue; // wholly past the end of the file (a clip cut short): no record
            // Every record read counts toward the limit, whether its fix is valid or not.
            ++m_recordsRead;
            decodecPacket(HDGPSMessage::fromBytes(message));
        }
    }
}

void VideoGpsTool::decodecPacket(const HDGPSMessage& message) {
    using NumberText::formatFixed;
    using NumberText::formatUnsigned;

    auto model = std::make_shared<FileGPSModel>();
    model->hour = formatUnsigned(message.hour);
    model->minute = formatUnsigned(message.minute);
    model->second = formatUnsigned(message.second);
    model->year = formatUnsigned(message.year);
    model->month = formatUnsigned(message.month);
    model->nsind = std::string(1, message.nsind);
    model->ewind = std::string(1, message.ewind);
    model->speed = formatFixed(message.speed, 2);
    model->angle = NumberText::parseLeadingFloat(formatFixed(message.angle, 4));
    // The raw value is formatted to six decimals, converted from degrees and minutes to signed
    // degrees, and parsed back to a number.
    model->latitude =
        NumberText::parseLeadingFloat(getLatOrLon(formatFixed(message.latitude, 6), *model->nsind));
    model->longitude =
        NumberText::parseLeadingFloat(getLatOrLon(formatFixed(message.longitude, 6), *model->ewind));
    // Only status 'A' counts as valid, and such a fix must also pass checkLatOrLon.
    model->status = message.status == 'A';
    model->x = message.x;
    model->y = message.y;
    model->z = message.z;
    if (model->status)
        checkLatOrLon(*model, nullptr);

    // The record's clock, which buildSample stores beside the sample.
    m_currentClock = {message.year, message.month, message.day, message.hour, message.minute, message.second};
    createGpsShowData(model);
    // Counts every decoded record, valid or not. It becomes the key of the next stored fix and the
    // divisor of the average speed.
    ++m_secondNum;
}

// For 3112.3456 with N: x is 31.123456, d is 31, and (0.123456 × 100) / 60 + 31 gives "31.205760".
// With S the result is "-31.205760". A value that is zero, negative or not a number gives "0", and
// so does a hemisphere letter other than N, S, E or W.
std::string VideoGpsTool::getLatOrLon(std::string_view text, std::string_view symbol) {
    const float value = NumberText::parseLeadingFloat(text);
    if (!(value > 0))
        return "0";
    bool negative = false;
    if (symbol == "N" || symbol == "E")
        negative = false;
    else if (symbol == "S" || symbol == "W")
        negative = true;
    else
        return "0";
    const double x = static_cast<double>(value) / 100;
    const double d = std::floor(static_cast<float>(x));
    const double degrees = (x - d) * 100 / 60 + d;
    const std::string digits = NumberText::formatFixed(degrees, 6);
    return negative ? "-" + digits : digits;
}

// Each coordinate's whole-number text must match its pattern, and a coordinate of exactly 0 also
// marks the fix invalid.
void VideoGpsTool::checkLatOrLon(FileGPSModel& model, const FileGPSModel* /*last*/) {
    if (!CoordinatePattern::matchesLatitude(NumberText::formatFixed(model.latitude, 0)))
        model.status = false;
    if (!CoordinatePattern::matchesLongitude(NumberText::formatFixed(model.longitude, 0)))
        model.status = false;
    if (model.longitude == 0)
        model.status = false;
    else if (model.latitude == 0)
        model.status = false;
}

void VideoGpsTool::createGpsShowData(const std::shared_ptr<FileGPSModel>& model) {
    if (!model)
        return;
    // A valid fix becomes the only entry of m_gpsDic and yields a sample.
    if (model->status) {
        keepOnly(m_gpsDic, m_secondNum, model);
        buildSample(*model);
        return;
    }

    log(textsFor(m_language).badFix);
    keepOnly(m_destroyGpsDic, m_secondNum, model);
    // The last valid fix takes the new G-sensor values and speed, so a later substitution starts from them.
    const std::shared_ptr<FileGPSModel> fix =
        m_gpsDic.empty() ? std::make_shared<FileGPSModel>() : m_gpsDic.rbegin()->second;
    fix->x = model->x;
    fix->y = model->y;
    fix->z = model->z;
    const float speed = NumberText::parseLeadingFloat(model->speed.value_or(std::string()));
    // Only a speed from 0 up to below 400 produces a substitute sample, stored with no decimals.
    // Otherwise the invalid record yields no sample.
    if (speed >= 0 && speed < kMaxSubstituteSpeed) {
        fix->speed = NumberText::formatFixed(speed, 0);
        buildSample(*fix);
    }
}

void VideoGpsTool::keepOnly(ValidFixes& fixes, std::int32_t index,
                            const std::shared_ptr<FileGPSModel>& model) {
    // The map always ends with exactly one entry. When it already has one, that node is reused
    // rather than reallocated.
    if (fixes.size() != 1) {
        fixes.clear();
        fixes.emplace(index, model);
        return;
    }
    auto node = fixes.extract(fixes.begin()); // reused: no allocation per record
    node.key() = index;
    node.mapped() = model;
    fixes.insert(std::move(node));
}

void VideoGpsTool::buildSample(const FileGPSModel& fix) {
    const float speed = NumberText::parseLeadingFloat(fix.speed.value_or(std::string()));
    // Speeds are floored. A speed of 57.5 after a maximum of 57 passes the comparison but stores
    // 57 again.
    const float wholeSpeed = std::floor(speed);
    m_aevSpeed += wholeSpeed;
    if (speed > m_maxSpeed)
        m_maxSpeed = wholeSpeed;
    // Both are overwritten on every sample, so parseGPSComplete sees the position of the last
    // sample.
    m_firstLat = fix.latitude;
    m_firstLog = fix.longitude;

    TrackSample sample;
    sample.gpsLat = NumberText::formatFixed(fix.latitude, 6);
    sample.gpsLgt = NumberText::formatFixed(fix.longitude, 6);
    if (m_log) {
        const LogTexts& texts = textsFor(m_language);
        log(std::string(texts.longitude) + sample.gpsLgt + std::string(texts.latitude) + sample.gpsLat +
            std::string(texts.speed) + fix.speed.value_or("(null)"));
    }
    sample.gsensorX = static_cast<float>(fix.x);
    sample.gsensorY = static_cast<float>(fix.y);
    sample.gsensorZ = static_cast<float>(fix.z);
    // The heading is floored to whole degrees.
    sample.northAngle = std::floor(static_cast<float>(fix.angle));
    sample.spd = wholeSpeed;
    m_resultsArray.push_back(std::move(sample));
    // One clock per sample, so m_sampleClocks stays index-aligned with m_resultsArray.
    m_sampleClocks.push_back(m_currentClock);
}

void VideoGpsTool::parseGPSComplete(const std::string& path) {
    TrackInfo info;
    struct stat status {};
    // When stat fails, the size is reported as 0.
    const double sizeBytes = ::stat(path.c_str(), &status) == 0 ? static_cast<double>(status.st_size) : 0.0;
    // Bytes to millions of bytes: 52,428,800 bytes becomes 52.4288.
    info.fileSize = static_cast<float>(sizeBytes / 1000 / 1000);
    info.isInChina = false;
    info.fileTime = localTimestamp();
    if (!m_resultsArray.empty()) {
        info.maxSpeed = static_cast<float>(m_maxSpeed);
        info.isInChina = locationInChina(static_cast<float>(m_firstLat), static_cast<float>(m_firstLog));
        // The sum of whole speeds is divided by every decoded record, including invalid records
        // that yielded no sample. The divisor is at least 1 whenever samples exist.
        info.aevSpeed = static_cast<float>(m_aevSpeed / m_secondNum);
        // The distance is the sum of whole per-second speeds, in the records' own speed unit.
        info.totailDistance = static_cast<float>(m_aevSpeed);
        info.videoDatas = std::move(m_resultsArray); // handed over; the tool no longer touches it
        // A moved-from vector is left valid but unspecified, and clearing it makes it empty.
        m_resultsArray.clear();
    }
    if (m_resultsBlock) {
        // The block is taken out and the member reset before the call, so it runs at most once. A
        // block set from inside the call is kept.
        const ResultsBlock block = std::move(m_resultsBlock);
        m_resultsBlock = nullptr;
        block(std::move(info));
    }
}

// All four bounds are inclusive.
bool VideoGpsTool::locationInChina(float latitude, float longitude) {
    const double lat = latitude;
    const double lon = longitude;
    return lat >= kChinaMinLatitude && lat <= kChinaMaxLatitude && lon >= kChinaMinLongitude &&
           lon <= kChinaMaxLongitude;
}
