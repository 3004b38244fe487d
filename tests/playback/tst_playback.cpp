// The playback module with real engines and tiny generated media, under the offscreen platform with no
// audio device.
#include "AppManager.h"
#include "AppResources.h"
#include "MediaTrackReader.h"
#include "MyCache.h"
#include "MyCustomSlider.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "PlatformEngine.h"
#include "SettingsStore.h"
#include "SpeedPlayerViewController.h"
#include "TestFiles.h"
#include "VideoViewController.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"
#include "VoiceViewController.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <QWheelEvent>
#include <filesystem>

namespace {

// Records each callback the video view makes into one log shared with the other recorders,
// prefixed with its name, so the order across modules can be checked; ticks and durations also
// keep the seconds passed.
class RecordingModule : public QObject, public CVModuleProtocol {
public:
    RecordingModule(QString name, QStringList& log)
        : m_name(std::move(name))
        , m_log(log) {}
    // Answers yes for every operation so the view makes each call and the log shows all of them.
    bool implementsOperation(Operation) const override { return true; }
    void dataLogicProcessOfViodePath(const std::optional<QString>& path) override {
        // Only the part after the last slash is logged, so the log does not depend on the
        // temporary folder; no path logs "(nothing)".
        m_log << m_name + ":path " + path.value_or("(nothing)").section('/', -1);
    }
    void updateDataByCurrentTime(double seconds) override {
        m_log << m_name + ":tick";
        ticks << seconds;
    }
    void videoAllTime(double seconds) override {
        m_log << m_name + ":duration";
        durations << seconds;
    }
    void videoEnd() override { m_log << m_name + ":end"; }
    // Logged as clear, the word the expected logs use for this call.
    void playNext(bool) override { m_log << m_name + ":clear"; }
    QList<double> ticks;
    QList<double> durations;

private:
    QString m_name;
    // A reference: the log belongs to Recorders, which must outlive every module writing to it.
    QStringList& m_log;
};

// The three modules of the main window as recorders, wired to the video view as the layout wires them.
struct Recorders {
    // Five delegates, three recorders: display takes speed and clear, list takes gps info and the
    // end, so their lines appear under those names.
    explicit Recorders(VideoViewController& video) {
        video.gpsDelegate.set(&map);
        video.gpsInfoDelegate.set(&list);
        video.speedDelegate.set(&display);
        video.clearDelegate.set(&display);
        video.videoEndDelegate.set(&list);
    }
    // Declared before the modules, so it is built before they bind their references to it; moving
    // it below them would hand them an unconstructed list.
    QStringList log;
    RecordingModule map{"map", log};
    RecordingModule list{"list", log};
    RecordingModule display{"display", log};
};

// The log with repeated ticks collapsed, so the order can be compared.
QStringList collapsed(const QStringList& log) {
    QStringList out;
    for (const QString& line : log) {
        // Only a tick line already in the output is dropped; every other line is kept even when
        // repeated, so map:tick, list:tick, map:tick collapses to map:tick, list:tick.
        if (!(line.endsWith(":tick") && out.contains(line)))
            out << line;
    }
    return out;
}

// Dismisses the error alerts of `video` as the user would, with the alert's button.
void closeAlerts(QWidget& video) {
    // Only visible alerts with buttons are clicked, each with its first button, as a user's click
    // would.
    for (QMessageBox* alert : video.findChildren<QMessageBox*>()) {
        if (alert->isVisible() && !alert->buttons().isEmpty())
            QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
    }
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private:
    // Used as the config home in initTestCase, so the settings the tests write stay out of the
    // user's own.
    QTemporaryDir m_config;
    // Holds the media made in initTestCase; both folders go when the test object is destroyed.
    QTemporaryDir m_media;

    QString media(const QString& name) const { return m_media.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(media(name)); }

    // The output path is appended as ffmpeg's last argument; a failure records ffmpeg's error text
    // and leaves this helper only, so initTestCase goes on to the next file.
    void make(const QString& name, const QStringList& arguments) {
        QString error;
        QVERIFY2(TestFiles::runFfmpeg(arguments + QStringList{media(name)}, &error), qPrintable(error));
    }

    // `video` shown in a window of its own and playing `name` with its picture up.
    bool showPlaying(VideoViewController& video, const QString& name) {
        // Waits up to 30 s: for a transport stream until VLC shows a picture, otherwise until the
        // platform engine plays, and in both until the length is known; false if the window never
        // appears.
        video.resize(480, 320);
        video.show();
        if (!QTest::qWaitForWindowExposed(&video))
            return false;
        video.initAssetData(url(name));
        return QTest::qWaitFor(
            [&] {
                if (video.isTSvideo())
                    return video.vlcEngine()->isPictureShown() && video.duration() > 0;
                return video.platformEngine()->isPlaying() && video.duration() > 0;
            },
            30000);
    }

    // A rate chosen in the speed popover with the mouse, as the user chooses it: the popover's button at
    // `index` (0: 4x, 1: 2x, 2: 1x, 3: 0.5x, 4: 0.25x). `video` is shown.
    static bool chooseSpeed(VideoViewController& video, int index) {
        // The popover appears after the click, so its visibility and its window are awaited before
        // a rate button is clicked; it is closed afterwards.
        QTest::mouseClick(video.playSpeedButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return video.openPopover() && video.openPopover()->isVisible(); }))
            return false;
        auto* speed = video.openPopover()->findChild<SpeedPlayerViewController*>();
        if (!speed || !QTest::qWaitForWindowExposed(video.openPopover()))
            return false;
        QTest::mouseClick(speed->buttons().at(index), Qt::LeftButton);
        video.openPopover()->close();
        return true;
    }

    // The transport bar's button with `name` as its accessible name.
    static QToolButton* barButton(const VideoViewController& video, const QString& name) {
        // Searches every tool button under the control view; nullptr when no name matches, which
        // callers check.
        for (QToolButton* button : video.controlView()->findChildren<QToolButton*>()) {
            if (button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        // Set before resetShared so the shared store is opened again under the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SettingsStore::resetShared();
        // Two seconds of 128x72 at 10 frames per second with a key frame every 10 frames, one a
        // second; codec and container are added per file.
        const QStringList video{"-f",       "lavfi",   "-i", "testsrc=size=128x72:rate=10:duration=2",
                                "-pix_fmt", "yuv420p", "-g", "10"};
        make("h264.mp4", video + QStringList{"-c:v", "libx264"});
        // The same HEVC stream in several containers and with either tag, so engineChoice can tell
        // apart what decides the engine.
        make("HEVC.MP4",
             video + QStringList{"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none"});
        make("hvc1.mov",
             video + QStringList{"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none"});
        make("hev1.mov",
             video + QStringList{"-c:v", "libx265", "-tag:v", "hev1", "-x265-params", "log-level=none"});
        make("hevc.ts",
             video + QStringList{"-c:v", "libx265", "-x265-params", "log-level=none", "-f", "mpegts"});
        make("h264.ts", video + QStringList{"-c:v", "libx264", "-f", "mpegts"});
        const QStringList sixSeconds{"-f",       "lavfi",   "-i", "testsrc=size=128x72:rate=10:duration=6",
                                     "-pix_fmt", "yuv420p", "-g", "10"};
        make("h264-6s.mp4", sixSeconds + QStringList{"-c:v", "libx264"});
        make("hevc-6s.ts",
             sixSeconds + QStringList{"-c:v", "libx265", "-x265-params", "log-level=none", "-f", "mpegts"});
        // An intact container whose video the platform engine has no decoder for.
        make("utvideo.avi", video + QStringList{"-c:v", "utvideo"});
        make("audio.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1"});
        make("audio.mp4",
             {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1", "-c:a", "aac"});
        QFile corrupt(media("corrupt.mp4"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        // 4096 copies of one byte: a file that exists but has no media structure, for the
        // damaged-file alert.
        corrupt.write(QByteArray(4096, '\x5a'));
    }

    void engineChoice_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("vlc");
        QTest::newRow("H.264 MP4") << "h264.mp4" << false;
        QTest::newRow("HEVC hvc1 named .MP4") << "HEVC.MP4" << false;
        // Which engine plays each file: VLC for hvc1 in .mov, an HEVC transport stream and audio
        // outside MP4; the platform engine for the rest, a missing or corrupt file included.
        QTest::newRow("HEVC hvc1 in .mov") << "hvc1.mov" << true;
        QTest::newRow("HEVC hev1 in .mov") << "hev1.mov" << false;
        QTest::newRow("HEVC transport stream") << "hevc.ts" << true;
        QTest::newRow("H.264 transport stream") << "h264.ts" << false;
        QTest::newRow("lone audio track, not MP4") << "audio.wav" << true;
        QTest::newRow("lone audio track, MP4") << "audio.mp4" << false;
        QTest::newRow("missing") << "missing.ts" << false;
        QTest::newRow("corrupt") << "corrupt.mp4" << false;
    }
    void engineChoice() {
        QFETCH(QString, file);
        QFETCH(bool, vlc);
        // The choice takes both the URL and the tracks read from the file itself.
        QCOMPARE(MediaTrackReader::playsInVlcEngine(url(file), MediaTrackReader::tracks(media(file))), vlc);
    }

    void hevcTest_data() {
        using T = MediaTrack::Type;
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("codecs");
        QTest::addColumn<bool>("hevc");
        QTest::newRow("no tracks") << QList<int>{} << QStringList{} << false;
        QTest::newRow("audio then hvc1")
            << QList<int>{int(T::Audio), int(T::Video)} << QStringList{"", "hvc1"} << true;
        // Only the first video track counts: an avc1 track before an hvc1 one means not HEVC.
        QTest::newRow("first video decides")
            << QList<int>{int(T::Video), int(T::Video)} << QStringList{"avc1", "hvc1"} << false;
        QTest::newRow("only other tracks") << QList<int>{int(T::Other)} << QStringList{""} << false;
        QTest::newRow("two audio tracks")
            << QList<int>{int(T::Audio), int(T::Audio)} << QStringList{"", ""} << false;
    }
    void hevcTest() {
        QFETCH(QList<int>, types);
        QFETCH(QStringList, codecs);
        QFETCH(bool, hevc);
        std::vector<MediaTrack> tracks;
        for (int i = 0; i < types.size(); ++i)
            tracks.push_back({MediaTrack::Type(types[i]), codecs[i], QSize()});
        QCOMPARE(MediaTrackReader::isVideoHevc(tracks), hevc);
        // isMp4 looks at the file's own suffix without regard to case; a folder named .mp4 does
        // not count.
        QVERIFY(MediaTrackReader::isMp4(QUrl("file:///a/b.Mp4")));
        QVERIFY(!MediaTrackReader::isMp4(QUrl("file:///a.mp4/b.ts")));
    }

    void vlcOptions() {
        // The exact list is pinned, so any change to the libVLC options must change this line too.
        QCOMPARE(VlcEngine::playerOptions(), (QStringList{"--network-caching=400", "--clock-jitter=400"}));
    }

    void vlcJumpRule_data() {
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("now");
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("jump");
        // The jump is whole seconds from now to target, cut toward zero: 30 - 10 = 20, 5.5 - 10 =
        // -4.5 gives -4, and 10.7 - 10.2 gives 0.
        QTest::newRow("forward") << 30.0 << 10.0 << qint64(-50000) << 60.0 << 20;
        QTest::newRow("backward") << 5.5 << 10.0 << qint64(-50000) << 60.0 << -4;
        QTest::newRow("same second") << 10.7 << 10.2 << qint64(-50000) << 60.0 << 0;
        // A jump never reaches the end: 60 from 10 gives 49, one second short, while 58 gives 48
        // as it is already short of that; with 49.5 s remaining from 10.5, 59 gives 48.5 cut to
        // 48.
        QTest::newRow("to the very end") << 60.0 << 10.0 << qint64(-50000) << 60.0 << 49;
        QTest::newRow("just short of the end") << 58.0 << 10.0 << qint64(-50000) << 60.0 << 48;
        QTest::newRow("positive remaining") << 59.0 << 10.5 << qint64(49500) << 60.0 << 48;
        // The target was worked out from a reading of the time a moment earlier than `now`.
        QTest::newRow("a millisecond short of five forward") << 15.0 << 10.001 << qint64(-50000) << 60.0 << 5;
        QTest::newRow("a millisecond short of five back") << 5.0 << 9.999 << qint64(-50000) << 60.0 << -5;
        QTest::newRow("a tenth short of five") << 15.0 << 10.1 << qint64(-50000) << 60.0 << 4;
    }
    void vlcJumpRule() {
        QFETCH(double, target);
        QFETCH(double, now);
        QFETCH(qint64, remainingMs);
        QFETCH(double, duration);
        QFETCH(int, jump);
        QCOMPARE(VlcEngine::jumpSeconds(target, now, remainingMs, duration), jump);
    }

    void platformEnginePlaysWithFractionalSeconds() {
        VideoViewController video;
        video.resize(480, 320);
        video.show();
        Recorders recorders(video);
        QStringList& log = recorders.log;
        RecordingModule& map = recorders.map;
        RecordingModule& display = recorders.display;

        // The first file clears the display, then every module hears the path, then the length,
        // then ticks, and only the list hears the end.
        video.initAssetData(url("h264.mp4"));
        QVERIFY(!video.isTSvideo());
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("list:end"), 30000);
        QCOMPARE(collapsed(log),
                 (QStringList{"display:clear", "map:path h264.mp4", "list:path h264.mp4",
                              "display:path h264.mp4", "display:duration", "map:duration", "list:duration",
                              "map:tick", "list:tick", "display:tick", "list:end"}));
        QCOMPARE(log.count("list:end"), 1);
        QCOMPARE(display.durations, QList<double>{2.0});
        // The platform engine reports fractions of a second, so at least one tick is not whole.
        QVERIFY(std::any_of(map.ticks.begin(), map.ticks.end(), [](double t) { return t != std::floor(t); }));
        QCOMPARE(video.totalTimeField()->text(), QString("00:02"));
        // Closing brings back the logo, resets the total time and disables play, with no file
        // left.
        video.close();
        QVERIFY(video.logoImage()->isVisibleTo(&video));
        QCOMPARE(video.totalTimeField()->text(), QString("00:00"));
        QVERIFY(!video.playButton()->isEnabled()); // nothing to play or pause any more
    }

    // Opened paused at a second (as the next start resumes a file): the bar's knob stands at that second
    // once the engine knows the length, with the time label, in either engine.
    void aFileOpenedPausedAtASecondShowsItOnTheBar_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("VLC engine") << "hevc-6s.ts";
        QTest::newRow("platform engine") << "h264-6s.mp4";
    }
    void aFileOpenedPausedAtASecondShowsItOnTheBar() {
        QFETCH(QString, name);
        VideoViewController video;
        video.resize(480, 320);
        video.show();
        // The file is opened paused at 3 s through its cache key; the knob must stand at half of
        // the 6 s bar, within 5 percent, once the length is known.
        video.resumeFileAt(MyCache::fileKey(url(name)), 3);
        QTRY_COMPARE_WITH_TIMEOUT(video.totalTimeField()->text(), QString("00:06"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(video.currentTimeField()->text(), QString("00:03"), 20000);
        MyCustomSlider* bar = video.timeSlider();
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(double(bar->value()) / bar->maximum() - 0.5) < 0.05,
                                  qPrintable(QString::number(bar->value())), 20000);
        video.close();
    }

    void vlcEnginePlaysWithWholeSeconds() {
        VideoViewController video;
        video.resize(480, 320);
        video.show();
        // The test needs libVLC at run time; without it this check fails rather than skips.
        QVERIFY(video.vlcEngine()->isAvailable());
        Recorders recorders(video);
        QStringList& log = recorders.log;
        RecordingModule& map = recorders.map;

        video.initAssetData(url("hevc.ts"));
        QVERIFY(video.isTSvideo());
        // Right after opening no picture counts as shown; it must count as shown within 3 s of the
        // first tick.
        QVERIFY(!video.vlcEngine()->isPictureShown()); // until half a second after the first report
        QTRY_VERIFY_WITH_TIMEOUT(!map.ticks.isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(video.vlcEngine()->isPictureShown(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("list:end"), 30000);
        QCOMPARE(collapsed(log).mid(0, 4), (QStringList{"display:clear", "map:path hevc.ts",
                                                        "list:path hevc.ts", "display:path hevc.ts"}));
        // VLC reports whole seconds only, so every tick equals its own rounding.
        for (double t : map.ticks)
            QCOMPARE(t, std::round(t));
        QCOMPARE(log.count("list:end"), 1);
        QVERIFY(!video.vlcEngine()->surface()->currentFrame().isNull()); // frames reached the view
        video.close();
    }

    void vlcSeekToTheEndLandsBeforeIt() {
        VideoViewController video;
        video.show();
        Recorders recorders(video);
        video.initAssetData(url("hevc-6s.ts"));
        QTRY_VERIFY_WITH_TIMEOUT(video.vlcEngine()->isPlaying() && video.duration() > 0, 30000);
        // Paused early so a later resume can only come from the seek; from below 3 s the jump to
        // the end is a long one.
        video.execPlayOrPause();
        QTRY_VERIFY(!video.vlcEngine()->isPlaying());
        const double from = video.currentTime();
        QVERIFY2(from < 3, qPrintable(QString::number(from)));
        // Asking for the full length: VLC plays on after the seek and lands 0.5 to 2.5 s before
        // the end, and the three modules get the same last tick.
        video.setCurrentTime(video.duration());
        QTRY_VERIFY(video.vlcEngine()->isPlaying()); // a VLC seek always plays on
        // It lands about one second before the end, and every module hears of it at once.
        const double landed = recorders.map.ticks.last();
        QVERIFY2(landed >= video.duration() - 2.5 && landed <= video.duration() - 0.5,
                 qPrintable(QString::number(landed)));
        QCOMPARE(recorders.display.ticks.last(), landed);
        QCOMPARE(recorders.list.ticks.last(), landed);
        QTRY_VERIFY(video.currentTime() >= video.duration() - 2.5);
        video.close();
    }

    void namesThatAreNotUtf8Play_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("vlc");
        QTest::newRow("platform engine") << "h264.mp4" << false;
        QTest::newRow("VLC engine") << "hevc.ts" << true;
    }
    void namesThatAreNotUtf8Play() {
        QFETCH(QString, file);
        QFETCH(bool, vlc);
        // "caf\xe9" in Latin-1, as an old camera or card reader may name it.
        const QByteArray name =
            QFile::encodeName(m_media.path()) + "/caf\xe9." + file.section('.', -1).toLatin1();
        // std::filesystem takes the bytes as they are, so the file on disk has a name that is not
        // valid UTF-8.
        std::filesystem::copy_file(QFile::encodeName(media(file)).toStdString(), name.toStdString(),
                                   std::filesystem::copy_options::overwrite_existing);
        // The URL is built from the raw bytes; the file must play through to the end with no alert
        // in either engine.
        const QUrl url = MyCache::urlOfLocalFile(name);
        VideoViewController video;
        video.show();
        Recorders recorders(video);
        QSignalSpy alerts(&video, &VideoViewController::alertShown);
        video.initAssetData(url);
        QCOMPARE(video.isTSvideo(), vlc);
        QTRY_VERIFY_WITH_TIMEOUT(recorders.log.contains("list:end"), 30000);
        QCOMPARE(alerts.size(), 0);
        QVERIFY(!recorders.map.ticks.isEmpty());
        video.close();
        // Removed so the next row starts without it; overwrite_existing above also covers a
        // leftover.
        std::filesystem::remove(name.toStdString());
    }

    void vlcLengthReachesTheBarAndTheModules() {
        VideoViewController video;
        video.show();
        Recorders recorders(video);
        video.initAssetData(url("hevc-6s.ts"));
        // libVLC learns the length after the file has started: it is passed on as soon as it is known.
        QTRY_COMPARE_WITH_TIMEOUT(video.totalTimeField()->text(), QString("00:06"), 30000);
        // Once the label shows 6 s, each module's latest length is 6, so none of them missed the
        // report that came after the start.
        QCOMPARE(recorders.display.durations.last(), 6.0);
        QCOMPARE(recorders.map.durations.last(), 6.0);
        QCOMPARE(recorders.list.durations.last(), 6.0);
        video.close();
    }

    void vlcCloseLeavesNoFrame() {
        VideoViewController video;
        video.show();
        video.initAssetData(url("hevc.ts"));
        QTRY_VERIFY_WITH_TIMEOUT(!video.vlcEngine()->surface()->currentFrame().isNull(), 30000);
        video.close();
        // Close drops the surface's last frame and the shown flag, and the logo returns.
        QVERIFY(video.vlcEngine()->surface()->currentFrame().isNull());
        QVERIFY(!video.vlcEngine()->isPictureShown());
        QVERIFY(video.logoImage()->isVisibleTo(&video));
    }

    void pausedSeekWithTheMouseReachesEveryModule() {
        QWidget window;
        // The layout gives the video a parent, and the window on the stack deletes it at the end.
        auto* layout = new QVBoxLayout(&window);
        auto* video = new VideoViewController;
        layout->addWidget(video);
        window.resize(640, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Recorders recorders(*video);
        video->initAssetData(url("h264-6s.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(video->platformEngine()->isPlaying() && video->duration() > 0, 30000);
        QTest::mouseClick(video->playButton(), Qt::LeftButton);
        QTRY_VERIFY(!video->platformEngine()->isPlaying());

        // Press at 20 %, drag to 80 %, release: the knob and the elapsed time follow the mouse, every module
        // hears of the new place, and the paused file stays paused.
        MyCustomSlider* slider = video->timeSlider();
        // A point at a fraction of the slider's width, halfway down its height.
        const auto at = [slider](double fraction) {
            return QPoint(qRound(slider->width() * fraction), slider->height() / 2);
        };
        QTest::mousePress(slider, Qt::LeftButton, {}, at(0.2));
        QVERIFY(slider->isSliderDown());
        // The bound 0.81 rather than 0.8 lets the last step run even if adding 0.1 five times
        // lands a hair above 0.8.
        for (double f = 0.3; f <= 0.81; f += 0.1)
            QTest::mouseMove(slider, at(f));
        // The knob follows the mouse while the button is still down, before any release.
        QVERIFY2(std::abs(slider->value() / double(slider->maximum()) - 0.8) < 0.05,
                 qPrintable(QString::number(slider->value())));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at(0.8));
        QVERIFY(!slider->isSliderDown());
        for (RecordingModule* module : {&recorders.map, &recorders.list, &recorders.display}) {
            QVERIFY(!module->ticks.isEmpty());
            // The release seeks to 80 % of 6 s, 4.8 s, and every module gets it at once.
            QCOMPARE(std::floor(module->ticks.last()), 4.0); // 80 % of 6 s, in whole seconds
        }
        QCOMPARE(video->currentTimeField()->text(), QString("00:04"));
        // Waited past half a second so a late resume would show; the file must still be paused.
        QTest::qWait(600);
        QVERIFY(!video->platformEngine()->isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(qRound(video->currentTime()), 4, 5000);
        // The wheel seeks too, and the file stays paused.
        const qsizetype ticks = recorders.map.ticks.size();
        // Eight notches down at the slider's middle; three sends move the knob back by up to three
        // pages, so the last tick falls below 4 s while the file stays paused.
        QWheelEvent wheel(QPointF(at(0.5)), slider->mapToGlobal(QPointF(at(0.5))), {}, QPoint(0, -8 * 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        for (int i = 0; i < 3; ++i) // a wheel event moves the knob by a page at most
            QApplication::sendEvent(slider, &wheel);
        QVERIFY(recorders.map.ticks.size() > ticks);
        QVERIFY2(recorders.map.ticks.last() < 4, qPrintable(QString::number(recorders.map.ticks.last())));
        QCOMPARE(recorders.display.ticks.last(), recorders.map.ticks.last());
        QVERIFY(!video->platformEngine()->isPlaying());
        video->close();
    }

    // A click on the seek bar of a paused transport stream moves it and leaves it paused, as with the
    // platform engine; the play button keeps offering to play (libVLC reports buffering after the seek).
    void vlcPausedSeekStaysPaused() {
        VideoViewController video;
        QVERIFY(showPlaying(video, "hevc-6s.ts"));
        // The play button's accessible name says what a click will do: Pause while playing, Play
        // while paused.
        QTRY_COMPARE(video.playButton()->accessibleName(), QString("Pause"));
        QTest::mouseClick(video.playButton(), Qt::LeftButton);
        QTRY_VERIFY(!video.vlcEngine()->isPlaying());
        QTRY_COMPARE(video.playButton()->accessibleName(), QString("Play"));
        MyCustomSlider* slider = video.timeSlider();
        QTest::mouseClick(slider, Qt::LeftButton, {},
                          QPoint(qRound(slider->width() * 0.8), slider->height() / 2));
        // 80 % of 6 s is 4.8 s; VLC jumps whole seconds, so reaching 4 is enough.
        QTRY_VERIFY_WITH_TIMEOUT(video.vlcEngine()->currentTime() >= 4, 5000); // whole-second jumps
        const double landed = video.vlcEngine()->currentTime();
        QTest::qWait(1500);
        // The time has not moved in 1.5 s, so the seek left the stream paused.
        QCOMPARE(video.vlcEngine()->currentTime(), landed);
        QVERIFY(!video.vlcEngine()->isPlaying());
        QCOMPARE(video.playButton()->accessibleName(), QString("Play"));
        // Play goes on from there.
        QTest::mouseClick(video.playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(video.vlcEngine()->currentTime() > landed, 5000);
        QCOMPARE(video.playButton()->accessibleName(), QString("Pause"));
        video.close();
    }

    // Dragging the knob of a playing transport stream: the knob follows the mouse, and once let go the
    // stream plays on from there without the knob falling back.
    void vlcDragPlaysOnFromTheKnob() {
        VideoViewController video;
        QVERIFY(showPlaying(video, "hevc-6s.ts"));
        MyCustomSlider* slider = video.timeSlider();
        const auto at = [slider](double fraction) {
            return QPoint(qRound(slider->width() * fraction), slider->height() / 2);
        };
        QTest::mousePress(slider, Qt::LeftButton, {}, at(0.1));
        for (double f = 0.15; f <= 0.71; f += 0.05) {
            QTest::mouseMove(slider, at(f));
            QTest::qWait(40);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at(0.7));
        // 0.7 of 6 s is 4.2 s; for 1.2 s after release the knob must never fall more than 1.5 s
        // below it.
        const double target = 0.7 * video.duration();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1200) {
            QTest::qWait(50);
            const double knob = video.duration() * slider->value() / slider->maximum();
            QVERIFY2(knob > target - 1.5,
                     qPrintable(QString("knob at %1 s, let go at %2 s").arg(knob).arg(target)));
        }
        // Then the stream itself reaches that place within 1.5 s and plays on.
        QTRY_VERIFY(std::abs(video.vlcEngine()->currentTime() - target) < 1.5);
        QVERIFY(video.vlcEngine()->isPlaying());
        video.close();
    }

    void everySecondReachesTheModulesAtFourTimesTheSpeed_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("platform engine") << "h264-6s.mp4";
        QTest::newRow("VLC engine") << "hevc-6s.ts";
    }
    void everySecondReachesTheModulesAtFourTimesTheSpeed() {
        QFETCH(QString, file);
        VideoViewController video;
        video.resize(640, 420);
        video.show();
        QVERIFY(QTest::qWaitForWindowExposed(&video));
        Recorders recorders(video);
        // The rate is chosen before any file, so it must carry into the file opened below.
        QVERIFY(chooseSpeed(video, 0)); // 4x
        QCOMPARE(video.currentRate(), 4.0);

        video.initAssetData(url(file));
        QTRY_VERIFY_WITH_TIMEOUT(recorders.log.contains("list:end"), 30000);
        // The whole seconds seen by the display; each of 1 to 5 must be there even at four times
        // the speed.
        QSet<int> seconds;
        for (double t : recorders.display.ticks)
            seconds << int(t);
        for (int second = 1; second <= 5; ++second)
            QVERIFY2(seconds.contains(second), qPrintable(QString("second %1 left out").arg(second)));
        QVERIFY(chooseSpeed(video, 2)); // 1x again
        video.close();
        // speedPopover expects the stored speed tag to be 0, so it is put back.
        AppManager::sharedManager().setSpeedPlay(0); // as at start-up, for the popover's own test
    }

    void alerts_data() {
        QTest::addColumn<QUrl>("file");
        QTest::addColumn<int>("kind");
        // Alert kinds as the view emits them: 3 for a missing file, 2 for a damaged one, 1 for a
        // file without a decoder and for a failing network load.
        QTest::newRow("missing file") << QUrl::fromLocalFile("/nonexistent/kestrun/clip.mp4") << 3;
        QTest::newRow("damaged file") << QUrl::fromLocalFile("corrupt.mp4") << 2;
        QTest::newRow("intact file, no decoder") << QUrl::fromLocalFile("utvideo.avi") << 1;
        QTest::newRow("other load failure") << QUrl("http://127.0.0.1:9/clip.mp4") << 1;
    }
    void alerts() {
        QFETCH(QUrl, file);
        QFETCH(int, kind);
        // Bare names in the table are made into paths in the media folder, which is only known at
        // run time.
        if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isRelative())
            file = url(file.toLocalFile());
        VideoViewController video;
        video.show();
        QSignalSpy alerts(&video, &VideoViewController::alertShown);
        video.initAssetData(file);
        QTRY_COMPARE_WITH_TIMEOUT(alerts.size(), 1, 30000);
        QCOMPARE(alerts.first().first().toInt(), kind);
        auto* alert = video.findChild<QMessageBox*>();
        QVERIFY(alert);
        const QString name = file.fileName();
        // The alert's text must name the file that failed.
        QVERIFY2(alert->informativeText().contains(name), qPrintable(alert->informativeText()));
        closeAlerts(video);
        QVERIFY(!video.isAddVideoFile());
        QVERIFY(video.logoImage()->isVisibleTo(&video));
        // After the alert the failed file stays in the platform engine; the first close leaves no
        // file in either engine.
        QVERIFY(video.platformEngine()->hasFile()); // the failed file is still in its engine
        video.close();                              // and the next close resets it
        QVERIFY(!video.platformEngine()->hasFile() && !video.vlcEngine()->hasFile());
        // The application keeps working: the next file plays.
        video.close();
        video.initAssetData(url("h264.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(video.platformEngine()->isPlaying(), 30000);
        video.close();
    }

    void vlcErrorStateIsKindThree() {
        // libVLC's error state (here: a file that is gone by the time the engine opens it).
        VlcEngine engine;
        QSignalSpy failed(&engine, &PlaybackEngine::failed);
        // The file was never made, so VLC fails and the engine reports MissingFile within 30 s.
        engine.open(QUrl::fromLocalFile(media("gone.ts")), 1.0f, 0.0f);
        QVERIFY(failed.wait(30000));
        QCOMPARE(failed.first().first().toInt(), int(PlaybackEngine::MissingFile));
        engine.close();
    }

    void fileWithoutVideoIsOnlyLogged() {
        VideoViewController video;
        QSignalSpy alerts(&video, &VideoViewController::alertShown);
        QSignalSpy noVideo(&video, &VideoViewController::noVideoTrack);
        video.initAssetData(url("audio.mp4"));
        // The no-video signal comes during initAssetData itself; the 200 ms wait shows that no
        // alert follows.
        QCOMPARE(noVideo.size(), 1);
        QTest::qWait(200);
        QCOMPARE(alerts.size(), 0);
        video.close();
    }

    void rateCarriesToTheNextFile() {
        VideoViewController video;
        video.resize(640, 420);
        video.show();
        QVERIFY(QTest::qWaitForWindowExposed(&video));
        video.initAssetData(url("h264.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(video.platformEngine()->isPlaying(), 30000);
        QVERIFY(chooseSpeed(video, 1)); // 2x
        QTRY_COMPARE(video.platformEngine()->rate(), 2.0f);
        video.close();
        video.initAssetData(url("hevc.ts"));
        // The 2x rate is kept across close and applies to the VLC engine of the next file.
        QCOMPARE(video.currentRate(), 2.0);
        QTRY_VERIFY_WITH_TIMEOUT(video.vlcEngine()->isPlaying(), 30000);
        QCOMPARE(video.vlcEngine()->rate(), 2.0f);
        QVERIFY(chooseSpeed(video, 2)); // 1x again
        QTRY_COMPARE(video.vlcEngine()->rate(), 1.0f);
        video.close();
        AppManager::sharedManager().setSpeedPlay(0);
    }

    void speedPopover() {
        QCOMPARE(AppManager::sharedManager().speedPlay(), 0);
        {
            SpeedPlayerViewController speed;
            // The stored tag is 0 here, so no button starts checked.
            QCOMPARE(speed.checkedTags(), QList<int>{}); // nothing chosen in this run yet
            QSignalSpy chosen(&speed, &SpeedPlayerViewController::currentSelectPlaySpeed);
            // The fifth button gives 0.25x and carries tag 5; the setting stores the tag, not the
            // rate.
            speed.buttons().at(4)->click();
            QCOMPARE(chosen.first().first().toDouble(), 0.25);
            QCOMPARE(speed.checkedTags(), QList<int>{5});
        }
        QCOMPARE(SettingsStore::shared().value("userPlaySpeed").toDouble(), 5.0); // the tag, not the rate
        QCOMPARE(AppManager::sharedManager().speedPlay(), 5);
        // A new popover reads the stored tag back and checks that button.
        SpeedPlayerViewController again;
        QCOMPARE(again.checkedTags(), QList<int>{5});
        QCOMPARE(SpeedPlayerViewController::pictureName(0.25), QString("0.25"));
        // An unknown tag gives the normal rate 1.0.
        QCOMPARE(SpeedPlayerViewController::rateForTag(9), 1.0);
    }

    void volumePopover() {
        SettingsStore::shared().remove("volume");
        VoiceViewController voice;
        // With no stored volume the slider starts at 0; 40 on the slider is stored and reported as
        // 0.4.
        QCOMPARE(voice.slider()->value(), 0); // silent until the slider is moved
        QSignalSpy changed(&voice, &VoiceViewController::userChangeVolume);
        voice.slider()->setValue(40);
        QCOMPARE(SettingsStore::shared().floatValue("volume"), 0.4f);
        QCOMPARE(changed.first().first().toDouble(), 0.4);
    }

    void loopToggle() {
        VideoViewController video;
        // Each click toggles the play type between 0 and 1.
        video.loopButton()->click(); // off: repeat
        QCOMPARE(AppManager::sharedManager().playType(), 1);
        video.loopButton()->click();
        QCOMPARE(AppManager::sharedManager().playType(), 0);
    }

    void keysAndFullScreen() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* video = new VideoViewController;
        layout->addWidget(video);
        window.resize(800, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        NotificationCenter::defaultCenter().post(NotificationNames::kImageChange, QSize(1440, 900));
        // The spacing follows the posted width: 1440 * 5 / 144 = 50, and the button spacing is 50.
        QCOMPARE(video->spacingNum(), 1440 * 5.0 / 144);
        QCOMPARE(video->buttonSpacing(), 50);

        // Escape outside full screen only resets the spacing.
        QTest::keyClick(video, Qt::Key_Escape);
        QVERIFY(!video->isOtherOne());
        QCOMPARE(video->parentWidget(), &window);

        // Full screen lifts the video out of its window into a window of its own; Escape puts it
        // back under the same parent and unchecks the button.
        QTest::mouseClick(video->fullButton(), Qt::LeftButton);
        QVERIFY(video->isOtherOne());
        QVERIFY(video->isWindow());
        QVERIFY(QTest::qWaitForWindowExposed(video));
        QVERIFY(video->fullButton()->isChecked());
        QVERIFY(video->controlView()->isVisibleTo(video));
        QTest::keyClick(video, Qt::Key_Escape);
        QVERIFY(!video->isOtherOne());
        QCOMPARE(video->parentWidget(), &window);
        QVERIFY(!video->fullButton()->isChecked());
        QCOMPARE(video->buttonSpacing(), 50);
    }

    void autoHideInFullScreen() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* video = new VideoViewController;
        layout->addWidget(video);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(video->playButton()->toolTip(), QString("播放/暂停")); // no table loaded: the key shows
        QTest::mouseClick(video->fullButton(), Qt::LeftButton);
        QVERIFY(video->isOtherOne());
        QVERIFY(QTest::qWaitForWindowExposed(video));
        QVERIFY(video->controlView()->isVisibleTo(video));
        // 2.5 s pass, a move extends showing by 4 s, so 2.5 s later the bar is still up and must
        // hide within 3 s more.
        QTest::qWait(2500);
        QTest::mouseMove(video->windowHandle(), QPoint(10, 10)); // a movement extends the bar by 4 s
        QTest::qWait(2500);
        QVERIFY(video->controlView()->isVisibleTo(video));
        QTRY_VERIFY_WITH_TIMEOUT(!video->controlView()->isVisibleTo(video), 3000);
        // Any movement shows the bar again at once, and leaving full screen leaves it shown.
        QTest::mouseMove(video->windowHandle(), QPoint(20, 20));
        QVERIFY(video->controlView()->isVisibleTo(video));
        QTest::mouseClick(video->fullButton(), Qt::LeftButton);
        QVERIFY(video->controlView()->isVisibleTo(video));
        QVERIFY(!video->isOtherOne());
    }

    void panels() {
        VideoViewController video;
        video.resize(640, 420);
        video.show();
        QVERIFY(QTest::qWaitForWindowExposed(&video));
        QVERIFY(video.helpDialog()->isHidden() && video.settingsDialog()->isHidden());
        // The buttons that toggle the panels start hidden; a layout that wants them shows them.
        QToolButton* help = barButton(video, "Help");
        // The settings button's accessible name is localized, so it is looked up through
        // AppResources.
        QToolButton* settings = barButton(video, AppResources::localized("设置"));
        QVERIFY(help && settings);
        QVERIFY(help->isHidden() && settings->isHidden());
        help->show();
        settings->show();
        QTest::mouseClick(help, Qt::LeftButton);
        QVERIFY(video.helpDialog()->isVisible());
        // Opening one panel hides the other; a second click on its button closes it again.
        QTest::mouseClick(settings, Qt::LeftButton); // one panel at a time
        QVERIFY(video.helpDialog()->isHidden());
        QVERIFY(video.settingsDialog()->isVisible());
        QTest::mouseClick(settings, Qt::LeftButton);
        QVERIFY(video.settingsDialog()->isHidden());
    }

    // A 200 by 20 slider has a 2-pixel track from x 10 to 190, its top at 8.5.
    void sliderTrack() { QCOMPARE(MyCustomSlider::trackRect(QSizeF(200, 20)), QRectF(10, 8.5, 180, 2)); }
};

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
