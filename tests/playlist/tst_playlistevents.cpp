// The play list's driving events kept in memory: found when a clip is added, by a worker for the rows of a
// list read back at start and again when the thresholds are typed in the preferences, while the painted rows
// answer from memory alone. Rows whose tracks stay on disk read them through a reader that tells on which
// thread it runs.
#include "ClipWriter.h"
#include "DrivingEventSettings.h"
#include "FileCell.h"
#include "MyCache.h"
#include "PlayListEvents.h"
#include "PlayListModel.h"
#include "PlayListStore.h"
#include "PreferenceController.h"
#include "SettingsStore.h"
#include "SyntheticDrive.h"
#include "TestFiles.h"

#include <QDoubleSpinBox>
#include <QListView>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

constexpr const char* kThresholdKeys[] = {"eventSpeedChangeKmh", "eventLateralG", "eventImpactG",
                                          "eventAxisJumpG"};

// A drive at 40 knots with a fresh position every second; at each of `drops` seconds the speed falls by
// that many knots for the one second and comes back (a braking, then an acceleration, as hard).
TrackSamples drive(const std::vector<std::pair<int, float>>& drops) {
    TrackSamples samples;
    for (int s = 0; s < 40; ++s) {
        float knots = 40;
        for (const auto& [second, fall] : drops) {
            if (s == second)
                knots -= fall;
        }
        samples.push_back({"22.5" + std::to_string(10000 + s * 3), "113.9" + std::to_string(10000 + s * 3), 0,
                           0, 1024, 45, knots});
    }
    return samples;
}

// Where the reads of the rows' tracks ran.
struct Reads {
    std::atomic<int> main{0};
    std::atomic<int> worker{0};
    QSemaphore gate{1000}; // a worker read waits for a permit
};

// A row whose track stays on disk, as the store reads rows back at start.
PlayListEntry storedRow(const QString& key, const TrackSamples& samples,
                        const std::shared_ptr<Reads>& reads) {
    auto body = std::make_shared<PlayListEntryBody>();
    body->path = key;
    body->storedSampleCount = samples.size();
    body->sampleReader = [reads, samples]() -> std::shared_ptr<const TrackSamples> {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++reads->main;
        } else {
            if (!reads->gate.tryAcquire(1, 20000))
                return nullptr;
            ++reads->worker;
        }
        return std::make_shared<const TrackSamples>(samples);
    };
    return PlayListEntry(std::move(body));
}

int eventCount(const TrackSamples& samples) {
    return static_cast<int>(detectDrivingEvents(samples, DrivingEventSettings::thresholds()).size());
}

// The list shown as the play list shows it, in a window.
struct ShownList {
    PlayListModel model;
    FileCell cell;
    QListView view;
    ShownList() {
        view.setModel(&model);
        view.setItemDelegate(&cell);
        view.resize(360, 400);
    }
    QVariant count(int row) const { return model.index(row).data(PlayListModel::EventCountRole); }
};

} // namespace

class TestPlayListEvents : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_config;
    QTemporaryDir m_media;
    const std::vector<TrackSamples> m_tracks{drive({{10, 10}}), drive({{8, 15}, {25, 10}}), drive({}),
                                             drive({{5, 15}, {20, 15}, {30, 10}})};

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SettingsStore::resetShared();
        for (const char* key : kThresholdKeys)
            SettingsStore::shared().remove(key);
        QVERIFY(eventCount(m_tracks[0]) > 0);
    }

    void cleanupTestCase() {
        for (const char* key : kThresholdKeys)
            SettingsStore::shared().remove(key);
        // Written before the folder goes.
        QVERIFY(SettingsStore::shared().flush(10000));
        QVERIFY(PlayListStore::shared().flush(10000));
        PlayListStore::resetShared();
    }

    // Painted while the worker is still inside a track read: the rows show no count yet, and the paint reads
    // nothing; then the counts come.
    void paintedRowsAnswerFromMemory() {
        auto reads = std::make_shared<Reads>();
        reads->gate.acquire(1000); // the worker's reads wait
        PlayList list;
        for (std::size_t i = 0; i < m_tracks.size(); ++i)
            list.push_back(storedRow(QString("file:///gated/clip%1.mp4").arg(i), m_tracks[i], reads));
        ShownList shown;
        shown.model.setPlayList(list, -1);
        shown.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
        shown.view.viewport()->repaint();
        for (int row = 0; row < shown.model.rowCount(); ++row)
            QVERIFY(!shown.count(row).isValid());
        QCOMPARE(reads->main.load(), 0);
        reads->gate.release(1000);
        for (int row = 0; row < shown.model.rowCount(); ++row)
            QTRY_COMPARE(shown.count(row), QVariant(eventCount(m_tracks[std::size_t(row)])));
        shown.view.viewport()->repaint();
        QCOMPARE(reads->main.load(), 0);
        QCOMPARE(reads->worker.load(), int(m_tracks.size())); // each track once
    }

    // The list of the last run, read back from the database with its tracks on disk.
    void rowsReadBackAtStartGetTheirEvents() {
        const QString path = m_config.filePath("readback.db");
        PlayList list;
        for (std::size_t i = 0; i < m_tracks.size(); ++i) {
            TrackInfo info;
            info.videoDatas = m_tracks[i];
            list.push_back(PlayListEntry::fromTrackInfo(QString("file:///readback/clip%1.mp4").arg(i), info));
        }
        {
            PlayListStore store(path);
            store.replace(list);
            QVERIFY(store.flush(10000));
        }
        PlayListStore store(path);
        const auto rows = store.list();
        QVERIFY(rows && rows->size() == m_tracks.size());
        QVERIFY(!rows->front().body().gpsData); // left on disk
        ShownList shown;
        shown.model.setPlayList(*rows, -1);
        for (int row = 0; row < shown.model.rowCount(); ++row)
            QTRY_COMPARE(shown.count(row), QVariant(eventCount(m_tracks[std::size_t(row)])));
    }

    // A clip added through the batch has its events from the moment its row is stored, before any list asks.
    void addedClipHasItsEventsWhenStored() {
        SyntheticDrive hardStop = SyntheticDrive::china();
        hardStop.seconds = 12;
        hardStop.hardStopSecond = 6;
        const QUrl url = QUrl::fromLocalFile(
            TestFiles::write(m_media, "stop.mp4", ClipWriter::bareClip(hardStop.messages())));
        const QString key = MyCache::fileKey(url);
        QVERIFY(!PlayListEvents::shared().count(key));
        bool done = false;
        MyCache::playPathArrCache({url}, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        const DrivingEventThresholds thresholds = DrivingEventSettings::thresholds();
        const auto kept = PlayListEvents::shared().known(key, thresholds);
        QVERIFY(kept);
        const auto samples = MyCache::findGpsDatas(key);
        QVERIFY(samples);
        const std::vector<DrivingEvent> expected = detectDrivingEvents(*samples, thresholds);
        QVERIFY(!expected.empty());
        QCOMPARE(kept->size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(kept->at(i).kind, expected[i].kind);
            QCOMPARE(kept->at(i).second, expected[i].second);
        }
        QCOMPARE(MyCache::drivingEvents(key), kept); // the very events, not found again
        PlayListModel model;
        model.setPlayList(*MyCache::playList(), -1);
        QCOMPARE(model.index(0).data(PlayListModel::EventCountRole), QVariant(int(expected.size())));
    }

    // Thresholds typed in the preferences: the worker finds every row's events again, and the rows show the
    // new counts.
    void typedThresholdsAreFoundOffTheMainThread() {
        auto reads = std::make_shared<Reads>();
        PlayList list;
        for (std::size_t i = 0; i < m_tracks.size(); ++i)
            list.push_back(storedRow(QString("file:///typed/clip%1.mp4").arg(i), m_tracks[i], reads));
        ShownList shown;
        shown.model.setPlayList(list, -1);
        shown.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
        QList<int> before;
        for (int row = 0; row < shown.model.rowCount(); ++row) {
            before << eventCount(m_tracks[std::size_t(row)]);
            QTRY_COMPARE(shown.count(row), QVariant(before.last()));
        }
        const int firstReads = reads->worker;

        PreferenceController window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QDoubleSpinBox* speed = window.thresholdBox(0);
        speed->setFocus();
        QTest::keyClick(speed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(speed, "20");
        QTest::keyClick(speed, Qt::Key_Return);
        QCOMPARE(DrivingEventSettings::thresholds().speedChangeKmhPerSecond, 20.0);
        QList<int> after;
        for (int row = 0; row < shown.model.rowCount(); ++row) {
            after << eventCount(m_tracks[std::size_t(row)]);
            QTRY_COMPARE(shown.count(row), QVariant(after.last()));
        }
        QVERIFY(after != before);                                   // the 10-knot changes no longer count
        QCOMPARE(reads->worker - firstReads, int(m_tracks.size())); // every row's track, again
        QCOMPARE(reads->main.load(), 0);
    }
};

QTEST_MAIN(TestPlayListEvents)
#include "tst_playlistevents.moc"
