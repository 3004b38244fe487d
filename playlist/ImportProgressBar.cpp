/*
 * Lays out a thin text-less bar, a dimmed count label and a Cancel button whose clicks are
 * re-emitted as cancelRequested. setProgress switches between a busy bar while the total is
 * unknown and a counted one.
 */
#include "ImportProgressBar.h"

#include "NumberText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ImportProgressBar::ImportProgressBar(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(8);
    m_text = new QLabel(this);
    QPalette muted = m_text->palette();
    muted.setColor(QPalette::WindowText, QColor(255, 255, 255, 178));
    m_text->setPalette(muted);
    m_cancel = new QPushButton(tr("Cancel"), this);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_text);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &ImportProgressBar::cancelRequested);
    // Starts in the busy state until a real total arrives.
    setProgress(0, 0);
}

void ImportProgressBar::setProgress(int done, int total) {
    if (total <= 0) {
        m_bar->setRange(0, 0); // busy while the card is looked through
        m_text->setText(tr("Looking for clips…"));
        return;
    }
    m_bar->setRange(0, total);
    m_bar->setValue(done);
    m_text->setText(tr("%1 of %2").arg(countText(done), countText(total)));
}

QString ImportProgressBar::text() const {
    return m_text->text();
}

QString ImportProgressBar::countText(qint64 count) {
    // Groups the digits of the magnitude, then restores the sign; -1480 gives "-1,480".
    const std::string digits = NumberText::formatInteger(count < 0 ? -count : count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit with a multiple of three digits after it: for "1480"
        // (size 4) that is i = 1, giving "1,480".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return QString::fromStdString((count < 0 ? "-" : "") + grouped);
}
