/*
 * Creates a directory-only QFileDialog that deletes itself when closed, and opens it so the call
 * returns at once. On finished, it passes the first selected path, or an empty text, to the
 * callback.
 */
#include "OpenFolderDialog.h"

#include <QFileDialog>
#include <QGuiApplication>

QFileDialog* OpenFolderDialog::open(QWidget* parent, const QString& title,
                                    std::function<void(const QString&)> chosen) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    const QString platform = QGuiApplication::platformName();
    // On the offscreen and minimal platforms Qt's own widget dialog is used instead of the
    // platform's.
    dialog->setOption(QFileDialog::DontUseNativeDialog, platform == "offscreen" || platform == "minimal");
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList folders = dialog->selectedFiles();
        chosen(result == QDialog::Accepted && !folders.isEmpty() ? folders.first() : QString());
    });
    dialog->open();
    return dialog;
}
