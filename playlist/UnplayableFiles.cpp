/*
 * Keeps one process-wide set of file keys; setUnplayable emits changed only when a key's mark
 * actually flips.
 */
#include "UnplayableFiles.h"

UnplayableFiles& UnplayableFiles::shared() {
    static UnplayableFiles files;
    return files;
}

void UnplayableFiles::setUnplayable(const QString& key, bool unplayable) {
    const bool changedMark = unplayable ? !m_keys.contains(key) : m_keys.contains(key);
    if (!changedMark)
        return;
    if (unplayable)
        m_keys.insert(key);
    else
        m_keys.remove(key);
    emit changed(key);
}
