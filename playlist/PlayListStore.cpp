/*
 * Keeps the play list in memory as an immutable shared snapshot together with a parallel vector of
 * database row ids, and saves every edit by queueing a Change, a closure over a PlayListDatabase,
 * for a writer thread. That thread applies all the changes that are waiting in one transaction,
 * runs their afterCommit callbacks and retries every two seconds while writing fails. On opening,
 * the store creates or opens the file, sets aside a file that is not a database, never writes to
 * one it cannot read or that has another shape, and reads the rows through a second connection
 * that later serves the tracks on demand. It also moves a list still held in the settings file
 * into the database. Removed rows stay restorable until the next edit. Each queued change gets a
 * ticket that waitTried() and flush() wait on, and m_mutex guards the list, the ids, the queue and
 * the counters.
 */
#include "PlayListStore.h"
#include "KestrunLog.h"

#include "PlayListDatabase.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "StoreLock.h"
#include "StoreNotices.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr const char* kFileName = "KestrunPlayer.db";
// The pause between failed write attempts; the writer only cuts it short when the store is
// stopping.
constexpr auto kRetryInterval = std::chrono::seconds(2);
// Bounds both the final flush in the destructor and the settings flush after an import.
constexpr int kCloseTimeoutMs = 1000;
constexpr const char* kNoticeUnreadable = "playlist-unreadable";
constexpr const char* kNoticeWrite = "playlist-write";
constexpr const char* kNoticeImport = "playlist-import";
constexpr const char* kUnsavedSource = "playlist";

// Holds the store made lazily by shared(); resetShared() destroys it. Both are guarded by
// sharedMutex().
std::unique_ptr<PlayListStore>& sharedSlot() {
    static std::unique_ptr<PlayListStore> store;
    return store;
}

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

// removalChanged() calls the listener while the store's m_mutex is held, so the listener must not
// call store methods that lock that mutex.
struct RemovalListener {
    std::mutex mutex;
    std::function<void()> listener;
};

RemovalListener& removalListener() {
    static RemovalListener slot;
    return slot;
}

// Local time to the second; used to name set-aside files and the settings backup.
QString stamp() {
    return QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
}

} // namespace

// The connection that reads tracks, shared by the rows that read through it (they may outlive the store).
class TrackReader {
public:
    // PlayListDatabase is not thread-safe, so every read through this one connection is serialised
    // by m_mutex.
    explicit TrackReader(std::unique_ptr<PlayListDatabase> db)
        : m_db(std::move(db)) {}
    std::shared_ptr<const TrackSamples> read(qint64 id) {
        std::lock_guard lock(m_mutex);
        // The connection may never have been opened (a file of another shape, or one that could
        // not be created); tracks then read as null.
        return m_db->isOpen() ? m_db->readTrack(id) : nullptr;
    }
    bool readRows(std::vector<PlayListDatabase::Row>& rows, bool& present, QString& problem) {
        std::lock_guard lock(m_mutex);
        return m_db->readRows(rows, present, problem);
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<PlayListDatabase> m_db;
};

QString PlayListStore::defaultPath() {
    // The database lives in the folder of the settings file.
    return QFileInfo(SettingsStore::defaultFilePath()).absolutePath() + "/" + kFileName;
}

PlayListStore& PlayListStore::shared() {
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    // The first call constructs the store, which opens the database, imports and starts the writer
    // thread under this lock.
    if (!slot)
        slot = std::make_unique<PlayListStore>(defaultPath());
    return *slot;
}

void PlayListStore::resetShared() {
    std::lock_guard lock(sharedMutex());
    sharedSlot().reset();
}

PlayListStore::PlayListStore(QString path)
    : m_path(std::move(path)) {
    StoreLock::shared(); // made first, so it outlives the shared store, whose last write asks it
    openDatabase();
    if (!m_readOnly) {
        // Finishing an earlier import first removes the list from the settings file, so that
        // importSettingsList() does not add its rows a second time.
        finishImport();
        importSettingsList();
    }
    // The writer thread has not started yet; it finds this change queued as soon as it runs.
    if (m_writerDb && m_writerDb->holdsRemoved()) {
        // Rows removed in a run that ended before they were put back: the removal stands.
        std::lock_guard lock(m_mutex);
        Change change;
        change.apply = [](PlayListDatabase& db, QString& problem) {
            return db.dropRemoved(problem);
        };
        queue(std::move(change));
    }
    // The thread starts last, once the list, the ids and the queue are set up.
    m_writer = std::thread([this] { writerLoop(); });
}

PlayListStore::~PlayListStore() {
    // Waits up to kCloseTimeoutMs for the queued changes; the warning only appears when some are
    // still unwritten.
    if (!flush(kCloseTimeoutMs) && unsavedChanges() > 0)
        qWarning().noquote() << unsavedChanges() << "changes of the play list could not be written to"
                             << m_path;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The writer leaves once the queue is empty; with changes still waiting it tries them once
    // more, and stops after that attempt if it fails.
    m_wake.notify_all();
    m_writer.join();
    // The writer's connection closes last: the last connection folds the WAL into the database and
    // removes it, which a read-only one cannot do.
    m_reader.reset();
    m_writerDb.reset();
}

// Moves the file that is not a database to "<path>.unreadable-<stamp>" so that a new database can
// be made in its place.
void PlayListStore::setAside(const QString& reason) {
    const QString aside = m_path + ".unreadable-" + stamp();
    bool moved = QFile::rename(m_path, aside);
    if (moved) {
        // The WAL and shared-memory files go with it, so the new database made at m_path does not
        // find the old file's WAL beside it.
        for (const char* suffix : {"-wal", "-shm"}) {
            if (QFileInfo::exists(m_path + suffix))
                QFile::rename(m_path + suffix, aside + suffix);
        }
        m_setAsidePath = aside;
    }
    qWarning().noquote() << "Play-list database" << m_path
                         << "is not readable as a database (" + reason + ");"
                         << (moved ? "moved to " + aside : QString("it could not be moved"));
    if (moved) {
        StoreNotices::shared().report(
            kNoticeUnreadable,
            QCoreApplication::translate(
                "PlayListStore",
                "The play-list database could not be read (%1). It is kept as %2 and the play list starts "
                "empty.")
                .arg(reason, aside),
            false);
    } else {
        // The file could not be moved, so it must not be overwritten: the store becomes read-only.
        m_readOnly = true;
        StoreNotices::shared().report(
            kNoticeUnreadable,
            QCoreApplication::translate("PlayListStore", "The play-list database %1 could not be read (%2) "
                                                         "nor set aside. It is left as it is; changes "
                                                         "to the play list are not saved.")
                .arg(m_path, reason),
            true);
    }
}

void PlayListStore::openDatabase() {
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const bool existed = QFileInfo::exists(m_path);
    if (!existed) {
        // The clips' paths and tracks are the user's own: readable by the user alone, like the settings.
        const int fd =
            ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    auto writer = std::make_unique<PlayListDatabase>(m_path);
    QString problem;
    PlayListDatabase::Status status = writer->open(true, problem);
    if (status == PlayListDatabase::Status::NotADatabase) {
        // Set aside, then the path is tried once more, where open() can now create a fresh
        // database.
        setAside(problem);
        // The file is still in place and can be neither read nor written, so no connection is
        // opened at all.
        if (m_readOnly)
            return;
        status = writer->open(true, problem);
    }
    if (status == PlayListDatabase::Status::Foreign) {
        // Another program's database, or one of another shape: nothing has been written to it, and it is
        // not opened again, not even to read (that could leave a WAL index beside it).
        m_reader = std::make_shared<TrackReader>(std::make_unique<PlayListDatabase>(m_path));
        unreadable(problem);
        return;
    }
    if (status == PlayListDatabase::Status::Ok) {
        // On any other status the writer stays unset; for a file that existed, the read-only open
        // below decides whether it can be read.
        m_writerDb = std::move(writer);
    } else if (!existed) {
        // Nothing to read yet; the writer keeps trying to create it (a folder that cannot be written).
        qWarning().noquote() << "Play-list database" << m_path << "cannot be created:" << problem;
    }

    auto reader = std::make_unique<PlayListDatabase>(m_path);
    // Nothing could be created and there is nothing to read: there is no list (null), and the
    // reader is left unopened. A queued change makes the writer try to create the file again.
    if (!existed && !m_writerDb) {
        m_list = nullptr;
        m_reader = std::make_shared<TrackReader>(std::move(reader));
        return;
    }
    QString readProblem;
    // A second, read-only connection loads the rows and later serves the tracks.
    PlayListDatabase::Status read = reader->open(false, readProblem);
    if (read != PlayListDatabase::Status::Ok && read != PlayListDatabase::Status::Foreign &&
        QFileInfo::exists(m_path))
        read = reader->open(false, readProblem, true); // a folder that cannot be written
    m_reader = std::make_shared<TrackReader>(std::move(reader));
    // Any failure, Foreign included, makes the store read-only for the rest of the run.
    if (read != PlayListDatabase::Status::Ok) {
        unreadable(readProblem);
        return;
    }
    loadRows();
    // Once the rows have been read (a store that cannot be read is never written): the tracks' first and
    // last positions, worked out once for a store made before they were kept.
    if (!m_readOnly && m_writerDb && !m_writerDb->hasClipEnds()) {
        QString problem;
        if (m_writerDb->addClipEnds(problem))
            loadRows();
        else
            qWarning().noquote() << "The play list's track ends could not be added to" << m_path << ":"
                                 << problem;
    }
}

void PlayListStore::unreadable(const QString& problem) {
    // Never write over what could not be read: it may hold every clip the user has.
    m_readOnly = true;
    // Without a writer connection and with m_readOnly set, queue() only counts changes, so the
    // writer never reopens this file.
    m_writerDb.reset();
    qWarning().noquote() << "Play-list database" << m_path << "cannot be read:" << problem
                         << "- it is left as it is and nothing is saved to it";
    StoreNotices::shared().report(
        kNoticeUnreadable,
        QCoreApplication::translate("PlayListStore",
                                    "The play-list database %1 cannot be read (%2). It is left as it is; "
                                    "changes to the play list are not saved.")
            .arg(m_path, problem),
        true);
}

PlayListEntry PlayListStore::rowFromDatabase(qint64 id, std::shared_ptr<PlayListEntryBody> body,
                                             std::optional<bool> active) const {
    // Only rows with a stored track get a reader. It holds a weak reference, so a row that
    // outlives the store reads null instead of keeping the connection open.
    if (body->storedSampleCount) {
        std::weak_ptr<TrackReader> reader = m_reader;
        body->sampleReader = [reader, id]() -> std::shared_ptr<const TrackSamples> {
            const auto r = reader.lock();
            return r ? r->read(id) : nullptr;
        };
    }
    return PlayListEntry(std::move(body), active);
}

void PlayListStore::loadRows() {
    std::vector<PlayListDatabase::Row> rows;
    bool present = false;
    QString problem;
    // A failed read makes the store read-only, and m_list is left as it was.
    if (!m_reader->readRows(rows, present, problem)) {
        unreadable(problem);
        return;
    }
    auto list = std::make_shared<PlayList>();
    list->reserve(rows.size());
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (PlayListDatabase::Row& row : rows) {
        ids.push_back(row.id);
        // New ids continue after the highest one read: with ids 3 and 7, the next row gets 8.
        m_nextId = std::max(m_nextId, row.id + 1);
        list->push_back(rowFromDatabase(row.id, std::move(row.body), row.activeYn));
    }
    std::lock_guard lock(m_mutex);
    m_ids = std::move(ids);
    // A database whose list meta is not "present" yields no list (null), which differs from an
    // empty one.
    m_list = present ? std::shared_ptr<const PlayList>(std::move(list)) : nullptr;
}

void PlayListStore::finishImport() {
    // A list imported by an earlier run that ended before the settings file lost it.
    if (!m_writerDb || !m_writerDb->meta(PlayListDatabase::kImportedMeta))
        return;
    SettingsStore& settings = SettingsStore::shared();
    if (!settings.isReadOnly() && settings.contains(SettingsKeys::kPlayList))
        completeImport(-1);
}

void PlayListStore::completeImport(int rows) {
    // The settings file as it was is kept; only then does the list leave it.
    SettingsStore& settings = SettingsStore::shared();
    const QString source = settings.filePath();
    QString backup = source + ".before-database";
    if (QFileInfo::exists(backup))
        backup += "-" + stamp();
    QFile in(source);
    QSaveFile out(backup);
    // QSaveFile writes the backup only on commit(), so a failed copy leaves no partial file
    // behind.
    const bool copied = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
                        out.write(in.readAll()) >= 0 && out.commit();
    if (copied)
        QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
    if (!copied) {
        qWarning().noquote() << "The settings file" << source << "could not be copied to" << backup
                             << "- the play list stays in it as well";
        // The list stays in the settings file as well; because the database keeps "imported_from",
        // finishImport() tries again on the next run.
        return;
    }
    settings.removePlayList();
    settings.flush(kCloseTimeoutMs);
    qCInfo(lcKestrun).noquote() << "Play list moved from" << source << "into" << m_path
                                << "- the file as it was is kept as" << backup;
    // With a known count the %n plural form is used; otherwise the text without a count.
    const QString text =
        rows >= 0
            ? QCoreApplication::translate(
                  "PlayListStore",
                  "The play list (%n clip(s)) now lives in the database %1. The settings file as it "
                  "was is kept as %2.",
                  nullptr, rows)
                  .arg(m_path, backup)
            : QCoreApplication::translate(
                  "PlayListStore",
                  "The play list now lives in the database %1. The settings file as it was is kept as %2.")
                  .arg(m_path, backup);
    StoreNotices::shared().report(kNoticeImport, text, false);
}

void PlayListStore::importSettingsList() {
    SettingsStore& settings = SettingsStore::shared();
    if (settings.isReadOnly() || !settings.contains(SettingsKeys::kPlayList))
        return;
    // A value of another shape adds no rows, yet the import still completes, and the key leaves
    // the settings file once it has been backed up.
    const std::shared_ptr<const PlayList> stored = settings.playList(); // null: a value of another shape
    std::unique_lock lock(m_mutex);
    // The imported rows go after the rows the database already holds, with new ids.
    auto list = std::make_shared<PlayList>(m_list ? *m_list : PlayList{});
    std::vector<qint64> ids = m_ids;
    std::vector<std::pair<qint64, PlayListEntry>> inserts;
    for (const PlayListEntry& entry : stored ? *stored : PlayList{}) {
        const qint64 id = m_nextId++;
        list->push_back(entry);
        ids.push_back(id);
        inserts.emplace_back(id, entry);
    }
    // "list" becomes "present" only when either source has a list; "imported_from" is recorded in
    // every case.
    const bool present = stored || m_list;
    const QString source = settings.filePath();
    const int count = static_cast<int>(inserts.size());
    Change change;
    // The closure is run here at once or, if that fails, later by the writer thread; it carries
    // everything it needs.
    change.apply = [inserts, present, source](PlayListDatabase& db, QString& problem) {
        for (const auto& [id, entry] : inserts) {
            if (!db.insertRow(id, entry.body(), entry.activeYn(), problem))
                return false;
        }
        return (!present || db.setMeta(PlayListDatabase::kListMeta, "present", problem)) &&
               db.setMeta(PlayListDatabase::kImportedMeta, source, problem);
    };
    QString problem;
    // Written at once on this thread; the writer thread has not started yet, so nothing else uses
    // m_writerDb.
    if (m_writerDb && m_writerDb->begin(problem) && change.apply(*m_writerDb, problem) &&
        m_writerDb->commit(problem)) {
        // loadRows() takes m_mutex itself, so it has to be released first.
        lock.unlock();
        loadRows(); // the imported rows as the database holds them: tracks stay on disk
        completeImport(count);
        return;
    }
    if (m_writerDb)
        m_writerDb->rollback();
    // Tried again by the writer; until then the list in force is the settings file's.
    qWarning().noquote() << "The play list cannot be moved into" << m_path << "yet:" << problem;
    // The settings file keeps the list until the writer has committed it to the database.
    change.afterCommit = [this, count] {
        completeImport(count);
    };
    // Until the write succeeds, the merged list is the one in force in memory.
    publish(std::move(list), std::move(ids), std::move(change));
}

std::shared_ptr<const PlayList> PlayListStore::list() const {
    std::lock_guard lock(m_mutex);
    return m_list;
}

bool PlayListStore::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    if (!m_list)
        return false;
    // A linear scan of the list.
    for (const PlayListEntry& entry : *m_list) {
        if (entry.path() == key)
            return true;
    }
    return false;
}

// The caller must hold m_mutex: the snapshot, the ids and the queue are changed together.
quint64 PlayListStore::publish(std::shared_ptr<const PlayList> list, std::vector<qint64> ids, Change change) {
    m_list = std::move(list);
    m_ids = std::move(ids);
    return queue(std::move(change));
}

quint64 PlayListStore::queue(Change change) {
    // Tickets grow by one with each change, so waiting up to a ticket covers every change made
    // before it.
    change.ticket = ++m_lastTicket;
    if (m_readOnly) {
        // A change that is read-only counts as tried but is never written: m_written stays behind,
        // so waitTried() returns false for it.
        m_tried = change.ticket;
        StoreNotices::shared().setUnsaved(
            kUnsavedSource, ++m_readOnlyChanges,
            QCoreApplication::translate("PlayListStore", "the play-list database could not be read"));
        return change.ticket;
    }
    m_queue.push_back(std::move(change));
    // The window's count is only brought up to date while writes fail; otherwise tellUnsaved() is
    // left alone.
    if (m_failing)
        tellUnsaved(); // the count the window shows grows with the changes that wait
    m_wake.notify_one();
    return m_lastTicket;
}

void PlayListStore::tellUnsaved() {
    const int unsaved = static_cast<int>(m_queue.size()) + m_readOnlyChanges;
    StoreNotices::shared().report(
        kNoticeWrite,
        QCoreApplication::translate("PlayListStore",
                                    "Changes to the play list cannot be saved to %1 (%2); %n change(s) "
                                    "not saved yet. Trying again every few seconds.",
                                    nullptr, unsaved)
            .arg(m_path, m_writeProblem),
        true);
    StoreNotices::shared().setUnsaved(kUnsavedSource, unsaved, m_writeProblem);
}

quint64 PlayListStore::append(PlayListEntry entry, std::function<void()> onDisk) {
    std::lock_guard lock(m_mutex);
    auto list = std::make_shared<PlayList>(m_list ? *m_list : PlayList{});
    std::vector<qint64> ids = m_ids;
    const qint64 id = m_nextId++;
    list->push_back(entry);
    ids.push_back(id);
    // Any edit ends a removal that is still waiting: its rows are dropped in the same transaction
    // and can no longer be put back.
    const bool ended = endRemoval();
    Change change;
    change.apply = [id, entry, ended](PlayListDatabase& db, QString& problem) {
        return (!ended || db.dropRemoved(problem)) &&
               db.insertRow(id, entry.body(), entry.activeYn(), problem) &&
               db.setMeta(PlayListDatabase::kListMeta, "present", problem);
    };
    // The callback runs on the writer thread, after the transaction that holds the row has been
    // committed.
    change.afterCommit = std::move(onDisk);
    return publish(std::move(list), std::move(ids), std::move(change));
}

quint64 PlayListStore::replace(PlayList replacement) {
    std::lock_guard lock(m_mutex);
    const PlayList old = m_list ? *m_list : PlayList{};
    // A row is recognised by the identity of its body; a queue per body lets duplicate rows take
    // the old places in order.
    std::unordered_map<const PlayListEntryBody*, std::deque<std::size_t>> places;
    for (std::size_t i = 0; i < old.size(); ++i)
        places[&old[i].body()].push_back(i);
    auto list = std::make_shared<PlayList>();
    std::vector<qint64> ids;
    std::vector<std::pair<qint64, PlayListEntry>> inserts;
    std::vector<std::pair<qint64, std::optional<bool>>> marks;
    std::unordered_set<qint64> kept;
    qint64 last = 0;
    for (const PlayListEntry& entry : replacement) {
        std::optional<std::size_t> place;
        auto found = places.find(&entry.body());
        if (found != places.end() && !found->second.empty()) {
            place = found->second.front();
            found->second.pop_front();
        }
        // An id is kept only while the ids keep increasing down the list, because the rows are
        // read back in id order. For example, with old rows A=1, B=2, C=3 replaced by C, A: C
        // keeps 3, A gets a new id, and 1 and 2 are deleted.
        if (place && m_ids[*place] > last) {
            const qint64 id = m_ids[*place];
            kept.insert(id);
            // Only a changed active flag of a kept row is written, as a separate update.
            if (old[*place].activeYn() != entry.activeYn())
                marks.emplace_back(id, entry.activeYn());
            list->push_back(entry);
            ids.push_back(id);
            last = id;
            continue;
        }
        // A new row, or one given another place: written again, with its samples held until then.
        PlayListEntry row = entry;
        // The old row and its track are deleted in the same change, so a track that is held only
        // on disk is read now and carried in the new body.
        if (!entry.body().gpsData && entry.body().storedSampleCount) {
            auto body = std::make_shared<PlayListEntryBody>();
            const PlayListEntryBody& b = entry.body();
            body->path = b.path;
            body->gpsData = b.samples();
            body->maxSpeed = b.maxSpeed;
            body->isInChina = b.isInChina;
            body->aevSpeed = b.aevSpeed;
            body->totailDistance = b.totailDistance;
            body->fileTime = b.fileTime;
            body->fileSize = b.fileSize;
            body->extra = b.extra;
            body->recordTime = b.recordTime;
            row = PlayListEntry(std::move(body), entry.activeYn());
        }
        const qint64 id = m_nextId++;
        list->push_back(row);
        ids.push_back(id);
        inserts.emplace_back(id, row);
        last = id;
    }
    std::vector<qint64> removed;
    // Every old id that was not kept is deleted, including those of rows written again under a new
    // id.
    for (const qint64 id : m_ids) {
        if (!kept.count(id))
            removed.push_back(id);
    }
    const bool ended = endRemoval();
    Change change;
    change.apply = [inserts, marks, removed, ended](PlayListDatabase& db, QString& problem) {
        // Order matters: a pending removal is dropped first, then the rows are deleted, then the
        // new rows inserted, then the marks and the meta.
        if ((ended && !db.dropRemoved(problem)) || !db.deleteRows(removed, problem))
            return false;
        for (const auto& [id, entry] : inserts) {
            if (!db.insertRow(id, entry.body(), entry.activeYn(), problem))
                return false;
        }
        for (const auto& [id, mark] : marks) {
            if (!db.setActive(id, mark, problem))
                return false;
        }
        return db.setMeta(PlayListDatabase::kListMeta, "present", problem);
    };
    return publish(std::move(list), std::move(ids), std::move(change));
}

quint64 PlayListStore::removePath(const QString& key) {
    return removePaths({key});
}

quint64 PlayListStore::removePaths(const QStringList& keys) {
    std::lock_guard lock(m_mutex);
    // The previous removal ends here, so only the latest removal can be undone.
    const bool ended = endRemoval();
    auto list = std::make_shared<PlayList>();
    std::vector<qint64> ids;
    std::vector<qint64> removed;
    const PlayList old = m_list ? *m_list : PlayList{};
    for (std::size_t i = 0; i < old.size(); ++i) {
        const std::optional<QString> path = old[i].path();
        // Every row with a listed key goes, duplicates included; QStringList::contains() is a
        // linear scan for each row.
        if (path && keys.contains(*path)) {
            removed.push_back(m_ids[i]);
            m_removed.emplace_back(m_ids[i], old[i]);
        } else {
            list->push_back(old[i]);
            ids.push_back(m_ids[i]);
        }
    }
    // A removal that ended with nothing new removed has already been reported by endRemoval().
    if (!m_removed.empty())
        removalChanged();
    Change change;
    change.apply = [removed, ended](PlayListDatabase& db, QString& problem) {
        return (!ended || db.dropRemoved(problem)) && db.moveToRemoved(removed, problem) &&
               db.setMeta(PlayListDatabase::kListMeta, "present", problem);
    };
    return publish(std::move(list), std::move(ids), std::move(change));
}

quint64 PlayListStore::clear() {
    std::lock_guard lock(m_mutex);
    const bool ended = endRemoval();
    const std::vector<qint64> removed = m_ids;
    // With no list, nothing is held for undo.
    for (std::size_t i = 0; m_list && i < m_list->size(); ++i)
        m_removed.emplace_back(m_ids[i], (*m_list)[i]);
    if (!m_removed.empty())
        removalChanged();
    Change change;
    change.apply = [removed, ended](PlayListDatabase& db, QString& problem) {
        // deleteAll() keeps the rows just moved to "removed_clips", so clear() can still be
        // undone; the list is then recorded as "absent".
        return (!ended || db.dropRemoved(problem)) && db.moveToRemoved(removed, problem) &&
               db.deleteAll(problem) && db.setMeta(PlayListDatabase::kListMeta, "absent", problem);
    };
    // The null snapshot stands for "no list".
    return publish(nullptr, {}, std::move(change));
}

int PlayListStore::removedRows() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_removed.size());
}

quint64 PlayListStore::undoRemoval() {
    std::lock_guard lock(m_mutex);
    // 0 means that no change was queued.
    if (m_removed.empty())
        return 0;
    const std::vector<std::pair<qint64, PlayListEntry>> removed = std::move(m_removed);
    // A moved-from vector is valid but unspecified, so it is cleared explicitly.
    m_removed.clear();
    removalChanged();
    const PlayList old = m_list ? *m_list : PlayList{};
    // Played since the removal: that row keeps the mark.
    const bool playedSince =
        std::any_of(old.begin(), old.end(), [](const PlayListEntry& e) { return e.activeYn() == true; });
    // Rows are listed by id: the removed rows go back between the others by their ids.
    auto list = std::make_shared<PlayList>();
    std::vector<qint64> ids;
    std::vector<qint64> unmarked;
    std::size_t kept = 0;
    // The held rows come in list order with increasing ids, so one pass merges them by id: current
    // ids 2 and 5 with removed 1 and 4 give 1, 2, 4, 5.
    for (const auto& [id, entry] : removed) {
        for (; kept < old.size() && m_ids[kept] < id; ++kept) {
            list->push_back(old[kept]);
            ids.push_back(m_ids[kept]);
        }
        // A restored row that was marked loses its mark when another row has been played since, so
        // at most one row is left marked.
        if (playedSince && entry.activeYn() == true) {
            list->push_back(entry.withActive(false));
            unmarked.push_back(id);
        } else {
            list->push_back(entry);
        }
        ids.push_back(id);
    }
    for (; kept < old.size(); ++kept) {
        list->push_back(old[kept]);
        ids.push_back(m_ids[kept]);
    }
    Change change;
    change.apply = [unmarked](PlayListDatabase& db, QString& problem) {
        // The rows come back first; their marks are cleared afterwards, inside the same
        // transaction.
        if (!db.restoreRemoved(problem))
            return false;
        for (const qint64 id : unmarked) {
            if (!db.setActive(id, false, problem))
                return false;
        }
        return db.setMeta(PlayListDatabase::kListMeta, "present", problem);
    };
    return publish(std::move(list), std::move(ids), std::move(change));
}

void PlayListStore::forgetRemoval() {
    std::lock_guard lock(m_mutex);
    // Only a removal that was still waiting is dropped; a read-only store queues nothing here.
    if (!endRemoval() || m_readOnly)
        return;
    Change change;
    change.apply = [](PlayListDatabase& db, QString& problem) {
        return db.dropRemoved(problem);
    };
    queue(std::move(change));
}

// The caller holds m_mutex. The result tells it to add dropRemoved() to its own change.
bool PlayListStore::endRemoval() {
    if (m_removed.empty())
        return false;
    m_removed.clear();
    removalChanged();
    return true;
}

void PlayListStore::setRemovalListener(std::function<void()> listener) {
    RemovalListener& slot = removalListener();
    std::lock_guard lock(slot.mutex);
    slot.listener = std::move(listener);
}

void PlayListStore::removalChanged() {
    RemovalListener& slot = removalListener();
    std::lock_guard lock(slot.mutex);
    if (slot.listener)
        slot.listener();
}

quint64 PlayListStore::activatePath(const QString& key) {
    std::lock_guard lock(m_mutex);
    qint64 index = -1;
    if (m_list) {
        // Searched from the end, so the last row with that key is marked; when none has it, index
        // stays -1 and no row is marked.
        for (qint64 i = static_cast<qint64>(m_list->size()) - 1; i >= 0; --i) {
            if ((*m_list)[static_cast<std::size_t>(i)].path() == key) {
                index = i;
                break;
            }
        }
    }
    return activate(index);
}

quint64 PlayListStore::activateIndex(qint64 index) {
    std::lock_guard lock(m_mutex);
    return activate(index);
}

quint64 PlayListStore::activate(qint64 index) {
    auto list = std::make_shared<PlayList>();
    const PlayList old = m_list ? *m_list : PlayList{};
    list->reserve(old.size());
    for (const PlayListEntry& entry : old)
        list->push_back(entry.activeYn() == false ? entry : entry.withActive(false));
    qint64 activeId = -1;
    // An index out of range marks no row, and activeId -1 matches no database row.
    if (index >= 0 && index < static_cast<qint64>(list->size())) {
        auto& row = (*list)[static_cast<std::size_t>(index)];
        row = row.withActive(true);
        activeId = m_ids[static_cast<std::size_t>(index)];
    }
    Change change;
    change.apply = [activeId](PlayListDatabase& db, QString& problem) {
        return db.markActive(activeId, problem) &&
               db.setMeta(PlayListDatabase::kListMeta, "present", problem);
    };
    std::vector<qint64> ids = m_ids;
    return publish(std::move(list), std::move(ids), std::move(change));
}

bool PlayListStore::waitTried(quint64 ticket) {
    std::unique_lock lock(m_mutex);
    // While the writer fails, a change made meanwhile waits behind the ones before it: nobody waits for it.
    m_progress.wait(lock, [&] { return m_tried >= ticket || m_stopping || m_failing; });
    // True only when the change itself was written; a failure, a stop or a read-only store gives
    // false.
    return m_written >= ticket;
}

bool PlayListStore::flush(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    const auto done = [this] {
        return m_written >= m_lastTicket || m_readOnly || m_writerStopped;
    };
    // A negative timeout waits until done, without a limit.
    if (timeoutMs < 0)
        m_progress.wait(lock, done);
    else
        m_progress.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
    // The result tells whether every change is on disk, whichever way the wait ended.
    return m_queue.empty() && m_readOnlyChanges == 0;
}

int PlayListStore::unsavedChanges() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_queue.size()) + m_readOnlyChanges;
}

void PlayListStore::writerLoop() {
    std::unique_lock lock(m_mutex);
    bool told = false; // the window says that changes cannot be saved
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // Woken only to stop, with nothing waiting: the loop ends. With changes still waiting, it
        // tries them once more first.
        if (m_queue.empty())
            break;
        // Every change waiting goes into one transaction: after a full disk has room again, a batch of
        // clips read meanwhile is written at once, in the order the changes were made.
        const std::vector<Change> changes(m_queue.begin(), m_queue.end());
        lock.unlock();
        QString problem;
        bool written = false;
        // When another player holds the write right, nothing is written and the batch is tried
        // again later.
        const bool mayWrite = StoreLock::shared().mayWrite(&problem); // else another player may write
        // Opens the writer connection again when there is none, for example after the file could
        // not be created at start.
        if (mayWrite && (!m_writerDb || !m_writerDb->isOpen())) {
            auto db = std::make_unique<PlayListDatabase>(m_path);
            if (db->open(true, problem) == PlayListDatabase::Status::Ok)
                m_writerDb = std::move(db);
        }
        if (mayWrite && m_writerDb && m_writerDb->isOpen()) {
            // all_of stops at the first change that fails, and the rollback below undoes the whole
            // batch, so no part of it is kept.
            written = m_writerDb->begin(problem) &&
                      std::all_of(changes.begin(), changes.end(),
                                  [&](const Change& change) { return change.apply(*m_writerDb, problem); }) &&
                      m_writerDb->commit(problem);
            if (!written)
                m_writerDb->rollback();
        }
        if (written) {
            // Run in the order the changes were made, after the commit and without holding
            // m_mutex.
            for (const Change& change : changes) {
                if (change.afterCommit)
                    change.afterCommit();
            }
        }
        lock.lock();
        if (written) {
            m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(changes.size()));
            // The last change of the batch carries the highest ticket written.
            m_written = changes.back().ticket;
            m_tried = std::max(m_tried, m_written);
        } else {
            m_tried = m_lastTicket; // the later changes wait behind this one: their writers need not
        }
        // While this is set, waitTried() stops waiting, and queue() reports each new change to the
        // window.
        m_failing = !written;
        const int unsaved = static_cast<int>(m_queue.size()) + m_readOnlyChanges;
        m_progress.notify_all();
        if (written) {
            // The warning only goes away once the queue is empty.
            if (told && m_queue.empty()) {
                told = false;
                StoreNotices::shared().clear(kNoticeWrite);
            }
            StoreNotices::shared().setUnsaved(kUnsavedSource, unsaved);
            continue;
        }
        told = true;
        qWarning().noquote() << "Play list cannot be written to" << m_path << ":" << problem;
        m_writeProblem = problem;
        tellUnsaved();
        if (m_stopping)
            break;
        // New changes do not cut the wait short: only stopping does.
        m_wake.wait_for(lock, kRetryInterval, [this] { return m_stopping; });
    }
    // Lets flush() return even with changes still unwritten.
    m_writerStopped = true;
    m_progress.notify_all();
}
