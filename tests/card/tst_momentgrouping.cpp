// Clips of a card grouped into moments: by name, then by time, with the right main clip, in a fixed order.
#include "MomentGrouping.h"

#include "NumberText.h"

#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// Every clip path is built from this prefix, and textOf strips it again. The trailing slash makes
// mid(kCard.size()) leave a path without a leading slash, for example "N/20240601_083000_F.MP4".
const QString kCard = "/card/";

// A clip as "<path below the card> <HH:MM:SS on 1 June 2024, or -> <seconds> <g: has GPS, -: none>".
MomentGrouping::Clip clipOf(const QString& description) {
    // Fields are split on single spaces, so a path must not contain one. Q_ASSERT checks the count
    // of four only in debug builds.
    const QStringList fields = description.split(u' ');
    Q_ASSERT(fields.size() == 4);
    MomentGrouping::Clip clip;
    clip.path = kCard + fields[0];
    // The name is derived from the full path, so a channel folder such as "Front/" or "Cabin/"
    // under the card supplies the channel.
    clip.name = ChannelName::ofPath(clip.path);
    // A "-" leaves recorded as a default, invalid QDateTime. The last row uses this for clips with
    // no time.
    if (fields[1] != u"-")
        clip.recorded = QDateTime(QDate(2024, 6, 1), QTime::fromString(fields[1], u"HH:mm:ss"), Qt::UTC);
    // Length in seconds. A value of 0 is used by the "unknown lengths" row for a clip whose length
    // is not known.
    clip.seconds = NumberText::parseLeadingDouble(fields[2].toStdString());
    clip.hasGps = fields[3] == u"g";
    return clip;
}

// A moment as its clips' paths below the card, the main first: "main+companion+companion".
QString textOf(const MomentGrouping::Moment& moment, const std::vector<MomentGrouping::Clip>& clips) {
    // The main clip comes first, then the companions in the order group() gives them. All are
    // indexes into the caller's clip vector, not into a sorted copy.
    QStringList names{clips[moment.main].path.mid(kCard.size())};
    for (const qsizetype companion : moment.companions)
        names.push_back(clips[companion].path.mid(kCard.size()));
    return names.join(u'+');
}

} // namespace

class TestMomentGrouping : public QObject {
    Q_OBJECT
private slots:
    // Each row lists clip descriptions in a scrambled order, then the moments expected, in output
    // order. Each moment is written as main+companions, which fixes grouping, main choice,
    // companion order and moment order all at once.
    void moments_data() {
        QTest::addColumn<QStringList>("clips");
        QTest::addColumn<QStringList>("moments");
        // The names pair 083000 F, R and I, and 083100 F and R. Each moment lists front, then
        // rear, then inside, and the earlier moment comes first.
        QTest::newRow("channels in one folder with suffixes")
            << QStringList{"N/20240601_083100_R.MP4 08:31:00 60 -", "N/20240601_083000_I.MP4 08:30:00 60 -",
                           "N/20240601_083000_R.MP4 08:30:00 60 -", "N/20240601_083100_F.MP4 08:31:00 60 g",
                           "N/20240601_083000_F.MP4 08:30:00 60 g"}
            << QStringList{"N/20240601_083000_F.MP4+N/20240601_083000_R.MP4+N/20240601_083000_I.MP4",
                           "N/20240601_083100_F.MP4+N/20240601_083100_R.MP4"};
        QTest::newRow("a folder per channel")
            << QStringList{"Rear/20240601_083000.MP4 08:30:00 60 -",
                           "Front/20240601_083000.MP4 08:30:00 60 -"}
            << QStringList{"Front/20240601_083000.MP4+Rear/20240601_083000.MP4"};
        // The sequence numbers 001 and 002 make the bases differ, so the names do not pair. Both
        // clips start at 08:30:00, so they join by time instead.
        QTest::newRow("sequence numbers differ: paired by time")
            << QStringList{"2024_0601_083000_002R.MP4 08:30:00 60 -",
                           "2024_0601_083000_001F.MP4 08:30:00 60 g"}
            << QStringList{"2024_0601_083000_001F.MP4+2024_0601_083000_002R.MP4"};
        // 08:30:59 and 08:31:00 are 1 s apart and pair, though they fall in different minutes.
        // 08:31:00 and 08:32:00 are 60 s apart and do not, so pairing goes by nearness, not by
        // clock minute.
        QTest::newRow("names without times paired by time")
            << QStringList{"MOVI0001F.MP4 08:30:59 60 -", "MOVI0002R.MP4 08:31:00 60 -",
                           "MOVI0003F.MP4 08:32:00 60 -", "MOVI0004R.MP4 08:32:01 60 -"}
            << QStringList{"MOVI0001F.MP4+MOVI0002R.MP4", "MOVI0003F.MP4+MOVI0004R.MP4"};
        // The main clip is the one with GPS. When both clips have GPS, the rows expect the front
        // to be main.
        QTest::newRow("rear files without GPS: the front is main")
            << QStringList{"20240601_083000_R.MP4 08:30:00 60 -", "20240601_083000_F.MP4 08:30:00 60 g"}
            << QStringList{"20240601_083000_F.MP4+20240601_083000_R.MP4"};
        QTest::newRow("only the rear has GPS: the rear is main")
            << QStringList{"20240601_083000_R.MP4 08:30:00 60 g", "20240601_083000_F.MP4 08:30:00 60 -"}
            << QStringList{"20240601_083000_R.MP4+20240601_083000_F.MP4"};
        QTest::newRow("both have GPS: the front is main")
            << QStringList{"20240601_083000_I.MP4 08:30:00 60 g", "20240601_083000_F.MP4 08:30:00 60 g"}
            << QStringList{"20240601_083000_F.MP4+20240601_083000_I.MP4"};
        // A front clip with no partner becomes a moment of its own with no companions, as does a
        // lone rear clip.
        QTest::newRow("a missing rear file")
            << QStringList{"20240601_083000_F.MP4 08:30:00 60 g", "20240601_083000_R.MP4 08:30:00 60 -",
                           "20240601_083100_F.MP4 08:31:00 60 g"}
            << QStringList{"20240601_083000_F.MP4+20240601_083000_R.MP4", "20240601_083100_F.MP4"};
        QTest::newRow("a lone rear file")
            << QStringList{"20240601_083000_R.MP4 08:30:00 60 -"} << QStringList{"20240601_083000_R.MP4"};
        // Starts 2 s apart still join, while 3 s apart split.
        QTest::newRow("2 s apart: one moment")
            << QStringList{"CLIP0001F.MP4 08:30:00 60 g", "CLIP0002R.MP4 08:30:02 60 -"}
            << QStringList{"CLIP0001F.MP4+CLIP0002R.MP4"};
        QTest::newRow("3 s apart: two moments")
            << QStringList{"CLIP0001F.MP4 08:30:00 60 g", "CLIP0002R.MP4 08:30:03 60 -"}
            << QStringList{"CLIP0001F.MP4", "CLIP0002R.MP4"};
        // These clips last 3 s and start 2 s apart, so they overlap by 1 s, from 08:30:02 to
        // 08:30:03. That is less than 1.5 s, half of the shorter clip, so they stay apart. In the
        // next row a 10 s rear starting 1 s into a 60 s front overlaps by all 10 s and joins.
        QTest::newRow("overlap below half of the shorter")
            << QStringList{"CLIP0001F.MP4 08:30:00 3 g", "CLIP0002R.MP4 08:30:02 3 -"}
            << QStringList{"CLIP0001F.MP4", "CLIP0002R.MP4"};
        QTest::newRow("a short rear within a long front")
            << QStringList{"CLIP0001F.MP4 08:30:00 60 g", "CLIP0002R.MP4 08:30:01 10 -"}
            << QStringList{"CLIP0001F.MP4+CLIP0002R.MP4"};
        // A length of 0 skips the overlap test, so a 1 s gap is enough to pair.
        QTest::newRow("unknown lengths pair by time alone")
            << QStringList{"CLIP0001F.MP4 08:30:00 0 g", "CLIP0002R.MP4 08:30:01 60 -"}
            << QStringList{"CLIP0001F.MP4+CLIP0002R.MP4"};
        // Two Front clips never pair. At equal times the rows expect "Event/..." before
        // "Normal/...", the order of their paths.
        QTest::newRow("same channel at the same time stays apart")
            << QStringList{"Normal/20240601_083000_F.MP4 08:30:00 60 g",
                           "Event/20240601_083000_F.MP4 08:30:00 60 g"}
            << QStringList{"Event/20240601_083000_F.MP4", "Normal/20240601_083000_F.MP4"};
        // CABIN0001 carries no stamp but gets Inside from its word. Starting 1 s after the
        // name-matched pair, it joins that pair and comes after the rear.
        QTest::newRow("a third channel joins a pair by time")
            << QStringList{"20240601_083000_F.MP4 08:30:00 60 g", "20240601_083000_R.MP4 08:30:00 60 -",
                           "CABIN0001.MP4 08:30:01 60 -"}
            << QStringList{"20240601_083000_F.MP4+20240601_083000_R.MP4+CABIN0001.MP4"};
        // "_F" and "_f" give the same base and the same channel. Only one of them joins the rear,
        // and the other is left as a moment of its own, listed after the pair.
        QTest::newRow("a name twice on one channel")
            << QStringList{"20240601_083000_F.MP4 08:30:00 60 g", "20240601_083000_f.MP4 08:30:00 60 g",
                           "20240601_083000_R.MP4 08:30:00 60 -"}
            << QStringList{"20240601_083000_F.MP4+20240601_083000_R.MP4", "20240601_083000_f.MP4"};
        // Clips without a time come after all timed moments, ordered by path: MOVI0001 before
        // MOVI0002, though they are given in reverse.
        QTest::newRow("without a time: last, by path")
            << QStringList{"MOVI0002.MP4 - 60 -", "MOVI0001.MP4 - 60 -",
                           "20240601_083000_F.MP4 08:30:00 60 g"}
            << QStringList{"20240601_083000_F.MP4", "MOVI0001.MP4", "MOVI0002.MP4"};
    }
    // The input vector stays alive while textOf reads it, because moments refer to clips by index.
    void moments() {
        QFETCH(QStringList, clips);
        QFETCH(QStringList, moments);
        std::vector<MomentGrouping::Clip> input;
        for (const QString& description : clips)
            input.push_back(clipOf(description));
        QStringList found;
        for (const MomentGrouping::Moment& moment : MomentGrouping::group(input))
            found.push_back(textOf(moment, input));
        QCOMPARE(found, moments);
    }

    // A full card: a thousand minutes from a three-channel camera, front and rear named alike, the inside
    // camera numbering its files on its own a second later, the whole list shuffled. Every minute is one
    // moment of three, each clip lands once, and the moments come in time order.
    void aWholeCard() {
        // 1000 minutes of three clips each give 3000 inputs.
        constexpr int kMinutes = 1000;
        std::vector<MomentGrouping::Clip> input;
        const QDateTime start(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
        for (int minute = 0; minute < kMinutes; ++minute) {
            // Minute i starts at start plus 60·i seconds. For example, minute 61 gives the stamp
            // "20240601_010100".
            const QDateTime at = start.addSecs(60 * minute);
            const QString stamp = at.toString(u"yyyyMMdd_HHmmss");
            for (const char* channel : {"F", "R"}) {
                const QString path = kCard + stamp + u'_' + QLatin1String(channel) + QStringLiteral(".MP4");
                // Braced initialisation fills path, name, recorded, seconds and hasGps in that
                // order, so it depends on the field order of Clip. Only the front clip has GPS,
                // which makes it the main clip.
                input.push_back({path, ChannelName::ofPath(path), at, 60, *channel == 'F'});
            }
            // Inside files are named "Cabin/IN100000.MP4" through "IN100999.MP4", with no time in
            // the name. The Cabin folder gives Inside and folder "/card", like the front and rear,
            // so they can only join by time, 1 s after their pair.
            const QString inside = kCard + QStringLiteral("Cabin/IN") +
                                   QString::fromStdString(NumberText::formatInteger(100000 + minute)) +
                                   QStringLiteral(".MP4");
            input.push_back({inside, ChannelName::ofPath(inside), at.addSecs(1), 60, false});
        }
        // Reversing and then rotating by 1234, less than the 3000 clips, leaves the input in
        // neither time nor path order.
        std::reverse(input.begin(), input.end());
        std::rotate(input.begin(), input.begin() + 1234, input.end());

        const std::vector<MomentGrouping::Moment> moments = MomentGrouping::group(input);
        // Exactly 1000 moments means no inside clip joined a neighbouring minute 59 s away, and no
        // pair was split.
        QCOMPARE(moments.size(), std::size_t(kMinutes));
        // Each slot counts how often an input index appears as main or companion. Requiring all
        // ones means every clip is used exactly once.
        std::vector<int> seen(input.size(), 0);
        for (std::size_t i = 0; i < moments.size(); ++i) {
            const MomentGrouping::Moment& moment = moments[i];
            // The i-th moment's main clip must start at minute i, so moments come out in time
            // order with the front as main.
            QCOMPARE(input[moment.main].recorded, start.addSecs(60 * qint64(i)));
            QCOMPARE(input[moment.main].name.channel, ChannelName::Channel::Front);
            QCOMPARE(moment.companions.size(), qsizetype(2));
            ++seen[moment.main];
            for (const qsizetype companion : moment.companions)
                ++seen[companion];
        }
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](int count) { return count == 1; }));
    }
};

QTEST_GUILESS_MAIN(TestMomentGrouping)
#include "tst_momentgrouping.moc"
