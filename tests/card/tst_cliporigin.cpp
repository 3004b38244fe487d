// Where a clip came from, as the folders between the scanned root and the file say it.
#include "ClipOrigin.h"

#include <QTest>

using Kind = ClipOrigin::Kind;

class TestClipOrigin : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a scan root, a file and the origin expected. The whole folder names Event,
    // Emergency, Lock, Locked, RO and Protected, in any case, give Locked. Park and Parking give
    // Parking, and anything else gives Driving. A matching folder counts at any depth below the
    // root. When both kinds appear, Locked wins in either order: "Parking/Event" and "Event/Park"
    // are both Locked.
    void originOfAFile_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Kind>("expected");
        const QString card = "/media/card";
        QTest::newRow("normal folder") << card << "/media/card/Normal/a.MP4" << Kind::Driving;
        QTest::newRow("in the root") << card << "/media/card/a.MP4" << Kind::Driving;
        QTest::newRow("Event") << card << "/media/card/Event/a.MP4" << Kind::Locked;
        QTest::newRow("EVENT deeper") << card << "/media/card/DCIM/EVENT/a.MP4" << Kind::Locked;
        QTest::newRow("event above the parent") << card << "/media/card/event/100/a.MP4" << Kind::Locked;
        QTest::newRow("Emergency") << card << "/media/card/Emergency/a.MP4" << Kind::Locked;
        QTest::newRow("Lock") << card << "/media/card/LOCK/a.MP4" << Kind::Locked;
        QTest::newRow("Locked") << card << "/media/card/locked/a.MP4" << Kind::Locked;
        QTest::newRow("RO") << card << "/media/card/DCIM/Movie/RO/a.MP4" << Kind::Locked;
        QTest::newRow("Protected") << card << "/media/card/Protected/a.MP4" << Kind::Locked;
        QTest::newRow("Parking") << card << "/media/card/Parking/a.MP4" << Kind::Parking;
        QTest::newRow("PARK") << card << "/media/card/PARK/a.MP4" << Kind::Parking;
        QTest::newRow("event while parked") << card << "/media/card/Parking/Event/a.MP4" << Kind::Locked;
        QTest::newRow("parked inside events") << card << "/media/card/Event/Park/a.MP4" << Kind::Locked;
        // The file's parent folder is read even when it is the root itself. Folders above the root
        // are not read, which is why "/media/Event/card/Normal" is Driving.
        QTest::newRow("the root is the event folder") << "/media/card/EVENT"
                                                      << "/media/card/EVENT/a.MP4" << Kind::Locked;
        // A trailing slash on the root changes nothing: the file sits directly in "Parking" and is
        // read as Parking.
        QTest::newRow("root with a trailing slash") << "/media/card/Parking/"
                                                    << "/media/card/Parking/a.MP4" << Kind::Parking;
        QTest::newRow("above the root") << "/media/Event/card"
                                        << "/media/Event/card/Normal/a.MP4" << Kind::Driving;
        // For a file outside the root, only its parent folder is read. "/media/cardX" shares a
        // prefix with "/media/card" but is not under it, so only "sub" is read there and the
        // result is Driving.
        QTest::newRow("outside the root: its parent") << card << "/other/Parking/a.MP4" << Kind::Parking;
        QTest::newRow("a prefix of the root is not the root")
            << card << "/media/cardX/Event/sub/a.MP4" << Kind::Driving;
        // Folder names must match a word whole. "Events2024", "Event_Rec" and "ParkingLot" give
        // Driving, and a file named "Event.MP4" is not read as a folder.
        QTest::newRow("Events2024") << card << "/media/card/Events2024/a.MP4" << Kind::Driving;
        QTest::newRow("Event_Rec") << card << "/media/card/Event_Rec/a.MP4" << Kind::Driving;
        QTest::newRow("ParkingLot") << card << "/media/card/ParkingLot/a.MP4" << Kind::Driving;
        QTest::newRow("a file named Event") << card << "/media/card/Event.MP4" << Kind::Driving;
        // The ".." is resolved before folders are read, so "card/Normal/../Event/a.MP4" counts as
        // under "card/Event" and gives Locked.
        QTest::newRow("relative paths") << "card"
                                        << "card/Normal/../Event/a.MP4" << Kind::Locked;
    }
    void originOfAFile() {
        QFETCH(QString, root);
        QFETCH(QString, file);
        QFETCH(Kind, expected);
        QCOMPARE(ClipOrigin::of(root, file), expected);
    }
};

QTEST_GUILESS_MAIN(TestClipOrigin)
#include "tst_cliporigin.moc"
