/*
 * Keeps settings as one JSON object in a file: plain values in m_values, and the play list either
 * as shared rows or, when it is not a list, as the raw value it had. The constructor loads the
 * file, setting aside one it cannot parse. Each change is made under m_mutex and ends in
 * writeFile(), which puts a snapshot (Version) into m_pending and wakes the syncer thread; that
 * thread writes through a temporary file, fsync and rename, and retries every two seconds on
 * failure. flush() waits until the count of written snapshots reaches the count of requested ones,
 * and jsonFormat() lets QSettings use the same file layout.
 */
#include "SettingsStore.h"

#include "JsonTextWriter.h"
#include "NumberText.h"
#include "StoreLock.h"
#include "StoreNotices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kOrganisation = "Kestrun";
constexpr const char* kFileName = "KestrunPlayer.json";
// How long the destructor waits for the last snapshot to reach the disk.
constexpr int kCloseTimeoutMs = 3000;
constexpr auto kRetryInterval = std::chrono::seconds(2);
// Notice ids: a later report under the same id stands in for the earlier one, and clear() removes
// it.
constexpr const char* kNoticeUnreadable = "settings-unreadable";
constexpr const char* kNoticeSetAside = "settings-set-aside";
constexpr const char* kNoticeWrite = "settings-write";

// A function-local static, so the store is built on first use and destroyed by resetShared() or at
// exit.
std::unique_ptr<SettingsStore>& sharedSlot() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

QMutex& sharedMutex() {
    static QMutex mutex;
    return mutex;
}

// ::write may take fewer bytes than asked, so the loop advances and goes on: of 10000 bytes with
// 4096 written, the next call gets the remaining 5904. EINTR is retried; a result of 0 or any
// other error gives false.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Opens the path only to fsync it; failures are ignored. Used on the folder so that the rename
// itself is on disk.
void fsyncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The members of the file's object, one per line; the play list one row per line, so the file stays readable.
std::string fileText(const QVariantMap& values, const std::shared_ptr<const PlayList>& list,
                     const QVariant& rawList) {
    // A first guess at the text's size (4096 plus each row's members and 32 for separators) so the
    // string is reserved once.
    std::size_t estimate = 4096;
    if (list) {
        for (const PlayListEntry& entry : *list)
            estimate += entry.body().jsonMembers().size() + 32;
    }
    std::string out;
    out.reserve(estimate);
    out += "{";
    bool first = true;
    // Writes the separator and the quoted key; only the first member gets no comma.
    const auto member = [&](const QString& key) {
        out += first ? "\n" : ",\n";
        first = false;
        JsonTextWriter::appendQuotedMinimal(out, key.toStdString());
        out += ": ";
    };
    QVariantMap all = values;
    // QVariantMap keeps its keys sorted, so the placeholder puts the play list among the other
    // members in that order; QString compares by UTF-16 code units, so "KEY_PLAY_LIST" comes
    // before "userMap".
    if (list || rawList.isValid())
        all.insert(SettingsKeys::kPlayList, QVariant()); // placeholder for its sorted place
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        member(it.key());
        if (it.key() != QLatin1StringView(SettingsKeys::kPlayList)) {
            PlayListJson::appendVariant(out, it.value());
        } else if (!list) {
            PlayListJson::appendVariant(out, rawList);
        } else {
            out += "[";
            for (std::size_t i = 0; i < list->size(); ++i) {
                out += i == 0 ? "\n" : ",\n";
                (*list)[i].appendJson(out);
            }
            // An empty list is written as "[]".
            out += list->empty() ? "]" : "\n]";
        }
    }
    out += "\n}\n";
    return out;
}

// Reads the file's object. `shapeProblem` tells what was left out or kept as it was because it does not
// have the play list's shape (the list is not a list, a row is not an object).
bool parseFile(const QByteArray& bytes, QVariantMap& values, std::shared_ptr<const PlayList>& list,
               QVariant& rawList, QString& problem, QString* shapeProblem = nullptr) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A syntax error gives false with the offset in `problem`; load() then sets the file aside.
    if (error.error != QJsonParseError::NoError) {
        problem = error.errorString() + " at offset " + QString::number(error.offset);
        return false;
    }
    if (!document.isObject()) {
        problem = "the file does not hold a JSON object";
        return false;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QLatin1StringView(SettingsKeys::kPlayList)) {
            // Members whose variant is invalid are left out.
            const QVariant value = PlayListJson::toVariant(it.value());
            if (value.isValid())
                values.insert(it.key(), value);
            continue;
        }
        // A play list that is not an array is kept raw, so it is written back unchanged, and
        // reported as a shape problem.
        if (!it.value().isArray()) {
            rawList = PlayListJson::toVariant(it.value());
            if (shapeProblem)
                *shapeProblem = QString("\"%1\" is not a list").arg(SettingsKeys::kPlayList);
            continue;
        }
        auto rows = std::make_shared<PlayList>();
        const QJsonArray array = it.value().toArray();
        rows->reserve(static_cast<std::size_t>(array.size()));
        int strays = 0;
        // Rows that are not objects are dropped and counted: 3 of 10 gives "3 of the play list's
        // 10 rows are not rows".
        for (const QJsonValue& row : array) {
            if (row.isObject())
                rows->push_back(PlayListEntry::fromJson(row.toObject()));
            else
                ++strays;
        }
        if (strays > 0 && shapeProblem)
            *shapeProblem =
                QString("%1 of the play list's %2 rows are not rows").arg(strays).arg(array.size());
        list = std::move(rows);
    }
    return true;
}

// Read callback for QSettings: the rows reach the map as dictionaries, a raw play list as it was.
bool readJsonSettings(QIODevice& device, QSettings::SettingsMap& map) {
    QVariantMap values;
    std::shared_ptr<const PlayList> list;
    QVariant rawList;
    QString problem;
    if (!parseFile(device.readAll(), values, list, rawList, problem))
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    if (list) {
        QVariantList rows;
        for (const PlayListEntry& entry : *list)
            rows.append(entry.toDictionary());
        map.insert(SettingsKeys::kPlayList, rows);
    } else if (rawList.isValid()) {
        map.insert(SettingsKeys::kPlayList, rawList);
    }
    return true;
}

// Write callback for QSettings: a play list that converts to a list becomes rows through
// fromDictionary(), anything else is written raw.
bool writeJsonSettings(QIODevice& device, const QSettings::SettingsMap& map) {
    QVariantMap values;
    std::shared_ptr<const PlayList> list;
    QVariant rawList;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() != QLatin1StringView(SettingsKeys::kPlayList)) {
            values.insert(it.key(), it.value());
        } else if (it.value().canConvert<QVariantList>()) {
            auto rows = std::make_shared<PlayList>();
            for (const QVariant& row : it.value().toList())
                rows->push_back(PlayListEntry::fromDictionary(row.toMap()));
            list = std::move(rows);
        } else {
            rawList = it.value();
        }
    }
    const std::string text = fileText(values, list, rawList);
    // True only when the whole text was written.
    return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

} // namespace

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath)) {
    StoreLock::shared(); // made first, so it outlives the shared store, whose last write asks it
    load();
    // Started after load(), so the members that load() filled without a lock are all set before
    // the thread runs.
    m_syncer = std::thread([this] { syncLoop(); });
    if (m_playList) {
        // The thread holds its own copy of the pointer, so its rows stay alive when setPlayList()
        // replaces m_playList; it returns early once m_stopWarming is set.
        m_warmer = std::thread([this, list = m_playList] {
            for (const PlayListEntry& entry : *list) {
                if (m_stopWarming)
                    return;
                entry.body().jsonMembers();
            }
        });
    }
}

// The order matters: the warmer stops first, then the pending snapshot gets up to kCloseTimeoutMs,
// then the syncer is told to stop. With m_stopping set, the syncer makes at most one more attempt
// on a snapshot still pending and then returns.
SettingsStore::~SettingsStore() {
    m_stopWarming = true;
    if (m_warmer.joinable())
        m_warmer.join();
    flush(kCloseTimeoutMs);
    {
        std::lock_guard lock(m_syncMutex);
        m_stopping = true;
    }
    m_syncWake.notify_all();
    m_syncer.join();
}

// Built on the first call, under the mutex, so two threads calling it at once get the same store.
SettingsStore& SettingsStore::shared() {
    QMutexLocker lock(&sharedMutex());
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<SettingsStore>(defaultFilePath());
    return *slot;
}

// Destroying the store runs its destructor, which flushes the pending write.
void SettingsStore::resetShared() {
    QMutexLocker lock(&sharedMutex());
    sharedSlot().reset();
}

// Falls back to ~/.config when Qt gives no writable configuration folder.
QString SettingsStore::defaultFilePath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + "/.config";
    return base + "/" + kOrganisation + "/" + kFileName;
}

void SettingsStore::load() {
    // Temporary files of writes that a crash interrupted (older than a minute, so a write in progress in
    // another process is left alone).
    const QFileInfo info(m_filePath);
    // Matches the mkostemp template used by writeVersion(): the file's name, a dot and six
    // characters.
    const QFileInfoList leftovers =
        QDir(info.absolutePath()).entryInfoList({info.fileName() + ".??????"}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& leftover : leftovers) {
        if (leftover.lastModified().secsTo(QDateTime::currentDateTime()) > 60)
            QFile::remove(leftover.absoluteFilePath());
    }

    QFile file(m_filePath);
    // No file: start empty and writable.
    if (!file.exists())
        return;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Opening or reading failed: the store becomes read-only for this run.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        // Never write over a file that could not be read: it may hold everything the user has.
        m_readOnly = true;
        const QString reason = file.errorString();
        qWarning().noquote() << "Settings file" << m_filePath << "cannot be read:" << reason
                             << "- it is left as it is and nothing is saved to it";
        StoreNotices::shared().report(
            kNoticeUnreadable,
            QCoreApplication::translate("SettingsStore",
                                        "The settings file %1 cannot be read (%2). It is left as it is; "
                                        "settings changed now are not saved.")
                .arg(m_filePath, reason),
            true);
        return;
    }
    file.close();
    QString problem;
    QString shapeProblem;
    // Parsed with a shape problem: a copy of the file is kept and what could be read is used.
    if (parseFile(bytes, m_values, m_playList, m_playListRaw, problem, &shapeProblem)) {
        if (!shapeProblem.isEmpty())
            setAside(shapeProblem, true);
        return;
    }

    // Never delete a user's data: keep the unreadable file beside the new one and start empty.
    m_values.clear();
    m_playList.reset();
    m_playListRaw = QVariant();
    // Not parsed at all: the file is moved aside (renamed), and the store starts empty.
    setAside(problem, false);
}

void SettingsStore::setAside(const QString& reason, bool keepOriginal) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside = m_filePath + ".unreadable-" + stamp;
    // A second set-aside within the same second gets "-2", then "-3", until the name is free.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_filePath + ".unreadable-" + stamp + "-" + QString::number(n);
    // keepOriginal copies, leaving the file in place to be rewritten later; otherwise the file is
    // renamed out of the way.
    const bool kept = keepOriginal ? QFile::copy(m_filePath, aside) : QFile::rename(m_filePath, aside);
    if (kept) {
        m_setAsidePath = aside;
    } else if (!keepOriginal) {
        m_readOnly = true; // it could not be moved out of the way: leave it, write nothing
    }
    qWarning().noquote() << "Settings file" << m_filePath
                         << (keepOriginal ? "could not be read in full (" : "could not be parsed (") +
                                reason + ");"
                         << (kept ? (keepOriginal ? "copied to " : "moved to ") + aside
                                  : QString("it could not be set aside"))
                         << (keepOriginal ? "and reading what it holds" : "and starting with empty settings");
    QString text;
    if (!kept)
        text = QCoreApplication::translate("SettingsStore",
                                           "The settings file %1 could not be read (%2) nor set aside. It is "
                                           "left as it is; settings changed now are not saved.")
                   .arg(m_filePath, reason);
    else if (keepOriginal)
        text = QCoreApplication::translate("SettingsStore",
                                           "Part of the settings file could not be read (%1). The file as it "
                                           "was is kept as %2.")
                   .arg(reason, aside);
    else
        text = QCoreApplication::translate("SettingsStore",
                                           "The settings file could not be read (%1). It is kept as %2 and "
                                           "the player starts with empty settings.")
                   .arg(reason, aside);
    // Marked as a problem only when the file could not be kept.
    StoreNotices::shared().report(kNoticeSetAside, text, !kept);
}

// The rows are turned into dictionaries on each call; with no parsed rows, the raw value is
// returned (invalid when there is none).
QVariant SettingsStore::value(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    if (key != QLatin1StringView(SettingsKeys::kPlayList))
        return m_values.value(key);
    if (!m_playList)
        return m_playListRaw;
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(m_playList->size()));
    for (const PlayListEntry& entry : *m_playList)
        rows.append(entry.toDictionary());
    return rows;
}

bool SettingsStore::contains(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    if (key == QLatin1StringView(SettingsKeys::kPlayList))
        return m_playList || m_playListRaw.isValid();
    return m_values.contains(key);
}

// An invalid value means removal.
void SettingsStore::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    // A string is kept as a raw value rather than read as rows.
    if (key == QLatin1StringView(SettingsKeys::kPlayList) && value.canConvert<QVariantList>() &&
        value.typeId() != QMetaType::QString) {
        PlayList rows;
        for (const QVariant& row : value.toList())
            rows.push_back(PlayListEntry::fromDictionary(row.toMap()));
        // setPlayList() takes m_mutex itself, so this branch returns before the lock below is
        // taken.
        setPlayList(std::move(rows));
        return;
    }
    QMutexLocker lock(&m_mutex);
    if (key == QLatin1StringView(SettingsKeys::kPlayList)) {
        m_playList.reset();
        m_playListRaw = value;
    } else {
        m_values.insert(key, value);
    }
    // Called with m_mutex held, so the snapshot holds all of this change.
    writeFile();
}

void SettingsStore::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    if (key == QLatin1StringView(SettingsKeys::kPlayList)) {
        m_playList.reset();
        m_playListRaw = QVariant();
    } else {
        m_values.remove(key);
    }
    writeFile();
}

QString SettingsStore::stringValue(const QString& key) const {
    const QVariant v = value(key);
    // Doubles go through NumberText's shortest form rather than QVariant's own text.
    if (v.typeId() == QMetaType::Double)
        return QString::fromStdString(NumberText::formatShortest(v.toDouble()));
    return v.isValid() ? v.toString() : QString();
}

int SettingsStore::integerValue(const QString& key) const {
    const QVariant v = value(key);
    double number = 0;
    if (v.typeId() == QMetaType::QString)
        number = NumberText::parseLeadingDouble(v.toString().toStdString());
    else if (v.typeId() == QMetaType::Bool)
        number = v.toBool() ? 1 : 0;
    else if (v.isValid())
        number = v.toDouble();
    // NaN fails both comparisons, so NaN and values outside int range give 0; others are truncated
    // toward zero, 2.9 to 2 and -2.9 to -2.
    if (!(number > -2147483648.0 && number < 2147483648.0))
        return 0;
    return static_cast<int>(number);
}

float SettingsStore::floatValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString)
        return NumberText::parseLeadingFloat(v.toString().toStdString());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0f : 0.0f;
    return v.isValid() ? v.toFloat() : 0.0f;
}

// Null when there are no rows or the play list is held raw.
std::shared_ptr<const PlayList> SettingsStore::playList() const {
    QMutexLocker lock(&m_mutex);
    return m_playList;
}

void SettingsStore::setPlayList(PlayList list) {
    // The rows are built before the lock is taken, so the lock is held only for the swap.
    auto rows = std::make_shared<const PlayList>(std::move(list));
    QMutexLocker lock(&m_mutex);
    m_playList = std::move(rows);
    m_playListRaw = QVariant();
    writeFile();
}

void SettingsStore::removePlayList() {
    remove(SettingsKeys::kPlayList);
}

// Runs with m_mutex held. When read-only, nothing is queued: each change only raises the unsaved
// count shown to the user.
void SettingsStore::writeFile() {
    if (m_readOnly) {
        StoreNotices::shared().setUnsaved(
            "settings", ++m_readOnlyChanges,
            QCoreApplication::translate("SettingsStore", "the settings file could not be read"));
        return;
    }
    {
        std::lock_guard syncLock(m_syncMutex);
        // A newer snapshot takes the place of one not yet written, since only the latest state
        // matters; m_writes counts requests for flush().
        m_pending = Version{m_values, m_playList, m_playListRaw};
        ++m_writes;
    }
    m_syncWake.notify_one();
}

// Runs on the syncer thread without m_mutex, reading only the snapshot it was given.
bool SettingsStore::writeVersion(const Version& version, QString& problem) const {
    if (!StoreLock::shared().mayWrite(&problem))
        return false; // another player may be writing the file
    const std::string text = fileText(version.values, version.playList, version.playListRaw);
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        problem = QString("the folder %1 cannot be created").arg(info.absolutePath());
        qWarning().noquote() << "Settings folder" << info.absolutePath() << "cannot be created";
        return false;
    }
    // The temporary file sits beside the target, so the rename stays on one file system and puts
    // the new text in place in one step.
    QByteArray temporary = QFile::encodeName(m_filePath + ".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
        qWarning().noquote() << "Settings file" << m_filePath << "cannot be written:" << problem;
        return false;
    }
    ::fchmod(fd, 0600);
    // fsync before the rename, so the name never points to a file whose text is not yet on disk.
    bool ok = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    // errno is saved before close() can overwrite it.
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), QFile::encodeName(m_filePath).constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        problem = QString::fromLocal8Bit(std::strerror(error));
        qWarning().noquote() << "Settings file" << m_filePath << "cannot be written:" << problem;
        ::unlink(temporary.constData());
        return false;
    }
    fsyncPath(QFile::encodeName(info.absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}

// Takes the latest snapshot, notes the request count it covers and writes it with m_syncMutex
// released, so changes are not held up by the disk.
void SettingsStore::syncLoop() {
    std::unique_lock lock(m_syncMutex);
    for (;;) {
        m_syncWake.wait(lock, [this] { return m_stopping || m_pending.has_value(); });
        if (!m_pending)
            return; // stopping, with nothing left to write
        Version version = std::move(*m_pending);
        m_pending.reset();
        const quint64 target = m_writes;
        lock.unlock();
        QString problem;
        const bool written = writeVersion(version, problem);
        if (written) {
            StoreNotices::shared().clear(kNoticeWrite);
            StoreNotices::shared().setUnsaved("settings", 0);
        } else {
            StoreNotices::shared().report(
                kNoticeWrite,
                QCoreApplication::translate("SettingsStore", "Settings cannot be saved to %1 (%2). Retrying…")
                    .arg(m_filePath, problem),
                true);
            StoreNotices::shared().setUnsaved("settings", 1, problem);
        }
        lock.lock();
        if (written) {
            // Only the requests up to `target` count as done: if m_writes was 5 when the snapshot
            // was taken and two changes came during the write, m_synced becomes 5 and flush() goes
            // on waiting for 7.
            m_synced = target;
            m_syncDone.notify_all();
            continue;
        }
        // Tried again a little later, unless a newer version is already waiting to be written.
        if (!m_pending)
            m_pending = std::move(version);
        if (m_stopping)
            return;
        // Waits out the retry interval, cut short only by stopping; a newer change then gets
        // written at the next pass.
        m_syncWake.wait_for(lock, kRetryInterval, [this] { return m_stopping; });
    }
}

// A negative timeout waits with no limit. In read-only mode m_writes never grows, so the wait ends
// at once, and the result is false while any change went unsaved.
bool SettingsStore::flush(int timeoutMs) {
    std::unique_lock lock(m_syncMutex);
    const auto done = [this] {
        return m_synced >= m_writes;
    };
    if (timeoutMs < 0) {
        m_syncDone.wait(lock, done);
        return !m_readOnly || m_readOnlyChanges == 0;
    }
    return m_syncDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), done) &&
           (!m_readOnly || m_readOnlyChanges == 0);
}

QSettings::Format SettingsStore::jsonFormat() {
    // The static is initialised once, so the format is registered only on the first call.
    static const QSettings::Format format =
        QSettings::registerFormat("json", readJsonSettings, writeJsonSettings);
    return format;
}
