// Snapshots of the video: the caption burnt into the frame without changing its size, file names that say
// which clip and second they show and never replace a file, and a save that leaves no half file.
#include "FrameSnapshot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestFrameSnapshot : public QObject {
    Q_OBJECT
private slots:
    void captionKeepsTheFramesSize() {
        QImage frame(1920, 1080, QImage::Format_RGB32);
        frame.fill(QColor(200, 200, 200));
        // With an empty caption the result must equal the input image pixel for pixel.
        QCOMPARE(FrameSnapshot::captioned(frame, {}), frame); // no caption: the frame as it is
        const QImage image =
            FrameSnapshot::captioned(frame, {"2024-06-01 10:30:05", "61 km/h", "22.543100, 113.940000"});
        QCOMPARE(image.size(), frame.size());
        // A dark band with white text at the lower left; the rest untouched.
        int white = 0;
        int dark = 0;
        // Counts over the lower-left 400 by 150 block: the fill has lightness 200, so only text
        // (over 240) and band (under 120) pixels are counted.
        for (int y = image.height() - 150; y < image.height(); ++y) {
            for (int x = 0; x < 400; ++x) {
                const QColor c = image.pixelColor(x, y);
                white += c.lightness() > 240;
                dark += c.lightness() < 120;
            }
        }
        // The thresholds need only some text and a sizeable dark area, not their exact shape or
        // font.
        QVERIFY(white > 500);
        QVERIFY(dark > 10000);
        QCOMPARE(image.pixelColor(1900, 20), QColor(200, 200, 200));
        // This pixel lies in the band's rows yet keeps the fill, so the band does not reach the
        // right edge.
        QCOMPARE(image.pixelColor(1900, 1070), QColor(200, 200, 200));
    }

    void namesSayClipAndSecond_data() {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("name");
        // Names are the clip's name less its last suffix, then minutes and seconds with the
        // fraction dropped, then .png: 65.9 gives 01-05; past an hour 3700 gives 1-01-40, hours
        // unpadded.
        QTest::newRow("first second") << "drive.MP4" << 0.4 << "drive 00-00.png";
        QTest::newRow("minutes") << "drive.mp4" << 65.9 << "drive 01-05.png";
        QTest::newRow("hours") << "long.drive.mp4" << 3700.0 << "long.drive 1-01-40.png";
    }
    void namesSayClipAndSecond() {
        QFETCH(QString, clip);
        QFETCH(double, seconds);
        QFETCH(QString, name);
        QTemporaryDir folder;
        // The folder is new and empty, so freePath returns the name without a counter.
        QCOMPARE(FrameSnapshot::freePath(folder.path(), clip, seconds), folder.filePath(name));
    }

    void savesNeverReplaceOrLeaveHalfFiles() {
        QTemporaryDir folder;
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString first = FrameSnapshot::freePath(folder.path(), "clip.mp4", 5);
        QVERIFY(FrameSnapshot::save(image, first));
        // The first file now exists, so freePath adds " (2)" instead of giving the same path
        // again.
        const QString second = FrameSnapshot::freePath(folder.path(), "clip.mp4", 5);
        QCOMPARE(second, folder.filePath("clip 00-05 (2).png"));
        QVERIFY(FrameSnapshot::save(image, second));
        QCOMPARE(QImage(first).size(), QSize(64, 36));
        QCOMPARE(QImage(second).pixelColor(0, 0), QColor(Qt::red));

        // Root ignores the folder's permission bits, so the save below would not fail.
        if (::geteuid() == 0)
            QSKIP("root writes every folder");
        // Read and enter only, no write: save must return false and fill problem.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        QString problem;
        QVERIFY(!FrameSnapshot::save(image, folder.filePath("clip 00-06.png"), &problem));
        QVERIFY(!problem.isEmpty());
        // Write is given back so QTemporaryDir can remove the folder; counting hidden files too
        // shows the failed save left nothing beside the two pictures.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void everyCameraOfAMomentGetsItsOwnFile() {
        QTemporaryDir folder;
        QImage front(64, 36, QImage::Format_RGB32);
        front.fill(Qt::blue);
        QImage rear(320, 180, QImage::Format_RGB32);
        rear.fill(Qt::red);
        // Two cameras whose clips are named alike, and one without a picture yet.
        const FrameSnapshot::Saved saved =
            FrameSnapshot::saveAll({{front, "0001.mp4"}, {QImage(), "0001_I.mp4"}, {rear, "0001.mp4"}},
                                   {"61 km/h"}, folder.path(), 5);
        // The entry with a null image gives no file and no failure; the two alike clip names get
        // the counter, and each picture keeps its own size.
        QVERIFY(saved.failedPath.isEmpty());
        QCOMPARE(saved.paths,
                 (QStringList{folder.filePath("0001 00-05.png"), folder.filePath("0001 00-05 (2).png")}));
        QCOMPARE(QImage(saved.paths[0]).size(), front.size()); // each at its own size
        QCOMPARE(QImage(saved.paths[1]).size(), rear.size());
        QCOMPARE(QImage(saved.paths[1]).pixelColor(319, 0), QColor(Qt::red));

        // Saving into a folder that does not exist reports the path it tried, keeps paths empty
        // and fills problem.
        const FrameSnapshot::Saved failed =
            FrameSnapshot::saveAll({{front, "a.mp4"}}, {}, folder.filePath("not/there"), 5);
        QVERIFY(failed.paths.isEmpty());
        QCOMPARE(failed.failedPath, folder.filePath("not/there/a 00-05.png"));
        QVERIFY(!failed.problem.isEmpty());
    }
};

QTEST_MAIN(TestFrameSnapshot)
#include "tst_framesnapshot.moc"
