#pragma once

#include <QList>

class QMainWindow;
class QSplitter;

// The main window's size, place and maximized or full-screen state and its split views' positions, kept in
// the settings store from one run to the next ("windowGeometry", "windowSplitters"). What is put back is
// moved onto a screen that is there now, so a window saved on a screen that has gone still shows.
class WindowMemory {
public:
    WindowMemory() = delete;

    // Stores what `window` and its `splitters` look like now (at quit).
    static void save(const QMainWindow& window, const QList<QSplitter*>& splitters);
    // Puts back what was stored, before the window is first shown; false when nothing usable was stored
    // (the window keeps its first-start place).
    static bool restore(QMainWindow& window, const QList<QSplitter*>& splitters);
};
