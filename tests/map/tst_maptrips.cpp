// The routes of the playing clip's trip, assembled from play-list rows without a page: which clips, in which
// order, which one plays, and which tracks are read again.
#include "TripRouteModel.h"

#include "NumberText.h"

#include <QTest>

namespace {

// Every key is built as this folder plus a name plus ".mp4", and nameOf strips it back off by its
// length, so each case's keys must start with it.
const QString kFolder = "file:///media/";

// Only latitude and longitude vary between samples; the last field is 10 for every one, so all
// clips built here have equal speeds.
TrackSample fixAt(const char* lat, const char* lgt) {
    return {lat, lgt, 0, 0, 1024, 0, 10};
}
// Zero latitude and longitude count as a second without a position: b has two samples but only one
// route point, and a click on that point plays second 1, not 0.
const TrackSample kNoFix = fixAt("0.000000", "0.000000");

// Builds a row keyed by folder, name and ".mp4", outside China, with the given start time, which
// decides which rows form one drive.
PlayListEntry clip(const QString& name, const char* start, std::vector<TrackSample> samples) {
    TrackInfo info;
    info.isInChina = false;
    info.videoDatas = std::move(samples);
    return PlayListEntry::fromTrackInfo(kFolder + name + ".mp4", info, QString(start));
}

// The rows the cases list by name: a drive in three clips (b starts with a second without a position), a
// lone clip hours later, and c2, c's file listed again with a longer track. A name ending in '!' is its row
// marked active, as the player marks the row that plays.
QHash<QString, PlayListEntry> stock() {
    // "c" and "c2" share the key and start time but differ in track length (one fix against two),
    // so replacing one with the other changes a listed row without changing which file it is.
    return {
        {"a", clip("a", "2024-06-01T08:30:00Z", {fixAt("22.500000", "113.940000")})},
        {"b", clip("b", "2024-06-01T08:30:01Z", {kNoFix, fixAt("22.501000", "113.941000")})},
        {"c", clip("c", "2024-06-01T08:30:03Z", {fixAt("22.502000", "113.942000")})},
        {"c2", clip("c", "2024-06-01T08:30:03Z",
                    {fixAt("22.502000", "113.942000"), fixAt("22.502100", "113.942100")})},
        {"d", clip("d", "2024-06-01T10:00:00Z", {fixAt("22.530000", "113.970000")})},
    };
}

// The list keeps the order of the names; a name the table lacks yields a default row, because a
// const QHash's operator[] returns a default-constructed value.
PlayList listOf(const QHash<QString, PlayListEntry>& rows, const QStringList& names) {
    PlayList list;
    for (QString name : names) {
        // "b!" gives b's row marked active; chop(0) leaves an unmarked name as it is.
        const bool active = name.endsWith('!');
        name.chop(active ? 1 : 0);
        list.push_back(active ? rows[name].withActive(true) : rows[name]);
    }
    return list;
}

// A file's track as the store reads it: the first row with its key.
std::shared_ptr<const TrackSamples> storedTrack(const PlayList& list, const QString& key) {
    // Only the first row with the key counts, so a key listed twice reads the earlier row's track;
    // no row gives null, as for "d" when only a, b and c are listed.
    const auto row = std::find_if(list.begin(), list.end(),
                                  [&key](const PlayListEntry& entry) { return entry.path() == key; });
    return row != list.end() ? row->body().samples() : nullptr;
}

// A key's file name without its folder and ending, as the cases name files.
QString nameOf(const QString& key) {
    return key.mid(kFolder.size()).chopped(4);
}

} // namespace

class TestMapTrips : public QObject {
    Q_OBJECT
private slots:
    // The "reads" column lists every track read in order: the playing clip first, then the clips
    // before it, then those after.
    void routesOfTheTrip_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("unreadable"); // files whose track reads fail
        QTest::addColumn<QString>("playing");
        QTest::addColumn<QStringList>("rowsAfter"); // the list for a second play of the same file, if any
        QTest::addColumn<bool>("baiduAfter");
        QTest::addColumn<QStringList>("clips");
        QTest::addColumn<QList<int>>("points");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("reads");
        const QStringList all{"a", "b", "c", "d"};
        const QStringList trip{"a", "b", "c"};
        const QStringList none;
        // d starts ninety minutes after c, so it forms a trip alone and only its track is read.
        QTest::newRow("a single clip") << all << none << "d" << none << false << QStringList{"d"}
                                       << QList<int>{1} << 0 << QStringList{"d"};
        QTest::newRow("three clips, the middle one playing")
            << all << none << "b" << none << false << trip << QList<int>{1, 1, 1} << 1
            << QStringList{"b", "a", "c"};
        // An unreadable neighbour still takes its place in the trip, with no points; the reads are
        // the same.
        QTest::newRow("a neighbour's track cannot be read")
            << all << QStringList{"c"} << "b" << none << false << trip << QList<int>{1, 1, 0} << 1
            << QStringList{"b", "a", "c"};
        QTest::newRow("the playing clip's track cannot be read")
            << trip << QStringList{"b"} << "b" << none << false << trip << QList<int>{1, 0, 1} << 1
            << QStringList{"b", "a", "c"};
        // Playing the same file again with its row marked active reads only b again; a and c keep
        // their routes.
        QTest::newRow("its row marked active keeps the neighbours' routes")
            << trip << none << "b" << QStringList{"a", "b!", "c"} << false << trip << QList<int>{1, 1, 1} << 1
            << QStringList{"b", "a", "c", "b"};
        // Only rows that differ are read again: b, and c, whose row is now c2 and gives two
        // points.
        QTest::newRow("a list that changes reads the changed row again")
            << trip << none << "b" << QStringList{"a", "b", "c2"} << false << trip << QList<int>{1, 1, 2} << 1
            << QStringList{"b", "a", "c", "b", "c"};
        // Switching to Baidu rereads all three tracks, in the same order as the first play.
        QTest::newRow("another map reads the routes again")
            << trip << none << "b" << trip << true << trip << QList<int>{1, 1, 1} << 1
            << QStringList{"b", "a", "c", "b", "a", "c"};
        // A file missing from the list is still played alone; the store has no row for it, so its
        // one clip has no points.
        QTest::newRow("a clip not in the list") << trip << none << "d" << none << false << QStringList{"d"}
                                                << QList<int>{0} << 0 << QStringList{"d"};
    }

    void routesOfTheTrip() {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, unreadable);
        QFETCH(QString, playing);
        QFETCH(QStringList, rowsAfter);
        QFETCH(bool, baiduAfter);
        QFETCH(QStringList, clips);
        QFETCH(QList<int>, points);
        QFETCH(int, current);
        QFETCH(QStringList, reads);
        const auto stocked = stock();
        PlayList list = listOf(stocked, rows);
        // Reads as the store does: the first row with the key, unless its read fails.
        QStringList read;
        // The reader logs every request and captures the list by reference, so after the list is
        // replaced for a second play, reads see the new rows.
        TripRouteModel model([&](const QString& key) -> std::shared_ptr<const TrackSamples> {
            read << nameOf(key);
            if (unreadable.contains(nameOf(key)))
                return nullptr;
            return storedTrack(list, key);
        });
        model.play(kFolder + playing + ".mp4", &list, false);
        if (!rowsAfter.isEmpty()) {
            list = listOf(stocked, rowsAfter);
            model.play(kFolder + playing + ".mp4", &list, baiduAfter);
        }
        QStringList drawn;
        QList<int> pointCounts;
        // For every clip, speeds and seconds run parallel to points, one entry per drawn point.
        for (const TripRouteModel::Clip& clip : model.clips()) {
            drawn << nameOf(clip.key);
            pointCounts << static_cast<int>(clip.points.size());
            QCOMPARE(clip.speeds.size(), clip.points.size());
            QCOMPARE(clip.secondOfPoint.size(), clip.points.size());
        }
        QCOMPARE(drawn, clips);
        QCOMPARE(pointCounts, points);
        QCOMPARE(model.current(), current);
        QCOMPARE(nameOf(model.playing().key), playing);
        QCOMPARE(read, reads);
        // After clear, no clips remain and current reports -1.
        model.clear();
        QVERIFY(model.clips().isEmpty());
        QCOMPARE(model.current(), -1);
    }

    // The drawn clips are at most ten on each side of the playing one; every clip outside that
    // window goes to the extent instead.
    void theViewHoldsTheClipsNotDrawn_data() {
        QTest::addColumn<int>("clipCount"); // of one drive, a clip a second, each 50 m north of the last
        QTest::addColumn<int>("playing");
        QTest::addColumn<QList<int>>("drawn");  // first and last drawn clip
        QTest::addColumn<QList<int>>("beyond"); // the clips whose ends make the extent
        QTest::newRow("three clips: all drawn") << 3 << 1 << QList<int>{0, 2} << QList<int>{};
        // Playing clip 0 draws clips 0 to 10; the 14 clips from 11 to 24 give the extent, two
        // points each, so 28 points.
        QTest::newRow("the first of 25")
            << 25 << 0 << QList<int>{0, 10}
            << QList<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
        // Playing clip 12 draws clips 2 to 22, ten on each side; only 0, 1, 23 and 24 are left.
        QTest::newRow("the middle of 25") << 25 << 12 << QList<int>{2, 22} << QList<int>{0, 1, 23, 24};
        QTest::newRow("the last of 25")
            << 25 << 24 << QList<int>{14, 24} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    }

    void theViewHoldsTheClipsNotDrawn() {
        QFETCH(int, clipCount);
        QFETCH(int, playing);
        QFETCH(QList<int>, drawn);
        QFETCH(QList<int>, beyond);
        // 0.00045 degrees of latitude is about 50 m, at roughly 111 km per degree.
        const auto latitude = [](int c) {
            return 34.0 + 0.00045 * c;
        };
        PlayList list;
        for (int c = 0; c < clipCount; ++c) {
            const std::string lat = NumberText::formatFixed(latitude(c), 6);
            // Minutes are 30 plus c / 60 and seconds c % 60, so clip 24 starts at 08:30:24 and the
            // clips one second apart stay one drive.
            const QString start = QString("2024-06-01T08:%1:%2Z")
                                      .arg(30 + c / 60, 2, 10, QChar('0'))
                                      .arg(c % 60, 2, 10, QChar('0'));
            list.push_back(clip(QString::number(c), qPrintable(start), {fixAt(lat.c_str(), "-118.000000")}));
        }
        TripRouteModel model([&list](const QString& key) { return storedTrack(list, key); });
        // Google takes points as lat/lng maps, Baidu as [lng, lat] lists, hence value(1) for
        // latitude; the check expects the same numbers in both forms.
        for (const bool baidu : {false, true}) {
            model.play(kFolder + QString::number(playing) + ".mp4", &list, baidu);
            QCOMPARE(nameOf(model.clips().first().key), QString::number(drawn[0]));
            QCOMPARE(nameOf(model.clips().last().key), QString::number(drawn[1]));
            // Each clip beyond the drawn ones gives its first and last position, in the page's form.
            QList<double> latitudes;
            for (const QVariant& point : model.extent()) {
                latitudes << (baidu ? point.toList().value(1).toDouble()
                                    : point.toMap().value("lat").toDouble());
                QCOMPARE(baidu ? point.toList().value(0).toDouble() : point.toMap().value("lng").toDouble(),
                         -118.0);
            }
            // Each clip has one fix, so its first and last positions are the same latitude, listed
            // twice.
            QList<double> expected;
            for (const int c : beyond)
                expected << latitude(c) << latitude(c);
            QCOMPARE(latitudes.size(), expected.size());
            // The tolerance covers the latitudes' trip through six-decimal text and back.
            for (qsizetype i = 0; i < expected.size(); ++i)
                QVERIFY2(std::abs(latitudes[i] - expected[i]) < 1e-9, qPrintable(QString::number(i)));
        }
        model.clear();
        QVERIFY(model.extent().isEmpty());
    }

    // A click names a clip's index in the trip and a point's index in that clip's route; an empty
    // file means no target.
    void aClickPlaysTheSecondOfItsPoint_data() {
        QTest::addColumn<int>("clip");
        QTest::addColumn<int>("point");
        QTest::addColumn<QStringList>("listed"); // the list when the click arrives
        QTest::addColumn<QString>("file");       // empty: nothing plays
        QTest::addColumn<int>("second");
        const QStringList trip{"a", "b", "c"};
        QTest::newRow("another clip's point") << 2 << 0 << trip << "c" << 0;
        QTest::newRow("a point after a second without a position") << 1 << 0 << trip << "b" << 1;
        QTest::newRow("a clip past the trip") << 3 << 0 << trip << "" << 0;
        QTest::newRow("a point past the clip's route") << 0 << 1 << trip << "" << 0;
        QTest::newRow("a negative clip") << -1 << 0 << trip << "" << 0;
        QTest::newRow("a negative point") << 0 << -1 << trip << "" << 0;
        // c was drawn, but the list at click time no longer holds it, so the click plays nothing.
        QTest::newRow("a file no longer listed") << 2 << 0 << QStringList{"a", "b"} << "" << 0;
    }

    void aClickPlaysTheSecondOfItsPoint() {
        QFETCH(int, clip);
        QFETCH(int, point);
        QFETCH(QStringList, listed);
        QFETCH(QString, file);
        QFETCH(int, second);
        const auto stocked = stock();
        const PlayList list = listOf(stocked, {"a", "b", "c"});
        TripRouteModel model([&list](const QString& key) { return storedTrack(list, key); });
        model.play(kFolder + "b.mp4", &list, false);
        const PlayList now = listOf(stocked, listed);
        // target checks both indices against the drawn clips and the file against the list it is
        // given, not the list the trip was built from.
        const auto target = model.target(clip, point, &now);
        QCOMPARE(target ? nameOf(target->key) : QString(), file);
        if (target)
            QCOMPARE(target->second, second);
    }
};

// No page or widget is shown, so a GUI-less application suffices.
QTEST_GUILESS_MAIN(TestMapTrips)
#include "tst_maptrips.moc"
