/*
 * Keeps a five-minute single-shot timer in step with PlayListStore's pending removal. The store's
 * removal listener queues refresh on this object's thread; refresh restarts or stops the timer and
 * emits changed, and the timeout tells the store to forget the removal. undo asks the store to
 * restore the rows, then moves the play list's marker to the active entry.
 */
#include "PlayListUndo.h"

#include "AppLinks.h"
#include "PlayListStore.h"

#include <QCoreApplication>

PlayListUndo& PlayListUndo::shared() {
    // Created on the first call and parented to qApp, so it lives as long as the application
    // object; qApp must exist before that call.
    static PlayListUndo* undo = new PlayListUndo(qApp);
    return *undo;
}

PlayListUndo::PlayListUndo(QObject* parent)
    : QObject(parent) {
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [] { PlayListStore::shared().forgetRemoval(); });
    PlayListStore::setRemovalListener(
        [this] { QMetaObject::invokeMethod(this, &PlayListUndo::refresh, Qt::QueuedConnection); });
    refresh();
}

PlayListUndo::~PlayListUndo() {
    // The listener is cleared so that the store no longer calls into a destroyed object.
    PlayListStore::setRemovalListener(nullptr);
}

void PlayListUndo::refresh() {
    const int rows = PlayListStore::shared().removedRows();
    if (rows > 0)
        m_timeout.start(); // a new removal has its own time
    else
        m_timeout.stop();
    // m_rows is set before changed is emitted, so receivers read the new count.
    m_rows = rows;
    emit changed();
}

void PlayListUndo::undo() {
    PlayListStore& store = PlayListStore::shared();
    // A zero return means nothing was restored, and the list is not reloaded; refresh still runs
    // to update the count.
    if (store.undoRemoval() != 0) {
        if (PlayListControl* list = AppLinks::shared().playlistVC()) {
            list->reloadPlayListData();
            // The marker goes to the active row: the one that plays, or the one that played when it was
            // removed (stopped).
            const auto rows = store.list();
            // A missing list is iterated as an empty one, and only the first active entry with a
            // path is followed.
            for (const PlayListEntry& entry : rows ? *rows : PlayList{}) {
                if (entry.activeYn() == true && entry.path()) {
                    list->followPlayingFile(*entry.path());
                    break;
                }
            }
        }
    }
    refresh();
}
