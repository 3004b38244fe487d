// The cameras and the origin a card's import keeps with a row: written into a row's dictionary, they come
// back the same from the row, from its JSON text and from a row that never had them.
#include "RowChannels.h"

#include <QJsonDocument>
#include <QTest>

// Lets Origin be carried in QTest data columns and read with QFETCH.
Q_DECLARE_METATYPE(RowChannels::Origin)

class TestRowChannels : public QObject {
    Q_OBJECT
private slots:
    // The rows cover a row with no cameras, two and three cameras with each origin, and channels
    // that are empty. The caption joins the main channel and each companion's channel with " · ",
    // writing "?" for an empty one, so an empty channel with one empty companion gives "? · ?".
    void keysComeBackFromTheRowAndItsJson_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("companionKeys");
        QTest::addColumn<QStringList>("companionChannels");
        QTest::addColumn<RowChannels::Origin>("origin");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain clip") << QString() << QStringList() << QStringList()
                                    << RowChannels::Origin::Driving << QString();
        QTest::newRow("front and rear, locked") << "F" << QStringList{"file:///card/R/a%20b.mp4"}
                                                << QStringList{"R"} << RowChannels::Origin::Locked << "F · R";
        QTest::newRow("three cameras, parking")
            << "F" << QStringList{"file:///r.mp4", "file:///i.mp4"} << QStringList{"R", "I"}
            << RowChannels::Origin::Parking << "F · R · I";
        QTest::newRow("cameras that do not say")
            << QString() << QStringList{"file:///b.mp4"} << QStringList{""} << RowChannels::Origin::Driving
            << "? · ?";
    }
    void keysComeBackFromTheRowAndItsJson() {
        QFETCH(QString, channel);
        QFETCH(QStringList, companionKeys);
        QFETCH(QStringList, companionChannels);
        QFETCH(RowChannels::Origin, origin);
        QFETCH(QString, caption);
        QList<RowChannels::Companion> companions;
        // companionKeys and companionChannels pair up by index, so each row must give them the
        // same length.
        for (qsizetype i = 0; i < companionKeys.size(); ++i)
            companions.append({companionKeys[i], companionChannels[i]});
        // Starts from a row whose keys are not channel keys, so write() must add its own keys and
        // later remove them without touching these two.
        QVariantMap row{{"key_path", "file:///card/F/a%20b.mp4"}, {"file_size", 1.5}};
        RowChannels::write(row, channel, companions, origin);

        // Checks two paths: the entry built from the map, and the same entry after it is written
        // as JSON and parsed back. Both must give the same channel, companions, origin and
        // caption.
        const PlayListEntry entry = PlayListEntry::fromDictionary(row);
        std::string json;
        entry.appendJson(json);
        const PlayListEntry reread =
            PlayListEntry::fromJson(QJsonDocument::fromJson(QByteArray::fromStdString(json)).object());
        for (const PlayListEntry& e : {entry, reread}) {
            QCOMPARE(RowChannels::channelOf(e), channel);
            QCOMPARE(RowChannels::companionsOf(e), companions);
            QCOMPARE(RowChannels::originOf(e), origin);
            QCOMPARE(RowChannels::caption(e), caption);
        }
        // Cleared again: the row is a plain row.
        RowChannels::write(row, {}, {}, RowChannels::Origin::Driving);
        // Writing an empty channel, no companions and Driving removes every key write() had added,
        // leaving only the original two.
        QCOMPARE(row, (QVariantMap{{"key_path", "file:///card/F/a%20b.mp4"}, {"file_size", 1.5}}));
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestRowChannels)
#include "tst_rowchannels.moc"
