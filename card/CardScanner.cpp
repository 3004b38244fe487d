/*
 * Walks a folder tree depth first and returns every video file under it, each canonical file and
 * folder once. Plain subfolders go on a stack and are listed at once. Symbolic links wait in two
 * queues, files ahead of folders, until the stack is empty. So the tree reached without links is
 * done before any link adds to it. `scan` checks the root, runs one `Walk` and sorts what it took
 * by path. The stop flag is read before each folder or link and before each entry.
 */
#include "CardScanner.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace {

// `isVideoName` matches these as whole suffixes, ignoring letter case.
constexpr std::array kVideoExtensions{u".mp4", u".mov", u".ts"};

QString joined(const QString& folder, const QString& name) {
    // Prevents a doubled '/' when the folder is "/" or the root was given with a trailing slash.
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool stopped(const std::atomic_bool* stop) {
    // Relaxed is enough here: the flag only ends the walk early and guards no other data.
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// One walk: the folders still to list, the links left for after the tree without them, and what has
// been taken so far by canonical path.
class Walk {
public:
    Walk(const QString& root, const std::atomic_bool* stop)
        : m_root(root)
        , m_stop(stop) {}

    bool run(const QString& rootCanonical) {
        m_seenFolders.insert(rootCanonical);
        m_folders.push_back({m_root, rootCanonical});
        // The loop ends only when the stack and both link queues are all empty, so links found
        // inside linked folders are followed too.
        while (!m_folders.empty() || !m_linkedFolders.empty() || !m_linkedFiles.empty()) {
            if (stopped(m_stop))
                return false;
            if (!m_folders.empty()) {
                // Taken from the back, so the folder pushed last is listed next and the walk goes
                // depth first.
                const Folder folder = m_folders.back();
                m_folders.pop_back();
                if (!list(folder))
                    return false;
            } else if (!m_linkedFiles.empty()) {
                // Linked files before linked folders: a file linked from within the tree is reported where
                // its link lies rather than somewhere inside a linked folder.
                const QFileInfo link = m_linkedFiles.front();
                m_linkedFiles.pop_front();
                // A broken link resolves to an empty canonical path, which `take` rejects, so it
                // is passed over.
                take(link, link.canonicalFilePath());
            } else {
                const QFileInfo link = m_linkedFolders.front();
                m_linkedFolders.pop_front();
                // The linked folder goes onto the stack under the link's path. Its plain children
                // then get canonical paths joined onto the link target's canonical path.
                enter(link.filePath(), link.canonicalFilePath());
            }
        }
        return true;
    }

    QList<CardScanner::Found> takeFiles() { return std::move(m_found); }

private:
    struct Folder {
        QString path;
        QString canonical;
    };

    // Lists one folder without descending: its subfolders are queued, its links kept for later.
    bool list(const Folder& folder) {
        QDirIterator entries(folder.path, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            if (stopped(m_stop))
                return false;
            entries.next();
            const QFileInfo entry = entries.fileInfo();
            const QString name = entry.fileName();
            // Hidden entries are skipped before the type test, so a hidden folder's whole subtree
            // is never listed.
            if (name.startsWith(u'.'))
                continue;
            const bool isFolder = entry.isDir();
            // `isDir` follows a link, so a link to a folder counts as a folder. A link to a
            // non-video file is dropped here.
            if (!isFolder && !CardScanner::isVideoName(name))
                continue;
            if (entry.isSymLink()) {
                (isFolder ? m_linkedFolders : m_linkedFiles).push_back(entry);
                continue;
            }
            // Not a link: its canonical path follows from its folder's without resolving it again.
            const QString canonical = joined(folder.canonical, name);
            if (isFolder)
                enter(joined(folder.path, name), canonical);
            else
                take(entry, canonical);
        }
        return true;
    }

    void enter(const QString& path, const QString& canonical) {
        // The seen set makes a folder reached a second time, through a loop or a link, add
        // nothing.
        if (canonical.isEmpty() || m_seenFolders.contains(canonical))
            return;
        m_seenFolders.insert(canonical);
        m_folders.push_back({path, canonical});
    }

    void take(const QFileInfo& file, const QString& canonical) {
        if (canonical.isEmpty() || m_seenFiles.contains(canonical))
            return;
        m_seenFiles.insert(canonical);
        const QString path = file.filePath();
        const QDateTime modified = file.lastModified();
        m_found.push_back(
            {path, ClipOrigin::of(m_root, path), modified.isValid() ? modified.toUTC() : modified});
    }

    const QString m_root;
    const std::atomic_bool* m_stop;
    std::vector<Folder> m_folders;
    std::deque<QFileInfo> m_linkedFolders;
    std::deque<QFileInfo> m_linkedFiles;
    QSet<QString> m_seenFolders;
    QSet<QString> m_seenFiles;
    QList<CardScanner::Found> m_found;
};

} // namespace

bool CardScanner::isVideoName(QStringView fileName) {
    return std::any_of(kVideoExtensions.begin(), kVideoExtensions.end(), [fileName](const char16_t* ext) {
        const QStringView extension(ext);
        // The strict length test rejects a bare ".mp4" with nothing before the extension. "a.MP4"
        // (5 characters against 4) passes.
        return fileName.size() > extension.size() && fileName.endsWith(extension, Qt::CaseInsensitive);
    });
}

CardScanner::Result CardScanner::scan(const QString& root, const std::atomic_bool* stop) {
    Result result;
    const QFileInfo rootInfo(root);
    // An empty canonical path means the root does not exist. Either case returns an empty,
    // not-cancelled result.
    const QString rootCanonical = rootInfo.canonicalFilePath();
    if (!rootInfo.isDir() || rootCanonical.isEmpty())
        return result;

    // Cleaning the root keeps the joined paths free of "." segments and doubled separators.
    const QString cleanRoot = QDir::cleanPath(root);
    Walk walk(cleanRoot, stop);
    result.cancelled = !walk.run(rootCanonical);
    result.files = walk.takeFiles();
    // Files come out in path order, not walk order, including when the scan was cancelled.
    std::sort(result.files.begin(), result.files.end(),
              [](const Found& a, const Found& b) { return a.path < b.path; });
    return result;
}
