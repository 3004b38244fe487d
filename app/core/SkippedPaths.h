#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Paths handed to the player to open (the command line, a player started later, the open dialogs, a drop on
// the play list) that are not files it can read: folders, pipes, devices, sockets, paths that are not there.
// They are left out before a batch starts, so none becomes a row and none holds the batch worker up, and the
// window says which were left out and why: an information notice (StoreNotices) that the next open replaces.
class SkippedPaths {
    Q_DECLARE_TR_FUNCTIONS(SkippedPaths)
public:
    enum class Kind { Folder, Pipe, Device, Socket, Missing, Unreadable };
    struct Item {
        QString name; // the last part of the path (the path itself for "/"), as the notice shows it
        QString path; // the whole path (or the URL when it is not a local file), for the log
        Kind kind = Kind::Missing;
        bool operator==(const Item&) const = default;
    };
    // The notice names this many items, then counts the rest.
    static constexpr int kNamesShown = 5;

    // The URLs that name regular files (links followed), in order; the others, local or not, are appended
    // to `skipped`.
    static QList<QUrl> sortOut(const QList<QUrl>& urls, QList<Item>* skipped);
    // What a file of this st_mode is; nullopt for a regular file.
    static std::optional<Kind> kindOfMode(unsigned mode);
    // The last part of a path's bytes, decoded as the file system's name ("/" for the root).
    static QString nameOf(const QByteArray& path);
    // "2 items not opened: “x” (a folder), “fifo” (a pipe)"; empty for none.
    static QString noticeText(const QList<Item>& items);
    // Shows noticeText() in the window in place of the notice of the previous open (nothing when none was
    // skipped) and logs each item ("Not a file, not opened: <path>"). Main thread.
    static void report(const QList<Item>& items);
};
