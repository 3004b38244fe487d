#pragma once

#include "TrackExport.h"

#include <QCoreApplication>
#include <QString>

// What the user reads once Export Track is done: for a file written, the notice shown over the picture (as
// for a saved clip or snapshot), naming the clips that had nothing to give; otherwise the text of the box
// that says nothing was exported, or why the file could not be written. Texts only, no widgets.
class TrackExportNotice {
    Q_DECLARE_TR_FUNCTIONS(TrackExportNotice)
public:
    TrackExportNotice() = delete;

    // The text names this many clips, then counts the rest.
    static constexpr int kNamesShown = 3;

    // The text for an export to `path` (as it is shown, native separators) that ended in `outcome`.
    static QString text(const TrackExport::Outcome& outcome, const QString& path);
};
