#pragma once

#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

// Export Track's save dialog, shown window-modal without blocking the event loop: the formats TrackExport
// writes, a name made from the chosen clips in the folder used last (ExportFileName), and the chosen format's
// extension added to a name typed without one. The dialog deletes itself.
class TrackExportDialog {
public:
    TrackExportDialog() = delete;

    // `keys`: the chosen clips' file keys. `chosen` runs when the user accepts a name, with the file's path
    // and the name filter of its format, after the folder has been remembered for the next export; a
    // cancel runs nothing.
    static QFileDialog* open(QWidget* parent, const QString& title, const QStringList& keys,
                             std::function<void(const QString& path, const QString& filter)> chosen);
};
