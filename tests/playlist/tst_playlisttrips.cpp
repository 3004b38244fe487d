/*
 * Checks how PlayListTrips turns a list of clips into trips. Clips join one trip when their clocks
 * follow one another within a ten-second gap or a five-second overlap, and, where both clips have
 * a position, when those positions lie close enough; a run of one clip is no trip. The data-driven
 * grouping test builds Clip values with at, noGps and fixed, runs group, and compares each trip's
 * first row, last row and duration as text. Other tests check metresBetween on a sphere, the
 * totals and the tripOf lookup, and how clipsOf reads stored play-list entries into clips.
 */
#include "PlayListTrips.h"

#include <QTest>

using Clip = PlayListTrips::Clip;

// A trip as the test writes it: first row, last row, duration in seconds.
struct Span {
    std::size_t first;
    std::size_t last;
    qint64 duration;
    friend bool operator==(const Span&, const Span&) = default;
};
// QTest::addColumn needs both vector types registered as metatypes before the data rows can carry
// them.
Q_DECLARE_METATYPE(std::vector<Clip>)
Q_DECLARE_METATYPE(std::vector<Span>)

namespace {
constexpr qint64 kT = 1717230600; // 2024-06-01 08:30:00 UTC

// A clip that starts `offset` seconds after kT and lasts `seconds`, with no position. It ends at
// offset + seconds, so at(0) ends at 60 and at(60) follows it with no gap.
Clip at(qint64 offset, qint64 seconds = 60, double km = 1) {
    Clip clip;
    clip.startUtc = kT + offset;
    clip.seconds = seconds;
    clip.distanceKm = km;
    return clip;
}
// A default Clip has no start time, so grouping cannot place it on the clock.
Clip noGps() {
    return Clip{};
}

// One degree of latitude on a sphere of this radius in metres, about 111 195 m.
// metresAlongTheEarth checks metresBetween against the same figure.
constexpr double kMetresPerDegree = 6371008.8 * 3.14159265358979323846 / 180; // along a meridian
const PlayListTrips::Position kShenzhen{22.5431, 113.9400};
const PlayListTrips::Position kLosAngeles{34.0522, -118.2437};

// A position `metres` north of Shenzhen.
PlayListTrips::Position north(double metres) {
    // Only the latitude moves, so the metres turn into a distance along the meridian with no
    // longitude term.
    return {kShenzhen.latitude + metres / kMetresPerDegree, kShenzhen.longitude};
}
// A clip whose track starts at `first` and ends at `last`.
Clip fixed(Clip clip, PlayListTrips::Position first, PlayListTrips::Position last) {
    clip.firstFix = first;
    clip.lastFix = last;
    return clip;
}
Clip fixed(Clip clip, PlayListTrips::Position at) {
    return fixed(clip, at, at);
}

// Writes each span as first-last/durations, so {0, 2, 180} becomes 0-2/180s. On a mismatch,
// QCOMPARE then prints both whole lists.
QString text(const std::vector<Span>& spans) {
    QStringList parts;
    for (const Span& s : spans)
        parts << QString("%1-%2/%3s").arg(s.first).arg(s.last).arg(s.duration);
    return parts.join(' ');
}
} // namespace

class TestPlayListTrips : public QObject {
    Q_OBJECT
private slots:
    void grouping_data() {
        QTest::addColumn<std::vector<Clip>>("clips");
        QTest::addColumn<std::vector<Span>>("trips");
        QTest::newRow("one drive in three clips")
            << std::vector<Clip>{at(0), at(60), at(120)} << std::vector<Span>{{0, 2, 180}};
        // at(0) ends at 60 and at(70) starts 10 s later, so it joins, and the trip ends at 130.
        // at(141) starts 11 s after that and opens a new trip, which runs to 261: 120 s.
        QTest::newRow("gap of ten seconds continues, eleven does not")
            << std::vector<Clip>{at(0), at(70), at(141), at(201)}
            << std::vector<Span>{{0, 1, 130}, {2, 3, 120}};
        // at(55) starts 5 s before at(0) ends at 60, so it joins, and the trip ends at 115.
        // at(109) overlaps that end by 6 s and splits.
        QTest::newRow("overlap of five seconds continues, six does not")
            << std::vector<Clip>{at(0), at(55), at(109), at(169)}
            << std::vector<Span>{{0, 1, 115}, {2, 3, 120}};
        QTest::newRow("clock jumps back") << std::vector<Clip>{at(0), at(60), at(-3600), at(-3540)}
                                          << std::vector<Span>{{0, 1, 120}, {2, 3, 120}};
        // at(0) is left alone a day before the others, so only rows 1 and 2 make a trip.
        QTest::newRow("clock jumps ahead a day")
            << std::vector<Clip>{at(0), at(86400), at(86460)} << std::vector<Span>{{1, 2, 120}};
        QTest::newRow("a clip without GPS splits a drive")
            << std::vector<Clip>{at(0), at(60), noGps(), at(120), at(180)}
            << std::vector<Span>{{0, 1, 120}, {3, 4, 120}};
        // Each clip stands alone in its run, and a single clip makes no trip.
        QTest::newRow("lone clips are no trip")
            << std::vector<Clip>{at(0), noGps(), at(3600)} << std::vector<Span>{};
        // The middle clip ends at 119, inside the first clip's end of 120, so the trip's end stays
        // at 120. at(121) follows 1 s later, and the trip runs from 0 to 181.
        QTest::newRow("short clip inside a longer one keeps the longer end")
            << std::vector<Clip>{at(0, 120), at(118, 1), at(121)} << std::vector<Span>{{0, 2, 181}};
        QTest::newRow("empty list") << std::vector<Clip>{} << std::vector<Span>{};
        // The clocks continue, but the two fixes lie too far apart, so the clips do not join.
        QTest::newRow("Shenzhen then Los Angeles on a continuing clock")
            << std::vector<Clip>{fixed(at(0), kShenzhen), fixed(at(60), kLosAngeles)} << std::vector<Span>{};
        // The first clip's last fix is compared with the second clip's first fix, and these lie 10
        // m apart.
        QTest::newRow("a drive that continues where it left off")
            << std::vector<Clip>{fixed(at(0), kShenzhen, north(900)), fixed(at(60), north(910), north(1800))}
            << std::vector<Span>{{0, 1, 120}};
        // There is no gap between the clocks. The 190 m from row 0 to row 1 joins them, while the
        // 210 m from row 1 to row 2 splits, which leaves row 2 alone.
        QTest::newRow("no gap: 190 m continues, 210 m does not")
            << std::vector<Clip>{fixed(at(0), north(0)), fixed(at(60), north(190)),
                                 fixed(at(120), north(400))}
            << std::vector<Span>{{0, 1, 120}};
        // A 10 s gap allows more distance: 890 m joins and 910 m splits.
        QTest::newRow("ten seconds' gap: 890 m continues, 910 m does not")
            << std::vector<Clip>{fixed(at(0), north(0)), fixed(at(70), north(890)),
                                 fixed(at(140), north(1800))}
            << std::vector<Span>{{0, 1, 130}};
        // at(57) overlaps the first clip by 3 s, and 210 m still splits, just as it does with no
        // gap.
        QTest::newRow("an overlap allows no more than no gap")
            << std::vector<Clip>{fixed(at(0), north(0)), fixed(at(57), north(210))} << std::vector<Span>{};
        // Row 1 has no fix, so each pairing with it is judged by the clocks alone. The far-apart
        // fixes of rows 0 and 2 are never compared with each other.
        QTest::newRow("a clip without a fix: the clocks decide")
            << std::vector<Clip>{fixed(at(0), kShenzhen), at(60), fixed(at(120), kLosAngeles)}
            << std::vector<Span>{{0, 2, 180}};
        // Row 1 starts 100 m from row 0's last fix and joins. Row 2 lies 4 900 m from row 1's fix
        // and splits, even though it is only 200 m from the trip's first fix.
        QTest::newRow("the last position of the clip before, not the trip's first")
            << std::vector<Clip>{fixed(at(0), north(0), north(5000)), fixed(at(60), north(5100)),
                                 fixed(at(120), north(200))}
            << std::vector<Span>{{0, 1, 120}};
    }
    void grouping() {
        QFETCH(std::vector<Clip>, clips);
        QFETCH(std::vector<Span>, trips);
        std::vector<Span> got;
        // Only the fields that Span holds are kept; totalsAndLookup checks the other Trip fields.
        for (const PlayListTrips::Trip& trip : PlayListTrips::group(clips))
            got.push_back({trip.firstRow, trip.lastRow, trip.durationSeconds});
        // The lists are compared as text so that a failure shows both in full.
        QCOMPARE(text(got), text(trips));
    }

    void metresAlongTheEarth() {
        // A 1° step in latitude must equal kMetresPerDegree, so metresBetween uses the same
        // radius.
        QVERIFY(qAbs(PlayListTrips::metresBetween({0, 0}, {1, 0}) - kMetresPerDegree) < 1e-6);
        // A quarter turn along the equator is 90 degrees of arc.
        QVERIFY(qAbs(PlayListTrips::metresBetween({0, 0}, {0, 90}) - 90 * kMetresPerDegree) < 1e-3);
        // 179.9° to -179.9° is a 0.2° step across the date line, not a 359.8° one.
        QVERIFY(qAbs(PlayListTrips::metresBetween({10, 179.9}, {10, -179.9}) -
                     PlayListTrips::metresBetween({10, -0.1}, {10, 0.1})) < 1e-6); // across the date line
        QCOMPARE(PlayListTrips::metresBetween(kShenzhen, kShenzhen), 0.0);
    }

    void totalsAndLookup() {
        // Rows 0 and 1 make one trip. The noGps row stands between them and rows 3 and 4, which
        // make the second trip.
        const auto trips =
            PlayListTrips::group({at(0, 60, 1.5), at(60, 60, 2.25), noGps(), at(200), at(260)});
        QCOMPARE(trips.size(), std::size_t(2));
        // The trip's distance is the sum of its two clips: 1.5 + 2.25 km.
        QCOMPARE(trips[0].distanceKm, 3.75);
        QCOMPARE(trips[0].startUtc, kT);
        QCOMPARE(trips[0].clipCount(), std::size_t(2));
        // tripOf maps a row to the trip that holds it. Row 2, which has no time, and row 9, past
        // the end, belong to no trip.
        QCOMPARE(PlayListTrips::tripOf(trips, 1)->firstRow, std::size_t(0));
        QVERIFY(!PlayListTrips::tripOf(trips, 2));
        QCOMPARE(PlayListTrips::tripOf(trips, 4)->firstRow, std::size_t(3));
        QVERIFY(!PlayListTrips::tripOf(trips, 9));
    }

    void rowsOfAStoredList() {
        // The recording time is UTC text; the distance is kept in knot-seconds.
        auto body = std::make_shared<PlayListEntryBody>();
        body->path = "file:///a.mp4";
        body->recordTime = "2024-06-01T08:30:00Z";
        body->storedSampleCount = 60;
        // 3600 knot-seconds is one nautical mile, which is 1.852 km.
        body->totailDistance = 3600.0f; // one knot for an hour
        auto bad = std::make_shared<PlayListEntryBody>();
        bad->path = "file:///b.mp4";
        // Month 13 does not parse, so this clip gets no start time.
        bad->recordTime = "2024-13-01T08:30:00Z";
        auto leap = std::make_shared<PlayListEntryBody>();
        // A leap day just before midnight must parse as well; its epoch seconds are checked below.
        leap->recordTime = "2024-02-29T23:59:59Z";
        body->storedFixEnds = PlayListEntryBody::FixEnds{{22.5, 113.9}, {22.6, 114.0}};
        // A track held in memory: its ends are its first and last second with a position.
        auto held = std::make_shared<PlayListEntryBody>();
        // The zero-zero samples at both ends count as no position, so the fixes come from the
        // second and third samples.
        held->gpsData = std::make_shared<const TrackSamples>(TrackSamples{{"0.000000", "0.000000"},
                                                                          {"34.052200", "-118.243700"},
                                                                          {"34.060000", "-118.250000"},
                                                                          {"0.000000", "0.000000"}});
        const auto clips = PlayListTrips::clipsOf(
            {PlayListEntry(body), PlayListEntry(bad), PlayListEntry(leap), PlayListEntry(held)});
        // There is one clip for each entry, in order, including the entries with no time or no
        // fix, so the clip indexes match the entry rows.
        QCOMPARE(clips.size(), std::size_t(4));
        QCOMPARE(clips[0].firstFix->latitude, 22.5);
        QCOMPARE(clips[0].lastFix->longitude, 114.0);
        // bad has neither stored ends nor samples, so it has no fix.
        QVERIFY(!clips[1].firstFix && !clips[1].lastFix);
        QCOMPARE(clips[3].firstFix->latitude, 34.0522);
        QCOMPARE(clips[3].firstFix->longitude, -118.2437);
        QCOMPARE(clips[3].lastFix->latitude, 34.06);
        QCOMPARE(clips[2].startUtc, std::optional<qint64>(1709251199));
        QCOMPARE(clips[0].startUtc, std::optional<qint64>(kT));
        // The stored sample count gives the clip's length in seconds.
        QCOMPARE(clips[0].seconds, qint64(60));
        QVERIFY(qAbs(clips[0].distanceKm - 1.852) < 1e-4);
        QVERIFY(!clips[1].startUtc);
    }
};

QTEST_GUILESS_MAIN(TestPlayListTrips)
#include "tst_playlisttrips.moc"
