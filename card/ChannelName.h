#pragma once

#include <QString>
#include <QStringView>

// Which camera of a multi-channel dash-cam recorded a file, read from its name or its folder, and the name
// without it, by which the files of one moment find each other.
//
// Markers, ignoring letter case:
//   Front:  F, A, NF, EF, PF, Front        (N/E/P: normal, event, parking recording)
//   Rear:   R, B, NR, ER, PR, Rear
//   Inside: I, C, Inside, Cabin
// A marker counts only as a whole part of the name (the extension taken off), first looked for at its end,
// then at its start:
//   - a part set off by '_' or '-':                 "20240601_083000_F", "F_20240601_083000"
//   - a run of letters directly against a digit:    "20240601_083000F", "2024_0601_083000_001R",
//                                                   "F20240601_083000"
// so a letter inside a word ("CAFE", "IMG0001", "DSCF0001") is never one. A name without a marker takes its
// channel from its folder when that folder's whole name is Front, Rear, Inside or Cabin
// ("Front/20240601_083000.MP4"); the single letters are not taken from folders, where they are too often
// something else. Pure string work; any thread.
class ChannelName {
public:
    enum class Channel { Unknown, Front, Rear, Inside };

    // A file's name split into its channel and what is left.
    struct Split {
        QString base; // the name without its extension and without the channel marker
        Channel channel = Channel::Unknown;
        QString folder; // where its moment lives: the file's folder, or the folder above it when the
                        // folder names the channel ("card" for "card/Rear/x.MP4"); '/' separators
    };

    ChannelName() = delete;

    // The channel a marker names (a whole word, any letter case); Unknown for anything else.
    static Channel ofMarker(QStringView marker);
    // The channel a folder's whole name names (Front, Rear, Inside, Cabin); Unknown for anything else.
    static Channel ofFolderName(QStringView folderName);
    // A file name without a folder: its base and channel as its name says (folder left empty).
    static Split ofFileName(QStringView fileName);
    // A file's path: as ofFileName, with the folder's channel when the name has none, and the moment's
    // folder.
    static Split ofPath(const QString& filePath);
    // True when two files are the same moment by name: the same folder, the same base apart from letter case,
    // and two different known channels.
    static bool sameMoment(const Split& a, const Split& b);
};
