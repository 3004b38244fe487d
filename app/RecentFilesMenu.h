#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QAction;

// File → Open Recent: the clips and folders opened last (RecentFilesHistory), newest first, then "Clear
// Menu". An entry whose file or folder is not there now (a card taken out) is shown greyed, and comes back
// when it is there again. The menu is made afresh each time it opens. Main thread.
class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    // Opens an entry as Open Files (a file) or Open Folder (a folder) would.
    using Opener = std::function<void(const QUrl& url, bool folder)>;

    // Adds "Open Recent" to `fileMenu` before `before` (at the end when null).
    RecentFilesMenu(QMenu* fileMenu, QAction* before, Opener open, QObject* parent = nullptr);

    QMenu* menu() const { return m_menu; }

private:
    void rebuild();

    QPointer<QMenu> m_menu;
    Opener m_open;
};
