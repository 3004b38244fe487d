// Seeks across a drive's clips on the seek bar that spans the trip, in the whole player as main() makes it:
//   bench_tripseek CLIP...     (the clips of one drive, in order, each with its second written into the
//                               picture as playback_cpu.sh writes it)
// The player opens the clips and plays the first; Trip is clicked on the transport bar; then clicks on the
// bar, each in another clip than the one that plays, and from each click to the first frame of the asked-for
// clip and second painted. bench/trip_seek.sh makes 1080p clips and runs it under Xvfb.
#include "AppDelegate.h"
#include "MyCustomSlider.h"
#include "PlayerEnvironment.h"
#include "PlayerProbe.h"
#include "TransportBar.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int seekAcrossClips(const QList<QUrl>& clips) {
    PlayerEnvironment::setUpApplication(*qApp);
    AppDelegate delegate;
    CVWindowController window;
    delegate.buildMenus(window.menuBar());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    delegate.applicationDidFinishLaunching(clips);
    PlayerUnderTest player(&window);
    VideoViewController* video = window.content()->videoVC();
    if (msUntil([&] { return player.frames() > 0 && video->currentTime() >= 1.0; }, 30000) < 0) {
        std::fprintf(stderr, "the first clip did not play\n");
        return 1;
    }
    QTest::mouseClick(video->controlView()->tripButton(), Qt::LeftButton);
    MyCustomSlider* bar = video->timeSlider();
    if (msUntil([&] { return bar->ticks().size() + 1 == clips.size(); }, 10000) < 0) {
        std::fprintf(stderr, "the bar does not span the trip\n");
        return 1;
    }
    QTest::qWait(2000); // the clips' lengths read
    const double clipLength = video->duration();
    const double total = clipLength * clips.size();
    std::vector<double> seekMs;
    // A place in each clip but the first, back and forth, one clip at a time.
    const qsizetype count = clips.size();
    for (const double at : {0.4, 0.7, 0.2, 0.9, 0.55, 0.15, 0.8, 0.45}) {
        const qsizetype clip = std::min<qsizetype>(count - 1, static_cast<qsizetype>(at * count));
        if (player.plays(clips[clip]))
            continue;
        const double second = std::floor(at * total - clip * clipLength);
        quint64 seen = player.frames();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(qRound(bar->xOf(at)), bar->height() / 2));
        const double anyFrameMs = msUntil(
            [&] { return player.plays(clips[clip]) && player.frames() != seen; }, 5000);
        const double rest = msUntil(
            [&] {
                if (!player.plays(clips[clip]) || player.frames() == seen)
                    return false;
                seen = player.frames();
                return std::abs(player.shownSecond() - second) <= 1.0;
            },
            5000);
        const double ms = anyFrameMs < 0 || rest < 0 ? -1 : anyFrameMs + rest;
        seekMs.push_back(ms);
        std::printf("clip=%lld second=%.0f first_frame_ms=%.0f ms=%.0f\n", static_cast<long long>(clip + 1),
                    second, anyFrameMs, ms);
        QTest::qWait(1200);
    }
    std::sort(seekMs.begin(), seekMs.end());
    std::printf("trip_seek_median_ms=%.0f trip_seek_worst_ms=%.0f (%zu seeks across clips)\n",
                seekMs[seekMs.size() / 2], seekMs.back(), seekMs.size());
    std::fflush(stdout);
    video->close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("KESTRUN_REACHABILITY", "offline"); // no map host is probed
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", config.path().toUtf8());
    PlayerEnvironment::prepare();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QList<QUrl> clips;
    for (int i = 1; i < argc; ++i)
        clips << QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath());
    if (clips.size() < 2) {
        std::fprintf(stderr, "usage: bench_tripseek CLIP CLIP...\n");
        return 2;
    }
    return seekAcrossClips(clips);
}
