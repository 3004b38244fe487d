/*
 * Runs memory-card imports on the play list's serial worker and reports them on the object's own
 * thread. importFolder gives each import a stop flag and counts it, then queues run on
 * BatchWorker. run scans the folder and skips the files the list already holds. It reads the rest
 * group by group in CardImportPlan's order, appends one row per moment to PlayListStore, and
 * finally reorders the import's rows with inRecordingOrder. When run returns, a queued call drops
 * the flag through ended and calls the completion. m_running, m_stops and m_cancelled are changed
 * only by importFolder, cancel and ended; the worker sees only its own atomic flag.
 */
#include "CardImport.h"

#include "CardImportPlan.h"
#include "KestrunLog.h"

#include "BatchWorker.h"
#include "FileIdentity.h"
#include "MyCache.h"
#include "PlayListEvents.h"
#include "PlayListStore.h"
#include "RowChannels.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <optional>

namespace {

QByteArray canonicalOfKey(const QString& key) {
    // The path is empty for a key with no local file; canonicalOfKey then returns empty, and
    // listedFiles removes that value.
    const QByteArray path = MyCache::localPathBytes(key);
    return path.isEmpty() ? QByteArray() : FileIdentity::canonicalPath(path);
}

// The files the list holds, as rows or as rows' companions, by canonical path.
QSet<QByteArray> listedFiles(const PlayList& rows) {
    QSet<QByteArray> listed;
    for (const PlayListEntry& row : rows) {
        if (const std::optional<QString> key = row.path())
            listed.insert(canonicalOfKey(*key));
        for (const RowChannels::Companion& companion : RowChannels::companionsOf(row))
            listed.insert(canonicalOfKey(companion.key));
    }
    // Removes the empty entry that rows or companions without a local path leave behind, so it
    // cannot match a scanned file.
    listed.remove(QByteArray());
    return listed;
}

CardImportPlan::Facts factsOf(const PlayListEntry& row) {
    CardImportPlan::Facts facts;
    const PlayListEntryBody& body = row.body();
    // A file counts as having GPS only if it has samples and at least one of them.
    facts.hasGps = body.hasSamples() && body.sampleCount() > 0;
    facts.seconds = static_cast<double>(body.sampleCount()); // one sample per second of video
    if (body.recordTime) {
        // A recordTime that is not valid ISO date text leaves firstGps empty.
        const QDateTime gps = QDateTime::fromString(*body.recordTime, Qt::ISODate);
        if (gps.isValid())
            facts.firstGps = gps.toUTC();
    }
    return facts;
}

// The row `read` with these keys of its own beside the ones it has.
PlayListEntry withExtra(const PlayListEntry& read, QVariantMap extra) {
    // Builds a new body because the read row's body is reachable only as const. The fields listed
    // are carried over, extra is replaced, and the row's activeYn is kept.
    const PlayListEntryBody& b = read.body();
    auto body = std::make_shared<PlayListEntryBody>();
    body->path = b.path;
    body->gpsData = b.gpsData;
    body->storedSampleCount = b.storedSampleCount;
    body->sampleReader = b.sampleReader;
    body->maxSpeed = b.maxSpeed;
    body->isInChina = b.isInChina;
    body->aevSpeed = b.aevSpeed;
    body->totailDistance = b.totailDistance;
    body->fileTime = b.fileTime;
    body->fileSize = b.fileSize;
    body->extra = std::move(extra);
    body->recordTime = b.recordTime;
    body->storedFixCount = b.storedFixCount;
    body->storedFixEnds = b.storedFixEnds;
    return PlayListEntry(std::move(body), read.activeYn());
}

QString channelOfPath(const QString& path) {
    // Gives empty text when the file's channel is Unknown.
    return CardImportPlan::channelText(ChannelName::ofPath(path).channel);
}

} // namespace

CardImport::CardImport(QObject* parent)
    : QObject(parent) {}

CardImport& CardImport::shared() {
    // Made once, on the first call; the initialisation of a function-local static is thread-safe.
    static CardImport* import = [] {
        auto* made = new CardImport; // lives until the process ends, in the main thread
        // The object is moved to the application's thread, so the queued calls in importFolder run
        // there even if shared() was first called from another thread.
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *import;
}

void CardImport::importFolder(const QString& folder, Completion done) {
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stops.push_back(stop);
    // Only the first import of a run resets m_cancelled and emits started; an import asked for
    // while others are pending only adds to the count.
    if (m_running++ == 0) {
        m_cancelled = false;
        emit started();
    }
    qCInfo(lcKestrun).noquote() << "Importing the card" << folder;
    // this is captured without ownership; shared() never deletes the object.
    BatchWorker::shared().enqueue([this, folder, stop, done = std::move(done)] {
        const QStringList keys = run(folder, *stop);
        // When run ends on the worker, the flag is removed and done is called back on the object's
        // thread.
        QMetaObject::invokeMethod(
            this,
            [this, stop, done, keys] {
                ended(stop);
                if (done)
                    done(keys);
            },
            Qt::QueuedConnection);
    });
}

QStringList CardImport::foldersAmong(const QList<QUrl>& urls, QList<QUrl>* others) {
    QStringList folders;
    for (const QUrl& url : urls) {
        const QByteArray path =
            url.isLocalFile() ? MyCache::localPathBytes(MyCache::fileKey(url)) : QByteArray();
        if (!path.isEmpty() && QFileInfo(QFile::decodeName(path)).isDir())
            folders << QFile::decodeName(path);
        else if (others)
            others->append(url);
    }
    return folders;
}

void CardImport::cancel() {
    // Waiting imports get the flag too; once one runs, run sees the flag before its first group
    // and stores no row.
    for (const StopFlag& stop : m_stops)
        *stop = true;
    // m_cancelled is set only when imports are pending, so a cancel with nothing running does not
    // mark the next run as cancelled.
    if (!m_stops.empty())
        m_cancelled = true;
}

void CardImport::ended(const StopFlag& stop) {
    // Removes this import's flag by pointer, leaving the flags of the other imports.
    std::erase(m_stops, stop);
    // The last import to end reports whether any cancel happened during the run.
    if (m_running > 0 && --m_running == 0)
        emit finished(m_cancelled);
}

QStringList CardImport::run(const QString& folder, const std::atomic_bool& stop) {
    const auto stopped = [&stop] {
        // A quitting application stops the import just as a cancel does.
        return stop || MyCache::quitting();
    };
    // A total of 0 tells receivers that the card is still being scanned.
    emit progress(0, 0);
    const CardScanner::Result scan = CardScanner::scan(folder, &stop);
    PlayListStore& store = PlayListStore::shared();
    const auto list = store.list();
    // With no list yet, every scanned file counts as new.
    QSet<QByteArray> listed = listedFiles(list ? *list : PlayList{});

    CardImportPlan::Files files;
    QStringList keys; // of each file, as a new row or companion is listed
    for (const CardScanner::Found& found : scan.files) {
        // Comparing canonical paths catches a file the list holds under another path.
        const QByteArray canonical = FileIdentity::canonicalPath(QFile::encodeName(found.path));
        if (listed.contains(canonical))
            continue;
        listed.insert(canonical); // a file reached twice on the card is taken once
        files << found;
        // The key is built from the canonical path, so a later import finds this file as listed;
        // keys stays index-aligned with files.
        keys << MyCache::fileKey(MyCache::urlOfLocalFile(canonical));
    }
    const int total = static_cast<int>(files.size());
    emit progress(0, total);

    // Both vectors are indexed like files. read keeps a group's rows only until the group's rows
    // are stored.
    std::vector<CardImportPlan::Facts> facts(static_cast<std::size_t>(files.size()));
    std::vector<std::optional<PlayListEntry>> read(static_cast<std::size_t>(files.size()));
    QStringList added;
    QHash<QString, QDateTime> recorded; // of the rows added, by key
    int done = 0;
    for (const QList<qsizetype>& group : CardImportPlan::readingGroups(files)) {
        if (stopped())
            break; // between moments: no row is stored without its companions
        for (const qsizetype index : group) {
            const auto at = static_cast<std::size_t>(index);
            read[at] = MyCache::extractRow(keys[index]);
            facts[at] = factsOf(*read[at]);
            // Progress counts files read, not rows, so done can reach total while fewer rows were
            // added.
            emit progress(++done, total);
        }
        // A group may give several rows; each row indexes into files, so keys and read are looked
        // up by the same index.
        for (const CardImportPlan::Row& row : CardImportPlan::rows(files, group, facts)) {
            QList<RowChannels::Companion> companions;
            for (const qsizetype companion : row.companions)
                companions.append({keys[companion], channelOfPath(files[companion].path)});
            const PlayListEntry& main = *read[static_cast<std::size_t>(row.main)];
            QVariantMap extra = main.body().extra;
            // Writes the main file's channel, the companions with their channels, and the moment's
            // origin into the row's extra keys.
            RowChannels::write(extra, channelOfPath(files[row.main].path), companions, row.origin);
            PlayListEntry entry = withExtra(main, std::move(extra));
            PlayListEvents::shared().add(entry); // while its track is in hand, before the list shows it
            store.append(std::move(entry));
            added << keys[row.main];
            // The recording time may be invalid; inRecordingOrder then puts this row after the
            // timed ones.
            recorded.insert(keys[row.main], row.recorded);
            emit rowAdded(keys[row.main]);
        }
        for (const qsizetype index : group)
            read[static_cast<std::size_t>(index)].reset(); // its track is the store's now
    }
    qCInfo(lcKestrun).noquote() << "Card" << folder << ":" << added.size() << "rows from" << done << "of"
                                << total << "new files" << (stopped() ? "(cancelled)" : "");
    // done below total in the log line means the import was stopped before reading every file.
    return inRecordingOrder(added, recorded);
}

QStringList CardImport::inRecordingOrder(const QStringList& added,
                                         const QHash<QString, QDateTime>& recorded) {
    // Moments are read in the order of their names' (or files') times; where a GPS time orders them
    // otherwise, the import's rows are put in order where they stand. Rows of others stay where they are.
    const auto earlier = [&recorded](const QString& a, const QString& b) {
        // Looking up a missing key on the const hash gives an invalid time, which then sorts like
        // a row without a time.
        const QDateTime& timeA = recorded[a];
        const QDateTime& timeB = recorded[b];
        // A valid time comes before an invalid one. Two invalid times count as equal, so the
        // stable sort keeps their order.
        if (timeA.isValid() != timeB.isValid())
            return timeA.isValid();
        return timeA.isValid() && timeA < timeB;
    };
    // When the rows are already in order, the list is left untouched.
    if (std::is_sorted(added.begin(), added.end(), earlier))
        return added;
    PlayListStore& store = PlayListStore::shared();
    const auto list = store.list();
    if (!list)
        return added;
    PlayList rows = *list;
    std::vector<std::size_t> places;
    std::vector<PlayListEntry> imported;
    // Collects the positions and rows of this import's rows in list order; rows of other imports
    // are left out.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const std::optional<QString> key = rows[i].path(); key && recorded.contains(*key)) {
            places.push_back(i);
            imported.push_back(rows[i]);
        }
    }
    // The sort is stable, so rows with equal or missing times keep their list order.
    std::stable_sort(
        imported.begin(), imported.end(),
        [&earlier](const PlayListEntry& a, const PlayListEntry& b) { return earlier(*a.path(), *b.path()); });
    QStringList keys;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Each sorted row takes the next position the import held. For example, positions 3, 5 and
        // 9 holding 10:05, 10:01 and 10:03 become 10:01, 10:03 and 10:05.
        rows[places[i]] = imported[i];
        keys << *imported[i].path();
    }
    store.replace(std::move(rows));
    return keys;
}
