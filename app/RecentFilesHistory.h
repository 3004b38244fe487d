#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The clips and folders the player opened, newest first (RecentFiles' rules): kept in the settings store
// for File → Open Recent, and added to the desktop's recently-used list (RecentlyUsedXbel) so that file
// managers show them too. Main thread.
class RecentFilesHistory {
public:
    // The stored entries, newest first.
    static QStringList entries();
    // Notes local files and folders just opened, the first the newest. Links are followed, so one file is
    // one entry whatever path named it.
    static void noteOpened(const QList<QUrl>& urls);
    // Empties File → Open Recent (the desktop's list is left as it is).
    static void clear();

    // The local path (as the file system has it) and the URL an entry names.
    static QByteArray pathBytes(const QString& entry);
    static QUrl url(const QString& entry);
    // The desktop's list this player writes to ($XDG_DATA_HOME/recently-used.xbel).
    static QString desktopListPath();
};
