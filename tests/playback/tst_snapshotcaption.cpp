// The lines a snapshot's caption says of a second of a listed clip, on a table.
#include "AppManager.h"
#include "AppResources.h"
#include "MyCache.h"
#include "PlayListEntry.h"
#include "SettingsStore.h"
#include "SnapshotCaption.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The keys are looked up as written, so the encoded spaces in the next two keys are part of what
// each row must match.
const QString kTimed = "file:///media/timed.mp4";
const QString kNoClock = "file:///media/no%20clock.mp4";
const QString kNoFix = "file:///media/no%20fix.mp4";
const QString kBare = "file:///media/bare.mp4";

// Builds one play-list row for a key from its samples and an optional recorded start time; passing
// no recorded time makes the row one with no clock.
PlayListEntry row(const QString& key, std::vector<TrackSample> samples, std::optional<QString> recorded) {
    TrackInfo info;
    // The expected captions never show this file time: the no-clock row has it but no recorded
    // time, and it gets no time line.
    info.fileTime = "2026-12-10 03:14:54";
    info.videoDatas = std::move(samples);
    return PlayListEntry::fromTrackInfo(key, info, std::move(recorded));
}

} // namespace

class TestSnapshotCaption : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        // Settings go to a temporary directory for this run, and the time zone is UTC so the
        // recorded time ending in Z is expected to read 08:30.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("TZ", "UTC");
        // The shared store is reset after the environment is set, so that it is reopened under the
        // temporary configuration path.
        SettingsStore::resetShared();
        // Three identical records cover the first seconds of the timed clip; the record with zero
        // coordinates stands for a lost position fix.
        const TrackSample moving{"22.543210", "113.940010", 0, 0, 1024, 0, 50};
        const TrackSample lost{"0.000000", "0.000000", 0, 0, 1024, 0, 20};
        MyCache::syncPlayList({
            row(kTimed, {moving, moving, moving}, QString("2024-06-01T08:30:00Z")),
            row(kNoClock, {moving}, std::nullopt),
            row(kNoFix, {lost}, QString("2024-06-01T08:30:00Z")),
            row(kBare, {}, std::nullopt),
        });
    }

    void lines_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("speedType");
        QTest::addColumn<QStringList>("lines");
        const QString kmh = AppResources::localized("km_speedUnit");
        const QString mph = AppResources::localized("mph_speedUnit");
        // At 2.5 s the time line is the recorded start plus the whole seconds, 08:30:00 + 2 =
        // 08:30:02, and the record values come from the same sample.
        QTest::newRow("time, speed in km/h, position")
            << kTimed << 2.5 << int(AppManager::kSpeedKmh)
            << QStringList{"2024-06-01 08:30:02", "93 " + kmh, "22.543210, 113.940010"};
        QTest::newRow("in mph") << kTimed << 0.0 << int(AppManager::kSpeedMph)
                                << QStringList{"2024-06-01 08:30:00", "58 " + mph, "22.543210, 113.940010"};
        QTest::newRow("a negative second is the first")
            << kTimed << -3.0 << int(AppManager::kSpeedKmh)
            << QStringList{"2024-06-01 08:30:00", "93 " + kmh, "22.543210, 113.940010"};
        // The clip has three records, so at 7 s none is found and only the clock line is expected.
        QTest::newRow("past the records: the time alone")
            << kTimed << 7.0 << int(AppManager::kSpeedKmh) << QStringList{"2024-06-01 08:30:07"};
        QTest::newRow("no clock") << kNoClock << 0.0 << int(AppManager::kSpeedKmh)
                                  << QStringList{"93 " + kmh, "22.543210, 113.940010"};
        QTest::newRow("no position fix")
            << kNoFix << 0.0 << int(AppManager::kSpeedKmh) << QStringList{"2024-06-01 08:30:00", "37 " + kmh};
        // A listed clip with no records and no clock, and a key that is not listed at all, both
        // give an empty caption.
        QTest::newRow("no records") << kBare << 0.0 << int(AppManager::kSpeedKmh) << QStringList{};
        QTest::newRow("not listed") << "file:///elsewhere.mp4" << 0.0 << int(AppManager::kSpeedKmh)
                                    << QStringList{};
    }
    void lines() {
        QFETCH(QString, key);
        QFETCH(double, seconds);
        QFETCH(int, speedType);
        QFETCH(QStringList, lines);
        // The unit is set on the shared manager before each row, because the rows switch between
        // km/h and mph and the setting carries over from row to row.
        AppManager::sharedManager().setSpeedType(speedType);
        QCOMPARE(SnapshotCaption::lines(key, seconds), lines);
    }
};

QTEST_GUILESS_MAIN(TestSnapshotCaption)
#include "tst_snapshotcaption.moc"
