/*
 * Builds the suggested export name from the first and last clips' base names. It picks the export
 * folder from the remembered setting, then the first clip's folder, then home, and remember stores
 * each finished export's folder for the next call to folder.
 */
#include "ExportFileName.h"

#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>

QString ExportFileName::suggested(const QStringList& localPaths) {
    if (localPaths.isEmpty())
        return QString();
    const QString first = QFileInfo(localPaths.first()).completeBaseName();
    if (localPaths.size() == 1)
        return first;
    const QString last = QFileInfo(localPaths.last()).completeBaseName();
    // completeBaseName keeps everything before the last dot, so "a.b.mp4" gives "a.b". Equal first
    // and last names give one name rather than "x – x".
    return first == last ? first : first + " – " + last;
}

QString ExportFileName::folder(const QStringList& localPaths) {
    const QString remembered = SettingsStore::shared().stringValue(SettingsKeys::kExportFolder);
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    if (!localPaths.isEmpty()) {
        const QFileInfo clip(localPaths.first());
        if (clip.dir().exists())
            return clip.absolutePath();
    }
    return QDir::homePath();
}

void ExportFileName::remember(const QString& exportedPath) {
    SettingsStore::shared().setValue(SettingsKeys::kExportFolder, QFileInfo(exportedPath).absolutePath());
}
