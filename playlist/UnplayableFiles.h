#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// The files that could not be played in this run, by file key, so that their rows can say so. Kept in
// memory only: the next run tries every file afresh. Main thread.
class UnplayableFiles : public QObject {
    Q_OBJECT
public:
    static UnplayableFiles& shared();

    // Marks a file that failed to play, or takes the mark off one that played.
    void setUnplayable(const QString& key, bool unplayable);
    bool contains(const QString& key) const { return m_keys.contains(key); }

signals:
    // The mark of this file changed.
    void changed(const QString& key);

private:
    using QObject::QObject;

    QSet<QString> m_keys;
};
