#pragma once

#include "ClipOrigin.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>

// Finds every video file under a folder, as a memory card holds them: any depth, the files whose extension
// is MP4, MOV or TS in any letter case. Hidden files and folders (a name beginning with '.') are passed
// over, and so is everything else on a card (thumbnails, .jpg, .thm, .gps, .nmea side files). Symbolic
// links are followed, but no folder and no file is taken twice (by canonical path): a link that loops back
// up the tree, or points at a folder or file also reached without it, adds nothing. Links are followed only
// after the whole tree without them, so a file reached both ways is reported by its own path. Broken links
// are passed over.
//
// Cost: one directory listing per folder and one stat per video file (its modification time); one path
// resolution per folder and per linked file. Runs on any thread; it shares nothing, so several scans may run
// at once.
class CardScanner {
public:
    // One video file: its path (the root as given, joined with the names below it, '/' separators), its
    // origin as its folders say (ClipOrigin::of with the root) and its modification time in UTC (invalid
    // when the file could not be stat'ed).
    struct Found {
        QString path;
        ClipOrigin::Kind origin = ClipOrigin::Kind::Driving;
        QDateTime modified;
    };
    // The files found, sorted by path; when the scan was stopped, those found until then.
    struct Result {
        QList<Found> files;
        bool cancelled = false;
    };

    CardScanner() = delete;

    // True when a file name ends in a video extension (.mp4, .mov or .ts, any letter case).
    static bool isVideoName(QStringView fileName);

    // Scans `root` (a folder; anything else finds nothing). `stop`, when given, is read between entries: once
    // it holds true the scan ends early and says so. The flag is owned by the caller and may be set from any
    // thread; it must outlive the call.
    static Result scan(const QString& root, const std::atomic_bool* stop = nullptr);
};
