// The settings store: types across a restart, the file's shape, unreadable files, the play-list rows.
#include "SettingsStore.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a play-list row from fixed file facts. With samples > 0 it adds that many track points
// whose last field is 45 + i, so point 1 carries 46, together with the speed and distance totals.
// With samples 0 the row has no track at all. An unset active leaves the entry as fromTrackInfo
// made it.
PlayListEntry row(const QString& key, int samples, std::optional<bool> active = {}) {
    TrackInfo info;
    info.fileSize = 12.345678f;
    info.fileTime = "2026-12-10 03:14:54";
    info.isInChina = true;
    if (samples > 0) {
        std::vector<TrackSample> track;
        for (int i = 0; i < samples; ++i)
            track.push_back({"22.543209", "113.940010", float(i), -3, 1024, 359, 45.0f + i});
        info.videoDatas = track;
        info.maxSpeed = 99;
        info.aevSpeed = 15.333333f;
        info.totailDistance = 30;
    }
    PlayListEntry entry = PlayListEntry::fromTrackInfo(key, info);
    return active ? entry.withActive(*active) : entry;
}

// Returns an empty object when the file cannot be opened or its text is not a JSON object, so
// lookups on it then find no keys.
QJsonObject readFileObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    // Fails early if the locale is not the one TestFiles expects.
    void locale() { QVERIFY(TestFiles::localeAsExpected()); }

    // The default path is built from XDG_CONFIG_HOME, with the app's folder and file name under
    // it. resetShared() is called before the shared store is used and again after, so the store
    // written here is tied to the temporary folder only for this test.
    void defaultPathFollowsXdg() {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QCOMPARE(SettingsStore::defaultFilePath(), dir.path() + "/Kestrun/KestrunPlayer.json");
        SettingsStore::resetShared();
        SettingsStore::shared().setValue("userSpeed", "2");
        SettingsStore::shared().flush();
        QVERIFY(QFile::exists(dir.path() + "/Kestrun/KestrunPlayer.json"));
        SettingsStore::resetShared();
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The first store lives only in the inner scope, so its destruction must leave the file
    // written for the second store to read.
    void typesSurviveARestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath("KestrunPlayer.json");
        const QVariantMap nested{
            {"flag", false}, {"whole", 2.0}, {"text", "2"}, {"list", QVariantList{1.5, "x", true}}};
        {
            SettingsStore store(path);
            store.setValue("userSpeed", "2");
            // A float goes in and a Double comes back, because JSON has one number type;
            // floatValue narrows it back to exactly 0.35f.
            store.setValue("volume", 0.35f);
            store.setValue("userPlaySpeed", 3.0f);
            store.setValue("AppleLanguages", QStringList{"zh-Hans-CN", "en-GB"});
            store.setValue("nested", nested);
            store.setPlayList({row("file:///tmp/a%20b.mp4", 3, true), row("file:///tmp/c.mp4", 0, false)});
        }
        SettingsStore store(path);
        QCOMPARE(store.value("userSpeed").typeId(), int(QMetaType::QString));
        QCOMPARE(store.value("userSpeed"), QVariant("2"));
        QCOMPARE(store.value("volume").typeId(), int(QMetaType::Double));
        QCOMPARE(store.floatValue("volume"), 0.35f);
        QCOMPARE(store.value("userPlaySpeed").typeId(), int(QMetaType::Double)); // 3.0 stays a real
        QCOMPARE(store.value("AppleLanguages").toStringList(), (QStringList{"zh-Hans-CN", "en-GB"}));
        const QVariantMap back = store.value("nested").toMap();
        QCOMPARE(back.value("flag").typeId(), int(QMetaType::Bool));
        // 2.0 inside a nested map also stays a Double rather than becoming an integer.
        QCOMPARE(back.value("whole").typeId(), int(QMetaType::Double));
        QCOMPARE(back.value("text").typeId(), int(QMetaType::QString));
        QCOMPARE(back.value("list").toList().at(2).typeId(), int(QMetaType::Bool));

        // playList() is optional: it is empty when no list was ever stored, and here it must hold
        // both rows.
        const auto list = store.playList();
        QVERIFY(list);
        QCOMPARE(list->size(), std::size_t(2));
        // Rows compare equal after the round trip, including their active flags and the row that
        // has no track.
        QCOMPARE(list->at(0), row("file:///tmp/a%20b.mp4", 3, true));
        QCOMPARE(list->at(1), row("file:///tmp/c.mp4", 0, false));
        const QVariantMap first = store.value("KEY_PLAY_LIST").toList().at(0).toMap();
        QCOMPARE(first.value("key_active_yn").typeId(), int(QMetaType::Bool));
        // A float stored as a JSON number must read back as the same float, 12.345678f.
        QCOMPARE(first.value("file_size").toFloat(), 12.345678f);
        QCOMPARE(first.value("key_gps_data").toList().at(2).toMap().value("gps_lat"), QVariant("22.543209"));
        // A row without samples has no key_gps_data at all, rather than an empty list.
        QVERIFY(!store.value("KEY_PLAY_LIST").toList().at(1).toMap().contains("key_gps_data"));

        // A fresh QSettings on the same file reads the same values and types.
        QSettings settings(path, SettingsStore::jsonFormat());
        QCOMPARE(settings.value("userSpeed"), QVariant("2"));
        QCOMPARE(settings.value("nested").toMap().value("flag").typeId(), int(QMetaType::Bool));
        const QVariantList rows = settings.value("KEY_PLAY_LIST").toList();
        QCOMPARE(rows.size(), 2);
        // The first row keeps its three track points, and aevSpeed reads back as the float that
        // was written.
        QCOMPARE(rows.at(0).toMap().value("key_gps_data").toList().size(), 3);
        QCOMPARE(rows.at(0).toMap().value("aevSpeed").toFloat(), 15.333333f);
    }

    // The file holds one JSON object whose top-level keys are the setting names.
    // QJsonObject::keys() returns them sorted, so the expected list is in alphabetical order.
    void fileIsOneReadableObject() {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.json");
        {
            SettingsStore store(path);
            store.setValue("userMap", "0");
            store.setPlayList({row("file:///x.mp4", 2)});
        }
        const QJsonObject object = readFileObject(path);
        QCOMPARE(object.keys(), (QStringList{"KEY_PLAY_LIST", "userMap"}));
        const QJsonObject first = object["KEY_PLAY_LIST"].toArray()[0].toObject();
        QCOMPARE(first["key_path"].toString(), QString("file:///x.mp4"));
        // Track point 1 carries 45 + 1 = 46 as spd.
        QCOMPARE(first["key_gps_data"].toArray()[1].toObject()["spd"].toDouble(), 46.0);
        QCOMPARE(first["file_time"].toString(), QString("2026-12-10 03:14:54"));
    }

    // An absent key gives an invalid QVariant, and the typed getters give zero or an empty string.
    // integerValue reads a leading number after spaces, so " 2km" gives 2 and "abc" gives 0.
    // Setting an invalid QVariant removes the key.
    void absentKeysRead() {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath("s.json"));
        QVERIFY(!store.value("userSpeed").isValid());
        QCOMPARE(store.integerValue("userSpeed"), 0);
        QCOMPARE(store.stringValue("speed_unit"), QString());
        QCOMPARE(store.floatValue("volume"), 0.0f);
        QVERIFY(!store.playList());
        store.setValue("userSpeed", "abc");
        QCOMPARE(store.integerValue("userSpeed"), 0);
        store.setValue("userSpeed", " 2km");
        QCOMPARE(store.integerValue("userSpeed"), 2);
        store.setValue("userSpeed", QVariant());
        QVERIFY(!store.contains("userSpeed"));
    }

    // Three files that cannot be a settings object: text cut off mid-string, a JSON array, and
    // binary bytes. The binary row passes an explicit length because its data starts with a zero
    // byte, where a plain C string would end.
    void unreadableFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("{\"KEY_PLAY_LIST\": [{\"key_path\": \"file:///a");
        QTest::newRow("not an object") << QByteArray("[1, 2, 3]");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
    }
    void unreadableFileIsSetAside() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("KestrunPlayer.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // The store must log a warning containing "could not be parsed"; ignoreMessage expects it
        // and keeps it out of the output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be parsed"));
        SettingsStore store(path);
        // setAsidePath() names the copy of the unreadable file, and that copy must hold the
        // original bytes.
        QVERIFY(!store.setAsidePath().isEmpty());
        QFile aside(store.setAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content); // the user's data is kept as it was
        QVERIFY(!store.playList());
        store.setValue("userSpeed", "1"); // and the store works
        // After flush() the original path holds a fresh object with the new value.
        store.flush();
        QCOMPARE(readFileObject(path)["userSpeed"].toString(), QString("1"));
    }

    // Keys the row type does not know ("note") and top-level keys the store never set ("other")
    // must survive a rewrite. A file_size written as the string "3.5" still reads as 3.5f.
    void unknownRowKeysAreKept() {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"KEY_PLAY_LIST\":[{\"key_path\":\"file:///"
                   "a.mp4\",\"note\":\"mine\",\"file_size\":\"3.5\"}],\"other\":[null,1]}");
        file.close();
        {
            SettingsStore store(path);
            const PlayListEntry& entry = store.playList()->front();
            QCOMPARE(entry.body().fileSize, std::optional<float>(3.5f));
            // Changing an unrelated setting makes the store rewrite the file, and that output is
            // checked below.
            store.setValue("userMap", "1");
        }
        const QJsonObject object = readFileObject(path);
        QCOMPARE(object["KEY_PLAY_LIST"].toArray()[0].toObject()["note"].toString(), QString("mine"));
        QVERIFY(object.contains("other"));
    }

    void quickChangesAllReachTheFile() {
        // Changes made while the writer is busy are written together after it; flush() waits for them.
        QTemporaryDir dir;
        const QString path = dir.filePath("s.json");
        SettingsStore store(path);
        std::vector<PlayListEntry> rows;
        // One hundred rounds, each storing a longer list of 180-point rows and a new generation
        // number. Only the last state, 100 rows and generation 99, must be in the file.
        for (int i = 0; i < 100; ++i) {
            rows.push_back(row(QString("file:///clip%1.mp4").arg(i), 180));
            store.setPlayList(rows);
            store.setValue("generation", i);
        }
        store.flush();
        const QJsonObject object = readFileObject(path);
        QCOMPARE(object["KEY_PLAY_LIST"].toArray().size(), 100);
        QCOMPARE(object["generation"].toDouble(), 99.0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"s.json"}); // no temporary left
    }

    void killDuringWritesLeavesAWholeFile() {
        // A helper rewrites a large store as fast as it can; killed at random moments, the file must always
        // be one of its complete versions.
        QTemporaryDir dir;
        const QString path = dir.filePath("KestrunPlayer.json");
        for (int round = 0; round < 5; ++round) {
            QProcess writer;
            // Starts the helper from the folder given by a build-time macro, passing it the store
            // path.
            writer.start(QStringLiteral(KESTRUN_TEST_BIN_DIR "/store_writer"), {path});
            QVERIFY(writer.waitForStarted());
            // Waits up to 10 s for the file to appear, so the kill cannot land before any version
            // exists.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
            // bounded(200) gives 0 to 199, so kills land 20 to 219 ms in, at different points of a
            // write.
            QTest::qWait(20 + int(QRandomGenerator::global()->bounded(200)));
            writer.kill();
            writer.waitForFinished();
            const QJsonObject object = readFileObject(path);
            QVERIFY2(object.contains("KEY_PLAY_LIST"), qPrintable(QString("round %1").arg(round)));
            const QJsonArray rows = object["KEY_PLAY_LIST"].toArray();
            // The test expects every version the helper writes to hold 200 rows whose last row has
            // 180 points, so a file cut short fails here.
            QCOMPARE(rows.size(), 200);
            QCOMPARE(rows[199].toObject()["key_gps_data"].toArray().size(), 180);
            QVERIFY2(object["generation"].isDouble(), qPrintable(QString("round %1").arg(round)));
        }
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
