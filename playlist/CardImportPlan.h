#pragma once

#include "CardScanner.h"
#include "ChannelName.h"
#include "RowChannels.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// How the video files found on a memory card become play-list rows: one row per moment, its main clip the
// row's file and the other cameras' files its companions. Pure logic; any thread.
//
// Files are planned in two steps, so that each moment's row can be stored as soon as its files are read:
//  1. Before anything is read, readingGroups() puts the files that may be one moment together: by name, or
//     by the time their names carry (the camera's clock), or else by their modification times (the
//     computer's UTC). The two clocks never pair with each other, and GPS times, which are UTC while names
//     are the camera's local clock, are not used for pairing at all.
//  2. Once a group's files are read, rows() settles its moments with what reading told (which clips have
//     GPS, their lengths): the main clip is the front, or the only one with GPS.
// plan() does both for a whole card, its rows in recording-time order.
class CardImportPlan {
public:
    // What reading one file told; the defaults for a file not read.
    struct Facts {
        std::optional<QDateTime> firstGps; // the first GPS record's date and time (UTC)
        double seconds = 0;                // the clip's length; 0 when unknown
        bool hasGps = false;               // the file has a GPS track
    };
    // One row: indexes into the scanned files.
    struct Row {
        qsizetype main = -1;
        QList<qsizetype> companions; // in channel order (front, unknown, rear, inside)
        RowChannels::Origin origin = RowChannels::Origin::Driving;
        QDateTime recorded; // the main clip's recording time (RecordingTime::recordingTimeOf); may be invalid
    };
    using Files = QList<CardScanner::Found>;

    CardImportPlan() = delete;

    // The files to read together, each group one or more moments, the groups in the order of their time
    // (the name's, else the modification time), then path. Every file is in exactly one group.
    static std::vector<QList<qsizetype>> readingGroups(const Files& files);
    // The rows of one reading group once its files are read (`facts` is indexed like `files`), in
    // recording-time order.
    static std::vector<Row> rows(const Files& files, const QList<qsizetype>& group,
                                 const std::vector<Facts>& facts);
    // The rows of a whole card, in recording-time order (rows without a time last, by path).
    static std::vector<Row> plan(const Files& files, const std::vector<Facts>& facts);

    // "F", "R", "I", or empty for a file whose camera is not known.
    static QString channelText(ChannelName::Channel channel);
    // Locked when any of the files came from a locked folder, else Parking when any from a parking one.
    static RowChannels::Origin originOf(const QList<ClipOrigin::Kind>& kinds);
};
