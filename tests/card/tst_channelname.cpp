// Which camera recorded a file, by its name or folder, and which names are one moment.
#include "ChannelName.h"

#include <QTest>

using Channel = ChannelName::Channel;

class TestChannelName : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a bare file name, the base expected once the extension and the channel marker
    // are taken off, and the channel. The separator before a marker goes with it. F, R and I, and
    // also A, B and C, give Front, Rear and Inside. Two-letter markers starting with N, E or P
    // take the channel of their second letter. Whole words such as Front, REAR, inside or Cabin
    // count in any case. For example, "20240601_083000_NF.mp4" gives base "20240601_083000" and
    // Front.
    void markerInTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<Channel>("channel");
        // This base is shared by rows whose names differ only in the marker. A row with another
        // shape spells out its own base.
        const QString base = "20240601_083000";
        QTest::newRow("_F") << "20240601_083000_F.MP4" << base << Channel::Front;
        QTest::newRow("_R") << "20240601_083000_R.MP4" << base << Channel::Rear;
        QTest::newRow("_I") << "20240601_083000_I.MP4" << base << Channel::Inside;
        QTest::newRow("_A") << "20240601_083000_A.MP4" << base << Channel::Front;
        QTest::newRow("_B") << "20240601_083000_B.MP4" << base << Channel::Rear;
        QTest::newRow("_C") << "20240601_083000_C.MP4" << base << Channel::Inside;
        QTest::newRow("_NF") << "20240601_083000_NF.mp4" << base << Channel::Front;
        QTest::newRow("_NR") << "20240601_083000_NR.mp4" << base << Channel::Rear;
        QTest::newRow("_EF") << "20240601_083000_EF.mp4" << base << Channel::Front;
        QTest::newRow("_ER") << "20240601_083000_ER.mp4" << base << Channel::Rear;
        QTest::newRow("_PF") << "20240601_083000_PF.mp4" << base << Channel::Front;
        QTest::newRow("_PR") << "20240601_083000_PR.mp4" << base << Channel::Rear;
        // With dashes, only the dash before the marker leaves with it. The dashes inside the stamp
        // stay in the base: "20240601-083000-Front.MP4" gives "20240601-083000".
        QTest::newRow("-Front") << "20240601-083000-Front.MP4"
                                << "20240601-083000" << Channel::Front;
        QTest::newRow("_REAR") << "20240601_083000_REAR.MP4" << base << Channel::Rear;
        QTest::newRow("_inside") << "20240601_083000_inside.MP4" << base << Channel::Inside;
        QTest::newRow("_Cabin") << "20240601_083000_Cabin.MP4" << base << Channel::Inside;
        QTest::newRow("lower case") << "20240601_083000_f.mp4" << base << Channel::Front;
        // A marker may touch the last digit with no separator. The base then ends at that digit.
        QTest::newRow("attached to the time") << "20240601_083000F.MP4" << base << Channel::Front;
        // A sequence number after the time stays in the base. Only the letter after it is read as
        // the marker, so "..._001R" keeps "_001" and gives Rear.
        QTest::newRow("attached to a sequence") << "2024_0601_083000_001R.MOV"
                                                << "2024_0601_083000_001" << Channel::Rear;
        QTest::newRow("prefix, sequence") << "NO20240601-083000-000123F.MP4"
                                          << "NO20240601-083000-000123" << Channel::Front;
        // A marker may also lead the name, either attached or followed by a separator. The base
        // then starts at the stamp, so "F20240601_083000", "R_20240601_083000" and
        // "Cabin-20240601_083000" all give "20240601_083000".
        QTest::newRow("leading, attached") << "F20240601_083000.MP4" << base << Channel::Front;
        QTest::newRow("leading, separated") << "R_20240601_083000.MP4" << base << Channel::Rear;
        QTest::newRow("leading word") << "Cabin-20240601_083000.MP4" << base << Channel::Inside;
        QTest::newRow("no extension") << "20240601_083000_R" << base << Channel::Rear;

        // In these rows nothing is taken as a marker. The base is the name without its extension
        // and the channel is Unknown. This covers a letter ending a longer word (CAF, BRIEF), two
        // channel letters together (FR), a letter inside a leading word (DSCF), names with no
        // digits at all, and a marker with nothing beside it.
        QTest::newRow("no marker") << "20240601_083000.MP4" << base << Channel::Unknown;
        QTest::newRow("a word ending in F") << "20240601_083000_CAF.MP4"
                                            << "20240601_083000_CAF" << Channel::Unknown;
        QTest::newRow("a word after digits") << "20240601_083000BRIEF.MP4"
                                             << "20240601_083000BRIEF" << Channel::Unknown;
        QTest::newRow("two channel letters") << "20240601_083000_001FR.MP4"
                                             << "20240601_083000_001FR" << Channel::Unknown;
        QTest::newRow("a word before digits") << "DSCF0001.MP4"
                                              << "DSCF0001" << Channel::Unknown;
        QTest::newRow("IMG_") << "IMG_0001.MP4"
                              << "IMG_0001" << Channel::Unknown;
        QTest::newRow("letters without digits") << "CLIPF.MP4"
                                                << "CLIPF" << Channel::Unknown;
        QTest::newRow("only a marker") << "Rear.MP4"
                                       << "Rear" << Channel::Unknown;
        QTest::newRow("a marker left alone") << "_F.MP4"
                                             << "_F" << Channel::Unknown;
    }
    // Only the bare name is parsed here, so no folder takes part. Base and channel must both match
    // the row.
    void markerInTheName() {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(Channel, channel);
        const ChannelName::Split split = ChannelName::ofFileName(name);
        QCOMPARE(split.base, base);
        QCOMPARE(split.channel, channel);
    }

    // ofPath also reads the folders. When the directory holding the clip is a channel word, it
    // gives the channel and is dropped from folder. For example, "/card/Front/x.MP4" gives folder
    // "/card" and Front. "/card/Normal/x_F.MP4" keeps "/card/Normal", because Normal names no
    // channel.
    void folderAsChannel_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Front/") << "/card/Front/20240601_083000.MP4"
                                << "20240601_083000" << Channel::Front << "/card";
        QTest::newRow("REAR/") << "/card/REAR/20240601_083000.MP4"
                               << "20240601_083000" << Channel::Rear << "/card";
        QTest::newRow("Cabin/") << "/card/Cabin/FILE0001.MP4"
                                << "FILE0001" << Channel::Inside << "/card";
        // A channel folder directly under the root leaves "/" as the folder, not an empty string.
        QTest::newRow("inside/ in the root") << "/inside/FILE0001.MP4"
                                             << "FILE0001" << Channel::Inside << "/";
        QTest::newRow("the name's own marker") << "/card/Normal/20240601_083000_F.MP4"
                                               << "20240601_083000" << Channel::Front << "/card/Normal";
        // When the name carries its own marker, the marker wins over the folder. The folder then
        // stays whole in folder, so "/card/Rear/..._F" gives Front with folder "/card/Rear".
        QTest::newRow("the name wins over the folder") << "/card/Rear/20240601_083000_F.MP4"
                                                       << "20240601_083000" << Channel::Front << "/card/Rear";
        // Folders are read more strictly than names. A single letter such as "F" is not a channel
        // here, and a folder must match a channel word whole, so "Frontier" stays Unknown.
        QTest::newRow("no single letters from folders") << "/card/F/20240601_083000.MP4"
                                                        << "20240601_083000" << Channel::Unknown << "/card/F";
        QTest::newRow("a folder word that only begins so")
            << "/card/Frontier/20240601_083000.MP4"
            << "20240601_083000" << Channel::Unknown << "/card/Frontier";
        // A relative path whose only folder is a channel word leaves folder empty.
        QTest::newRow("relative") << "Rear/20240601_083000.MP4"
                                  << "20240601_083000" << Channel::Rear << "";
    }
    void folderAsChannel() {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(Channel, channel);
        QFETCH(QString, folder);
        const ChannelName::Split split = ChannelName::ofPath(path);
        QCOMPARE(split.base, base);
        QCOMPARE(split.channel, channel);
        QCOMPARE(split.folder, folder);
    }

    // Each row says whether two paths are one moment. In the true rows, base and folder are equal
    // and the two known channels differ. In "a folder and a marker", "/c/Front/x" and "/c/x_R"
    // both give folder "/c" and base "20240601_083000", with Front and Rear, so they match. Letter
    // case of the marker and extension does not matter, because both leave the base.
    void sameMomentByName_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("F and R") << "/c/N/20240601_083000_F.MP4"
                                 << "/c/N/20240601_083000_R.MP4" << true;
        QTest::newRow("front and inside") << "/c/N/20240601_083000_A.MP4"
                                          << "/c/N/20240601_083000_C.MP4" << true;
        QTest::newRow("letter case") << "/c/N/20240601_083000_nf.mp4"
                                     << "/c/N/20240601_083000_NR.MP4" << true;
        QTest::newRow("attached to a sequence") << "/c/2024_0601_083000_001F.MP4"
                                                << "/c/2024_0601_083000_001R.MP4" << true;
        QTest::newRow("a folder per channel") << "/c/Front/20240601_083000.MP4"
                                              << "/c/Rear/20240601_083000.MP4" << true;
        QTest::newRow("a folder and a marker") << "/c/Front/20240601_083000.MP4"
                                               << "/c/20240601_083000_R.MP4" << true;

        // In the false rows, the bases differ by a second or by a sequence number, or both clips
        // are Front (F and A), or the path is the same file. Others have a side with no channel,
        // as in CLIPF or a name without a marker. The last rows have different folders, as with
        // Normal and Event, or channel folders under different parents, "/c1" and "/c2".
        QTest::newRow("different times") << "/c/N/20240601_083000_F.MP4"
                                         << "/c/N/20240601_083001_R.MP4" << false;
        QTest::newRow("different sequence numbers") << "/c/2024_0601_083000_001F.MP4"
                                                    << "/c/2024_0601_083000_002R.MP4" << false;
        QTest::newRow("same channel twice") << "/c/N/20240601_083000_F.MP4"
                                            << "/c/N/20240601_083000_A.MP4" << false;
        QTest::newRow("same file") << "/c/N/20240601_083000_F.MP4"
                                   << "/c/N/20240601_083000_F.MP4" << false;
        QTest::newRow("letters of a word") << "/c/N/CLIPF.MP4"
                                           << "/c/N/CLIPR.MP4" << false;
        QTest::newRow("one without a marker") << "/c/N/20240601_083000.MP4"
                                              << "/c/N/20240601_083000_R.MP4" << false;
        QTest::newRow("different folders") << "/c/Normal/FILE0001F.MP4"
                                           << "/c/Event/FILE0001R.MP4" << false;
        QTest::newRow("channel folders of different cards") << "/c1/Front/FILE0001.MP4"
                                                            << "/c2/Rear/FILE0001.MP4" << false;
    }
    // Both argument orders are checked, so sameMoment must give the same answer either way round.
    void sameMomentByName() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        const ChannelName::Split a = ChannelName::ofPath(first);
        const ChannelName::Split b = ChannelName::ofPath(second);
        QCOMPARE(ChannelName::sameMoment(a, b), same);
        QCOMPARE(ChannelName::sameMoment(b, a), same);
    }
};

QTEST_GUILESS_MAIN(TestChannelName)
#include "tst_channelname.moc"
