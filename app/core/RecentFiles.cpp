/*
 * Implements the Open Recent rules as pure string work: added merges newly opened entries in front
 * of the stored list, comparing them by identity, and labels turns entries into menu text, adding
 * the holding folder only where names collide.
 */
#include "RecentFiles.h"

#include <QDir>
#include <QHash>
#include <QUrl>

QString RecentFiles::identity(const QString& entry) {
    QString id = entry;
    while (id.size() > 1 && id.endsWith(QLatin1Char('/')) && !id.endsWith(QLatin1String(":///")))
        id.chop(1);
    return id;
}

bool RecentFiles::isFolder(const QString& entry) {
    return entry.endsWith(QLatin1Char('/'));
}

QStringList RecentFiles::added(const QStringList& list, const QStringList& opened, int max) {
    QStringList result;
    QStringList seen;
    for (const QStringList* source : {&opened, &list}) {
        for (const QString& entry : *source) {
            // Checked before each entry, so a max of 0 yields an empty list; since opened is
            // walked first, an entry in both lists takes its opened position.
            if (result.size() >= max)
                return result;
            const QString id = identity(entry);
            if (entry.isEmpty() || seen.contains(id))
                continue;
            seen << id;
            result << entry;
        }
    }
    return result;
}

QStringList RecentFiles::labels(const QStringList& entries) {
    QStringList names;
    QHash<QString, int> count;
    for (const QString& entry : entries) {
        const QUrl url(identity(entry));
        QString name = url.fileName();
        if (name.isEmpty())
            name = QDir::toNativeSeparators(url.toLocalFile());
        names << name;
        ++count[name];
    }
    for (int i = 0; i < names.size(); ++i) {
        if (count.value(names[i]) > 1) {
            const QString path = QUrl(identity(entries[i])).toLocalFile();
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            // A slash at index 0 means the entry sits directly in the root, so the folder shown is
            // "/".
            const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
            names[i] += QStringLiteral(" — ") + QDir::toNativeSeparators(folder);
        }
    }
    return names;
}
