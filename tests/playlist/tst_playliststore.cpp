// The play-list database: rows and tracks kept exactly, the one-time import of the settings file's list,
// and every way a store can fail (unreadable, not a database, wrong shapes, a folder that cannot be written,
// a full disk): nothing is ever written over what could not be read, failed writes are retried, and the
// user is told in every case.
//
// Permissions mean nothing to root: the cases that need them skip as root and run in the second
// registration of this test, as an ordinary user. The full disk needs root (a small tmpfs).
#include "PlayListDatabase.h"
#include "PlayListStore.h"
#include "SettingsStore.h"
#include "StoreNotices.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// Builds a row from a TrackInfo whose shape depends on `samples`: even counts set isInChina (180
// gives true, 3 gives false), zero leaves the row with no track and no speed or distance figures,
// and any other count makes that many fixes. `active` is applied through withActive only when
// given, so rows made without it keep whatever mark fromTrackInfo gives them.
PlayListEntry row(const QString& key, int samples, std::optional<bool> active = {},
                  std::optional<QString> recordTime = {}) {
    TrackInfo info;
    info.fileSize = 12.5f;
    info.fileTime = "2026-12-10 03:14:54";
    // Alternating on the count gives the tests rows with both values of the flag, for example 5,
    // 6, 8, 9 and 0 samples in the removal test.
    info.isInChina = samples % 2 == 0;
    // A zero count skips the whole block, which is why such a row later has no key_gps_data in its
    // dictionary.
    if (samples > 0) {
        std::vector<TrackSample> track;
        // Fix s gets longitude "-113.94" followed by 1000 + s, so fix 179 reads "-113.941179", the
        // value checked after reading back. The heading is s % 360 and the speed cycles through 30
        // to 69.
        for (int s = 0; s < samples; ++s)
            track.push_back({"22.54" + std::to_string(1000 + s), "-113.94" + std::to_string(1000 + s), 12,
                             -30, 1024, float(s % 360), float(30 + s % 40)});
        info.videoDatas = std::move(track);
        // Set to 69, the top of the speed cycle, whatever the count, so these figures are fixed
        // values checked only for surviving the round trip.
        info.maxSpeed = 69;
        info.aevSpeed = 50.5f;
        info.totailDistance = 9000;
    }
    // recordTime is moved in unchanged: an empty optional stays empty, so rows made without one
    // have no recording time.
    PlayListEntry entry = PlayListEntry::fromTrackInfo(key, info, std::move(recordTime));
    return active ? entry.withActive(*active) : entry;
}

// Turns a list into its dictionaries so two lists compare key by key and type by type; a null list
// counts as empty, so an absent list compares equal to an empty one.
QList<QVariantMap> dictionaries(const std::shared_ptr<const PlayList>& list) {
    QList<QVariantMap> rows;
    for (const PlayListEntry& entry : list ? *list : PlayList{})
        rows << entry.toDictionary();
    return rows;
}

// An unreadable or missing file gives an empty array, which is why callers check that the first
// contents they keep are not empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when some current notice has the given problem flag and text matching the pattern; notices
// cleared in init are gone, so only this test's notices count.
bool noticeMatches(const QString& pattern, bool problem) {
    for (const StoreNotices::Notice& notice : StoreNotices::shared().notices()) {
        if (notice.problem == problem && notice.text.contains(QRegularExpression(pattern)))
            return true;
    }
    return false;
}

// The effective user decides, because root passes permission checks and so cannot show a file or
// folder that refuses it.
bool isRoot() {
    return ::geteuid() == 0;
}

// Runs SQL through the sqlite3 shell, as another program would make its database; false when it fails.
bool sqliteShell(const QString& db, const QString& sql) {
    // Finds the shell on the PATH each time; callers skip first when it is not found.
    QProcess shell;
    shell.start(QStandardPaths::findExecutable("sqlite3"), {db, sql});
    // A timeout, a crash or a non-zero exit code all give false, so a rejected statement fails the
    // check that makes the database.
    return shell.waitForFinished(20000) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

// The tables of this player's first schema.
const QString kFirstSchema =
    "CREATE TABLE clips (id INTEGER PRIMARY KEY, key_path TEXT, key_max_speed REAL, key_is_in_china INTEGER, "
    "aevSpeed REAL, totailDistance REAL, file_time TEXT, file_size REAL, key_active_yn INTEGER, "
    "gps_seconds INTEGER, extra TEXT);"
    "CREATE TABLE tracks (clip_id INTEGER PRIMARY KEY, key_gps_data TEXT NOT NULL);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);";

} // namespace

// Each test gets a fresh configuration folder from init, so no database, settings file or notice
// carries over between tests.
class TestPlayListStore : public QObject {
    Q_OBJECT
private:
    // Held through a pointer so init can make a new temporary folder per test; replacing it
    // destroys the old one and removes it.
    std::unique_ptr<QTemporaryDir> m_config;
    // The database and the settings file share this one folder, so removing its write permission
    // blocks both.
    QString folder() const { return m_config->path() + "/Kestrun"; }
    QString dbPath() const { return folder() + "/KestrunPlayer.db"; }
    QString jsonPath() const { return folder() + "/KestrunPlayer.json"; }

private slots:
    // XDG_CONFIG_HOME is pointed at the new folder before SettingsStore::resetShared, so the
    // shared settings made next look in this test's folder.
    void init() {
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
        QDir().mkpath(folder());
        SettingsStore::resetShared();
        // Clears every notice left from earlier tests so noticeMatches sees only the notices this
        // test causes.
        for (const StoreNotices::Notice& notice : StoreNotices::shared().notices())
            StoreNotices::shared().clear(notice.id);
    }
    // The shared stores are dropped before the folder goes, so none of them still holds a file in
    // it.
    void cleanup() {
        PlayListStore::resetShared();
        SettingsStore::resetShared();
        // Tests take permissions away from files and the folder; giving them back recursively lets
        // the temporary folder be removed even when a test stopped midway.
        QProcess::execute("chmod", {"-R", "u+rwx", m_config->path()});
    }

    void rowsComeBackWithTheirKeysAndTypes() {
        // A row made from a bare body with an extra field and no TrackInfo, to show that keys the
        // entry does not know of come back too.
        auto extra = std::make_shared<PlayListEntryBody>();
        extra->path = "file:///a%20b.mp4";
        extra->extra.insert("note", "mine");
        // A percent-encoded non-ASCII path, a 180-fix track with even isInChina, and a row with no
        // track.
        const PlayList rows{row("file:///tmp/%E8%A1%8C.mp4", 180), row("file:///tmp/no-gps.mp4", 0),
                            PlayListEntry(extra)};
        QList<QVariantMap> before;
        {
            PlayListStore store(dbPath());
            // A database that has never held rows gives a null list, not an empty one.
            QVERIFY(!store.list()); // never stored: no list
            for (const PlayListEntry& entry : rows)
                QVERIFY(store.waitTried(store.append(entry)));
            // Marks the second row active, so the first row's key_active_yn reads false below.
            store.activateIndex(1);
            QVERIFY(store.flush(5000));
            // The dictionaries are taken after the flush, so they are what was written, not only
            // what was queued.
            before = dictionaries(store.list());
        }
        QCOMPARE(before.at(0).value("key_active_yn"), QVariant(false));
        // A second store on the same file reads everything back from disk.
        PlayListStore store(dbPath());
        const auto list = store.list();
        QCOMPARE(dictionaries(list), before); // the same keys, the same value types
        // The track stays on disk until asked for.
        QVERIFY(!list->at(0).body().gpsData);
        // The count is known without the track being loaded; samples() then reads it, and its last
        // fix is fix 179.
        QCOMPARE(list->at(0).body().sampleCount(), std::size_t(180));
        QCOMPARE(list->at(0).body().samples()->at(179).gpsLgt, std::string("-113.941179"));
        QVERIFY(!list->at(1).body().hasSamples());
        // The written dictionary carries all 180 fixes, while the trackless row has no
        // key_gps_data key at all.
        QCOMPARE(before.at(0).value("key_gps_data").toList().size(), 180);
        QVERIFY(!before.at(1).contains("key_gps_data"));
    }

    void aDatabaseOfAnEarlierPlayerGainsTheClipFacts() {
        // The first schema, as an earlier player made it: no recording time, no count of fixes.
        if (QStandardPaths::findExecutable("sqlite3").isEmpty())
            QSKIP("the sqlite3 shell is needed to make an earlier database");
        const char* earlier =
            "CREATE TABLE clips (id INTEGER PRIMARY KEY, key_path TEXT, key_max_speed REAL, "
            "key_is_in_china INTEGER, aevSpeed REAL, totailDistance REAL, file_time TEXT, "
            "file_size REAL, key_active_yn INTEGER, gps_seconds INTEGER, extra TEXT);"
            "CREATE TABLE tracks (clip_id INTEGER PRIMARY KEY, key_gps_data TEXT NOT NULL);"
            "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);"
            "INSERT INTO clips (id, key_path, file_time, file_size, gps_seconds) "
            "VALUES (1, 'file:///old.mp4', '2026-01-02 03:04:05', 1.5, 1);"
            "INSERT INTO tracks VALUES (1, '[{\"gpsLat\":\"0.000000\",\"gpsLgt\":\"0.000000\"}]');"
            "PRAGMA user_version=1;";
        // QProcess::execute gives the shell's exit code, so 0 means every statement in the script
        // ran.
        QCOMPARE(QProcess::execute(QStandardPaths::findExecutable("sqlite3"), {dbPath(), earlier}), 0);

        // Read as it is (a folder that cannot be written is read this way)...
        {
            // Opened with false, the database is read without being changed, so the earlier schema
            // is seen as it is and its row has no recording time.
            PlayListDatabase reader(dbPath());
            QString problem;
            QCOMPARE(reader.open(false, problem), PlayListDatabase::Status::Ok);
            std::vector<PlayListDatabase::Row> rows;
            // Set by readRows but not checked here; only the rows count.
            bool present = false;
            QVERIFY2(reader.readRows(rows, present, problem), qPrintable(problem));
            QCOMPARE(rows.size(), std::size_t(1));
            QVERIFY(!rows.at(0).body->recordTime);
        }
        // ...and opened by the player: its rows' facts are not known (not "no fix"), new rows have them.
        {
            PlayListStore store(dbPath());
            QCOMPARE(store.list()->size(), std::size_t(1));
            // An empty optional means the count of fixes is unknown, which is not the same as a
            // count of 0.
            QCOMPARE(store.list()->at(0).body().fixCount(), std::optional<std::size_t>());
            // The new row has 3 fixes and a recording time, so its facts are written in the
            // columns the earlier schema lacked.
            QVERIFY(store.waitTried(store.append(row("file:///new.mp4", 3, {}, "2025-06-01T08:15:02Z"))));
        }
        PlayListStore store(dbPath());
        const auto list = store.list();
        QCOMPARE(list->size(), std::size_t(2));
        QCOMPARE(list->at(0).body().fixCount(), std::optional<std::size_t>());
        // 3 is the fix count given to row() two blocks above, read back after reopening; the
        // earlier row still reports its count as unknown.
        QCOMPARE(list->at(1).body().fixCount(), std::optional<std::size_t>(3));
        QCOMPARE(list->at(1).body().recordTime, std::optional<QString>("2025-06-01T08:15:02Z"));
    }

    // Each row pairs the SQL that makes a database with the text of the problem expected in both
    // the warning and the notice.
    void aDatabaseOfAnotherShapeIsLeftAsItIs_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("problem");
        const QString otherClips = "CREATE TABLE clips (id INTEGER PRIMARY KEY, name TEXT, length REAL);"
                                   "INSERT INTO clips VALUES (1, 'trip.mp4', 61.5);";
        QTest::newRow("clips with other columns") << otherClips << "table clips has no column key_path";
        // Switching to WAL first makes sure that even the journal mode is left as the shell set
        // it.
        QTest::newRow("in WAL mode") << "PRAGMA journal_mode=WAL;" + otherClips
                                     << "table clips has no column key_path";
        QTest::newRow("this player's version, other clips")
            << otherClips + "CREATE TABLE tracks (clip_id INTEGER PRIMARY KEY, key_gps_data TEXT NOT NULL);"
                            "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT); PRAGMA user_version=1;"
            << "table clips has no column key_path";
        QTest::newRow("another program's tables")
            << "CREATE TABLE photos (id INTEGER PRIMARY KEY, path TEXT); INSERT INTO photos VALUES (1, 'a');"
            << "no table clips";
        // The first schema with its track column renamed, so only the tracks table fails the
        // check.
        QTest::newRow("ours but for tracks")
            << QString(kFirstSchema).replace("key_gps_data", "samples") + "PRAGMA user_version=1;"
            << "table tracks has no column key_gps_data";
        // Every table the player uses is right except the extra table of removed rows, which is
        // checked as well.
        QTest::newRow("removed rows of another shape")
            << kFirstSchema + "CREATE TABLE removed_clips (id INTEGER PRIMARY KEY, what TEXT);"
            << "table removed_clips has no column key_path";
    }
    void aDatabaseOfAnotherShapeIsLeftAsItIs() {
        // A database the player cannot use is never written: no column added, not even its journal mode
        // changed, no WAL file or index made beside it, whatever is done to the list meanwhile.
        QFETCH(QString, sql);
        QFETCH(QString, problem);
        if (QStandardPaths::findExecutable("sqlite3").isEmpty())
            QSKIP("the sqlite3 shell is needed to make another program's database");
        // Made by the shell, so the store meets a file it did not create.
        QVERIFY(sqliteShell(dbPath(), sql));
        const QByteArray before = contents(dbPath());
        QVERIFY(!before.isEmpty());
        // Only the database exists before the store opens it, so any journal, WAL or other file
        // present afterwards would show the store wrote something.
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"KestrunPlayer.db"});
        // The expected warning is registered before the constructor that emits it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read.*" + problem));
        {
            PlayListStore store(dbPath());
            QVERIFY(store.isReadOnly());
            // A database of another shape is kept in place rather than set aside, unlike a file
            // that is not a database at all.
            QVERIFY(store.setAsidePath().isEmpty());
            QVERIFY(noticeMatches("cannot be read .*not a play list of Kestrun Player.*" + problem +
                                      ".*left as it is.*not saved",
                                  true));
            // The add and the clear stay in memory and count as two unsaved changes.
            store.append(row("file:///kept-in-memory.mp4", 3));
            store.clear();
            QCOMPARE(store.unsavedChanges(), 2);
            // This warning is emitted when the store is destroyed at the end of the block, so it
            // is expected before the closing brace.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^2 changes .* could not be written"));
        }
        // Byte for byte the same file and the same folder listing after the store has gone.
        QCOMPARE(contents(dbPath()), before);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"KestrunPlayer.db"});
    }

    void changesAreEachOnDisk() {
        {
            PlayListStore store(dbPath());
            store.append(row("file:///1.mp4", 3));
            store.append(row("file:///2.mp4", 3));
            store.append(row("file:///3.mp4", 3));
            // Activating the second row and then removing the first leaves two rows, with the
            // active one first.
            store.activatePath("file:///2.mp4");
            store.removePath("file:///1.mp4");
            QVERIFY(store.flush(5000));
        }
        {
            PlayListStore store(dbPath());
            QCOMPARE(store.list()->size(), std::size_t(2));
            QCOMPARE(store.list()->at(0).activeYn(), std::optional<bool>(true));
            // A list given whole (another order, a row of its own) is stored as given.
            PlayList reordered{store.list()->at(1), store.list()->at(0), row("file:///4.mp4", 0)};
            store.replace(reordered);
            QVERIFY(store.flush(5000));
        }
        {
            PlayListStore store(dbPath());
            QStringList keys;
            for (const PlayListEntry& e : *store.list())
                keys << *e.path();
            QCOMPARE(keys, (QStringList{"file:///3.mp4", "file:///2.mp4", "file:///4.mp4"}));
            // The row for file 3 kept its 3-fix track through the reordering and the rewrite.
            QCOMPARE(store.list()->at(0).body().samples()->size(), std::size_t(3));
            store.clear();
            QVERIFY(store.flush(5000));
        }
        PlayListStore store(dbPath());
        QVERIFY(!store.list()); // cleared: absent, as before the first row
    }

    void aRemovalIsUndoneFromTheDatabase_data() {
        // Each case names the paths to remove.
        QTest::addColumn<QStringList>("removed"); // empty: Clear List
        QTest::newRow("3 of 5, the active row among them")
            << QStringList{"file:///1.mp4", "file:///2.mp4", "file:///4.mp4"};
        QTest::newRow("the last row") << QStringList{"file:///5.mp4"};
        QTest::newRow("clear") << QStringList{};
    }
    void aRemovalIsUndoneFromTheDatabase() {
        QFETCH(QStringList, removed);
        QList<QVariantMap> before;
        {
            PlayListStore store(dbPath());
            for (int i = 1; i <= 5; ++i)
                store.append(row(QString("file:///%1.mp4").arg(i), i == 3 ? 0 : 4 + i));
            // Row index 1, file 2, is active, and the first case removes it.
            store.activateIndex(1);
            QVERIFY(store.flush(5000));
        }
        {
            // A run of its own: the rows read back from disk, their tracks left there.
            PlayListStore store(dbPath());
            before = dictionaries(store.list());
            if (removed.isEmpty())
                store.clear();
            else
                store.removePaths(removed);
            // Clear removes all five rows; otherwise the count is the number of paths given, so
            // removing 3 of 5 leaves 2.
            const int count = removed.isEmpty() ? 5 : int(removed.size());
            QCOMPARE(store.removedRows(), count);
            QCOMPARE(store.list() ? int(store.list()->size()) : 0, 5 - count);
            QVERIFY(store.flush(5000));
            PlayListDatabase disk(dbPath());
            QString problem;
            QCOMPARE(disk.open(false, problem), PlayListDatabase::Status::Ok);
            // After the flush the removed rows are held in the database file, so their tracks,
            // which were never loaded, can still come back.
            QVERIFY(disk.holdsRemoved()); // the removed rows wait on disk, not in memory alone
            // The first undo gives a non-zero ticket and empties the removed rows; a second one
            // has nothing to undo and gives 0.
            QVERIFY(store.undoRemoval() != 0);
            QCOMPARE(store.removedRows(), 0);
            QCOMPARE(store.undoRemoval(), quint64(0)); // once
            // The dictionaries include key_gps_data, so equality also shows the tracks came back
            // with their rows.
            QCOMPARE(dictionaries(store.list()), before);
            QVERIFY(store.flush(5000));
        }
        PlayListStore store(dbPath());
        QCOMPARE(dictionaries(store.list()), before); // the same rows, places, tracks and mark
        PlayListDatabase disk(dbPath());
        QString problem;
        QCOMPARE(disk.open(false, problem), PlayListDatabase::Status::Ok);
        // Once the undo is written, nothing removed is left in the database.
        QVERIFY(!disk.holdsRemoved());
    }

    void theNextChangeOfTheListEndsTheUndo() {
        PlayListStore store(dbPath());
        for (int i = 1; i <= 4; ++i)
            store.append(row(QString("file:///%1.mp4").arg(i), 3));
        // Activating file 1 and then removing it leaves [2, 3, 4]; index 1 is then file 3, which
        // becomes the active row.
        store.activateIndex(0);
        store.removePath("file:///1.mp4");
        // Playing another row is no change of the list; it keeps its mark.
        store.activateIndex(1);
        QCOMPARE(store.removedRows(), 1);
        // A second removal stands in for the first, which stays.
        store.removePath("file:///2.mp4");
        QVERIFY(store.undoRemoval() != 0);
        QStringList keys;
        for (const PlayListEntry& e : *store.list())
            keys << *e.path() + (e.activeYn() == true ? "*" : "");
        QCOMPARE(keys, (QStringList{"file:///2.mp4", "file:///3.mp4*", "file:///4.mp4"}));
        // An add ends the undo, as does a list given whole.
        store.removePath("file:///4.mp4");
        // Adding a row after a removal clears the removed rows and leaves nothing to undo.
        store.append(row("file:///5.mp4", 3));
        QCOMPARE(store.removedRows(), 0);
        QCOMPARE(store.undoRemoval(), quint64(0));
        store.clear();
        // A list given whole after a clear also ends the undo of the clear.
        store.replace({row("file:///6.mp4", 3)});
        QCOMPARE(store.undoRemoval(), quint64(0));
        store.removePath("file:///6.mp4");
        // forgetRemoval ends the undo directly, with no other change to the list.
        store.forgetRemoval();
        QCOMPARE(store.undoRemoval(), quint64(0));
        QVERIFY(store.flush(5000));
        PlayListDatabase disk(dbPath());
        QString problem;
        QCOMPARE(disk.open(false, problem), PlayListDatabase::Status::Ok);
        QVERIFY(!disk.holdsRemoved()); // nothing kept for an undo that can no longer come
    }

    void aRestartAfterARemovalLetsItStand() {
        {
            PlayListStore store(dbPath());
            for (int i = 1; i <= 3; ++i)
                store.append(row(QString("file:///%1.mp4").arg(i), 3));
            store.removePaths({"file:///1.mp4", "file:///3.mp4"});
            QVERIFY(store.flush(5000));
        } // ended with the undo still possible
        PlayListStore store(dbPath());
        // A new store starts with nothing to undo, so the removals made before it began stand.
        QCOMPARE(store.removedRows(), 0);
        QCOMPARE(store.list()->size(), std::size_t(1));
        QCOMPARE(*store.list()->at(0).path(), QString("file:///2.mp4"));
        // Flushed first, so whatever the start cleared up is on disk before the shell counts.
        QVERIFY(store.flush(5000));
        if (QStandardPaths::findExecutable("sqlite3").isEmpty())
            QSKIP("the sqlite3 shell is needed to count what is left");
        QProcess sqlite;
        // Removed rows and tracks of other clips are summed; the kept row is taken to be clip_id
        // 2, the second of the three appended.
        sqlite.start(QStandardPaths::findExecutable("sqlite3"),
                     {dbPath(), "SELECT (SELECT COUNT(*) FROM removed_clips) + (SELECT COUNT(*) FROM tracks "
                                "WHERE clip_id <> 2)"});
        QVERIFY(sqlite.waitForFinished());
        QCOMPARE(sqlite.readAllStandardOutput().trimmed(), QByteArray("0"));
    }

    void anUndoWaitsForAWriteThatFailed() {
        if (isRoot())
            QSKIP("root writes every folder: run as an ordinary user");
        {
            PlayListStore store(dbPath());
            store.append(row("file:///a.mp4", 3));
            store.append(row("file:///b.mp4", 4));
            QVERIFY(store.flush(5000));
        }
        // Read and execute only: the database can still be read, but the store's writes fail.
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be written"));
        {
            PlayListStore store(dbPath());
            // The clear's write was tried and failed, yet the undo still works on the list in
            // memory and gives back both rows.
            QVERIFY(!store.waitTried(store.clear()));
            QVERIFY(store.undoRemoval() != 0);
            QCOMPARE(store.list()->size(), std::size_t(2));
            QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            // With the folder writable again, the queued clear and the undo that follows are
            // written in that order, so the rows survive on disk.
            QVERIFY(store.flush(8000)); // the removal and its undo, in order
        }
        PlayListStore store(dbPath());
        QCOMPARE(store.list()->size(), std::size_t(2));
        // The second row is file b, whose 4-fix track is read back from disk.
        QCOMPARE(store.list()->at(1).body().samples()->size(), std::size_t(4));
    }

    void anUnreadableStoreUndoesInMemory() {
        if (isRoot())
            QSKIP("root reads every file: run as an ordinary user");
        {
            PlayListStore store(dbPath());
            store.append(row("file:///a.mp4", 3));
            store.append(row("file:///b.mp4", 3));
            QVERIFY(store.flush(5000));
        }
        // No permissions at all, so the database cannot be read and the store is read-only from
        // the start.
        QVERIFY(QFile::setPermissions(dbPath(), {}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        PlayListStore store(dbPath());
        QVERIFY(store.isReadOnly());
        // The rows from the database were never read, so the list holds only c and d, kept in
        // memory.
        store.append(row("file:///c.mp4", 3));
        store.append(row("file:///d.mp4", 3));
        store.removePaths({"file:///c.mp4", "file:///d.mp4"});
        QCOMPARE(store.removedRows(), 2);
        QVERIFY(store.undoRemoval() != 0);
        QStringList keys;
        for (const PlayListEntry& e : *store.list())
            keys << *e.path();
        QCOMPARE(keys, (QStringList{"file:///c.mp4", "file:///d.mp4"}));
        // The undo gives back d's track from memory, since none of it could be written.
        QCOMPARE(store.list()->at(1).body().samples()->size(), std::size_t(3));
        QVERIFY(QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner));
    }

    void settingsListIsImportedOnce() {
        {
            SettingsStore settings(jsonPath());
            settings.setValue("userSpeed", "1");
            // One inactive row with 5 fixes and one active row with no track, written into the
            // settings file.
            settings.setPlayList({row("file:///a.mp4", 5, false), row("file:///b.mp4", 0, true)});
        }
        // The original bytes are kept to compare with the copy the import leaves beside the file.
        const QByteArray original = contents(jsonPath());
        QList<QVariantMap> expected;
        {
            SettingsStore settings(jsonPath());
            // Read in its own block, so this settings store is closed before the play-list store
            // imports the same file.
            expected = dictionaries(settings.playList());
        }
        {
            PlayListStore store(dbPath());
            // The import is checked against what the settings file itself reads back, not against
            // the rows given to it.
            QCOMPARE(dictionaries(store.list()), expected);
        }
        // The list left the settings file, which keeps the settings; the file as it was is kept.
        const QJsonObject settings = QJsonDocument::fromJson(contents(jsonPath())).object();
        QVERIFY(!settings.contains("KEY_PLAY_LIST"));
        QCOMPARE(settings["userSpeed"].toString(), QString("1"));
        QCOMPARE(contents(jsonPath() + ".before-database"), original);
        QVERIFY(noticeMatches("2 clip.*KestrunPlayer\\.json\\.before-database", false));
        // A second start reads the database alone.
        SettingsStore::resetShared();
        PlayListStore again(dbPath());
        QCOMPARE(dictionaries(again.list()), expected);
        // A second start makes no second copy of the settings file.
        QVERIFY(!QFile::exists(jsonPath() + ".before-database-2"));
    }

    void wrongShapesAreSetAsideAndTold_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("rows");
        // A list given as a string yields no rows.
        QTest::newRow("the list as a string") << QByteArray("{\"KEY_PLAY_LIST\": \"file:///a.mp4\"}") << 0;
        // Of four entries only the first is an object, so one row is imported and the rest are
        // dropped.
        QTest::newRow("rows that are not objects")
            << QByteArray("{\"KEY_PLAY_LIST\": [{\"key_path\": \"file:///a.mp4\"}, 7, \"x\", [1]]}") << 1;
    }
    void wrongShapesAreSetAsideAndTold() {
        QFETCH(QByteArray, json);
        QFETCH(int, rows);
        QFile file(jsonPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        // Registered before the store is made, since the import reads the file and warns as it
        // starts.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read in full"));
        PlayListStore store(dbPath());
        // The import reads through the shared settings, so the set-aside copy is reported there
        // and not by the play-list store.
        const QString aside = SettingsStore::shared().setAsidePath();
        QVERIFY(aside.contains(".unreadable-"));
        QCOMPARE(contents(aside), json); // what could not be used is kept as it was
        QVERIFY(noticeMatches(QRegularExpression::escape(aside), false));
        // A null list counts as 0 rows, the case where nothing could be imported.
        QCOMPARE(store.list() ? int(store.list()->size()) : 0, rows);
    }

    void aFileThatIsNotADatabaseIsSetAside() {
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' are not a database, so the file is moved aside rather than left in
        // place.
        file.write(QByteArray(8192, 'x'));
        file.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not readable as a database"));
        PlayListStore store(dbPath());
        QVERIFY(store.setAsidePath().contains(".unreadable-"));
        QCOMPARE(contents(store.setAsidePath()), QByteArray(8192, 'x'));
        QVERIFY(noticeMatches(QRegularExpression::escape(store.setAsidePath()), false));
        // With the bad file out of the way, a new database is made at the same path and accepts
        // writes.
        QVERIFY(store.waitTried(store.append(row("file:///new.mp4", 2))));
    }

    void anUnreadableDatabaseIsNeverWritten() {
        if (isRoot())
            QSKIP("root reads every file: run as an ordinary user");
        {
            PlayListStore store(dbPath());
            for (int i = 0; i < 10; ++i)
                store.append(row(QString("file:///%1.mp4").arg(i), 3));
            QVERIFY(store.flush(5000));
        }
        const QByteArray before = contents(dbPath());
        // The flush leaves everything in the database file, so a WAL file appearing later would
        // show that something was written.
        QVERIFY(!QFile::exists(dbPath() + "-wal")); // all in the database file
        QVERIFY(QFile::setPermissions(dbPath(), {}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        {
            PlayListStore store(dbPath());
            QVERIFY(store.isReadOnly());
            QVERIFY(noticeMatches("cannot be read.*not saved", true));
            store.append(row("file:///other.mp4", 1)); // kept in memory, counted as unsaved
            // The flush gives up after 500 ms because the write can never happen while the store
            // is read-only.
            QVERIFY(!store.flush(500));
            QCOMPARE(store.unsavedChanges(), 1);
            // The shared notices report the same single unsaved change as the store.
            QCOMPARE(StoreNotices::shared().unsavedChanges(), 1);
            QTest::qWait(2500); // a retry would have written by now
        }
        QVERIFY(QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner));
        // The file is compared after its permissions come back, and it still holds all ten rows.
        QCOMPARE(contents(dbPath()), before);
        QVERIFY(!QFile::exists(dbPath() + "-wal"));
        PlayListStore store(dbPath());
        QCOMPARE(store.list()->size(), std::size_t(10));
    }

    void anUnreadableSettingsFileIsNeverWritten() {
        if (isRoot())
            QSKIP("root reads every file: run as an ordinary user");
        {
            SettingsStore settings(jsonPath());
            // The list is written to the settings file so that there would be something to import
            // once the file can be read.
            settings.setPlayList({row("file:///a.mp4", 3), row("file:///b.mp4", 3)});
        }
        const QByteArray before = contents(jsonPath());
        QVERIFY(QFile::setPermissions(jsonPath(), {}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        {
            PlayListStore store(dbPath()); // nothing to import from a file that cannot be read
            SettingsStore::shared().setValue("userSpeed", "2");
            // The settings write fails within 300 ms because the unreadable file is never
            // overwritten.
            QVERIFY(!SettingsStore::shared().flush(300));
            QVERIFY(noticeMatches("settings file .* cannot be read", true));
            // The store and settings stay alive for 1.5 s, so a retried write would show in the
            // bytes compared below.
            QTest::qWait(1500);
        }
        // Reset so the shared settings read the file again after its permissions come back.
        SettingsStore::resetShared();
        QVERIFY(QFile::setPermissions(jsonPath(), QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(contents(jsonPath()), before);
        // Readable again: the list is imported then.
        PlayListStore store(dbPath());
        // Both rows from the settings file are imported now that it can be read.
        QCOMPARE(store.list()->size(), std::size_t(2));
    }

    void aReadOnlyFolderIsRetriedAndTold() {
        if (isRoot())
            QSKIP("root writes every folder: run as an ordinary user");
        {
            PlayListStore store(dbPath());
            store.append(row("file:///kept.mp4", 3));
            QVERIFY(store.flush(5000));
        }
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be written"));
        PlayListStore store(dbPath());
        // A folder that cannot be written still lets the database be read, with its 3-fix track.
        QCOMPARE(store.list()->size(), std::size_t(1)); // read all the same
        QCOMPARE(store.list()->at(0).body().samples()->size(), std::size_t(3));
        // The ticket names this one change, so waitTried reports on exactly its write.
        const quint64 ticket = store.append(row("file:///added.mp4", 3));
        QVERIFY(!store.waitTried(ticket));
        QVERIFY(noticeMatches("cannot be saved", true));
        // The failed append is the single change waiting to be written.
        QCOMPARE(StoreNotices::shared().unsavedChanges(), 1);
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // After the folder becomes writable again, the retry writes the change, and the notice and
        // the count both clear.
        QVERIFY(store.flush(8000)); // retried, and then written
        QVERIFY(!noticeMatches("cannot be saved", true));
        QCOMPARE(StoreNotices::shared().unsavedChanges(), 0);
        PlayListStore::resetShared();
    }

    void settingsThatCannotBeWrittenAreRetriedAndTold() {
        if (isRoot())
            QSKIP("root writes every folder: run as an ordinary user");
        SettingsStore settings(jsonPath());
        settings.setValue("userSpeed", "1");
        QVERIFY(settings.flush(5000));
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be written"));
        settings.setValue("userSpeed", "2");
        // One second is not enough, because the folder refuses every write.
        QVERIFY(!settings.flush(1000));
        QVERIFY(noticeMatches("Settings cannot be saved", true));
        QCOMPARE(StoreNotices::shared().unsavedChanges(), 1);
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(settings.flush(8000)); // tried again, and then written
        QVERIFY(!noticeMatches("Settings cannot be saved", true));
        QCOMPARE(StoreNotices::shared().unsavedChanges(), 0);
        // Checks the written text, so the second value reached the file and not only memory.
        QVERIFY(contents(jsonPath()).contains("\"userSpeed\": \"2\""));
    }

    void aFullDiskIsRetriedAndTold() {
        if (!isRoot())
            QSKIP("a small tmpfs needs root");
        QTemporaryDir mountPoint;
        // A 1 MiB tmpfs fills fast; if the mount fails, the case is skipped.
        if (::mount("tmpfs", mountPoint.path().toLocal8Bit().constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("tmpfs cannot be mounted here");
        const QString path = mountPoint.path() + "/KestrunPlayer.db";
        {
            PlayListStore store(path);
            // The first row is written while there is still room.
            QVERIFY(store.waitTried(store.append(row("file:///first.mp4", 10))));
            // Fill the disk.
            QFile filler(mountPoint.path() + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // Writes 4 KiB blocks until a write or a flush falls short, which leaves the tmpfs
            // full.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be written"));
            const quint64 ticket = store.append(row("file:///big.mp4", 3000)); // about 300 KB of track
            QVERIFY(!store.waitTried(ticket));
            QVERIFY(noticeMatches("cannot be saved", true));
            QVERIFY(store.list()->size() == 2); // shown all the same
            // Removing the filler frees the space, so the retried write can go through.
            QFile::remove(filler.fileName());
            QVERIFY(store.flush(8000));
            QVERIFY(!noticeMatches("cannot be saved", true));
        }
        {
            PlayListStore store(path);
            QCOMPARE(store.list()->size(), std::size_t(2));
            // The large row comes back from disk with all 3000 fixes.
            QCOMPARE(store.list()->at(1).body().samples()->size(), std::size_t(3000));
        }
        // Both stores have closed by now, so nothing in the mount is still open when it is
        // unmounted.
        QVERIFY(::umount(mountPoint.path().toLocal8Bit().constData()) == 0);
    }
};

// No widgets are made in these tests, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestPlayListStore)
#include "tst_playliststore.moc"
