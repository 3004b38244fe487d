#pragma once

#include <QObject>
#include <QTimer>

// The undo of the last removal from the play list (rows removed, the list cleared), as the window offers
// it: a notice with an Undo button and Edit → Undo. It can be undone until the list changes again or until
// kTimeoutMs have passed; then the removal stands. Main thread.
class PlayListUndo : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 5 * 60 * 1000;

    static PlayListUndo& shared();
    ~PlayListUndo() override;

    // The rows the removal that can be undone took away; 0 when nothing can be undone.
    int removedRows() const { return m_rows; }
    // Puts the rows back at their places. Nothing starts to play: the row that plays keeps playing and
    // keeps its marker; a row that was playing when it was removed is marked again, stopped.
    void undo();

signals:
    void changed();

private:
    explicit PlayListUndo(QObject* parent);
    // Reads the store's removal again (told by the store on whatever thread changed it).
    void refresh();

    QTimer m_timeout;
    int m_rows = 0;
};
