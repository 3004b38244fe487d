// The part Save Clip offers and the name it gives it, on tables.
#include "IncidentController.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Lets optional<double> points be columns of the data table and come out of QFETCH.
Q_DECLARE_METATYPE(std::optional<double>)

class TestIncidentController : public QObject {
    Q_OBJECT

private slots:
    void range_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("length");
        QTest::addColumn<std::optional<double>>("in");
        QTest::addColumn<std::optional<double>>("out");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        const std::optional<double> none;
        // With no points the part runs from 20 s before the position to 10 s after, held inside 0
        // and the length: 5 gives 0 to 15 and 175 gives 155 to 180.
        QTest::newRow("no points: 20 s before, 10 s after") << 60.0 << 180.0 << none << none << 40.0 << 70.0;
        QTest::newRow("no points near the start") << 5.0 << 180.0 << none << none << 0.0 << 15.0;
        QTest::newRow("no points near the end") << 175.0 << 180.0 << none << none << 155.0 << 180.0;
        QTest::newRow("both points") << 60.0 << 180.0 << std::optional(12.0) << std::optional(100.0) << 12.0
                                     << 100.0;
        // An in point alone starts the part there and runs 30 s on, cut at the length: 12 gives 12
        // to 42, 170 gives 170 to 180.
        QTest::newRow("in point alone: 30 s from it")
            << 60.0 << 180.0 << std::optional(12.0) << none << 12.0 << 42.0;
        QTest::newRow("in point near the end")
            << 60.0 << 180.0 << std::optional(170.0) << none << 170.0 << 180.0;
        // An out point alone ends the part there with up to 30 s before it, cut at 0: 100 gives 70
        // to 100, 10 gives 0 to 10.
        QTest::newRow("out point alone: 30 s up to it")
            << 60.0 << 180.0 << none << std::optional(100.0) << 70.0 << 100.0;
        QTest::newRow("out point near the start")
            << 60.0 << 180.0 << none << std::optional(10.0) << 0.0 << 10.0;
        // A negative length gives the empty part 0 to 0 whatever the position.
        QTest::newRow("length unknown") << 60.0 << -1.0 << none << none << 0.0 << 0.0;
    }
    void range() {
        QFETCH(double, position);
        QFETCH(double, length);
        QFETCH(std::optional<double>, in);
        QFETCH(std::optional<double>, out);
        QFETCH(double, from);
        QFETCH(double, to);
        const IncidentController::Range part = IncidentController::range(position, length, in, out);
        QCOMPARE(part.first, from);
        QCOMPARE(part.second, to);
    }

    void names_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("vlc");
        QTest::addColumn<QString>("name");
        // The name is the file's name less its last suffix, then the part as " mm-ss to mm-ss",
        // then the suffix that suffixFor chose.
        QTest::newRow("an MP4") << "drive.MP4" << false << "drive 00-10 to 00-40.mp4";
        // For the platform engine the suffix is mp4 even for a .mov; for VLC the source's own
        // suffix stays, case and all, as .TS shows.
        QTest::newRow("a MOV the platform plays") << "cabin.mov" << false << "cabin 00-10 to 00-40.mp4";
        QTest::newRow("a transport stream VLC plays") << "park.TS" << true << "park 00-10 to 00-40.TS";
        QTest::newRow("an MP4 VLC plays") << "hevc.mp4" << true << "hevc 00-10 to 00-40.mp4";
        // Only the last suffix is dropped, so dots earlier in the name stay.
        QTest::newRow("dots in the name")
            << "2024.06.01 front.mp4" << false << "2024.06.01 front 00-10 to 00-40.mp4";
    }
    void names() {
        QFETCH(QString, file);
        QFETCH(bool, vlc);
        QFETCH(QString, name);
        const QString suffix = IncidentController::suffixFor(file, vlc);
        // The range {10, 40} is in seconds and is written as 00-10 to 00-40.
        QCOMPARE(IncidentController::clipName(file, {10, 40}, suffix), name);
    }

    // The other cameras' parts beside the main one: their own clip's name while the main part keeps the
    // name offered, the user's name with the camera otherwise, never the main file's name or one on disk.
    void companionTargets_data() {
        QTest::addColumn<QString>("mainTarget");
        QTest::addColumn<QString>("companion");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("expected");
        const QString offered = "2024_0601_083000_F 00-10 to 00-40.mp4";
        // When the main target's file name is the offered name, a companion is named from its own
        // clip with the same range.
        QTest::newRow("offered name, companion named apart") << offered << "2024_0601_083000_R.MP4"
                                                             << "R"
                                                             << "2024_0601_083000_R 00-10 to 00-40.mp4";
        // If that would equal the main's offered name, as with one folder per camera, the channel
        // letter is added.
        QTest::newRow("a folder per camera, alike names") << offered << "2024_0601_083000_F.mp4"
                                                          << "R"
                                                          << "2024_0601_083000_F 00-10 to 00-40 R.mp4";
        // Once the user renamed the main part, a companion takes the user's name plus its channel,
        // with its own clip's suffix.
        QTest::newRow("the user's own name") << "crash.mp4"
                                             << "2024_0601_083000_R.MP4"
                                             << "R"
                                             << "crash R.mp4";
        QTest::newRow("the user's own name, a transport stream") << "crash.mp4"
                                                                 << "rear.TS"
                                                                 << "R"
                                                                 << "crash R.TS";
        // An empty channel gives " 2" after the user's name.
        QTest::newRow("a camera without a letter") << "crash.mp4"
                                                   << "rear.mp4"
                                                   << ""
                                                   << "crash 2.mp4";
        // A name already on disk gets the channel added rather than reusing the existing file.
        QTest::newRow("its own name already on disk") << offered << "taken.mp4"
                                                      << "I"
                                                      << "taken 00-10 to 00-40 I.mp4";
    }
    void companionTargets() {
        QFETCH(QString, mainTarget);
        QFETCH(QString, companion);
        QFETCH(QString, channel);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Creates the file that the already-on-disk row must not reuse; the other rows aim at
        // other names.
        QFile taken(dir.filePath("taken 00-10 to 00-40.mp4"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        const QString target = IncidentController::companionTarget(
            dir.filePath(mainTarget), "2024_0601_083000_F 00-10 to 00-40.mp4", companion, channel, {10, 40});
        QCOMPARE(target, dir.filePath(expected));
    }
};

QTEST_GUILESS_MAIN(TestIncidentController)
#include "tst_incidentcontroller.moc"
