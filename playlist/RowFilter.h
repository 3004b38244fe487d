#pragma once

#include "PlayListEntry.h"

// Which rows the play list shows, by where on the card their clips came from (RowChannels::originOf).
// Rows that do not pass are hidden, not removed. Pure logic.
class RowFilter {
public:
    enum class Filter { All, Driving, Locked, Parking };

    RowFilter() = delete;

    static bool shows(Filter filter, const PlayListEntry& row);
};
