#pragma once

#include <QString>
#include <QStringList>

// What Export Track offers: a file name made from the clips chosen and the folder used last time.
class ExportFileName {
public:
    ExportFileName() = delete;

    // The name without its extension (the chosen format adds it): the clip's own name for one clip, "first
    // – last" for several (a trip, or clips of one drive), from the files' local paths.
    static QString suggested(const QStringList& localPaths);
    // The folder the last export went to ("exportFolder" in the settings), else the folder of the first clip,
    // else the home folder; a folder that is gone is skipped.
    static QString folder(const QStringList& localPaths);
    // Remembers the folder of `exportedPath` for the next export.
    static void remember(const QString& exportedPath);
};
