/*
 * Computes a trip's figures so far. The constructor folds the earlier clips into one fixed total
 * and precomputes the playing clip's running sums and maxima. With those in place, through()
 * answers any second by adding one prefix entry. earlierClips builds the earlier list from the
 * play list's trip grouping, and clipOf converts each row.
 */
#include "TripFigures.h"

#include "PlayListTrips.h"

#include <algorithm>

TripFigures::TripFigures(const std::vector<Clip>& earlier, const QList<float>& speeds, bool hasFix)
    : m_hasFix(hasFix) {
    for (const Clip& clip : earlier) {
        // A clip without a fix adds no distance, maximum or seconds, so it cannot lower the
        // average.
        if (!clip.hasFix)
            continue;
        m_earlierFix = true;
        m_earlier.distance += clip.distance;
        m_earlier.maximum = std::max(m_earlier.maximum, clip.maximum);
        m_earlierSeconds += clip.seconds;
    }
    // Without a fix the prefix vectors stay empty, so through() counts none of the playing clip's
    // seconds.
    if (!hasFix)
        return;
    m_distanceThrough.reserve(speeds.size());
    m_maximumThrough.reserve(speeds.size());
    double distance = 0;
    double maximum = 0;
    for (const float speed : speeds) {
        distance += speed;
        maximum = std::max(maximum, double(speed));
        m_distanceThrough.push_back(distance);
        m_maximumThrough.push_back(maximum);
    }
}

std::optional<TripFigures::Figures> TripFigures::through(qint64 second) const {
    // With 5 speeds, second 2 gives count 3 (seconds 0 to 2), second 10 gives 5, and second -1
    // gives 0.
    const std::size_t count =
        second < 0 ? 0 : std::min(m_distanceThrough.size(), static_cast<std::size_t>(second) + 1);
    if (!m_earlierFix && !(m_hasFix && count > 0))
        return std::nullopt;
    Figures figures = m_earlier;
    const std::size_t seconds = m_earlierSeconds + count;
    if (count > 0) {
        figures.distance += m_distanceThrough[count - 1];
        figures.maximum = std::max(figures.maximum, m_maximumThrough[count - 1]);
    }
    // With earlier distance 100 over 10 seconds and speeds {4, 6} through second 1: distance 110,
    // seconds 12, average about 9.17.
    figures.average = seconds > 0 ? figures.distance / double(seconds) : 0;
    return figures;
}

TripFigures::Clip TripFigures::clipOf(const PlayListEntryBody& row) {
    Clip clip;
    clip.distance = row.totailDistance.value_or(0);
    clip.seconds = row.sampleCount();
    clip.maximum = row.maxSpeed.value_or(0);
    // A row from an older store does not know how many samples have a position: its track counts.
    const std::optional<std::size_t> fixes = row.fixCount();
    clip.hasFix = fixes ? *fixes > 0 : clip.seconds > 0;
    return clip;
}

std::optional<std::vector<TripFigures::Clip>> TripFigures::earlierClips(const PlayList& list,
                                                                        std::size_t row) {
    const auto trip = PlayListTrips::tripOf(PlayListTrips::group(PlayListTrips::clipsOf(list)), row);
    if (!trip)
        return std::nullopt;
    std::vector<Clip> clips;
    // The rows run from the trip's first row up to the playing row, which is excluded.
    for (std::size_t i = trip->firstRow; i < row; ++i)
        clips.push_back(clipOf(list[i].body()));
    return clips;
}
