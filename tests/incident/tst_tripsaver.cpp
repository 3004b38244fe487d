// Saving a trip as one file: clips made by ffmpeg and the clip writer, joined by stream copy; the saved file
// is checked with ffprobe, ffmpeg's decoder, the player's own extraction and the records it carries.
#include "ClipWriter.h"
#include "GpsRecordReader.h"
#include "HDGPSMessage.h"
#include "NumberText.h"
#include "SaveCancel.h"
#include "SyntheticDrive.h"
#include "TestFiles.h"
#include "TripSaver.h"
#include "VideoGpsTool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <limits>
#include <sched.h>
#include <span>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kFrame = 0.1; // 10 frames a second, a key frame a second
// The sound may end a little after the picture: its last frame (1,024 samples at 48 kHz) began before the out
// point.
constexpr double kSoundFrame = 1024.0 / 48000;
constexpr double kEnd = std::numeric_limits<double>::infinity();
// The clips: a trip of three (one drive), then a trip of two clips that do not end on a whole second (another
// drive).
const QList<double> kSeconds{2, 3, 2, 2.5, 2.5};
constexpr int kSecondDrive = 3;

std::vector<TrackSample> extract(const QString& path) {
    VideoGpsTool tool;
    tool.setLogSink({});
    std::vector<TrackSample> samples;
    tool.setResultsBlock([&](const TrackInfo& info) { samples = info.videoDatas.value_or(samples); });
    tool.createVideoForGPSUrl(QFile::encodeName(path).toStdString());
    return samples;
}

QByteArray checksum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// ffprobe's view of a file: its format and streams, empty when ffprobe fails on it.
QJsonObject probe(const QString& path) {
    const QString ffprobe = QFileInfo(QStringLiteral(KESTRUN_FFMPEG)).dir().filePath("ffprobe");
    QProcess process;
    process.start(ffprobe,
                  {"-v", "error", "-count_frames", "-show_format", "-show_streams", "-of", "json", path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QJsonObject stream(const QJsonObject& probed, const QString& type) {
    for (const QJsonValue& s : probed["streams"].toArray()) {
        if (s["codec_type"].toString() == type)
            return s.toObject();
    }
    return {};
}

double seconds(const QJsonObject& object) {
    return object["duration"].toString().toDouble();
}

// The record's clock, in seconds of the day.
int clockOf(const ClipWriter::RecordBytes& record) {
    const auto message = HDGPSMessage::fromBytes(
        std::span(record).subspan<ClipWriter::kRecordHeaderSize, HDGPSMessage::kSize>());
    return static_cast<int>(message.hour * 3600 + message.minute * 60 + message.second);
}

struct Box {
    qint64 offset = 0;
    qint64 size = 0;
    QByteArray type;
};

// The file's top-level boxes; empty when they do not add up to the file.
QList<Box> topLevelBoxes(const QByteArray& bytes) {
    QList<Box> boxes;
    qint64 at = 0;
    while (at + 8 <= bytes.size()) {
        Box box{at, qFromBigEndian<quint32>(bytes.constData() + at), bytes.mid(at + 4, 4)};
        if (box.size == 1 && at + 16 <= bytes.size())
            box.size = static_cast<qint64>(qFromBigEndian<quint64>(bytes.constData() + at + 8));
        if (box.size < 8 || at + box.size > bytes.size())
            return {};
        boxes << box;
        at += box.size;
    }
    return at == bytes.size() ? boxes : QList<Box>{};
}

// The record offsets of the "gps " index among the children of `moov`.
QList<quint32> indexedOffsets(const QByteArray& bytes, const Box& moov) {
    QList<quint32> offsets;
    for (qint64 at = moov.offset + 8; at + 8 <= moov.offset + moov.size;) {
        const auto size = static_cast<qint64>(qFromBigEndian<quint32>(bytes.constData() + at));
        if (size < 8)
            break;
        if (bytes.mid(at + 4, 4) == "gps ") {
            const quint32 count = qFromBigEndian<quint32>(bytes.constData() + at + 12);
            for (quint32 i = 0; i < count; ++i)
                offsets << qFromBigEndian<quint32>(bytes.constData() + at + 16 + 8 * i);
        }
        at += size;
    }
    return offsets;
}

// Runs `work` in a child process and returns what it wrote to the pipe; "skip: ..." when the child could not
// set itself up.
QByteArray inChild(const std::function<QByteArray()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "skip: no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray answer = work();
        [[maybe_unused]] const auto written = ::write(fds[1], answer.constData(), answer.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return answer;
}

} // namespace

class TestTripSaver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void savesTrip_data();
    void savesTrip();
    void kestrunGpsReadsTheTrip();
    void aClipWithoutTrackKeepsTheSecondsAfterIt();
    void reportsProgressOverTheWholeTrip();
    void refusesClipsThatDiffer_data();
    void refusesClipsThatDiffer();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void unwritableFolderLeavesNothing();
    void fullDiskLeavesNothing();
    void cancelLeavesNothing();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // ffmpeg's H.264 clip of `seconds` seconds, 10 frames and a key frame a second, with `extra` options.
    QString makeRaw(const QString& name, double seconds, const QStringList& extra = {},
                    const QString& size = "320x180", bool sound = true);
    // The same with the drive's records under a "gps " index.
    QString withTrack(const QString& raw, const QString& name, const SyntheticDrive& drive);
    std::vector<std::string> clips(const QList<int>& indexes) const {
        std::vector<std::string> paths;
        for (const int i : indexes)
            paths.push_back(QFile::encodeName(m_clips[i]).toStdString());
        return paths;
    }
    static QStringList partFiles(const QString& target) {
        const QFileInfo info(target);
        return info.dir().entryList({info.fileName() + ".??????.part"}, QDir::Files | QDir::Hidden);
    }
    void expectNothingAt(const QString& target) {
        QVERIFY2(!QFileInfo::exists(target), qPrintable(target));
        QVERIFY2(partFiles(target).isEmpty(), qPrintable(partFiles(target).join(", ")));
    }

    QTemporaryDir m_dir;
    std::vector<SyntheticDrive> m_drives; // one per clip, each the next part of one drive
    QStringList m_clips;                  // the trip: H.264 + AAC MP4 clips with tracks
    QStringList m_raw;                    // the same clips without a track
    QList<QByteArray> m_sums;
};

QString TestTripSaver::makeRaw(const QString& name, double seconds, const QStringList& extra,
                               const QString& size, bool sound) {
    const QString secondsText = QString::fromStdString(NumberText::formatShortest(seconds));
    QStringList arguments{"-f", "lavfi", "-i",
                          QString("testsrc=size=%1:rate=10:duration=%2").arg(size, secondsText)};
    if (sound)
        arguments += {"-f", "lavfi", "-i",
                      QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(secondsText)};
    arguments += {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "10"};
    if (sound)
        arguments += {"-c:a", "aac", "-shortest"};
    arguments += extra;
    arguments += path(name);
    QString error;
    if (!TestFiles::runFfmpeg(arguments, &error))
        qWarning("ffmpeg: %s", qPrintable(error));
    return path(name);
}

QString TestTripSaver::withTrack(const QString& raw, const QString& name, const SyntheticDrive& drive) {
    const auto bytes = ClipWriter::readFile(QFile::encodeName(raw).toStdString());
    if (!bytes)
        return {};
    const auto withRecords = ClipWriter::addTrack(*bytes, drive.messages());
    if (!withRecords)
        return {};
    return TestFiles::write(m_dir, name, *withRecords);
}

void TestTripSaver::initTestCase() {
    QVERIFY(m_dir.isValid());
    SyntheticDrive drive = SyntheticDrive::china();
    for (int i = 0; i < kSeconds.size(); ++i) {
        if (i == kSecondDrive)
            drive = SyntheticDrive::world();
        // A record for every second the clip has begun.
        drive.seconds = static_cast<int>(std::ceil(kSeconds[i]));
        m_drives.push_back(drive);
        const QString raw = makeRaw(QString("raw%1.mp4").arg(i), kSeconds[i]);
        QVERIFY(QFileInfo::exists(raw));
        const QString clip = withTrack(raw, QString("clip%1.mp4").arg(i), drive);
        QVERIFY(!clip.isEmpty());
        QCOMPARE(extract(clip).size(), std::size_t(drive.seconds));
        m_raw << raw;
        m_clips << clip;
        m_sums << checksum(clip);
        drive = drive.next();
    }
}

void TestTripSaver::savesTrip_data() {
    QTest::addColumn<QList<int>>("trip");       // indexes of the clips
    QTest::addColumn<double>("from");           // in the first clip
    QTest::addColumn<double>("to");             // in the last clip
    QTest::addColumn<double>("start");          // the key frame the part starts at
    QTest::addColumn<double>("duration");       // the saved file's
    QTest::addColumn<QList<QPoint>>("records"); // (clip, second) of each saved record, in order

    QTest::newRow("three whole clips")
        << QList<int>{0, 1, 2} << 0.0 << kEnd << 0.0 << 7.0
        << QList<QPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}};
    QTest::newRow("in and out points across three clips")
        << QList<int>{0, 1, 2} << 1.5 << 1.0 << 1.0 << 5.0
        << QList<QPoint>{{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    QTest::newRow("in and out points across two clips")
        << QList<int>{1, 2} << 2.0 << 1.0 << 2.0 << 2.0 << QList<QPoint>{{1, 2}, {2, 0}};
    QTest::newRow("out point past the last clip's end")
        << QList<int>{1, 2} << 0.0 << 99.0 << 0.0 << 5.0
        << QList<QPoint>{{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}};
    // The second clip starts at 2.5 s of the file: second 2 shows the first clip's last record, second 3 the
    // second clip's first (its second 0.5), and the second clip's last record has no second of its own.
    QTest::newRow("clips that end inside a second") << QList<int>{3, 4} << 0.0 << kEnd << 0.0 << 5.0
                                                    << QList<QPoint>{{3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1}};
    QTest::newRow("one clip") << QList<int>{1} << 1.0 << 2.0 << 1.0 << 1.0 << QList<QPoint>{{1, 1}};
}

void TestTripSaver::savesTrip() {
    QFETCH(QList<int>, trip);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, start);
    QFETCH(double, duration);
    QFETCH(QList<QPoint>, records);
    const QString target = path(QString("trip %1.mp4").arg(QTest::currentDataTag()));

    const TripResult result =
        TripSaver::save({clips(trip), QFile::encodeName(target).toStdString(), from, to});
    QVERIFY2(result.ok, result.error.c_str());
    QVERIFY(result.error.empty());
    QCOMPARE(result.refusedClip, -1);
    QCOMPARE(result.startSeconds, start);
    QVERIFY2(result.durationSeconds > duration - 1e-3 && result.durationSeconds < duration + kSoundFrame,
             qPrintable(QString::number(result.durationSeconds)));
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(partFiles(target).isEmpty());
    for (int i = 0; i < m_clips.size(); ++i)
        QCOMPARE(checksum(m_clips[i]), m_sums[i]); // the clips are never written

    // One stream copy of the clips: codecs and picture as they were, every frame there and decodable, the
    // length the parts' lengths added up.
    const QJsonObject in = probe(m_clips[trip.front()]);
    const QJsonObject out = probe(target);
    QVERIFY(!out.isEmpty());
    for (const QString type : {"video", "audio"}) {
        QCOMPARE(stream(out, type)["codec_name"].toString(), stream(in, type)["codec_name"].toString());
        QCOMPARE(stream(out, type)["profile"].toString(), stream(in, type)["profile"].toString());
    }
    QCOMPARE(stream(out, "video")["width"].toInt(), 320);
    QCOMPARE(stream(out, "video")["height"].toInt(), 180);
    QVERIFY2(std::abs(seconds(out["format"].toObject()) - result.durationSeconds) < 1e-3,
             qPrintable(out["format"]["duration"].toString()));
    QVERIFY2(std::abs(seconds(stream(out, "video")) - duration) < 1e-3,
             qPrintable(stream(out, "video")["duration"].toString()));
    QVERIFY2(seconds(stream(out, "audio")) > duration - kSoundFrame &&
                 seconds(stream(out, "audio")) < duration + kSoundFrame,
             qPrintable(stream(out, "audio")["duration"].toString()));
    QCOMPARE(stream(out, "video")["nb_read_frames"].toString().toInt(),
             static_cast<int>(std::lround(duration / kFrame)));
    QString error;
    QVERIFY2(TestFiles::runFfmpeg({"-xerror", "-i", target, "-f", "null", "-"}, &error), qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The track: the clips' records of the kept seconds, as the camera wrote them, one per second of the
    // file.
    QVERIFY(result.telemetryKept);
    QCOMPARE(result.gpsSeconds, std::size_t(records.size()));
    const auto saved = GpsRecordReader::read(QFile::encodeName(target).toStdString(), 0, 1000);
    QCOMPARE(saved.size(), std::size_t(records.size()));
    for (qsizetype n = 0; n < records.size(); ++n) {
        const QPoint at = records[n];
        const auto expected = ClipWriter::record(m_drives[at.x()].messages()[at.y()]);
        QVERIFY2(std::equal(saved[n].begin(), saved[n].end(), expected.begin(), expected.end()),
                 qPrintable(QString("record %1").arg(n)));
        if (n > 0)
            QCOMPARE(clockOf(saved[n]), clockOf(saved[n - 1]) + 1); // the drive's seconds, none left out
    }
    // The records lie in front of the media, in a box of their own, so that a trip of more than 4 GiB can
    // index them too; the file's boxes add up.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QList<Box> boxes = topLevelBoxes(bytes);
    QVERIFY(!boxes.isEmpty());
    QCOMPARE(boxes.back().type, QByteArray("moov"));
    const auto mdat = std::find_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.type == "mdat"; });
    QVERIFY(mdat != boxes.end());
    const QList<quint32> offsets = indexedOffsets(bytes, boxes.back());
    QCOMPARE(offsets.size(), records.size());
    for (const quint32 offset : offsets)
        QVERIFY2(qint64(offset + ClipWriter::kRecordSize) <= mdat->offset,
                 qPrintable(QString::number(offset)));

    const std::vector<TrackSample> samples = extract(target);
    QCOMPARE(samples.size(), std::size_t(records.size()));
    for (qsizetype n = 0; n < records.size(); ++n)
        QVERIFY2(samples[n] == extract(m_clips[records[n].x()])[records[n].y()],
                 qPrintable(QString("sample %1").arg(n)));
    const auto firstSource = extract(m_clips[records.front().x()])[records.front().y()];
    const auto lastSource = extract(m_clips[records.back().x()])[records.back().y()];
    QCOMPARE(samples.front().gpsLat, firstSource.gpsLat);
    QCOMPARE(samples.front().gpsLgt, firstSource.gpsLgt);
    QCOMPARE(samples.back().gpsLat, lastSource.gpsLat);
    QCOMPARE(samples.back().gpsLgt, lastSource.gpsLgt);
}

void TestTripSaver::kestrunGpsReadsTheTrip() {
    const QString target = path("for kestrun-gps.mp4");
    const TripResult result = TripSaver::save({clips({0, 1, 2}), target.toStdString()});
    QVERIFY2(result.ok, result.error.c_str());
    QProcess extractor;
    extractor.start(QStringLiteral(KESTRUN_BIN_DIR "/kestrun-gps"), {target});
    QVERIFY(extractor.waitForFinished(30000));
    QCOMPARE(extractor.exitCode(), 0);
    const QJsonObject track = QJsonDocument::fromJson(extractor.readAllStandardOutput()).object();
    const QJsonArray samples = track["key_video_datas"].toArray();
    QCOMPARE(samples.size(), 7);
    QCOMPARE(samples.first()["gps_lat"].toString(),
             QString::fromStdString(extract(m_clips[0]).front().gpsLat));
    QCOMPARE(samples.last()["gps_lgt"].toString(), QString::fromStdString(extract(m_clips[2]).back().gpsLgt));
    QVERIFY(track["key_is_in_china"].toBool());
}

// A clip of the trip without a GPS log: its seconds get records without a fix (the car held where it was last
// seen, at rest), so the next clip's records still land on its own seconds.
void TestTripSaver::aClipWithoutTrackKeepsTheSecondsAfterIt() {
    const QString target = path("trip with a gap.mp4");
    const std::vector<std::string> trip{m_clips[0].toStdString(), m_raw[1].toStdString(),
                                        m_clips[2].toStdString()};
    const TripResult result = TripSaver::save({trip, target.toStdString()});
    QVERIFY2(result.ok, result.error.c_str());
    QVERIFY(result.telemetryKept);
    QCOMPARE(result.gpsSeconds, std::size_t(7));
    const std::vector<TrackSample> samples = extract(target);
    QCOMPARE(samples.size(), std::size_t(7));
    const auto first = extract(m_clips[0]);
    const auto last = extract(m_clips[2]);
    QVERIFY(samples[0] == first[0] && samples[1] == first[1]);
    for (std::size_t n = 2; n < 5; ++n) {
        QCOMPARE(samples[n].gpsLat, first[1].gpsLat);
        QCOMPARE(samples[n].gpsLgt, first[1].gpsLgt);
        QCOMPARE(samples[n].spd, 0.0f);
    }
    QVERIFY(samples[5] == last[0] && samples[6] == last[1]);
}

void TestTripSaver::reportsProgressOverTheWholeTrip() {
    std::vector<double> seen;
    const TripResult result = TripSaver::save({clips({0, 1, 2}), path("progress.mp4").toStdString()},
                                              [&](double p) { seen.push_back(p); });
    QVERIFY2(result.ok, result.error.c_str());
    QVERIFY(seen.size() >= 10);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(seen.front() >= 0 && seen.front() < 0.2);
    // The middle clip is the middle of the trip's progress.
    QVERIFY(std::any_of(seen.begin(), seen.end(), [](double p) { return p > 0.35 && p < 0.65; }));
    QCOMPARE(seen.back(), 1.0);
}

void TestTripSaver::refusesClipsThatDiffer_data() {
    QTest::addColumn<QString>("odd");    // the clip that cannot join
    QTest::addColumn<int>("position");   // where it stands in the trip
    QTest::addColumn<QString>("reason"); // what the error says of it

    QTest::newRow("picture size") << makeRaw("smaller picture.mp4", 2, {}, "240x180") << 2
                                  << "its picture is 240x180, the first clip's 320x180";
    QTest::newRow("no sound") << makeRaw("silent.mp4", 2, {}, "320x180", false) << 1
                              << "it has no sound, the first clip has";
    QTest::newRow("sample rate") << makeRaw("44k.mp4", 2, {"-ar", "44100"}) << 1
                                 << "its sound is sampled at 44100 Hz, the first clip's at 48000 Hz";
    QTest::newRow("pixel format") << makeRaw("full range.mp4", 2, {"-pix_fmt", "yuvj420p"}) << 2
                                  << "its pixel format is yuvj420p, the first clip's yuv420p";
    QTest::newRow("codec") << makeRaw("hevc.mp4", 2, {"-c:v", "libx265", "-x265-params", "log-level=none"})
                           << 1 << "its video is hevc, the first clip's h264";
}

void TestTripSaver::refusesClipsThatDiffer() {
    QFETCH(QString, odd);
    QFETCH(int, position);
    QFETCH(QString, reason);
    QVERIFY(QFileInfo::exists(odd));
    std::vector<std::string> trip = clips({0, 1, 2});
    trip.insert(trip.begin() + position, odd.toStdString());
    const QString target = path("refused trip.mp4");
    const QByteArray oddSum = checksum(odd);

    const TripResult result = TripSaver::save({trip, target.toStdString()});
    QVERIFY(!result.ok);
    QCOMPARE(result.refusedClip, position);
    const QString error = QString::fromStdString(result.error);
    QVERIFY2(error.contains('"' + QFileInfo(odd).fileName() + '"'), qPrintable(error));
    QVERIFY2(error.contains(QString("clip %1 of 4").arg(position + 1)), qPrintable(error));
    QVERIFY2(error.endsWith(reason), qPrintable(error));
    expectNothingAt(target);
    QCOMPARE(checksum(odd), oddSum);
}

void TestTripSaver::refusesBadRequests_data() {
    QTest::addColumn<QStringList>("trip");
    QTest::addColumn<QString>("target");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("refusedClip");
    QTest::addColumn<QString>("error");

    QString error;
    QVERIFY2(TestFiles::runFfmpeg({"-i", m_raw[0], "-c", "copy", "-f", "mpegts", path("clip.ts")}, &error),
             qPrintable(error));
    const QString out = path("refused.mp4");
    const QStringList trip = m_clips.mid(0, 3);
    QTest::newRow("no clips") << QStringList{} << out << 0.0 << kEnd << -1 << "the trip has no clips";
    QTest::newRow("no target") << trip << QString() << 0.0 << kEnd << -1 << "no file to save to was given";
    QTest::newRow("over a clip") << trip << m_clips[1] << 0.0 << kEnd << 1
                                 << "\"clip1.mp4\" (clip 2 of 3): the clip cannot be saved over itself";
    QTest::newRow("missing clip") << QStringList{m_clips[0], path("missing.mp4"), m_clips[2]} << out << 0.0
                                  << kEnd << 1 << "\"missing.mp4\" (clip 2 of 3): the clip cannot be read";
    QTest::newRow("transport stream") << QStringList{m_clips[0], path("clip.ts")} << out << 0.0 << kEnd << 1
                                      << "\"clip.ts\" (clip 2 of 2): only MP4 clips can be saved as one trip";
    QTest::newRow("empty part of one clip")
        << QStringList{m_clips[1]} << out << 2.0 << 2.0 << -1 << "the part to save is empty";
    QTest::newRow("in point past the first clip")
        << trip << out << 5.0 << kEnd << -1 << "the part to save is empty";
    QTest::newRow("out point at the last clip's start")
        << trip << out << 0.0 << 0.0 << -1 << "the part to save is empty";
    QTest::newRow("folder missing") << trip << path("no such folder/trip.mp4") << 0.0 << kEnd << -1
                                    << "the folder does not exist";
}

void TestTripSaver::refusesBadRequests() {
    QFETCH(QStringList, trip);
    QFETCH(QString, target);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, refusedClip);
    QFETCH(QString, error);

    std::vector<std::string> paths;
    for (const QString& clip : trip)
        paths.push_back(clip.toStdString());
    const TripResult result = TripSaver::save({paths, target.toStdString(), from, to});
    QVERIFY(!result.ok);
    QCOMPARE(QString::fromStdString(result.error), error);
    QCOMPARE(result.refusedClip, refusedClip);
    for (int i = 0; i < m_clips.size(); ++i)
        QCOMPARE(checksum(m_clips[i]), m_sums[i]);
    if (!target.isEmpty() && !m_clips.contains(target))
        expectNothingAt(target);
}

void TestTripSaver::unwritableFolderLeavesNothing() {
    // Run as a user without write access to the folder (root writes anywhere).
    const QString folder = path("read-only");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
    const QString target = folder + "/trip.mp4";
    const QByteArray answer = inChild([&]() -> QByteArray {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "skip: cannot drop root";
        const TripResult result = TripSaver::save({clips({0, 1, 2}), target.toStdString()});
        return QByteArray(result.ok ? "ok" : "failed") + "|" + QByteArray::fromStdString(result.error);
    });
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0); // so that the folder can be removed
    if (answer.startsWith("skip"))
        QSKIP(answer.constData());
    QCOMPARE(answer, QByteArray("failed|the folder cannot be written to"));
    expectNothingAt(target);
}

void TestTripSaver::fullDiskLeavesNothing() {
    // A 64 KiB tmpfs, mounted in a mount namespace of the child's own: the trip (about 100 KB) does not fit.
    const QString folder = path("small-disk");
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + "/trip.mp4";
    const QByteArray answer = inChild([&]() -> QByteArray {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("kestrun-small", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
            return "skip: cannot mount a small disk here";
        const TripResult result = TripSaver::save({clips({0, 1, 2}), target.toStdString()});
        const bool left = !QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
        return QByteArray(result.ok ? "ok" : "failed") + "|" + QByteArray::fromStdString(result.error) +
               (left ? "|left a file" : "");
    });
    if (answer.startsWith("skip"))
        QSKIP(answer.constData());
    QCOMPARE(answer, QByteArray("failed|the disk is full"));
    expectNothingAt(target);
}

void TestTripSaver::cancelLeavesNothing() {
    const QString target = path("cancelled trip.mp4");
    {
        // Cancelled in the middle clip.
        SaveCancel cancel;
        const TripResult result = TripSaver::save(
            {clips({0, 1, 2}), target.toStdString()},
            [&](double p) {
                if (p > 0.5)
                    cancel.cancel();
            },
            &cancel);
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.error), QString("saving was cancelled"));
        expectNothingAt(target);
    }
    {
        SaveCancel cancel;
        QVERIFY(cancel.cancel());
        const TripResult result = TripSaver::save({clips({0, 1, 2}), target.toStdString()}, {}, &cancel);
        QCOMPARE(QString::fromStdString(result.error), QString("saving was cancelled"));
        expectNothingAt(target);
    }
    for (int i = 0; i < m_clips.size(); ++i)
        QCOMPARE(checksum(m_clips[i]), m_sums[i]);
}

QTEST_GUILESS_MAIN(TestTripSaver)
#include "tst_tripsaver.moc"
