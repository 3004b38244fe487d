#pragma once

#include <QString>
#include <QStringView>

// Where a clip came from on a memory card, as the camera says it through the folders it files clips in.
//
// The folders looked at are the scanned root itself and every folder below it down to the file's own
// parent; folders above the root are never looked at, so that a card copied to "~/Parking lot/card" is not
// read as parking. A file outside the root is judged by its own parent folder alone. A folder counts only
// when its whole name, ignoring letter case, is one of the names below: "Events2024" or "Event_Rec" are not
// event folders, since a name that merely begins with a word is as often the user's as the camera's.
//   Locked:  Event, Emergency, Lock, Locked, RO, Protected
//   Parking: Parking, Park
// Locked wins over Parking wherever the folders sit ("Parking/Event" is an event recorded while parked:
// the camera keeps it from being overwritten), and Driving is everything else. Pure string work on paths
// with '/' separators: no file is touched; any thread.
class ClipOrigin {
public:
    enum class Kind { Driving, Locked, Parking };

    ClipOrigin() = delete;

    // What a single folder name says: Locked, Parking, or Driving for any other name.
    static Kind ofFolderName(QStringView folderName);
    // The origin of the file at `filePath` found by scanning `root` (both absolute or both relative).
    static Kind of(const QString& root, const QString& filePath);
};
