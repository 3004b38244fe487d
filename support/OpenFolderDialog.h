#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// The folder chooser of Open Folder (a memory card, or a folder of one), shown window-modal without blocking
// the event loop. `chosen` runs once when it closes: with the chosen folder when the user accepted, with an
// empty text when the dialog was cancelled or closed. The dialog deletes itself.
class OpenFolderDialog {
public:
    OpenFolderDialog() = delete;

    static QFileDialog* open(QWidget* parent, const QString& title,
                             std::function<void(const QString&)> chosen);
};
