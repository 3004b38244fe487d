#pragma once

#include <QString>
#include <QStringList>

// The rules of File → Open Recent. An entry names a clip or a folder by its file URL ("file:///…",
// percent-escaped, as the play list keys files); a folder's entry ends with "/". The caller makes the
// paths canonical (links followed, no "..") before they become entries, so one file is one entry.
// Pure logic: no file system, no settings.
class RecentFiles {
public:
    static constexpr int kMaxEntries = 10;

    // `list` with `opened` put in front, the first of `opened` the newest; an entry already listed moves to
    // its new place, so each file or folder is listed once (a folder with or without its closing "/" is the
    // same entry), and only the newest `max` are kept. Empty entries are passed over.
    static QStringList added(const QStringList& list, const QStringList& opened, int max = kMaxEntries);

    // Whether the entry names a folder.
    static bool isFolder(const QString& entry);

    // The menu's text for each entry: the file or folder name; where two entries have the same name, the
    // folder that holds each follows it ("CLIP.MP4 — /media/card/Front").
    static QStringList labels(const QStringList& entries);

private:
    // The entry without its closing "/": what two entries are compared by.
    static QString identity(const QString& entry);
};
