#pragma once

#include "PlayListEntry.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The keys an import of a memory card adds to a row, kept with the row's other keys it does not know.
namespace PlayListKeys {
inline constexpr const char* kOrigin = "key_origin";         // "locked" or "parking"; absent: driving
inline constexpr const char* kChannel = "key_channel";       // the row's own camera: "F", "R" or "I"
inline constexpr const char* kCompanions = "key_companions"; // [{"key_path": key, "key_channel": "R"}]
} // namespace PlayListKeys

// What a row says of the cameras of its moment: its own channel, the files of the other cameras that
// recorded the same moment (its companions), and where on the card the clip came from. Pure logic.
class RowChannels {
public:
    enum class Origin { Driving, Locked, Parking };
    struct Companion {
        QString key;     // the companion file's key, "file:///..." percent-escaped
        QString channel; // "F", "R", "I", or empty when the camera did not say
        bool operator==(const Companion&) const = default;
    };

    static QString channelOf(const PlayListEntry& entry);
    static QList<Companion> companionsOf(const PlayListEntry& entry);
    static Origin originOf(const PlayListEntry& entry);
    // The channels of the row in the order shown: its own, then its companions' ("F · R · I"); empty for a
    // row of one file without a channel.
    static QString caption(const PlayListEntry& entry);

    // Sets (or clears, for an empty channel, no companions, Driving) the keys in a row's dictionary.
    static void write(QVariantMap& row, const QString& channel, const QList<Companion>& companions,
                      Origin origin);
};
