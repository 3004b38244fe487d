/*
 * Keeps the recent-files list in the settings store and mirrors each opening into the desktop's
 * recently-used file. noteOpened turns each local URL into a canonical path and checks that it
 * exists. It builds a key, with a trailing slash for folders, and a MIME type from the extension,
 * then merges the keys with RecentFiles::added and records the visits. pathBytes and url turn
 * stored entries back into paths and URLs.
 */
#include "RecentFilesHistory.h"

#include "KestrunLog.h"
#include "MyCache.h"
#include "RecentFiles.h"
#include "RecentlyUsedXbel.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QDateTime>
#include <QFile>
#include <QMimeDatabase>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The canonical path of a local file or folder (links followed), as the file system has it; the path as
// given when it cannot be resolved.
QByteArray canonical(const QByteArray& path) {
    // realpath writes at most PATH_MAX bytes into the buffer. When it fails, for a missing file
    // for example, the path is kept as given and the stat in noteOpened then rejects it.
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

} // namespace

QStringList RecentFilesHistory::entries() {
    return SettingsStore::shared().value(SettingsKeys::kRecentFiles).toStringList();
}

QByteArray RecentFilesHistory::pathBytes(const QString& entry) {
    QByteArray path = MyCache::localPathBytes(entry);
    // Drops the folder slash that noteOpened adds, but keeps a lone "/" for the root. For example,
    // the path "/media/clips/" becomes "/media/clips".
    if (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QUrl RecentFilesHistory::url(const QString& entry) {
    return MyCache::urlOfLocalFile(pathBytes(entry));
}

QString RecentFilesHistory::desktopListPath() {
    return RecentlyUsedXbel::defaultPath();
}

void RecentFilesHistory::noteOpened(const QList<QUrl>& urls) {
    QStringList opened;
    QList<RecentlyUsedXbel::Visit> visits;
    QMimeDatabase mimeTypes;
    for (const QUrl& given : urls) {
        if (!given.isLocalFile())
            continue;
        // Links are resolved here, so two paths to one file give the same key.
        const QByteArray path = canonical(MyCache::localPathBytes(MyCache::fileKey(given)));
        struct stat status {};
        // Paths that are empty or no longer exist are skipped, and they are neither stored nor
        // sent to the desktop list.
        if (path.isEmpty() || ::stat(path.constData(), &status) != 0)
            continue;
        const bool folder = S_ISDIR(status.st_mode);
        QString entry = MyCache::fileKey(MyCache::urlOfLocalFile(path));
        // The trailing slash marks a folder; pathBytes strips it again when an entry is read.
        if (folder && !entry.endsWith(QLatin1Char('/')))
            entry += QLatin1Char('/');
        opened << entry;
        // By the name alone: a thousand clips opened at once are not each read for it.
        const QString name = QFile::decodeName(path);
        visits << RecentlyUsedXbel::Visit{
            entry, folder ? QStringLiteral("inode/directory")
                          : mimeTypes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name()};
    }
    // With no usable local file, both the settings and the desktop list are left untouched.
    if (opened.isEmpty())
        return;
    SettingsStore::shared().setValue(SettingsKeys::kRecentFiles, RecentFiles::added(entries(), opened));
    // The desktop list gets the same visits with the current UTC time, an application name and a
    // command line, where %u is the desktop-entry field code for one URL. A failure is only
    // logged, since the settings list has already been saved.
    if (!RecentlyUsedXbel::record(desktopListPath(), visits, QDateTime::currentDateTimeUtc(),
                                  {QStringLiteral("Kestrun Player"), QStringLiteral("kestrun-player %u")}))
        qCInfo(lcKestrun).noquote() << "The desktop's recently-used list was left as it is:"
                                    << desktopListPath();
}

void RecentFilesHistory::clear() {
    SettingsStore::shared().remove(SettingsKeys::kRecentFiles);
}
