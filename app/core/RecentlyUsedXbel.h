#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The desktop's list of recently used files (freedesktop "desktop bookmarks": an XBEL file, by default
// $XDG_DATA_HOME/recently-used.xbel), which file managers and file dialogs show. The player adds the files
// and folders it opened; everything else in the file is kept as it is.
class RecentlyUsedXbel {
public:
    struct Visit {
        QString href;     // the file:// URL, percent-escaped
        QString mimeType; // "video/mp4", "inode/directory"
    };
    struct Application {
        QString name; // "Kestrun Player"
        QString exec; // the command line, "%u" for the file: "kestrun-player %u"
    };

    // `existing` (empty: a new list) with each visit recorded at `now` for `application`: a bookmark already
    // there gets new modified and visited times, the application's count goes up by one (it is added to the
    // bookmark's applications when missing); a file not there yet gets a bookmark of its own. nullopt when
    // `existing` is not an XBEL document: such a file is left alone.
    static std::optional<QByteArray> merged(const QByteArray& existing, const QList<Visit>& visits,
                                            const QDateTime& now, const Application& application);

    // $XDG_DATA_HOME/recently-used.xbel, ~/.local/share/recently-used.xbel when XDG_DATA_HOME is unset.
    static QString defaultPath();

    // Reads the file at `path`, merges the visits and replaces it atomically (the folder is made when
    // missing). False, and the file untouched, when it does not parse or cannot be written.
    static bool record(const QString& path, const QList<Visit>& visits, const QDateTime& now,
                       const Application& application);

    // A time as the desktop's bookmark files write it: UTC, ISO 8601, microseconds ("…T08:30:00.250000Z").
    static QString timeText(const QDateTime& time);
};
