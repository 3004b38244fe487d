#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Which driving event N and Shift+N go to, across the clips of the play list. Pure logic.
class EventNavigator {
public:
    // N passes over an event this close ahead of the position (the one just jumped to).
    static constexpr double kNextSlack = 0.5;
    // Shift+N goes to the event before the position less this, like a player's previous chapter: pressed
    // again soon after a jump it goes on to the one before.
    static constexpr double kPreviousMargin = 1.0;

    struct Stop {
        std::size_t clip; // index in the list
        double second;    // media second of the event
        bool operator==(const Stop&) const = default;
    };

    // `events`: each clip's event seconds in list order, each ascending; `clip`, `position` (seconds): where
    // playback stands. The next (or previous) event in that clip, else the first (last) event of the
    // nearest clip after (before) it that has one; nothing at either end of the list.
    static std::optional<Stop> step(const std::vector<std::vector<double>>& events, std::size_t clip,
                                    double position, bool next);
};
