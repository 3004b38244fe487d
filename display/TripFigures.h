#pragma once

#include "PlayListEntry.h"

#include <QList>

#include <cstddef>
#include <optional>
#include <vector>

// The dashboard's figures for a trip so far: the distance of the trip's earlier clips plus the playing
// clip's up to the second that shows, the average speed over those seconds and the highest speed among
// them. They follow the clip figures' own rules: a second's distance is its speed (whole knots) over the
// second, so a distance is a sum of speeds in knot-seconds, and the average is that sum over the seconds
// with a sample. A clip without a single position fix adds nothing, as its own figures show nothing. Pure
// arithmetic; knows nothing of widgets.
class TripFigures {
public:
    // What one earlier clip adds, from its play-list row's summary.
    struct Clip {
        double distance = 0;     // knot-seconds ("totailDistance")
        std::size_t seconds = 0; // samples of its track
        double maximum = 0;      // knots ("key_max_speed")
        bool hasFix = false;     // at least one sample with a position
    };
    struct Figures {
        double distance = 0; // knot-seconds
        double average = 0;  // knots
        double maximum = 0;  // knots
    };

    // `earlier`: the trip's clips before the playing one, in order; `speeds`: the playing clip's speed of
    // each second (knots); `hasFix`: whether the playing clip has a position at all.
    TripFigures(const std::vector<Clip>& earlier, const QList<float>& speeds, bool hasFix);

    // The figures through second `second` of the playing clip (its seconds 0 to `second`; a negative one
    // counts none of them, one past its end all of them); none while no clip so far has a fix.
    std::optional<Figures> through(qint64 second) const;

    // A row's summary as an earlier clip.
    static Clip clipOf(const PlayListEntryBody& row);
    // The earlier clips of the trip that holds row `row` of `list`; none when the row is in no trip.
    static std::optional<std::vector<Clip>> earlierClips(const PlayList& list, std::size_t row);

private:
    Figures m_earlier;
    std::size_t m_earlierSeconds = 0;
    bool m_earlierFix = false;
    bool m_hasFix = false;
    // Running sums and maxima of the playing clip, one entry per second.
    std::vector<double> m_distanceThrough;
    std::vector<double> m_maximumThrough;
};
