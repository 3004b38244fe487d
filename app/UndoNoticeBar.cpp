/*
 * A dark band with a plain-text count and an Undo button wired straight to the shared
 * PlayListUndo. The band re-reads the removed count whenever PlayListUndo reports a change. It
 * hides itself when that count is zero.
 */
#include "UndoNoticeBar.h"

#include "PlayListUndo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

UndoNoticeBar::UndoNoticeBar(QWidget* parent)
    : QFrame(parent) {
    setObjectName("undoNoticeBar");
    setStyleSheet("#undoNoticeBar { background: #1f3a5c; } QLabel { color: #e3efff; }");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    m_text = new QLabel(this);
    m_text->setObjectName("undoNotice");
    // Plain text, so a translated count is never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 1);
    m_undo = new QPushButton(tr("Undo"), this);
    m_undo->setObjectName("undoRemovalButton");
    row->addWidget(m_undo);
    connect(m_undo, &QPushButton::clicked, &PlayListUndo::shared(), &PlayListUndo::undo);
    connect(&PlayListUndo::shared(), &PlayListUndo::changed, this, &UndoNoticeBar::showRemoval);
    // Called once here so the band starts shown or hidden to match the undo state already in
    // force.
    showRemoval();
}

void UndoNoticeBar::showRemoval() {
    const int rows = PlayListUndo::shared().removedRows();
    // %n picks the plural form: 17 gives "17 clips removed", 1 gives the singular.
    m_text->setText(tr("%n clip(s) removed", nullptr, rows));
    m_text->setAccessibleName(m_text->text());
    setVisible(rows > 0);
}

QString UndoNoticeBar::text() const {
    return m_text->text();
}
