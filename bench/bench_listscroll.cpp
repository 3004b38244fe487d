// The play list scrolled by keyboard on a store of 10,000 clips: the real PlayListViewController, shown (the
// offscreen platform will do), its rows read back from the database as at a start (tracks left on disk).
// End takes the list from its first row to its last, then Page Up goes back to the top a page at a time.
// Page Up with the list focused belongs to the video view (the previous clip), so the page steps are given
// to the list's scroll bar, which moves a page as a click in its trough does.
//
// Figures, no thresholds: how long each key takes to be handled together with the paint it causes (the
// longest, the mean), the most CPU time the main thread spent on one key (what a busy machine's other
// processes do not add to), and the longest gap of a 1 ms heartbeat timer over the whole scroll, i.e. the
// longest the main thread did not get back to its event loop. The scroll runs twice: right after the start,
// while the rows' driving events may still be being found, and again once every row shows its count.
//
//   bench_listscroll [clips] [samples per clip]      (10000 and 180 when not given)
#include "MyCache.h"
#include "PlayListModel.h"
#include "PlayListStore.h"
#include "PlayListViewController.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr int kDefaultClips = 10000;
constexpr int kDefaultSamples = 180;
constexpr int kSettleMs = 300;

// Drives of sixty clips that follow one another (trips, so some rows carry a trip's heading), a day apart.
// The speed climbs 1 knot a second and drops by 39 at the end of every 40 s: a hard braking each time.
PlayList bigList(int clips, int samples) {
    PlayList list;
    list.reserve(static_cast<std::size_t>(clips));
    for (int c = 0; c < clips; ++c) {
        TrackInfo info;
        info.fileSize = 180.5f;
        info.fileTime = "2026-12-10 03:14:54";
        info.isInChina = true;
        std::vector<TrackSample> track;
        track.reserve(static_cast<std::size_t>(samples));
        for (int s = 0; s < samples; ++s)
            track.push_back({"22.5" + std::to_string(10000 + s), "113.9" + std::to_string(10000 + s), 12, -30,
                             1024, float(s % 360), float(30 + s % 40)});
        info.videoDatas = std::move(track);
        info.maxSpeed = 69;
        info.aevSpeed = 50;
        info.totailDistance = 9000;
        const qint64 start = 1717230600 + qint64(c / 60) * 86400 + qint64(c % 60) * samples;
        const QString recordTime =
            QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc()).toString(Qt::ISODate);
        list.push_back(
            PlayListEntry::fromTrackInfo(QString("file:///media/clip%1.MP4").arg(c), info, recordTime));
    }
    return list;
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The CPU time the calling thread has used.
double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Figures {
    bool atBottom = false;
    double endMs = 0;
    int pages = 0;
    double pageMeanMs = 0;
    double pageLongestMs = 0;
    double longestCpuMs = 0; // the main thread's own CPU time in one key, what a busy machine does not add to
    int paints = 0;
    double longestGapMs = 0;
};

// End from the top, then Page Up to the top, each key followed by the event loop until its paint is done,
// with a 1 ms heartbeat whose longest gap is the longest the event loop was kept from its turn.
Figures scroll(QListView* list) {
    Figures figures;
    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    QElapsedTimer sinceBeat;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        figures.longestGapMs = std::max(figures.longestGapMs, msSince(sinceBeat));
        sinceBeat.restart();
    });
    sinceBeat.start();
    beat.start();
    const auto press = [&figures](QWidget* target, Qt::Key key) {
        QElapsedTimer one;
        const double cpu = threadCpuMs();
        one.start();
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
        const double ms = msSince(one);
        figures.longestCpuMs = std::max(figures.longestCpuMs, threadCpuMs() - cpu);
        return ms;
    };
    figures.endMs = press(list, Qt::Key_End);
    QScrollBar* bar = list->verticalScrollBar();
    figures.atBottom = bar->value() == bar->maximum();
    double total = 0;
    while (bar->value() > bar->minimum()) {
        const double ms = press(bar, Qt::Key_PageUp);
        ++figures.pages;
        total += ms;
        figures.pageLongestMs = std::max(figures.pageLongestMs, ms);
        QCoreApplication::processEvents(); // a turn for the heartbeat between two keys
    }
    beat.stop();
    list->viewport()->removeEventFilter(&counter);
    figures.pageMeanMs = figures.pages > 0 ? total / figures.pages : 0.0;
    figures.paints = counter.paints;
    return figures;
}

void print(const char* what, const Figures& f) {
    std::printf("%s:\n", what);
    std::printf("  End (first row to last%s): %.1f ms\n", f.atBottom ? "" : ", NOT at the bottom", f.endMs);
    std::printf("  Page Up x %d to the top: mean %.2f ms, longest %.1f ms (%d paints of the list)\n", f.pages,
                f.pageMeanMs, f.pageLongestMs, f.paints);
    std::printf("  longest key with its paint: %.1f ms (main thread's CPU time in one key at most %.1f ms); "
                "longest heartbeat gap: %.1f ms\n",
                std::max(f.endMs, f.pageLongestMs), f.longestCpuMs, f.longestGapMs);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int clips = args.size() > 1 ? args.at(1).toInt() : kDefaultClips;
    const int samples = args.size() > 2 ? args.at(2).toInt() : kDefaultSamples;

    // The store written in one transaction, then opened again: its rows as a start reads them.
    QElapsedTimer prepare;
    prepare.start();
    PlayListStore::shared().replace(bigList(clips, samples));
    if (!PlayListStore::shared().flush(-1)) {
        std::fprintf(stderr, "the store could not be written\n");
        return 1;
    }
    PlayListStore::resetShared();
    const auto stored = PlayListStore::shared().list();
    std::printf("store of %d clips x %d samples made in %.0f ms, %zu rows read back\n", clips, samples,
                msSince(prepare), stored ? stored->size() : std::size_t(0));

    QElapsedTimer shown;
    shown.start();
    PlayListViewController view;
    view.resize(420, 900);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const double showMs = msSince(shown);
    settle(kSettleMs);
    QListView* list = view.tableView();
    list->setFocus();
    std::printf("window shown with its first rows: %.1f ms\n", showMs);

    // Right after the start (whatever the list still has to find runs meanwhile), then again once every
    // row shows its count.
    print("scroll right after the start", scroll(list));
    settle(kSettleMs);
    QElapsedTimer found;
    found.start();
    int counted = 0;
    const PlayListModel* model = view.model();
    for (int waited = 0; waited < 600; ++waited) {
        counted = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            counted += model->index(row).data(PlayListModel::EventCountRole).toInt() > 0 ? 1 : 0;
        if (counted == model->rowCount())
            break;
        settle(100);
    }
    std::printf("rows showing an event count: %d of %d (%.0f ms after the scroll)\n", counted,
                model->rowCount(), msSince(found) + kSettleMs);
    QTest::keyClick(list, Qt::Key_Home); // the keyboard's row back on the first
    settle(kSettleMs);
    print("scroll again, every count known", scroll(list));
    MyCache::shutdown(5000);
    return 0;
}
