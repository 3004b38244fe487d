#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The band that says how many clips the last removal took from the play list ("17 clips removed") with a
// button that puts them back (PlayListUndo). Shown while that can be undone.
class UndoNoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit UndoNoticeBar(QWidget* parent = nullptr);

    QString text() const;
    QPushButton* undoButton() const { return m_undo; }

private:
    void showRemoval();

    QLabel* m_text = nullptr;
    QPushButton* m_undo = nullptr;
};
