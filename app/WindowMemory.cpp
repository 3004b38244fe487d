/*
 * Keeps the main window's geometry and each splitter's state in the settings store as base64 text:
 * one string for the window and a list in splitter order. Restoring reads them back in that same
 * order. The splitters are restored even when no geometry is stored.
 */
#include "WindowMemory.h"

#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QMainWindow>
#include <QSplitter>
#include <QStringList>

void WindowMemory::save(const QMainWindow& window, const QList<QSplitter*>& splitters) {
    SettingsStore& store = SettingsStore::shared();
    store.setValue(SettingsKeys::kWindowGeometry, QString::fromLatin1(window.saveGeometry().toBase64()));
    QStringList states;
    for (const QSplitter* splitter : splitters)
        states << QString::fromLatin1(splitter->saveState().toBase64());
    store.setValue(SettingsKeys::kWindowSplitters, states);
}

bool WindowMemory::restore(QMainWindow& window, const QList<QSplitter*>& splitters) {
    SettingsStore& store = SettingsStore::shared();
    const QStringList states = store.value(SettingsKeys::kWindowSplitters).toStringList();
    // A stored list whose length differs from the splitters given is skipped whole, so no saved
    // state lands on a different splitter.
    if (states.size() == splitters.size()) {
        for (qsizetype i = 0; i < splitters.size(); ++i)
            splitters[i]->restoreState(QByteArray::fromBase64(states[i].toLatin1()));
    }
    const QByteArray geometry =
        QByteArray::fromBase64(store.stringValue(SettingsKeys::kWindowGeometry).toLatin1());
    // Qt moves a geometry that lies off every screen onto the nearest one.
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}
