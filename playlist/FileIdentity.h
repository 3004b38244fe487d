#pragma once

#include "PlayListEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// One file, whatever path names it: two paths are the same file when their canonical paths are equal
// (symbolic links, "." and ".." resolved). A listed row keeps the key it was listed under; a file that is a
// listed row's file by another path is that row, and a new file is listed under its canonical path's key.
class FileIdentity {
public:
    // The canonical path of `path` (taken from the working folder when relative): the file system's own
    // when the file exists; for one that does not, its folder's canonical path and its name, or, when the
    // folder is missing too, the absolute path with "." and ".." taken out as text. Bytes as the file system
    // has them (a name need not be UTF-8).
    static QByteArray canonicalPath(const QByteArray& path);
    // The absolute path with empty, "." and ".." parts taken out as text (a ".." above "/" stays at "/").
    static QByteArray cleanPath(const QByteArray& path);

    // Where a file goes in the list: the key it is listed under, and whether a row holds it already.
    struct Place {
        QString key;
        bool listed = false;
    };

    // The rows' canonical paths, each asked of the file system once in the life of this object (one
    // batch): comparing a batch of files with ten thousand rows reads each row's path once.
    class Rows {
    public:
        // The place of the file at `path` among `rows` (the list as it is now, in order): the row whose key
        // is this path's or its canonical path's, else the first row that is the same file, else a new row
        // under the key of its canonical path.
        Place place(const QByteArray& path, const PlayList& rows);

    private:
        const QByteArray& canonicalOf(const QString& key);
        QHash<QString, QByteArray> m_canonical; // row key -> canonical path
    };
};
