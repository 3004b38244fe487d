/*
 * Looks for the next or previous event by binary search in the current clip's ascending seconds;
 * when none is found there, it scans the neighbouring clips for their first or last event.
 */
#include "EventNavigator.h"

#include <algorithm>

std::optional<EventNavigator::Stop> EventNavigator::step(const std::vector<std::vector<double>>& events,
                                                         std::size_t clip, double position, bool next) {
    if (clip >= events.size())
        return std::nullopt;
    const std::vector<double>& here = events[clip];
    if (next) {
        // An event at or up to 0.5 s ahead is passed over: at 10.0 with events {10.2, 14} the
        // result is 14.
        const auto it = std::upper_bound(here.begin(), here.end(), position + kNextSlack);
        if (it != here.end())
            return Stop{clip, *it};
        for (std::size_t other = clip + 1; other < events.size(); ++other) {
            if (!events[other].empty())
                return Stop{other, events[other].front()};
        }
        return std::nullopt;
    }
    // The event before the first one at or after position minus 1.0: at 15.5 with {10, 14.8}, 14.8
    // is not before 14.5, so the result is 10.
    const auto it = std::lower_bound(here.begin(), here.end(), position - kPreviousMargin);
    if (it != here.begin())
        return Stop{clip, *std::prev(it)};
    // Counts down from clip − 1 to 0; testing before the decrement keeps the unsigned index from
    // wrapping.
    for (std::size_t other = clip; other-- > 0;) {
        if (!events[other].empty())
            return Stop{other, events[other].back()};
    }
    return std::nullopt;
}
