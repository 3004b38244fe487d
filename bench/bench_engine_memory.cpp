// The player's memory while files are switched between its two engines: a tiny HEVC transport stream (the
// VLC engine) and a tiny H.264 MP4 (the platform engine), made with ffmpeg and put in the play list of the
// whole player as main() makes it (store, menus, map pages), are opened in turn through its video view
// controller, each until it has painted a few frames.
//
//   bench_engine_memory [CLIPS_OF_EACH]      (default 200 of each engine)
//
// Every 20 clips: the resident size (VmRSS) and what glibc's allocator holds, in use and free, over all its
// arenas. Resident memory that grows while the memory in use stays flat is held by the allocator, not
// leaked. At the end: the growth after the first 20 clips. Figures only, no verdict.
#include "AppDelegate.h"
#include "CVLayoutViewController.h"
#include "CVWindowController.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "PlayerEnvironment.h"
#include "VideoViewController.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include <malloc.h>

namespace {

constexpr int kReportEvery = 20;
constexpr int kFramesPerClip = 5;      // painted after the first one before the next file is opened
constexpr int kStartTimeoutMs = 30000; // a clip that shows nothing by then is counted as failed

bool makeClip(const QString& path, const QStringList& codec) {
    QStringList arguments{
        "-hide_banner", "-loglevel", "error", "-y",
        "-f",           "lavfi",     "-i",    "testsrc=size=320x180:rate=25:duration=3",
        "-f",           "lavfi",     "-i",    "sine=frequency=440:sample_rate=48000:duration=3",
        "-pix_fmt",     "yuv420p",   "-g",    "25",
        "-c:a",         "aac"};
    arguments << codec << path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s: %s\n", qPrintable(path),
                     ffmpeg.readAllStandardError().constData());
        return false;
    }
    return true;
}

// VmRSS of this process, MB.
double residentMb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

struct HeapFigures {
    double inUseMb = 0; // allocated blocks, in the arenas and mapped on their own
    double freeMb = 0;  // free blocks the arenas keep
};

HeapFigures heapFigures() {
    const struct mallinfo2 info = mallinfo2();
    constexpr double kMb = 1024.0 * 1024.0;
    return {static_cast<double>(info.uordblks + info.hblkhd) / kMb, static_cast<double>(info.fordblks) / kMb};
}

quint64 framesShown(const VideoViewController& video) {
    return video.isTSvideo() ? video.vlcEngine()->surface()->framesShown()
                             : video.platformEngine()->surface()->framesShown();
}

// Opens `url` through the video view controller and waits until it has painted kFramesPerClip frames after
// its first one.
bool playClip(VideoViewController& video, const QUrl& url) {
    video.initAssetData(url);
    const quint64 before = framesShown(video);
    return QTest::qWaitFor([&] { return framesShown(video) >= before + 1 + kFramesPerClip; },
                           kStartTimeoutMs);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("KESTRUN_REACHABILITY", "offline"); // no map host is probed
    PlayerEnvironment::prepare();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PlayerEnvironment::setUpApplication(app);
    const int clipsOfEach = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 200;

    QTemporaryDir media;
    const QUrl ts = QUrl::fromLocalFile(media.filePath("clip.ts"));
    const QUrl mp4 = QUrl::fromLocalFile(media.filePath("clip.mp4"));
    if (!makeClip(ts.toLocalFile(), {"-c:v", "libx265", "-x265-params", "log-level=none", "-f", "mpegts"}) ||
        !makeClip(mp4.toLocalFile(), {"-c:v", "libx264"}))
        return 1;

    AppDelegate delegate;
    CVWindowController window;
    delegate.buildMenus(window.menuBar());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the player's window was not shown\n");
        return 1;
    }
    std::printf("clips rss_mb heap_in_use_mb heap_free_kept_mb (before any clip: rss %.1f MB)\n",
                residentMb());
    std::fflush(stdout);
    VideoViewController& video = *window.content()->videoVC();
    const quint64 before = framesShown(video);
    delegate.applicationDidFinishLaunching(QList<QUrl>{ts, mp4}); // the first file of the list plays
    if (!QTest::qWaitFor([&] { return framesShown(video) > before; }, kStartTimeoutMs)) {
        std::fprintf(stderr, "the first file did not play\n");
        return 1;
    }
    double atFirstReport = -1;
    double lastReport = 0;
    double highest = 0;
    int failed = 0;
    for (int clip = 1; clip <= 2 * clipsOfEach; ++clip) {
        const bool vlc = clip % 2 == 1;
        if (!playClip(video, vlc ? ts : mp4) || video.isTSvideo() != vlc) {
            ++failed;
            std::fprintf(stderr, "clip %d (%s) did not play in the %s engine\n", clip, vlc ? "TS" : "MP4",
                         vlc ? "VLC" : "platform");
        }
        if (clip % kReportEvery != 0)
            continue;
        const double rss = residentMb();
        const HeapFigures heap = heapFigures();
        std::printf("%5d %8.1f %8.1f %8.1f\n", clip, rss, heap.inUseMb, heap.freeMb);
        std::fflush(stdout);
        if (atFirstReport < 0)
            atFirstReport = rss;
        lastReport = rss;
        highest = std::max(highest, rss);
    }
    std::printf("growth after the first %d clips: %+.1f MB at the end, %+.1f MB at the highest; "
                "%d clips did not play\n",
                kReportEvery, lastReport - atFirstReport, highest - atFirstReport, failed);
    video.close();
    return 0;
}
