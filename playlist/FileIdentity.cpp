/*
 * Decides whether two paths name the same file for the play list. A path is first made absolute
 * against the working folder. It is then resolved by realpath when the file exists; otherwise it
 * is cleaned as text, with its folder resolved when that still exists. Rows::place matches a path
 * against the listed rows, first by key text and then by canonical path. It caches each row's
 * canonical path in m_canonical, so one Rows object reads the file system once per row.
 */
#include "FileIdentity.h"

#include "MyCache.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <memory>

namespace {

std::optional<QByteArray> realPath(const QByteArray& path) {
    // With a null buffer realpath allocates its result, which the unique_ptr frees with std::free
    // on every return; a null result means the path did not resolve.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.constData(), nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    return QByteArray(resolved.get());
}

// A relative path is prefixed with the working folder in file-system encoding: "a/b.mp4" from
// "/home" gives "/home/a/b.mp4".
QByteArray absolute(const QByteArray& path) {
    if (path.startsWith('/'))
        return path;
    return QFile::encodeName(QDir::currentPath()) + '/' + path;
}

QString keyOfPath(const QByteArray& path) {
    return MyCache::fileKey(MyCache::urlOfLocalFile(path));
}

} // namespace

// Example: "/x/./y/../z//w" keeps x, z, w and gives "/x/z/w"; "/.." leaves no parts, so the result
// is "/".
QByteArray FileIdentity::cleanPath(const QByteArray& path) {
    QList<QByteArray> parts;
    for (const QByteArray& part : absolute(path).split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

QByteArray FileIdentity::canonicalPath(const QByteArray& path) {
    if (path.isEmpty())
        return {};
    if (const auto resolved = realPath(absolute(path)))
        return *resolved;
    // Not there (a file that has gone): its folder may still be, and name it as the file system does.
    const QByteArray clean = cleanPath(path);
    const qsizetype slash = clean.lastIndexOf('/');
    // A file directly under "/" has its slash at 0 and no folder part to resolve, so it falls
    // through to the cleaned text.
    if (slash > 0) {
        if (const auto folder = realPath(clean.left(slash)))
            return (*folder == "/" ? QByteArray() : *folder) + clean.mid(slash);
    }
    return clean;
}

const QByteArray& FileIdentity::Rows::canonicalOf(const QString& key) {
    auto found = m_canonical.find(key);
    if (found == m_canonical.end()) {
        const QByteArray path = MyCache::localPathBytes(key);
        // A key that is not a local file caches an empty path, which the second pass in place
        // never matches.
        found = m_canonical.insert(key, path.isEmpty() ? QByteArray() : canonicalPath(path));
    }
    return *found;
}

FileIdentity::Place FileIdentity::Rows::place(const QByteArray& path, const PlayList& rows) {
    const QString given = keyOfPath(absolute(path));
    const QByteArray canonical = canonicalPath(path);
    const QString canonicalKey = keyOfPath(canonical);
    // By the key's text first: the usual case (the same path again, or a file listed by its canonical
    // path) asks the file system nothing about the rows.
    for (const PlayListEntry& row : rows) {
        const std::optional<QString> key = row.path();
        if (key && (*key == given || *key == canonicalKey))
            return {*key, true};
    }
    for (const PlayListEntry& row : rows) {
        const std::optional<QString> key = row.path();
        if (key && !canonical.isEmpty() && canonicalOf(*key) == canonical)
            return {*key, true};
    }
    // A new file is keyed by its canonical path, not by the path it was given.
    return {canonicalKey, false};
}
