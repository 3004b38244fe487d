// How soon the window answers a key during a burst of seeks on a large file. The player as main() makes it
// (store, menus, play list, dashboard, map pages) plays a 10-minute 1080p H.264 clip of about 1.9 GB
// (25 Mbit/s, with sound and, through the track appender, a GPS track). Keys reach the real window as a
// person presses them: at set times, whether or not the window is busy (a key whose time came while the
// window was held is sent the moment it is free, and its wait counts). Each round measures:
//   f_alone          F with no seek before it: from the press until the video is a shown full-screen window
//                    of the screen's size (the window manager's answer, taken in by the event loop);
//   f_after_burst    the same, F pressed right after five quick Right presses;
//   plain_key        R (repeat, a key that does not seek) pressed right after five quick Rights: from the
//                    press until the repeat button shows it;
//   right_key        each Right of the bursts: from the press until the window has handled it;
//   burst_picture    from the last Right of a burst until a picture of its target is on screen.
// Before each measure the clip's pages are dropped from the page cache (a cold cache, as for a clip read
// from the camera's card or a disk not read lately) unless --warm-cache. Printed as min/median/max in ms;
// nothing is judged.
//
//   bench_seek_latency [--clip-dir DIR] [--rounds N] [--gap MS] [--warm-cache]
//     --clip-dir    the clip is made there once and used again by later runs (under build/, say); without
//                   it, the clip is made in a temporary folder and removed at the end
//     --rounds      rounds of the three measures (default 5)
//     --gap         milliseconds between the presses of a burst (default 80, quick presses)
// Needs ffmpeg with libx264, and a window system with a window manager, e.g.
//   Xvfb :78 -screen 0 1600x1000x24 & DISPLAY=:78 openbox & DISPLAY=:78 build/bin/bench_seek_latency
#include "AppDelegate.h"
#include "CVLayoutViewController.h"
#include "CVWindowController.h"
#include "ClipWriter.h"
#include "MyCustomSlider.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "PlayerEnvironment.h"
#include "SyntheticDrive.h"
#include "TrackAppender.h"
#include "VideoViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kPieceSeconds = 20; // encoded once, then copied kPieces times into the clip
constexpr int kPieces = 30;
constexpr int kFps = 30;
constexpr const char* kClipName = "seek-latency-1080p-25mbps-10min.mp4";
constexpr int kBurstLength = 5;              // Right presses in a burst
constexpr double kSeekStep = 5;              // seconds a Right press goes forward
constexpr double kLandingSeconds = 1.5;      // a picture this near a burst's target is the target's
constexpr int kAnswerTimeoutMs = 15000;      // longer than any answer measured is a time-out
constexpr int kSettleMs = 1500;              // plain playback between measures
constexpr double kRewindMarginSeconds = 100; // nearer the end than this, a round starts near the start

struct Options {
    QString clipDir;
    int rounds = 5;
    int gapMs = 80;
    bool warmCache = false;
};

bool parseCount(std::string_view text, int& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size() && out > 0;
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--clip-dir" && hasValue)
            options.clipDir = QFile::decodeName(argv[++i]);
        else if (arg == "--rounds" && hasValue && parseCount(argv[i + 1], options.rounds))
            ++i;
        else if (arg == "--gap" && hasValue && parseCount(argv[i + 1], options.gapMs))
            ++i;
        else if (arg == "--warm-cache")
            options.warmCache = true;
        else
            return std::nullopt;
    }
    return options;
}

bool runFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    // Made on a machine that may be busy with other work.
    ffmpeg.setChildProcessModifier([] { [[maybe_unused]] const int niceness = ::nice(10); });
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// The clip in `folder`, made when it is not there yet: a piece of test pattern and tone encoded once (x264's
// fastest preset, at the bit rate of a 1080p camera), copied end to end by the concat demuxer without
// re-encoding, then given a drive's GPS track in place. Empty when ffmpeg fails.
std::optional<QString> clipIn(const QDir& folder) {
    const QString clip = folder.filePath(kClipName);
    if (QFileInfo::exists(clip)) {
        std::printf("clip: %s (made by an earlier run)\n", qPrintable(clip));
        return clip;
    }
    std::printf("making the clip in %s...\n", qPrintable(folder.path()));
    std::fflush(stdout);
    const QString piece = folder.filePath("seek-latency-piece.mp4");
    const QString list = folder.filePath("seek-latency-pieces.txt");
    const QString part = clip + ".part";
    const auto cleanUp = [&] {
        QFile::remove(piece);
        QFile::remove(list);
        QFile::remove(part);
    };
    const QString seconds = QString::number(kPieceSeconds);
    const QString rate = QString::number(kFps);
    QStringList encode{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=" + rate + ":duration=" + seconds};
    encode += QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds};
    encode << QString("-c:v libx264 -preset ultrafast -b:v 25M -maxrate 25M -bufsize 25M -pix_fmt yuv420p "
                      "-c:a aac -b:a 64k -shortest -threads 2")
                  .split(' ');
    encode << "-g" << rate << piece; // a key frame a second, as cameras write
    if (!runFfmpeg(encode)) {
        cleanUp();
        return std::nullopt;
    }
    QFile pieces(list);
    if (!pieces.open(QIODevice::WriteOnly)) {
        cleanUp();
        return std::nullopt;
    }
    for (int i = 0; i < kPieces; ++i)
        pieces.write("file 'seek-latency-piece.mp4'\n"); // relative to the list
    pieces.close();
    if (!runFfmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", "-f", "mp4", part})) {
        cleanUp();
        return std::nullopt;
    }
    QFile::remove(piece);
    QFile::remove(list);

    SyntheticDrive drive = SyntheticDrive::world();
    drive.seconds = kPieces * kPieceSeconds;
    std::vector<ClipWriter::RecordBytes> records;
    for (const HDGPSMessage& message : drive.messages()) {
        const ClipWriter::Bytes bytes = ClipWriter::record(message);
        ClipWriter::RecordBytes record{};
        std::copy(bytes.begin(), bytes.end(), record.begin());
        records.push_back(record);
    }
    std::string error;
    int errorNumber = 0;
    if (TrackAppender::append(QFile::encodeName(part).toStdString(), records, &error, &errorNumber))
        std::printf("gps track: %zu records added\n", records.size());
    else
        std::printf("gps track: none (%s)\n", error.c_str());
    if (!QFile::rename(part, clip)) {
        cleanUp();
        return std::nullopt;
    }
    return clip;
}

// Drops the clip's pages from the page cache, so that the next reads come from the disk.
void dropFromPageCache(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd); // pages still being written are not dropped
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double msOn(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Turns the event loop until `clock` reads `ms` (at once when it is past).
void idleUntil(const QElapsedTimer& clock, double ms) {
    while (msOn(clock) < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QTest::qSleep(1);
    }
}

// Turns the event loop until `done` holds; the time on `clock` then, or nothing after `timeoutMs` more.
std::optional<double> whenOn(const QElapsedTimer& clock, const std::function<bool()>& done, int timeoutMs) {
    const double until = msOn(clock) + timeoutMs;
    while (!done()) {
        if (msOn(clock) > until)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QTest::qSleep(1);
    }
    return msOn(clock);
}

// Figures of one measure; a time-out is kept apart.
struct Figures {
    std::vector<double> ms;
    int timeouts = 0;

    void add(std::optional<double> value) {
        if (value)
            ms.push_back(*value);
        else
            ++timeouts;
    }
};

void printFigures(const char* name, Figures figures) {
    std::sort(figures.ms.begin(), figures.ms.end());
    if (figures.ms.empty()) {
        std::printf("%-16s no figure (%d time-outs)\n", name, figures.timeouts);
        return;
    }
    const std::size_t n = figures.ms.size();
    const double median = n % 2 ? figures.ms[n / 2] : (figures.ms[n / 2 - 1] + figures.ms[n / 2]) / 2;
    std::printf("%-16s min=%lld median=%lld max=%lld ms (n=%zu", name, qRound64(figures.ms.front()),
                qRound64(median), qRound64(figures.ms.back()), n);
    if (figures.timeouts > 0)
        std::printf(", %d time-outs of %d ms", figures.timeouts, kAnswerTimeoutMs);
    std::printf(")\n");
}

class SeekLatency {
public:
    SeekLatency(CVWindowController* window, QString clip, const Options& options)
        : m_window(window)
        , m_video(window->content()->videoVC())
        , m_clip(std::move(clip))
        , m_options(options) {}

    bool waitForPlayback() {
        const QUrl url = QUrl::fromLocalFile(m_clip);
        m_clock.start();
        const auto started = whenOn(
            m_clock,
            [&] {
                return m_video->activeUrl() == std::optional<QUrl>(url) && m_video->platformEngine() &&
                       m_video->platformEngine()->isPlaying() && surface() && surface()->framesShown() > 0 &&
                       m_video->currentTime() > 1;
            },
            60000);
        if (!started)
            return false;
        std::printf("playback started %lld ms after the open; duration %lld s\n", qRound64(*started),
                    qRound64(m_video->duration()));
        return true;
    }

    void runRound(int round) {
        rewindNearTheEnd();
        const auto text = [](std::optional<double> ms) {
            return ms ? QString::number(qRound64(*ms)) + " ms" : QString("timeout");
        };
        // The lags of the Right presses since `first`, and where the burst took the clip.
        const auto burst = [&](std::size_t first) {
            QStringList lags;
            for (std::size_t i = first; i < m_rightKey.ms.size(); ++i)
                lags << QString::number(qRound64(m_rightKey.ms[i]));
            return QString("(Rights %1 ms, to %2 s)")
                .arg(lags.join(' '), QString::number(qRound64(m_video->currentTime())));
        };
        const qint64 from = qRound64(m_video->currentTime());

        settle();
        const std::optional<double> fAlone = fullScreenAfter(0);
        leaveFullScreen();
        m_fAlone.add(fAlone);

        settle();
        std::size_t first = m_rightKey.ms.size();
        const std::optional<double> fAfterBurst = fullScreenAfter(kBurstLength);
        const QString firstBurst = burst(first);
        leaveFullScreen();
        m_fAfterBurst.add(fAfterBurst);

        settle();
        first = m_rightKey.ms.size();
        const std::optional<double> plainKey = plainKeyAfterBurst();
        m_plainKey.add(plainKey);

        std::printf("round %d from %lld s: f_alone=%s f_after_burst=%s %s plain_key=%s %s\n", round, from,
                    qPrintable(text(fAlone)), qPrintable(text(fAfterBurst)), qPrintable(firstBurst),
                    qPrintable(text(plainKey)), qPrintable(burst(first)));
        std::fflush(stdout);
    }

    void printAll() const {
        std::printf("\nclip %s, %s cache, %d ms between the presses of a burst\n",
                    qPrintable(QFileInfo(m_clip).fileName()), m_options.warmCache ? "warm" : "cold",
                    m_options.gapMs);
        printFigures("f_alone", m_fAlone);
        printFigures("f_after_burst", m_fAfterBurst);
        printFigures("plain_key", m_plainKey);
        printFigures("right_key", m_rightKey);
        printFigures("burst_picture", m_burstPicture);
    }

private:
    PlatformVideoSurface* surface() const {
        return m_video->platformEngine()
                   ? static_cast<PlatformVideoSurface*>(m_video->platformEngine()->videoSurface())
                   : nullptr;
    }

    // Where the keyboard's keys go: the focus widget, as the window system delivers them.
    QWidget* keyTarget() const {
        if (QWidget* focus = QApplication::focusWidget())
            return focus;
        if (QWidget* active = QApplication::activeWindow())
            return active;
        return m_window;
    }

    bool fullScreenShown() const {
        const QWindow* handle = m_video->windowHandle();
        const QScreen* screen = m_video->screen();
        return m_video->isWindow() && m_video->windowState().testFlag(Qt::WindowFullScreen) && handle &&
               handle->isExposed() && screen && m_video->geometry() == screen->geometry();
    }

    // Plain playback for a while, the main window active, then a cold cache when asked for.
    void settle() {
        m_window->activateWindow();
        (void)QTest::qWaitForWindowActive(m_window);
        QTest::qWait(kSettleMs);
        if (!m_options.warmCache)
            dropFromPageCache(m_clip);
    }

    // A round that would run into the end starts near the start: a click on the seek bar.
    void rewindNearTheEnd() {
        if (m_video->currentTime() < m_video->duration() - kRewindMarginSeconds)
            return;
        MyCustomSlider* bar = m_video->timeSlider();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 20, bar->height() / 2));
        whenOn(
            m_clock, [&] { return m_video->currentTime() < m_video->duration() / 5; }, kAnswerTimeoutMs);
    }

    // Presses `key` at `atMs` on the clock of the presses, or at once when the window was busy past it; the
    // ms from then until the window has handled it.
    double pressAt(Qt::Key key, double atMs) {
        idleUntil(m_clock, atMs);
        QTest::keyClick(keyTarget(), key);
        return msOn(m_clock) - atMs;
    }

    // `count` Right presses a gap apart from now, then `last` a gap after them; the press time of `last`.
    double burstThen(int count, Qt::Key last) {
        const double start = msOn(m_clock);
        for (int i = 0; i < count; ++i)
            m_rightKey.add(pressAt(Qt::Key_Right, start + i * m_options.gapMs));
        const double lastRight = start + (count - 1) * m_options.gapMs;
        const double lastAt = start + count * m_options.gapMs;
        pressAt(last, lastAt);
        if (count > 0)
            m_pendingPicture = {m_video->currentTime(), lastRight};
        return lastAt;
    }

    // Waits for the picture of the last burst's target; from its last Right to that picture.
    void waitForBurstPicture() {
        if (!m_pendingPicture)
            return;
        const auto [target, pressedAt] = *m_pendingPicture;
        m_pendingPicture.reset();
        const auto shown = whenOn(
            m_clock,
            [&] {
                const qint64 us = surface() ? surface()->frameTime() : -1;
                return us >= 0 && std::abs(static_cast<double>(us) / 1e6 - target) <= kLandingSeconds;
            },
            kAnswerTimeoutMs);
        m_burstPicture.add(shown ? std::optional<double>(*shown - pressedAt) : std::nullopt);
    }

    // From F (after `seeks` Right presses) until the video is a full-screen window.
    std::optional<double> fullScreenAfter(int seeks) {
        const double pressed = burstThen(seeks, Qt::Key_F);
        const auto shown = whenOn(
            m_clock, [&] { return fullScreenShown(); }, kAnswerTimeoutMs);
        waitForBurstPicture();
        return shown ? std::optional<double>(*shown - pressed) : std::nullopt;
    }

    void leaveFullScreen() {
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        whenOn(
            m_clock, [&] { return !m_video->isWindow() && m_window->isActiveWindow(); }, kAnswerTimeoutMs);
    }

    // From R (after a burst) until the repeat button shows it; R again puts repeat back.
    std::optional<double> plainKeyAfterBurst() {
        QToolButton* repeat = m_video->loopButton();
        const bool before = repeat->isChecked();
        const double pressed = burstThen(kBurstLength, Qt::Key_R);
        const auto shown = whenOn(
            m_clock, [&] { return repeat->isChecked() != before; }, kAnswerTimeoutMs);
        waitForBurstPicture();
        QTest::keyClick(keyTarget(), Qt::Key_R);
        whenOn(
            m_clock, [&] { return repeat->isChecked() == before; }, kAnswerTimeoutMs);
        return shown ? std::optional<double>(*shown - pressed) : std::nullopt;
    }

    CVWindowController* m_window;
    VideoViewController* m_video;
    QString m_clip;
    Options m_options;
    QElapsedTimer m_clock;
    std::optional<std::pair<double, double>> m_pendingPicture; // a burst's target (s) and last Right (ms)
    Figures m_fAlone, m_fAfterBurst, m_plainKey, m_rightKey, m_burstPicture;
};

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fputs("usage: bench_seek_latency [--clip-dir DIR] [--rounds N] [--gap MS] [--warm-cache]\n",
                   stderr);
        return 2;
    }
    qputenv("KESTRUN_REACHABILITY", "offline"); // no map host is probed
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    PlayerEnvironment::prepare();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QTemporaryDir media; // the clip's folder without --clip-dir, removed with everything in it
    const QString folder = options->clipDir.isEmpty() ? media.path() : options->clipDir;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const std::optional<QString> clip = clipIn(QDir(folder));
    if (!clip) {
        std::fputs("cannot make the clip (ffmpeg with libx264 is needed)\n", stderr);
        return 1;
    }
    std::printf("clip size %lld MB\n", QFileInfo(*clip).size() / 1000000);

    PlayerEnvironment::setUpApplication(app);
    AppDelegate delegate;
    CVWindowController window;
    delegate.buildMenus(window.menuBar());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("the main window was not shown\n", stderr);
        return 1;
    }
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    if (!options->warmCache)
        dropFromPageCache(*clip);
    delegate.applicationDidFinishLaunching(QList<QUrl>{QUrl::fromLocalFile(*clip)});

    SeekLatency bench(&window, *clip, *options);
    if (!bench.waitForPlayback()) {
        std::fputs("the clip did not play\n", stderr);
        return 1;
    }
    for (int round = 1; round <= options->rounds; ++round)
        bench.runRound(round);
    bench.printAll();
    std::fflush(stdout);
    window.content()->videoVC()->close();
    return 0;
}
