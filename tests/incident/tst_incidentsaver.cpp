// Saving a part of a clip: the saved file is checked with the player's own extraction, ffprobe and
// kestrun-gps, on clips made by ffmpeg and the clip writer.
#include "ClipWriter.h"
#include "GpsRecordReader.h"
#include "IncidentSaver.h"
#include "SaveCancel.h"
#include "SyntheticDrive.h"
#include "TestFiles.h"
#include "VideoGpsTool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Every clip made in initTestCase runs this long, and its track has one record a second, so the
// full clip carries 10 records, as checked at the end of initTestCase.
constexpr int kClipSeconds = 10;
// Matches "-g 10" at rate=10: a key frame every 10 frames is one a second, so a part's start can
// move back by less than one second.
constexpr double kGop = 1.0;   // a key frame a second
// Matches rate=10 in the lavfi source; it bounds the gap between ffprobe's length and the saver's
// reported length, and it turns a video's length into a frame count.
constexpr double kFrame = 0.1; // 10 frames a second
// The part may end a little past the out point when the out point falls inside a group of B-frames (x264
// makes up to three): on the frame they reference, so that every kept frame decodes.
constexpr double kTailSlack = 0.5;

// Runs the player's own extraction on a file and returns what it reports as samples, empty when
// the results block never reports any; the name goes through QFile::encodeName so non-UTF-8 names
// reach the tool as local bytes.
std::vector<TrackSample> extract(const QString& path) {
    VideoGpsTool tool;
    tool.setLogSink({});
    std::vector<TrackSample> samples;
    // value_or(samples) leaves the samples from an earlier call in place when a later call carries
    // no video data.
    tool.setResultsBlock([&](const TrackInfo& info) { samples = info.videoDatas.value_or(samples); });
    tool.createVideoForGPSUrl(QFile::encodeName(path).toStdString());
    return samples;
}

// SHA-256 of the whole file; an unreadable or missing file gives an empty array, which never
// equals a real sum.
QByteArray checksum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// ffprobe's view of a file: its format and streams, empty when ffprobe fails on it.
QJsonObject probe(const QString& path) {
    // ffprobe is taken from the same folder as the ffmpeg the build points at.
    const QString ffprobe = QFileInfo(QStringLiteral(KESTRUN_FFMPEG)).dir().filePath("ffprobe");
    QProcess process;
    process.start(ffprobe, {"-v", "error", "-show_format", "-show_streams", "-of", "json", path});
    // A timeout or a non-zero exit gives an empty object, so field lookups on it read as empty
    // strings and zeros and the comparisons fail rather than crash.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Returns the first stream whose codec_type matches, e.g. "video", or an empty object when there
// is none, whose fields then read as "" or 0.
QJsonObject stream(const QJsonObject& probed, const QString& type) {
    for (const QJsonValue& s : probed["streams"].toArray()) {
        if (s["codec_type"].toString() == type)
            return s.toObject();
    }
    return {};
}

// Runs `work` in a child process (as another user, in a mount namespace of its own, ...) and returns what it
// wrote to the pipe; "skip: ..." when the child could not set itself up.
QByteArray inChild(const std::function<QByteArray()>& work) {
    // The child's setuid, unshare and mount change only the child, so the test process keeps its
    // own user and mounts for the checks that follow.
    int fds[2];
    if (::pipe(fds) != 0)
        return "skip: no pipe";
    // In the child, _exit ends the process without running atexit handlers or the test framework's
    // teardown a second time.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray answer = work();
        // The answer is written in one call; the answers here are short status strings.
        [[maybe_unused]] const auto written = ::write(fds[1], answer.constData(), answer.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its write end, so read sees end of file once the child exits;
    // otherwise the loop below would block forever.
    QByteArray answer;
    char buffer[512];
    // Reads until end of file; a child that dies before writing leaves the answer empty, which no
    // expected string matches.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(fds[0]);
    // waitpid only reaps the child; its status is not looked at, and the answer alone decides the
    // outcome.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return answer;
}

// Flattens a result into one comparable string, e.g. "failed|the disk is full" or "ok|" on
// success, so it can cross the pipe from a child.
QByteArray describe(const IncidentResult& result) {
    return QByteArray(result.ok ? "ok" : "failed") + "|" + QByteArray::fromStdString(result.error);
}

} // namespace

// Every slot works on files in m_dir, and most use the clips initTestCase makes, so initTestCase
// must run first.
class TestIncidentSaver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void savesPartWithTrack_data();
    void savesPartWithTrack();
    void otherClips_data();
    void otherClips();
    void quickTimeKeepsPcmSound();
    void transportStreamWithoutTelemetry();
    void reportsProgress();
    void unusualNames();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void unwritableFolderLeavesNothing();
    void fullDiskLeavesNothing();
    void cancelLeavesNothing();
    void cancelWinsUntilTheFileIsInPlace();
    void leavesOthersPartFilesAlone();
    void keepsTheTrackOfASourceRemovedMidSave_data();
    void keepsTheTrackOfASourceRemovedMidSave();
    void extractorReadsSavedFile();
    void defaultRange_data();
    void defaultRange();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The save's own temporary files for `target`: "<target>.<random>.part".
    static QStringList partFiles(const QString& target) {
        const QFileInfo info(target);
        // QDir::Hidden includes names beginning with a dot.
        return info.dir().entryList({info.fileName() + ".??????.part"}, QDir::Files | QDir::Hidden);
    }
    // Neither the target nor any temporary file of the save may remain; each failure message names
    // what was found.
    void expectNothingAt(const QString& target) {
        QVERIFY2(!QFileInfo::exists(target), qPrintable(target));
        QVERIFY2(partFiles(target).isEmpty(), qPrintable(partFiles(target).join(", ")));
    }

    // Holds every clip and part made here and is removed with the test object.
    QTemporaryDir m_dir;
    // The drive whose messages became clip.mp4's track; the byte check in savesPartWithTrack
    // compares saved records with these messages.
    SyntheticDrive m_drive;
    QString m_clip; // H.264 + AAC MP4 with a track
    QString m_ts;   // H.264 transport stream
    // Taken right after clip.mp4 is written, so later comparisons prove no save ever wrote to its
    // source.
    QByteArray m_clipSum;
};

// Both clips come from the same lavfi input: a 320x180 test pattern at 10 frames a second with a
// 440 Hz sine, a key frame every 10 frames, cut at the shorter stream.
void TestIncidentSaver::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QStringList video{
        "-f",       "lavfi",
        "-i",       QString("testsrc=size=320x180:rate=10:duration=%1").arg(kClipSeconds),
        "-f",       "lavfi",
        "-i",       QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(kClipSeconds),
        "-c:v",     "libx264",
        "-pix_fmt", "yuv420p",
        "-g",       "10",
        "-c:a",     "aac",
        "-shortest"};
    QString error;
    // raw.mp4 stays without a track and is used later as a clip that has no records.
    QVERIFY2(TestFiles::runFfmpeg(video + QStringList{path("raw.mp4")}, &error), qPrintable(error));
    QVERIFY2(TestFiles::runFfmpeg(video + QStringList{"-f", "mpegts", path("clip.ts")}, &error),
             qPrintable(error));
    m_ts = path("clip.ts");

    // The track is added to raw.mp4's bytes by the clip writer and saved as clip.mp4, with one
    // message for each of the 10 seconds.
    m_drive = SyntheticDrive::china();
    m_drive.seconds = kClipSeconds;
    const auto raw = ClipWriter::readFile(path("raw.mp4").toStdString());
    QVERIFY(raw);
    const auto withTrack = ClipWriter::addTrack(*raw, m_drive.messages());
    QVERIFY(withTrack);
    m_clip = TestFiles::write(m_dir, "clip.mp4", *withTrack);
    m_clipSum = checksum(m_clip);
    // One sample for each second of the clip: 10.
    QCOMPARE(extract(m_clip).size(), std::size_t(kClipSeconds));
}

// Each row gives the in and out points and the expected start and end: key frames fall on whole
// seconds, so 2.5 starts at 2.0 and 4.95 at 4.0, while an out point of 99 is clamped to the clip's
// 10 seconds.
void TestIncidentSaver::savesPartWithTrack_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("start"); // the key frame the part starts at
    QTest::addColumn<double>("end");   // the out point after clamping

    QTest::newRow("key frame at the in point") << 2.0 << 6.0 << 2.0 << 6.0;
    QTest::newRow("key frame before the in point") << 2.5 << 6.0 << 2.0 << 6.0;
    QTest::newRow("in point just before a key frame") << 4.95 << 7.3 << 4.0 << 7.3;
    QTest::newRow("from the start") << 0.0 << 3.0 << 0.0 << 3.0;
    QTest::newRow("out point inside a group of B-frames") << 2.0 << 6.25 << 2.0 << 6.25;
    QTest::newRow("out point past the end") << 7.0 << 99.0 << 7.0 << double(kClipSeconds);
    QTest::newRow("whole clip") << 0.0 << double(kClipSeconds) << 0.0 << double(kClipSeconds);
}

void TestIncidentSaver::savesPartWithTrack() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, start);
    QFETCH(double, end);
    // Names such as "part 2.5-6.mp4" hold a space, so spaces in paths are exercised on every row.
    const QString target = path(QString("part %1-%2.mp4").arg(from).arg(to));

    // The request is the source, the target, the in point and the out point, with the paths as
    // local 8-bit bytes.
    const IncidentResult result = IncidentSaver::save(
        {QFile::encodeName(m_clip).toStdString(), QFile::encodeName(target).toStdString(), from, to});
    QVERIFY2(result.ok, result.error.c_str());
    QVERIFY(result.error.empty());
    QVERIFY(result.telemetryKept);
    QCOMPARE(result.startSeconds, start);
    // For the row 2.5 to 6 the start is 2.0, so the reported length must lie between 4.0 and 4.5.
    QVERIFY2(result.durationSeconds >= end - start - 0.001 &&
                 result.durationSeconds <= end - start + kTailSlack + 1e-3,
             qPrintable(QString::number(result.durationSeconds)));
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(partFiles(target).isEmpty());
    QCOMPARE(checksum(m_clip), m_clipSum); // the source is never written

    // The track of the part is the source's track from the whole second the part starts in.
    const auto first = static_cast<std::size_t>(std::floor(start));
    // One record for every second the part's video covers.
    const double videoSeconds = stream(probe(target), "video")["duration"].toString().toDouble();
    // The record count is capped by the seconds left from the first one: for the row 7 to 99,
    // first is 7, so at most 3; the small subtraction keeps a length of 4.0000004 from counting as
    // 5 seconds.
    const auto expectedSeconds =
        std::min<std::size_t>(kClipSeconds - first, static_cast<std::size_t>(std::ceil(videoSeconds - 1e-6)));
    QCOMPARE(result.gpsSeconds, expectedSeconds);
    const std::vector<TrackSample> source = extract(m_clip);
    const std::vector<TrackSample> saved = extract(target);
    QCOMPARE(saved.size(), expectedSeconds);
    // Saved sample i must equal source sample first + i, e.g. for a part starting at 4.0, saved[0]
    // is source[4].
    for (std::size_t i = 0; i < saved.size(); ++i)
        QVERIFY2(saved[i] == source[first + i], qPrintable(QString("sample %1").arg(i)));
    QCOMPARE(saved.front().gpsLat, source[first].gpsLat);
    QCOMPARE(saved.front().gpsLgt, source[first].gpsLgt);

    // The records are the camera's bytes as they were: header and message, padding included.
    const auto records = GpsRecordReader::read(QFile::encodeName(target).toStdString(), 0, 1000);
    QCOMPARE(records.size(), expectedSeconds);
    const auto messages = m_drive.messages();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto expected = ClipWriter::record(messages[first + i]);
        QVERIFY(std::equal(records[i].begin(), records[i].end(), expected.begin(), expected.end()));
    }

    // A stream copy: same codecs, profile and size; the length is the request's, give or take the GOP the
    // start moved back by.
    const QJsonObject in = probe(m_clip);
    const QJsonObject out = probe(target);
    QVERIFY(!out.isEmpty());
    QCOMPARE(out["format"]["format_name"].toString(), in["format"]["format_name"].toString());
    // Codec, profile and sample-entry tag must match for both the video and the audio stream.
    for (const QString type : {"video", "audio"}) {
        const QJsonObject a = stream(in, type);
        const QJsonObject b = stream(out, type);
        QCOMPARE(b["codec_name"].toString(), a["codec_name"].toString());
        QCOMPARE(b["profile"].toString(), a["profile"].toString());
        QCOMPARE(b["codec_tag_string"].toString(), a["codec_tag_string"].toString());
    }
    // 320x180 is the testsrc size, unchanged by a stream copy.
    QCOMPARE(stream(out, "video")["width"].toInt(), 320);
    QCOMPARE(stream(out, "video")["height"].toInt(), 180);
    const double probed = out["format"]["duration"].toString().toDouble();
    // The start moves back by less than one GOP: 2.5 gives 2.0, a move of 0.5.
    QVERIFY(from - start >= 0 && from - start < kGop);
    // For the row 2.5 to 6 the probed length must lie between 3.5 and 5.0: the requested 3.5, plus
    // up to a GOP from the earlier start, plus the tail slack.
    QVERIFY2(probed >= end - from - 1e-3 && probed <= end - from + kGop + kTailSlack,
             qPrintable(QString::number(probed)));
    // ffprobe's length and the saver's reported length may differ by at most one frame.
    QVERIFY2(std::abs(probed - result.durationSeconds) <= kFrame, qPrintable(QString::number(probed)));
    // No frame is missing in between: the frames fill the video's length.
    QCOMPARE(stream(out, "video")["nb_frames"].toString().toInt(),
             static_cast<int>(std::lround(stream(out, "video")["duration"].toString().toDouble() / kFrame)));

    // Every frame of the part decodes.
    QString error;
    // -xerror stops ffmpeg at the first decode error and -f null discards the decoded frames; any
    // message at all also fails the check below.
    QVERIFY2(TestFiles::runFfmpeg({"-xerror", "-i", target, "-f", "null", "-"}, &error), qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The rows cover HEVC under both sample-entry tags, an MP4 whose movie box comes before the media,
// and a clip with no GPS records.
void TestIncidentSaver::otherClips_data() {
    QTest::addColumn<QStringList>("encoder");
    QTest::addColumn<bool>("withTrack");
    QTest::addColumn<QString>("tag"); // the sample-entry tag the part must keep

    const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "10"};
    const QStringList hevc{"-c:v",     "libx265", "-x265-params", "log-level=none",
                           "-pix_fmt", "yuv420p", "-g",           "10"};
    QTest::newRow("HEVC tagged hvc1") << hevc + QStringList{"-tag:v", "hvc1"} << true << "hvc1";
    QTest::newRow("HEVC tagged hev1") << hevc + QStringList{"-tag:v", "hev1"} << true << "hev1";
    QTest::newRow("movie box in front of the media")
        << h264 + QStringList{"-movflags", "+faststart"} << true << "avc1";
    QTest::newRow("no GPS index") << h264 << false << "avc1";
}

void TestIncidentSaver::otherClips() {
    QFETCH(QStringList, encoder);
    QFETCH(bool, withTrack);
    QFETCH(QString, tag);
    // The data tag with spaces turned to dashes, e.g. "HEVC-tagged-hvc1", keeps each row's files
    // apart.
    const QString name = QString(QTest::currentDataTag()).replace(' ', '-');
    const QString raw = path("raw-" + name + ".mp4");
    QString error;
    // Four seconds of video at 10 frames a second and no sound, encoded by the row's encoder
    // options.
    QVERIFY2(
        TestFiles::runFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=4"} +
                                 encoder + QStringList{raw},
                             &error),
        qPrintable(error));
    QString clip = raw;
    SyntheticDrive drive = SyntheticDrive::world();
    drive.seconds = 4;
    // Only rows with a track get the drive's four records; the others save the encoder's file as
    // it is.
    if (withTrack) {
        const auto withRecords =
            ClipWriter::addTrack(*ClipWriter::readFile(raw.toStdString()), drive.messages());
        QVERIFY(withRecords);
        clip = TestFiles::write(m_dir, name + ".mp4", *withRecords);
    }
    const QString target = path("part-" + name + ".mp4");
    // The in point 1.5 falls inside the GOP starting at 1.0, which is why the start must be 1.0.
    const IncidentResult result = IncidentSaver::save({clip.toStdString(), target.toStdString(), 1.5, 3});
    QVERIFY2(result.ok, result.error.c_str());
    QCOMPARE(result.startSeconds, 1.0);
    QCOMPARE(result.telemetryKept, withTrack);
    // x265 makes open groups of pictures: B-frames in front of a key frame may reference it, so the part can
    // run on to the end of that group.
    const auto covered = static_cast<std::size_t>(std::ceil(result.durationSeconds - 1e-6));
    QVERIFY(covered >= 2);
    // The 4-second source starting at second 1 has 3 records left, so the count is capped at 3.
    QCOMPARE(result.gpsSeconds, withTrack ? std::min<std::size_t>(covered, 3) : std::size_t(0));
    const std::vector<TrackSample> source = extract(clip);
    const std::vector<TrackSample> saved = extract(target);
    QCOMPARE(saved.size(), result.gpsSeconds);
    // Saved records must equal the source's from second 1 on; with none saved, the offset 0 keeps
    // the iterator in range and an empty comparison passes.
    QVERIFY(std::equal(saved.begin(), saved.end(), source.begin() + (saved.empty() ? 0 : 1)));
    const QJsonObject out = probe(target);
    // The part keeps the source's sample-entry tag (hvc1 stays hvc1, hev1 stays hev1).
    QCOMPARE(stream(out, "video")["codec_tag_string"].toString(), tag);
    QCOMPARE(stream(out, "video")["codec_name"].toString(),
             stream(probe(clip), "video")["codec_name"].toString());
    QVERIFY2(TestFiles::runFfmpeg({"-xerror", "-i", target, "-f", "null", "-"}, &error), qPrintable(error));
}

// A QuickTime file with 16-bit PCM sound at 16 kHz, checked to keep that sound codec after the
// save.
void TestIncidentSaver::quickTimeKeepsPcmSound() {
    const QString raw = path("raw.mov");
    QString error;
    QVERIFY2(
        TestFiles::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=4", "-f", "lavfi",
                              "-i", "sine=frequency=440:sample_rate=16000:duration=4", "-c:v", "libx264",
                              "-pix_fmt", "yuv420p", "-g", "10", "-c:a", "pcm_s16le", "-shortest", raw},
                             &error),
        qPrintable(error));
    SyntheticDrive drive = SyntheticDrive::world();
    drive.seconds = 4;
    const auto withRecords = ClipWriter::addTrack(*ClipWriter::readFile(raw.toStdString()), drive.messages());
    QVERIFY(withRecords);
    const QString clip = TestFiles::write(m_dir, "clip.mov", *withRecords);
    const QString target = path("part.mov");
    // From 1 to 3 on whole-second key frames: seconds 1 and 2, hence 2 records.
    const IncidentResult result = IncidentSaver::save({clip.toStdString(), target.toStdString(), 1, 3});
    QVERIFY2(result.ok, result.error.c_str());
    QCOMPARE(result.gpsSeconds, std::size_t(2));
    const QJsonObject out = probe(target);
    QCOMPARE(stream(out, "audio")["codec_name"].toString(), QString("pcm_s16le"));
    QCOMPARE(stream(out, "video")["codec_name"].toString(), QString("h264"));
    QCOMPARE(extract(target).size(), std::size_t(2));
}

// A transport stream carries no records: the save must still work and report no telemetry.
void TestIncidentSaver::transportStreamWithoutTelemetry() {
    const QString target = path("part.ts");
    const QByteArray before = checksum(m_ts);
    const IncidentResult result = IncidentSaver::save({m_ts.toStdString(), target.toStdString(), 3.5, 8.0});
    QVERIFY2(result.ok, result.error.c_str());
    QVERIFY(!result.telemetryKept);
    QCOMPARE(result.gpsSeconds, std::size_t(0));
    // The start lies at or before 3.5 and less than one GOP earlier.
    QVERIFY(result.startSeconds <= 3.5 + 1e-3);
    QVERIFY(result.startSeconds >= 3.5 - kGop - 1e-3);
    QCOMPARE(checksum(m_ts), before);
    QVERIFY(partFiles(target).isEmpty());

    const QJsonObject in = probe(m_ts);
    const QJsonObject out = probe(target);
    QCOMPARE(out["format"]["format_name"].toString(), QString("mpegts"));
    QCOMPARE(stream(out, "video")["codec_name"].toString(), stream(in, "video")["codec_name"].toString());
    QCOMPARE(stream(out, "video")["profile"].toString(), stream(in, "video")["profile"].toString());
    QCOMPARE(stream(out, "audio")["codec_name"].toString(), stream(in, "audio")["codec_name"].toString());
    const double probed = out["format"]["duration"].toString().toDouble();
    // The request spans 8.0 - 3.5 = 4.5 seconds; the earlier start may add up to one GOP.
    QVERIFY2(std::abs(probed - 4.5) <= kGop, qPrintable(QString::number(probed)));
    QVERIFY(extract(target).empty());
    QString error;
    QVERIFY2(TestFiles::runFfmpeg({"-xerror", "-i", target, "-f", "null", "-"}, &error), qPrintable(error));
}

// The progress values must be at least three, never fall, start at zero or above, and end at
// exactly 1.0.
void TestIncidentSaver::reportsProgress() {
    std::vector<double> seen;
    const IncidentResult result =
        IncidentSaver::save({m_clip.toStdString(), path("progress.mp4").toStdString(), 1, 9},
                            [&](double p) { seen.push_back(p); });
    QVERIFY2(result.ok, result.error.c_str());
    QVERIFY(seen.size() >= 3);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(seen.front() >= 0);
    QCOMPARE(seen.back(), 1.0);
}

void TestIncidentSaver::unusualNames() {
    // Relative names with a colon (not a protocol) and bytes that are not UTF-8, as a camera's card may hold.
    const std::string folder = QFile::encodeName(m_dir.path()).toStdString();
    // Relative names, resolved against the working directory set just below.
    const std::string source = "cam:0001 \xff.mp4";
    const std::string target = "incident:\xfe.mp4";
    std::filesystem::copy_file(QFile::encodeName(m_clip).toStdString(), folder + "/" + source);
    const QString previous = QDir::currentPath();
    // The save runs from inside the folder so that the relative names resolve there.
    QVERIFY(::chdir(folder.c_str()) == 0);
    const IncidentResult result = IncidentSaver::save({source, target, 2, 5});
    // The previous directory is restored before any check, so a failed check leaves later tests
    // with the usual working directory.
    QVERIFY(::chdir(QFile::encodeName(previous).constData()) == 0);
    QVERIFY2(result.ok, result.error.c_str());
    QVERIFY(std::filesystem::exists(folder + "/" + target));
    // The folder must hold no file ending in ".part" after the save.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        QVERIFY(entry.path().extension() != ".part");
    VideoGpsTool tool;
    tool.setLogSink({});
    std::size_t samples = 0;
    // A report without video data counts as zero samples.
    tool.setResultsBlock(
        [&](const TrackInfo& info) { samples = info.videoDatas ? info.videoDatas->size() : 0; });
    tool.createVideoForGPSUrl(folder + "/" + target);
    QCOMPARE(samples, result.gpsSeconds);
    // The range 2 to 5 covers at least seconds 2, 3 and 4.
    QVERIFY(samples >= 3);
}

void TestIncidentSaver::refusesBadRequests_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("error");

    // 4096 copies of one byte: a file that is no clip at all.
    QFile garbage(path("garbage.mp4"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();
    // A symbolic link to the clip, for the row that saves over the source by another name.
    QFile::link(m_clip, path("link to clip.mp4"));

    const QString out = path("refused.mp4");
    QTest::newRow("missing source") << path("missing.mp4") << out << 0.0 << 2.0 << "the clip cannot be read";
    QTest::newRow("not a clip") << path("garbage.mp4") << out << 0.0 << 2.0 << "the clip cannot be read";
    QTest::newRow("a folder") << m_dir.path() << out << 0.0 << 2.0 << "the clip cannot be read";
    QTest::newRow("over the source") << m_clip << m_clip << 0.0 << 2.0
                                     << "the clip cannot be saved over itself";
    QTest::newRow("over the source through a link")
        << m_clip << path("link to clip.mp4") << 0.0 << 2.0 << "the clip cannot be saved over itself";
    QTest::newRow("empty range") << m_clip << out << 4.0 << 4.0 << "the part to save is empty";
    QTest::newRow("reversed range") << m_clip << out << 5.0 << 3.0 << "the part to save is empty";
    // 12 lies past the end of the 10-second clip, so nothing is left to save.
    QTest::newRow("in point past the end") << m_clip << out << 12.0 << 20.0 << "the part to save is empty";
    QTest::newRow("folder missing") << m_clip << path("no such folder/part.mp4") << 0.0 << 2.0
                                    << "the folder does not exist";
}

void TestIncidentSaver::refusesBadRequests() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, error);

    // Each refusal must leave the source unchanged and no temporary file at the target.
    const QByteArray before = checksum(m_clip);
    const IncidentResult result = IncidentSaver::save({source.toStdString(), target.toStdString(), from, to});
    QVERIFY(!result.ok);
    QCOMPARE(QString::fromStdString(result.error), error);
    QCOMPARE(checksum(m_clip), before);
    QVERIFY(partFiles(target).isEmpty());
    // The clip and the link exist by construction; any other target must not have been created.
    if (target != m_clip && !QFileInfo(target).isSymLink())
        QVERIFY(!QFileInfo::exists(target));
}

void TestIncidentSaver::unwritableFolderLeavesNothing() {
    // Run as a user without write access to the folder (root writes anywhere).
    const QString folder = path("read-only");
    QVERIFY(QDir().mkpath(folder));
    // The folder can be read and entered but not written, so the save must fail to create its
    // files there.
    QVERIFY(::chmod(folder.toLocal8Bit().constData(), 0555) == 0);
    // Lets another user enter the test folder and read the clip.
    QVERIFY(::chmod(m_dir.path().toLocal8Bit().constData(), 0755) == 0);
    const QString target = folder + "/part.mp4";
    const QByteArray answer = inChild([&]() -> QByteArray {
        // Only root drops to another user and group; setgid comes first, because after setuid a
        // process without root can no longer change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "skip: cannot drop root";
        return describe(IncidentSaver::save({m_clip.toStdString(), target.toStdString(), 1, 4}));
    });
    // A child that could not set itself up turns the test into a skip, not a failure.
    if (answer.startsWith("skip"))
        QSKIP(answer.constData());
    // The result string from the child must match exactly.
    QCOMPARE(answer, QByteArray("failed|the folder cannot be written to"));
    expectNothingAt(target);
}

void TestIncidentSaver::fullDiskLeavesNothing() {
    // A 64 KiB tmpfs, mounted in a mount namespace of the child's own: the part does not fit.
    const QString folder = path("small-disk");
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + "/part.mp4";
    const QByteArray answer = inChild([&]() -> QByteArray {
        // A mount namespace of the child's own; making "/" private and recursive keeps the tmpfs
        // mount from showing in the parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("kestrun-small", folder.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
            return "skip: cannot mount a small disk here";
        const QByteArray result =
            describe(IncidentSaver::save({m_clip.toStdString(), target.toStdString(), 0, 10}));
        // Checked in the child, since only the child sees the tmpfs; the parent sees the empty
        // folder under it.
        const bool left = QFileInfo::exists(target) || QFileInfo::exists(target + ".part") ||
                          !QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
        // "|left a file" makes the comparison below fail when something stayed on the small disk.
        return result + (left ? "|left a file" : "");
    });
    if (answer.startsWith("skip"))
        QSKIP(answer.constData());
    QCOMPARE(answer, QByteArray("failed|the disk is full"));
    // In the parent, this checks the folder under the mount, where nothing may have been written.
    expectNothingAt(target);
}

void TestIncidentSaver::cancelLeavesNothing() {
    const QString target = path("cancelled.mp4");
    {
        // The save is cancelled from inside its own progress callback once it passes 30%; cancel()
        // must report that it took effect.
        SaveCancel cancel;
        const IncidentResult result = IncidentSaver::save(
            {m_clip.toStdString(), target.toStdString(), 0, 10},
            [&](double p) {
                if (p > 0.3)
                    QVERIFY(cancel.cancel());
            },
            &cancel);
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.error), QString("saving was cancelled"));
        expectNothingAt(target);
    }
    {
        SaveCancel cancel;
        // Cancelled before the save starts: the save must give up with the same error and write
        // nothing.
        QVERIFY(cancel.cancel());
        const IncidentResult result =
            IncidentSaver::save({m_clip.toStdString(), target.toStdString(), 0, 10}, {}, &cancel);
        QCOMPARE(QString::fromStdString(result.error), QString("saving was cancelled"));
        expectNothingAt(target);
    }
    // Neither cancelled save touched the source.
    QCOMPARE(checksum(m_clip), m_clipSum);
}

// A cancel raced against the save at many points of it, its last steps included: one that comes before the
// rename always wins (no file, "cancelled"), one that comes after it is told it is too late, and the file is
// whole.
void TestIncidentSaver::cancelWinsUntilTheFileIsInPlace() {
    const QString target = path("raced.mp4");
    // One full save is timed, so the cancel times below can be spread across its length.
    const auto started = std::chrono::steady_clock::now();
    QVERIFY(IncidentSaver::save({m_clip.toStdString(), target.toStdString(), 0, 10}).ok);
    const auto whole = std::chrono::steady_clock::now() - started;
    QVERIFY(QFile::remove(target));
    int won = 0;
    int late = 0;
    // The cancel comes later and later, until it has come after the end a few times.
    for (int step = 0; late < 4 && step < 400; ++step) {
        SaveCancel cancel;
        IncidentResult result;
        std::thread saver([&] {
            result = IncidentSaver::save({m_clip.toStdString(), target.toStdString(), 0, 10}, {}, &cancel);
        });
        // With a full save of 800 ms, step 4 waits 200 ms before cancelling.
        std::this_thread::sleep_for(whole * step / 16);
        // true means the cancel took effect; false means the file was already in place.
        const bool wins = cancel.cancel();
        saver.join();
        const QByteArray where = "step " + QByteArray::number(step);
        if (wins) {
            ++won;
            QCOMPARE(describe(result), QByteArray("failed|saving was cancelled"));
            expectNothingAt(target);
        } else {
            ++late;
            QVERIFY2(result.ok, where.constData());
            QVERIFY2(partFiles(target).isEmpty(), where.constData());
            // A late cancel leaves a whole file: its record count matches what the save reported.
            QCOMPARE(extract(target).size(), result.gpsSeconds);
            // Removed so the next step saves to a free target.
            QVERIFY(QFile::remove(target));
        }
    }
    // Both outcomes must appear, or the timing never reached either side of the rename.
    QVERIFY2(won > 0 && late > 0, qPrintable(QString("%1 won, %2 late").arg(won).arg(late)));
    QCOMPARE(checksum(m_clip), m_clipSum);
}

// A file named like a save's temporary file but not made by it (a browser's half download) is never touched,
// whether the save succeeds or is cancelled.
void TestIncidentSaver::leavesOthersPartFilesAlone() {
    const QString target = path("other.mp4");
    const QByteArray foreign = "half of a download";
    // One file uses the plain ".part" suffix and one fits partFiles' pattern, so both kinds of
    // name are covered.
    for (const QString& name : {target + ".part", target + ".abcdef.part"}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }
    const IncidentResult saved = IncidentSaver::save({m_clip.toStdString(), target.toStdString(), 1, 4});
    QVERIFY2(saved.ok, saved.error.c_str());
    QVERIFY(QFile::remove(target));
    SaveCancel cancel;
    const IncidentResult cancelled = IncidentSaver::save(
        {m_clip.toStdString(), target.toStdString(), 1, 4}, [&](double) { cancel.cancel(); }, &cancel);
    QVERIFY(!cancelled.ok);
    QVERIFY(!QFileInfo::exists(target));
    for (const QString& name : {target + ".part", target + ".abcdef.part"}) {
        QFile file(name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(file.readAll(), foreign);
    }
    // After a finished and a cancelled save, the only file with that pattern is the foreign one.
    QCOMPARE(partFiles(target), QStringList{"other.mp4.abcdef.part"});
}

// The records are read from the file opened for the copy: a source removed once the save has begun still
// gives its track, and a part without records says so rather than claiming its telemetry was kept.
void TestIncidentSaver::keepsTheTrackOfASourceRemovedMidSave_data() {
    // raw.mp4 is the same video before records were added.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("withTrack");
    QTest::newRow("clip with a track") << m_clip << true;
    QTest::newRow("clip without one") << path("raw.mp4") << false;
}

void TestIncidentSaver::keepsTheTrackOfASourceRemovedMidSave() {
    QFETCH(QString, source);
    QFETCH(bool, withTrack);
    const QString copy = path("going away.mp4");
    // Removes what an earlier row left, so the copy starts fresh.
    QFile::remove(copy);
    QVERIFY(QFile::copy(source, copy));
    const QString target = path("kept.mp4");
    QFile::remove(target);
    // The copy is removed on each progress call; once it is gone the removals just fail.
    const IncidentResult result = IncidentSaver::save({copy.toStdString(), target.toStdString(), 2, 6},
                                                      [&](double) { QFile::remove(copy); });
    QVERIFY2(result.ok, result.error.c_str());
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(result.telemetryKept, withTrack);
    QCOMPARE(result.gpsSeconds > 0, withTrack);
    QCOMPARE(extract(target).size(), result.gpsSeconds);
    if (withTrack)
        QCOMPARE(extract(target).front().gpsLat, extract(m_clip)[2].gpsLat);
}

void TestIncidentSaver::extractorReadsSavedFile() {
    const QString target = path("for the extractor.mp4");
    const IncidentResult result = IncidentSaver::save({m_clip.toStdString(), target.toStdString(), 3.2, 7.0});
    QVERIFY2(result.ok, result.error.c_str());

    QProcess extractor;
    // The command-line extractor from the build's bin folder, which prints its track as JSON.
    extractor.start(QStringLiteral(KESTRUN_BIN_DIR "/kestrun-gps"), {target});
    QVERIFY(extractor.waitForFinished(30000));
    QCOMPARE(extractor.exitCode(), 0);
    const QJsonObject track = QJsonDocument::fromJson(extractor.readAllStandardOutput()).object();
    const QJsonArray samples = track["key_video_datas"].toArray();
    QCOMPARE(std::size_t(samples.size()), result.gpsSeconds);
    QVERIFY(samples.size() >= 4); // seconds 3 to 6, and 7 when the part ends a little past the out point
    const std::vector<TrackSample> source = extract(m_clip);
    // 3.2 lies in the GOP starting at second 3, so the first sample is the source's second 3.
    QCOMPARE(samples.first()["gps_lat"].toString(), QString::fromStdString(source[3].gpsLat));
    QCOMPARE(samples.first()["gps_lgt"].toString(), QString::fromStdString(source[3].gpsLgt));
    // The last sample matches the source second it covers, counting on from 3.
    QCOMPARE(samples.last()["gps_lat"].toString(),
             QString::fromStdString(source[3 + samples.size() - 1].gpsLat));
    // The drive behind m_clip was made by SyntheticDrive::china().
    QVERIFY(track["key_is_in_china"].toBool());
}

// The rows expect a range from 20 seconds before to 10 after the position, clamped to the clip: 60
// gives 40 to 70, 5.5 gives 0 to 15.5, 175 gives 155 to 180.
void TestIncidentSaver::defaultRange_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");

    QTest::newRow("middle") << 60.0 << 180.0 << 40.0 << 70.0;
    QTest::newRow("near the start") << 5.5 << 180.0 << 0.0 << 15.5;
    QTest::newRow("near the end") << 175.0 << 180.0 << 155.0 << 180.0;
    // In an 8-second clip both ends are clamped: 0 to 8.
    QTest::newRow("short clip") << 3.0 << 8.0 << 0.0 << 8.0;
    // The position is taken as the end first: 500 in a 180-second clip gives 160 to 180.
    QTest::newRow("position past the end") << 500.0 << 180.0 << 160.0 << 180.0;
    // Negative and NaN positions are treated as 0, which gives 0 to 10.
    QTest::newRow("negative position") << -4.0 << 180.0 << 0.0 << 10.0;
    QTest::newRow("no duration") << 3.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("position not a number") << std::nan("") << 180.0 << 0.0 << 10.0;
}

void TestIncidentSaver::defaultRange() {
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(double, from);
    QFETCH(double, to);
    // Returns the in point as first and the out point as second.
    const auto range = IncidentSaver::defaultRange(position, duration);
    QCOMPARE(range.first, from);
    QCOMPARE(range.second, to);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestIncidentSaver)
#include "tst_incidentsaver.moc"
