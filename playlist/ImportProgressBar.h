#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The bar above the play list while a card is imported: how many of its new files are read ("312 of
// 1,480"), and Cancel. Setters store and show; the owner decides when it is visible.
class ImportProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ImportProgressBar(QWidget* parent = nullptr);

    // `done` of `total` files read; a total of 0 while the card is still looked through.
    void setProgress(int done, int total);
    QString text() const;
    QPushButton* cancelButton() const { return m_cancel; }

    // "1,480": whole numbers with their thousands set off by commas, whatever the locale.
    static QString countText(qint64 count);

signals:
    void cancelRequested();

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
};
