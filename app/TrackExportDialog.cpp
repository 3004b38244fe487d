/*
 * Builds Export Track's save dialog and hands the accepted path and its format's filter to the
 * caller. The caller gets the dialog back, already open and non-blocking. Both connections are
 * parented to the dialog, and the dialog deletes itself on close, so nothing outlives it.
 */
#include "TrackExportDialog.h"

#include "ExportFileName.h"
#include "MyCache.h"
#include "TrackExport.h"

#include <QFileDialog>
#include <QGuiApplication>

QFileDialog* TrackExportDialog::open(QWidget* parent, const QString& title, const QStringList& keys,
                                     std::function<void(const QString& path, const QString& filter)> chosen) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(TrackExport::nameFilters());
    dialog->setDefaultSuffix("gpx");
    // The Qt-drawn dialog is used only on the offscreen platform; every other platform gets the
    // native one.
    dialog->setOption(QFileDialog::DontUseNativeDialog, QGuiApplication::platformName() == "offscreen");
    QStringList paths;
    for (const QString& key : keys)
        paths << MyCache::localPath(key);
    dialog->setDirectory(ExportFileName::folder(paths));
    dialog->selectFile(ExportFileName::suggested(paths));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        // The suffix is the text between the first "*." and the following ")": a filter such as
        // "GPX (*.gpx)" gives "gpx". A name typed without an extension then gets the chosen
        // format's one.
        dialog->setDefaultSuffix(filter.section("*.", 1).section(')', 0, 0));
    });
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [dialog, chosen = std::move(chosen)](const QString& path) {
                         // The filter is read and the folder remembered before `chosen` runs, so
                         // the caller finds both in force.
                         const QString filter = dialog->selectedNameFilter();
                         ExportFileName::remember(path);
                         chosen(path, filter);
                     });
    dialog->open();
    return dialog;
}
