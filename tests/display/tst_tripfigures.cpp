// The dashboard's figures for a trip so far, on tables: where the playing clip stands in its trip, which
// clips have a position, and which rows of a play list make the trip before it.
#include "TripFigures.h"

#include <QTest>

namespace {

using Clip = TripFigures::Clip;
using Figures = TripFigures::Figures;

// A trip of three clips (speeds in knots, one a second) and a clip without GPS.
const QList<float> kSpeedsA{10, 20, 30};
// Speeds are one a second, so a clip's distance is the sum of its speeds in knot-seconds.
const QList<float> kSpeedsB{40, 50};
const QList<float> kSpeedsC{20, 20, 20};
// The fields are distance, seconds, maximum and whether the clip has a fix; kA and kB are kSpeedsA
// and kSpeedsB summed, counted and maxed.
const Clip kA{60, 3, 30, true};
const Clip kB{90, 2, 50, true};
const Clip kNoGps{0, 0, 0, false};

// Every sample gets the same non-zero position, so each counts as a fix and only the speed varies.
TrackSample fixAt(float spd) {
    return {"34.052200", "-118.243700", 0, 0, 1024, 0, spd};
}

// Derives a row's figures from its speeds the way the Clip constants are built. An empty list
// leaves a row without samples or figures, which counts as a clip without GPS.
PlayListEntry listRow(const QString& name, const char* start, const QList<float>& speeds) {
    TrackInfo info;
    if (!speeds.isEmpty()) {
        std::vector<TrackSample> samples;
        float sum = 0, maximum = 0;
        for (const float speed : speeds) {
            samples.push_back(fixAt(speed));
            sum += speed;
            maximum = std::max(maximum, speed);
        }
        info.videoDatas = samples;
        info.totailDistance = sum;
        info.maxSpeed = maximum;
        info.aevSpeed = sum / float(speeds.size());
    }
    return PlayListEntry::fromTrackInfo("file:///media/" + name + ".mp4", info, QString(start));
}

} // namespace

// The data-driven columns below carry these types, and QFETCH needs them registered as metatypes.
Q_DECLARE_METATYPE(std::vector<TripFigures::Clip>)
Q_DECLARE_METATYPE(std::optional<TripFigures::Figures>)

class TestTripFigures : public QObject {
    Q_OBJECT
private slots:
    // Figures are in the order distance, average and maximum. Crossing into kSpeedsB gives 60 + 40
    // = 100 over 4 seconds, an average of 25. The last clip's second 2 gives 60 + 90 + 60 = 210
    // over 8 seconds, an average of 26.25. Second 40 is past the clip's end and counts all of it.
    // Clips without a fix add neither distance nor seconds.
    void figuresSoFar_data() {
        QTest::addColumn<std::vector<Clip>>("earlier");
        QTest::addColumn<QList<float>>("speeds"); // the playing clip's
        QTest::addColumn<bool>("hasFix");         // the playing clip's
        QTest::addColumn<qint64>("second");
        QTest::addColumn<std::optional<Figures>>("figures");
        const std::vector<Clip> none;
        const std::optional<Figures> nothing;
        QTest::newRow("the first clip's first second")
            << none << kSpeedsA << true << qint64(0) << std::optional(Figures{10, 10, 10});
        QTest::newRow("the first clip before its first second")
            << none << kSpeedsA << true << qint64(-1) << nothing;
        QTest::newRow("the first clip's last second")
            << none << kSpeedsA << true << qint64(2) << std::optional(Figures{60, 20, 30});
        QTest::newRow("over the boundary: the second clip's first second")
            << std::vector{kA} << kSpeedsB << true << qint64(0) << std::optional(Figures{100, 25, 40});
        QTest::newRow("the last clip before its first second: the earlier clips")
            << std::vector{kA, kB} << kSpeedsC << true << qint64(-1) << std::optional(Figures{150, 30, 50});
        QTest::newRow("the last clip's last second")
            << std::vector{kA, kB} << kSpeedsC << true << qint64(2) << std::optional(Figures{210, 26.25, 50});
        QTest::newRow("past the last clip's end: all of it")
            << std::vector{kA, kB} << kSpeedsC << true << qint64(40)
            << std::optional(Figures{210, 26.25, 50});
        QTest::newRow("a clip without GPS between adds nothing")
            << std::vector{kA, kNoGps} << kSpeedsC << true << qint64(0) << std::optional(Figures{80, 20, 30});
        QTest::newRow("the playing clip has no GPS: the earlier clips")
            << std::vector{kA, kB} << QList<float>{} << false << qint64(5)
            << std::optional(Figures{150, 30, 50});
        QTest::newRow("the playing clip's speeds without a fix count for nothing")
            << std::vector{kA} << QList<float>{7, 7} << false << qint64(1)
            << std::optional(Figures{60, 20, 30});
        QTest::newRow("no clip so far has a fix")
            << std::vector{kNoGps} << QList<float>{7} << false << qint64(0) << nothing;
    }

    void figuresSoFar() {
        QFETCH(std::vector<Clip>, earlier);
        QFETCH(QList<float>, speeds);
        QFETCH(bool, hasFix);
        QFETCH(qint64, second);
        QFETCH(std::optional<Figures>, figures);
        const auto shown = TripFigures(earlier, speeds, hasFix).through(second);
        // When no figures are expected only their absence is checked, because there are no fields
        // to compare.
        QCOMPARE(shown.has_value(), figures.has_value());
        if (!figures)
            return;
        QCOMPARE(shown->distance, figures->distance);
        QCOMPARE(shown->average, figures->average);
        QCOMPARE(shown->maximum, figures->maximum);
    }

    void earlierClipsOfAListRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("inTrip");
        QTest::addColumn<QList<double>>("distances"); // of the earlier clips
        QTest::addColumn<QList<bool>>("fixes");
        QTest::newRow("the trip's first clip") << 0 << true << QList<double>{} << QList<bool>{};
        QTest::newRow("after a clip without GPS")
            << 2 << true << QList<double>{60, 0} << QList<bool>{true, false};
        QTest::newRow("the trip's last clip")
            << 3 << true << QList<double>{60, 0, 90} << QList<bool>{true, false, true};
        QTest::newRow("a clip in no trip") << 4 << false << QList<double>{} << QList<bool>{};
    }

    // Each clip in the list starts as the one before ends. "a" lasts 3 seconds to 08:30:03, where
    // "n" starts, and "b" starts at 08:30:04. "d" starts hours later, so it belongs to no trip and
    // gets nullopt. The trip's first clip gets an empty list that is still present.
    void earlierClipsOfAListRow() {
        QFETCH(int, row);
        QFETCH(bool, inTrip);
        QFETCH(QList<double>, distances);
        QFETCH(QList<bool>, fixes);
        // A drive in four clips, the second without GPS (joined by its time alone), and a lone clip later.
        const PlayList list{
            listRow("a", "2024-06-01T08:30:00Z", kSpeedsA), listRow("n", "2024-06-01T08:30:03Z", {}),
            listRow("b", "2024-06-01T08:30:04Z", kSpeedsB), listRow("c", "2024-06-01T08:30:06Z", kSpeedsC),
            listRow("d", "2024-06-01T10:00:00Z", kSpeedsA)};
        const auto clips = TripFigures::earlierClips(list, std::size_t(row));
        QCOMPARE(clips.has_value(), inTrip);
        if (!clips)
            return;
        QList<double> shownDistances;
        QList<bool> shownFixes;
        for (const Clip& clip : *clips) {
            shownDistances << clip.distance;
            shownFixes << clip.hasFix;
        }
        QCOMPARE(shownDistances, distances);
        QCOMPARE(shownFixes, fixes);
        // Row 3's last earlier clip is "b", whose two speeds give 2 seconds and a maximum of 50.
        if (row == 3) {
            QCOMPARE(clips->back().seconds, std::size_t(2));
            QCOMPARE(clips->back().maximum, 50.0);
        }
    }
};

// This file only computes figures from tables, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestTripFigures)
#include "tst_tripfigures.moc"
