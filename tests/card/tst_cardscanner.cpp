// Finding the video files on a card: extensions in any case, hidden and side files passed over, links
// followed without taking anything twice or looping, each file with its origin and time; a scan that stops.
#include "CardScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using Kind = ClipOrigin::Kind;

namespace {

// The modification time set on one recorded clip; it is expected back in UTC.
const QDateTime kRecorded(QDate(2024, 6, 1), QTime(8, 31, 0), Qt::UTC);

// Creates any missing parent folders, then writes a one-byte file. It returns true only if exactly
// one byte was written.
bool writeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// A card with every kind of file below `root`, and a folder beside it that a link points to.
bool makeCard(const QString& base) {
    const QString root = base + "/card";
    // Thirteen files: side files (THM, jpg, gps, nmea, txt), a hidden file, a .tmp file, a file
    // inside a hidden folder, and videos with mixed-case extensions under Normal, Event and
    // Parking, one of them in a subfolder.
    const QStringList files{
        "Normal/20240601_083000_F.MP4",
        "Normal/20240601_083000_R.mp4",
        "Normal/20240601_083000_F.THM",
        "Normal/20240601_083000_F.jpg",
        "Normal/.20240601_083000_F.MP4",
        "Normal/20240601_083100_F.MP4.tmp",
        "Normal/notes.txt",
        "Event/20240601_090000_F.MOV",
        "Event/20240601_090000_F.gps",
        "Event/20240601_090000.nmea",
        "Parking/20240601_220000_R.Ts",
        "Parking/sub/20240601_220000_F.ts",
        ".hidden/20240601_100000_F.MP4",
    };
    for (const QString& file : files) {
        if (!writeFile(root + u'/' + file))
            return false;
    }
    // Lies outside the card root and is reached only through the Outside link.
    if (!writeFile(base + "/outside/20240601_120000_F.MP4"))
        return false;
    // Opening the clip read-write lets setFileTime set the modification time on this one clip.
    QFile recorded(root + "/Normal/20240601_083000_F.MP4");
    // The links loop back to the root and to the folder itself, give a second route to a card
    // folder and to a card file, lead to a folder outside the card, and point nowhere.
    return recorded.open(QIODevice::ReadWrite) &&
           recorded.setFileTime(kRecorded, QFileDevice::FileModificationTime) &&
           QFile::link("..", root + "/Normal/loop") && // back to the root
           QFile::link(".", root + "/Normal/self") &&  // itself
           QFile::link("Event", root + "/Alias") &&    // a folder of the card
           QFile::link("../Normal/20240601_083000_F.MP4", root + "/Event/again.MP4") && // a file of the card
           QFile::link("../outside", root + "/Outside") &&                              // a folder elsewhere
           QFile::link("nowhere.MP4", root + "/broken.MP4");                            // broken
}

} // namespace

class TestCardScanner : public QObject {
    Q_OBJECT
private slots:
    // Only a real extension after a dot counts, in any case. Text after the extension, no dot at
    // all, or a name that is only the extension gives false.
    void videoNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::newRow("MP4") << "a.MP4" << true;
        QTest::newRow("mov") << "a.mov" << true;
        QTest::newRow("Ts") << "a.Ts" << true;
        QTest::newRow("jpg") << "a.jpg" << false;
        QTest::newRow("THM") << "a.THM" << false;
        QTest::newRow("gps") << "a.gps" << false;
        QTest::newRow("nmea") << "a.nmea" << false;
        QTest::newRow("mp4 then more") << "a.mp4.part" << false;
        QTest::newRow("mp4 without a dot") << "amp4" << false;
        QTest::newRow("only the extension") << ".mp4" << false;
    }
    void videoNames() {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QCOMPARE(CardScanner::isVideoName(name), video);
    }

    void aWholeCard() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(makeCard(dir.path()));
        const QString root = dir.path() + "/card";

        // The root is given with a trailing slash, yet each path must be the root, one slash and
        // the relative part.
        const CardScanner::Result result = CardScanner::scan(root + u'/');
        QVERIFY(!result.cancelled);
        QStringList paths;
        QList<Kind> origins;
        for (const CardScanner::Found& found : result.files) {
            // Strips the root and its slash, leaving the path relative to the card.
            paths.push_back(found.path.mid(root.size() + 1));
            origins.push_back(found.origin);
            QVERIFY(found.path.startsWith(root + u'/'));
            QVERIFY(found.modified.isValid());
        }
        // The files come in path order. Alias and Event/again.MP4 lead to files already found and
        // add nothing, while Outside adds the one file only it reaches. Hidden, side, temporary
        // and broken entries are absent, and the loop links do not repeat anything.
        QCOMPARE(paths, (QStringList{"Event/20240601_090000_F.MOV", "Normal/20240601_083000_F.MP4",
                                     "Normal/20240601_083000_R.mp4", "Outside/20240601_120000_F.MP4",
                                     "Parking/20240601_220000_R.Ts", "Parking/sub/20240601_220000_F.ts"}));
        // The origin follows the top folder: Event gives Locked, Normal gives Driving, and Parking
        // and its subfolder give Parking. The Outside file counts as Driving.
        QCOMPARE(origins, (QList<Kind>{Kind::Locked, Kind::Driving, Kind::Driving, Kind::Driving,
                                       Kind::Parking, Kind::Parking}));
        // files[1] is Normal/20240601_083000_F.MP4, the clip given kRecorded, and its time comes
        // back in UTC.
        QCOMPARE(result.files[1].modified, kRecorded);
        QCOMPARE(result.files[1].modified.timeSpec(), Qt::UTC);
    }

    void aFolderThatIsNotThere_data() {
        QTest::addColumn<QString>("below"); // the root below the temporary folder
        QTest::newRow("missing") << "missing";
        QTest::newRow("a file") << "card/Normal/20240601_083000_F.MP4";
    }
    void aFolderThatIsNotThere() {
        QFETCH(QString, below);
        QTemporaryDir dir;
        QVERIFY(makeCard(dir.path()));
        // A root that is missing, or that is a file, gives an empty result that is not marked
        // cancelled.
        const CardScanner::Result result = CardScanner::scan(dir.path() + u'/' + below);
        QVERIFY(result.files.isEmpty());
        QVERIFY(!result.cancelled);
    }

    void aStoppedScan() {
        QTemporaryDir dir;
        QVERIFY(makeCard(dir.path()));
        // A stop flag that is already set makes the scan return cancelled with nothing found.
        // Clearing the flag lets the next scan finish with all six files.
        std::atomic_bool stop = true;
        const CardScanner::Result stopped = CardScanner::scan(dir.path() + "/card", &stop);
        QVERIFY(stopped.cancelled);
        QVERIFY(stopped.files.isEmpty());

        stop = false;
        const CardScanner::Result whole = CardScanner::scan(dir.path() + "/card", &stop);
        QVERIFY(!whole.cancelled);
        QCOMPARE(whole.files.size(), qsizetype(6));
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestCardScanner)
#include "tst_cardscanner.moc"
