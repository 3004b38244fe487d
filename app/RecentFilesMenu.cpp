/*
 * Adds an "Open Recent" submenu to the file menu and refills it from RecentFilesHistory each time
 * either menu is about to show. Each entry's action is greyed while its path is missing, and it
 * passes the entry's URL and folder flag to the Opener; "Clear Menu" empties the history.
 */
#include "RecentFilesMenu.h"

#include "RecentFiles.h"
#include "RecentFilesHistory.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <unistd.h>

RecentFilesMenu::RecentFilesMenu(QMenu* fileMenu, QAction* before, Opener open, QObject* parent)
    : QObject(parent)
    , m_menu(new QMenu(tr("Open Recent"), fileMenu))
    , m_open(std::move(open)) {
    m_menu->setObjectName(QStringLiteral("openRecentMenu"));
    fileMenu->insertMenu(before, m_menu);
    // Afresh whenever it may be seen: the list changes with every open, files come and go.
    connect(fileMenu, &QMenu::aboutToShow, this, &RecentFilesMenu::rebuild);
    connect(m_menu, &QMenu::aboutToShow, this, &RecentFilesMenu::rebuild);
    rebuild();
}

void RecentFilesMenu::rebuild() {
    // m_menu is a QPointer, so it reads null once the submenu, a child of fileMenu, has been
    // destroyed.
    if (!m_menu)
        return;
    m_menu->clear();
    const QStringList entries = RecentFilesHistory::entries();
    const QStringList labels = RecentFiles::labels(entries);
    for (int i = 0; i < entries.size(); ++i) {
        const QString entry = entries[i];
        const QByteArray path = RecentFilesHistory::pathBytes(entry);
        QString text = labels[i];
        // A lone '&' would mark a shortcut letter and vanish, so "R&D.mp4" goes in as "R&&D.mp4".
        QAction* action = m_menu->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setToolTip(QDir::toNativeSeparators(QFile::decodeName(path)));
        action->setStatusTip(action->toolTip());
        // Tested on the raw path bytes, so a name that is not valid in the locale is still found.
        action->setEnabled(::access(path.constData(), F_OK) == 0);
        const bool folder = RecentFiles::isFolder(entry);
        connect(action, &QAction::triggered, this, [this, entry, folder] {
            if (m_open)
                m_open(RecentFilesHistory::url(entry), folder);
        });
    }
    m_menu->setToolTipsVisible(true);
    m_menu->addSeparator();
    // The menu is made again when it next opens (not here: this very action is on its way).
    QAction* clear = m_menu->addAction(tr("Clear Menu"), this, [] { RecentFilesHistory::clear(); });
    clear->setEnabled(!entries.isEmpty());
}
