// Playback costs. Two parts:
//   bench_playback                          the main-thread cost of one time report through all modules (the
//                                           layout's real modules), with Google Benchmark;
//   bench_playback --play FILE FPS SECONDS  the whole player as main() makes it (store, menus, map pages,
//                                           panels), driven by real mouse clicks:
//     - from a click on FILE's row, while a copy of it plays, to the first frame of FILE painted;
//     - SECONDS of playback: CPU of the player and its helper processes (the map's renderer) together,
//       and the frames painted against the frames the file holds over that stretch (FPS frames a second);
//     - clicks on the seek bar: from each click to the first frame painted near its target.
//   bench_playback --cameras FRONT REAR FPS SECONDS
//                                           the whole player as above on a play list of one row, FRONT,
//                                           that lists REAR as the other camera of its moment: from a click
//                                           on the row until both pictures show, then SECONDS of playback
//                                           of both (the rear one in picture in picture): CPU of the player
//                                           and its helper processes, and the frames each picture painted.
// bench/playback_cpu.sh runs the second part beside the bare engines on generated clips under Xvfb, and
// bench/cameras_cpu.sh the third beside two bare engines playing the same two files at once.
#include "AppDelegate.h"
#include "CVLayoutViewController.h"
#include "CVWindowController.h"
#include "ChannelArea.h"
#include "CompanionPlayers.h"
#include "MyCache.h"
#include "MyCustomSlider.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "PlayListEntry.h"
#include "PlayListStore.h"
#include "PlayListViewController.h"
#include "PlayerEnvironment.h"
#include "PlayerProbe.h"
#include "RowChannels.h"
#include "SettingsStore.h"
#include "VideoViewController.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListView>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

void timeReportThroughModules(benchmark::State& state) {
    CVLayoutViewController layout;
    layout.resize(1008, 630);
    VideoViewController* video = layout.videoVC();
    double t = 0;
    for (auto _ : state) {
        video->reportTime(t);
        t += 0.25;
    }
}

// CPU seconds of this process and every process below it (Qt WebEngine's renderer and GPU processes).
double treeCpuSeconds() {
    std::map<int, int> parent;
    std::map<int, long long> ticks;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        parent[pid] = fields[1].toInt();
        ticks[pid] = fields[11].toLongLong() + fields[12].toLongLong();
    }
    const int self = static_cast<int>(::getpid());
    long long total = 0;
    for (const auto& [pid, used] : ticks) {
        for (int p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
            if (p == self) {
                total += used;
                break;
            }
        }
    }
    return static_cast<double>(total) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int play(const QString& file, double fps, int seconds) {
    QTemporaryDir media;
    const QFileInfo info(file);
    const QString leadIn = media.filePath("lead-in." + info.suffix());
    if (!QFile::link(info.absoluteFilePath(), leadIn)) {
        std::fprintf(stderr, "cannot link %s\n", qPrintable(leadIn));
        return 1;
    }
    const QUrl target = QUrl::fromLocalFile(info.absoluteFilePath());

    PlayerEnvironment::setUpApplication(*qApp);
    AppDelegate delegate;
    CVWindowController window;
    delegate.buildMenus(window.menuBar());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    delegate.applicationDidFinishLaunching(QList<QUrl>{QUrl::fromLocalFile(leadIn), target});
    PlayerUnderTest player(&window);
    VideoViewController* video = window.content()->videoVC();

    // The copy plays for two seconds, then a click on the file's row.
    if (msUntil([&] { return player.frames() > 0 && video->currentTime() >= 2.0; }, 20000) < 0) {
        std::fprintf(stderr, "the lead-in clip did not play\n");
        return 1;
    }
    QListView* rows = window.content()->playlistVC()->tableView();
    const QModelIndex row = rows->model()->index(1, 0);
    rows->scrollTo(row);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
    // A frame of the file's first second on screen (the copy that played was at its third).
    quint64 seen = player.frames();
    const auto newFrameAt = [&](double second) {
        if (player.frames() == seen)
            return false;
        seen = player.frames();
        return std::abs(player.shownSecond() - second) <= 1.0;
    };
    const double firstFrameMs = msUntil([&] { return player.plays(target) && newFrameAt(0); }, 10000);
    std::printf("first_frame_after_click_ms=%.0f engine=%s\n", firstFrameMs,
                player.vlc() ? "vlc" : "platform");

    // The stretch of plain playback.
    QTest::qWait(1500);
    const double cpu0 = treeCpuSeconds();
    const quint64 frames0 = player.frames();
    const double media0 = player.pictureTime();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    const double cpu = treeCpuSeconds() - cpu0;
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000;
    const auto shown = static_cast<double>(player.frames() - frames0);
    const double inFile = (player.pictureTime() - media0) * fps;
    std::printf("cpu=%.2fs wall=%.2fs share_of_one_core=%.0f%% frames_shown=%.0f frames_in_file=%.0f "
                "shown=%.1f%%\n",
                cpu, elapsed, 100 * cpu / elapsed, shown, inFile, inFile > 0 ? 100 * shown / inFile : 0.0);

    // Seeks by clicks on the seek bar, away from the ends.
    MyCustomSlider* bar = video->timeSlider();
    std::vector<double> seekMs;
    for (const double at : {0.2, 0.7, 0.35, 0.85, 0.5}) {
        const QPoint point(qRound(bar->width() * at), bar->height() / 2);
        seen = player.frames();
        QTest::mouseClick(bar, Qt::LeftButton, {}, point);
        const double wanted = video->duration() * bar->value() / bar->maximum(); // the second asked for
        const double ms = msUntil([&] { return newFrameAt(std::floor(wanted)); }, 5000);
        seekMs.push_back(ms);
        std::printf("seek_to=%.0fs ms=%.0f\n", wanted, ms);
        QTest::qWait(700);
    }
    std::sort(seekMs.begin(), seekMs.end());
    std::printf("seek_median_ms=%.0f seek_worst_ms=%.0f\n", seekMs[seekMs.size() / 2], seekMs.back());
    std::fflush(stdout);
    video->close();
    return 0;
}

int playCameras(const QString& frontFile, const QString& rearFile, double fps, int seconds) {
    PlayerEnvironment::setUpApplication(*qApp);
    const QUrl front = QUrl::fromLocalFile(QFileInfo(frontFile).absoluteFilePath());
    const QUrl rear = QUrl::fromLocalFile(QFileInfo(rearFile).absoluteFilePath());
    // The list as a card's import stores it: the front clip's row lists the rear clip of the same moment.
    QVariantMap row{{"key_path", MyCache::fileKey(front)}};
    RowChannels::write(row, "F", {{MyCache::fileKey(rear), "R"}}, RowChannels::Origin::Driving);
    PlayListStore::shared().append(PlayListEntry::fromDictionary(row));
    if (!PlayListStore::shared().flush(5000)) {
        std::fprintf(stderr, "the play list was not stored\n");
        return 1;
    }
    PlayListStore::resetShared(); // the player reads it as stored

    AppDelegate delegate;
    CVWindowController window;
    delegate.buildMenus(window.menuBar());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.activateWindow();
    delegate.applicationDidFinishLaunching(QList<QUrl>{});
    VideoViewController* video = window.content()->videoVC();
    QListView* rows = window.content()->playlistVC()->tableView();
    if (msUntil([&] { return rows->model()->rowCount() == 1; }, 10000) < 0) {
        std::fprintf(stderr, "the stored row did not show\n");
        return 1;
    }
    const QRect rect = rows->visualRect(rows->model()->index(0, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));

    CompanionPlayers* companions = video->companions();
    const auto mainFrames = [&] {
        return video->platformEngine()->surface()->framesShown();
    };
    const auto rearFrames = [&] {
        return companions->count() == 1 ? companions->surface(0)->framesShown() : 0;
    };
    const double firstMs = msUntil(
        [&] {
            return video->activeUrl() == front && video->platformEngine()->surface()->frameTime() >= 0 &&
                   companions->count() == 1 && companions->frameSeconds(0).has_value();
        },
        20000);
    if (firstMs < 0) {
        std::fprintf(stderr,
                     "the two pictures did not show (the front file must play in the platform engine)\n");
        return 1;
    }
    const ChannelArea* area = video->channelArea();
    const QRect mainRect = area->mainPictureRect();
    const QRect rearRect = area->companionRect(0);
    std::printf("both_pictures_after_click_ms=%.0f main_picture=%dx%d rear_picture=%dx%d\n", firstMs,
                mainRect.width(), mainRect.height(), rearRect.width(), rearRect.height());

    // The stretch of plain playback, once the rear picture has had its chance to fall into step.
    QTest::qWait(2000);
    const double cpu0 = treeCpuSeconds();
    const quint64 main0 = mainFrames();
    const quint64 rear0 = rearFrames();
    const double media0 = video->currentTime();
    QElapsedTimer wall;
    wall.start();
    // The largest distance between the two pictures, sampled every tenth of a second.
    double worstApart = 0;
    while (wall.elapsed() < seconds * 1000) {
        QTest::qWait(100);
        const qint64 mainUs = video->platformEngine()->surface()->frameTime();
        const std::optional<double> rearSeconds = companions->frameSeconds(0);
        if (mainUs >= 0 && rearSeconds)
            worstApart = std::max(worstApart, std::abs(*rearSeconds - static_cast<double>(mainUs) / 1e6));
    }
    const double cpu = treeCpuSeconds() - cpu0;
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000;
    const double inFile = (video->currentTime() - media0) * fps;
    const auto mainShown = static_cast<double>(mainFrames() - main0);
    const auto rearShown = static_cast<double>(rearFrames() - rear0);
    std::printf("cpu=%.2fs wall=%.2fs share_of_one_core=%.0f%% main_frames_shown=%.0f rear_frames_shown=%.0f "
                "frames_in_file=%.0f worst_apart_ms=%.0f\n",
                cpu, elapsed, 100 * cpu / elapsed, mainShown, rearShown, inFile, 1000 * worstApart);
    std::fflush(stdout);
    video->close();
    return 0;
}

} // namespace

BENCHMARK(timeReportThroughModules);

int main(int argc, char** argv) {
    qputenv("KESTRUN_REACHABILITY", "offline"); // no map host is probed
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (argc >= 5 && QString(argv[1]) == "--play") {
        PlayerEnvironment::prepare();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        return play(QString::fromLocal8Bit(argv[2]), QString(argv[3]).toDouble(), QString(argv[4]).toInt());
    }
    if (argc >= 6 && QString(argv[1]) == "--cameras") {
        PlayerEnvironment::prepare();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        return playCameras(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString(argv[4]).toDouble(), QString(argv[5]).toInt());
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    SettingsStore::resetShared();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SettingsStore::resetShared();
    return 0;
}
