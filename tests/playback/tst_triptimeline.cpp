// A trip's clips laid end to end on one bar: trip seconds to clip places and back, over boundaries, with a
// clip whose length is not known (0) between two others.
#include "TripTimeline.h"

#include <QTest>

// Declaring the place as a metatype lets it serve as a test-data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(TripTimeline::Place)

namespace {
// 60 s, 45.5 s, a clip of no length, 30 s: 135.5 s; boundaries at 60 and 105.5.
TripTimeline trip() {
    return TripTimeline({{"a", 60}, {"b", 45.5}, {"z", 0}, {"c", 30}});
}
TripTimeline::Place at(int clip, double second) {
    return {clip, second};
}
} // namespace

class TestTripTimeline : public QObject {
    Q_OBJECT
private slots:
    void layout() {
        const TripTimeline line = trip();
        QCOMPARE(line.total(), 135.5);
        QCOMPARE(line.startOf(1), 60.0);
        QCOMPARE(line.startOf(3), 105.5);
        // There is one fraction per boundary between neighbouring clips, so four clips give three
        // fractions; the clip of no length makes two of them equal at 105.5 / 135.5.
        QCOMPARE(line.boundaryFractions(), QList<double>({60 / 135.5, 105.5 / 135.5, 105.5 / 135.5}));
        QCOMPARE(line.indexOf("c"), 3);
        QCOMPARE(line.indexOf("x"), -1);
        QCOMPARE(line.tripSecond(at(1, 10)), 70.0);
        // A clip second past the clip's length is clamped to the length, so 99 in clip 1 becomes
        // 45.5 and gives 60 + 45.5 = 105.5.
        QCOMPARE(line.tripSecond(at(1, 99)), 105.5); // clamped to the clip
        // An empty timeline still answers with clip 0 at second 0, and its total is 0.
        QCOMPARE(TripTimeline().placeAt(5), at(0, 0));
        QCOMPARE(TripTimeline().total(), 0.0);
    }

    void places_data() {
        QTest::addColumn<double>("tripSecond");
        QTest::addColumn<TripTimeline::Place>("place");
        QTest::addColumn<TripTimeline::Place>("endPlace");
        QTest::newRow("start") << 0.0 << at(0, 0) << at(0, 0);
        QTest::newRow("in the first") << 12.5 << at(0, 12.5) << at(0, 12.5);
        // On a boundary placeAt gives the start of the next clip, while placeBefore gives the end
        // of the clip that finishes there.
        QTest::newRow("on a boundary") << 60.0 << at(1, 0) << at(0, 60);
        QTest::newRow("just after it") << 60.25 << at(1, 0.25) << at(1, 0.25);
        // At 105.5 placeAt skips the clip of no length and lands on clip 3; placeBefore goes back
        // past it to the end of clip 1, so neither call gives the empty clip.
        QTest::newRow("past a clip of no length") << 105.5 << at(3, 0) << at(1, 45.5);
        QTest::newRow("the end") << 135.5 << at(3, 30) << at(3, 30);
        // Seconds past the end or before the start are clamped to the last or the first place.
        QTest::newRow("past the end") << 500.0 << at(3, 30) << at(3, 30);
        QTest::newRow("before the start") << -3.0 << at(0, 0) << at(0, 0);
    }
    void places() {
        QFETCH(double, tripSecond);
        QFETCH(TripTimeline::Place, place);
        QFETCH(TripTimeline::Place, endPlace);
        const TripTimeline line = trip();
        QCOMPARE(line.placeAt(tripSecond), place);
        QCOMPARE(line.placeBefore(tripSecond), endPlace);
    }

    void moves_data() {
        QTest::addColumn<TripTimeline::Place>("from");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<TripTimeline::Place>("to");
        QTest::newRow("within a clip") << at(0, 10) << 5.0 << at(0, 15);
        QTest::newRow("forward over a boundary") << at(0, 58) << 5.0 << at(1, 3);
        QTest::newRow("back over a boundary") << at(1, 2) << -5.0 << at(0, 57);
        // 44 + 5 = 49 runs 3.5 s past the 45.5 s of clip 1; the clip of no length takes none of
        // that, so the move lands at clip 3, second 3.5.
        QTest::newRow("over a clip of no length") << at(1, 44) << 5.0 << at(3, 3.5);
        // Clip 3 starts at 105.5, so 106.5 − 5 = 101.5 lies 41.5 s into clip 1, which starts at
        // 60.
        QTest::newRow("back from the last") << at(3, 1) << -5.0 << at(1, 41.5);
        QTest::newRow("kept at the end") << at(3, 28) << 5.0 << at(3, 30);
        QTest::newRow("kept at the start") << at(0, 2) << -5.0 << at(0, 0);
    }
    void moves() {
        QFETCH(TripTimeline::Place, from);
        QFETCH(double, seconds);
        QFETCH(TripTimeline::Place, to);
        QCOMPARE(trip().moved(from, seconds), to);
    }

    // The engine learns a clip's length: the clips after it move.
    void lengthLearnt() {
        TripTimeline line = trip();
        // Clip 0 grows from 60 to 61, which moves every later start one second on: the total
        // becomes 136.5 and trip second 61 is the start of clip 1.
        line.setLength(0, 61);
        QCOMPARE(line.total(), 136.5);
        QCOMPARE(line.placeAt(61), at(1, 0));
        // An index with no clip is ignored, and a negative length counts as no length, so clip 1
        // drops out: 136.5 − 45.5 = 91, and second 61 now falls on clip 3.
        line.setLength(7, 10); // no such clip
        line.setLength(1, -4); // no length
        QCOMPARE(line.total(), 91.0);
        QCOMPARE(line.placeAt(61), at(3, 0));
    }
};

// No application object is created, since the timeline is tested without one.
QTEST_APPLESS_MAIN(TestTripTimeline)
#include "tst_triptimeline.moc"
