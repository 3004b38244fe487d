/*
 * Tests one row against a filter by comparing the row's clip origin; All passes every row.
 */
#include "RowFilter.h"

#include "RowChannels.h"

bool RowFilter::shows(Filter filter, const PlayListEntry& row) {
    switch (filter) {
    case Filter::All:
        return true;
    case Filter::Driving:
        return RowChannels::originOf(row) == RowChannels::Origin::Driving;
    case Filter::Locked:
        return RowChannels::originOf(row) == RowChannels::Origin::Locked;
    case Filter::Parking:
        return RowChannels::originOf(row) == RowChannels::Origin::Parking;
    }
    // Reached only for a value outside the enum, and that row is shown.
    return true;
}
