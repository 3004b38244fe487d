/*
 * Keeps m_starts as running sums of the clips' lengths, rebuilt by layOut() on construction and
 * after each setLength(); every conversion reads them. Example: lengths 10, 0, 5 give starts 0,
 * 10, 10 and the total 15.
 */
#include "TripTimeline.h"

#include <algorithm>
#include <utility>

TripTimeline::TripTimeline(QList<Clip> clips)
    : m_clips(std::move(clips)) {
    layOut();
}

void TripTimeline::layOut() {
    m_starts.clear();
    double at = 0;
    for (Clip& clip : m_clips) {
        // The clamp is written back into the clip, so later reads of seconds never see a negative.
        clip.seconds = std::max(0.0, clip.seconds);
        m_starts << at;
        at += clip.seconds;
    }
    m_starts << at;
}

int TripTimeline::indexOf(const QString& key) const {
    for (int i = 0; i < count(); ++i) {
        if (m_clips[i].key == key)
            return i;
    }
    return -1;
}

void TripTimeline::setLength(int clip, double seconds) {
    if (clip < 0 || clip >= count())
        return;
    m_clips[clip].seconds = seconds;
    layOut();
}

double TripTimeline::total() const {
    return m_starts.isEmpty() ? 0 : m_starts.last();
}

double TripTimeline::startOf(int clip) const {
    // Clamps the index into m_starts: startOf(count()) is the total, and a negative index gives 0.
    return m_starts.value(std::clamp(clip, 0, static_cast<int>(m_starts.size()) - 1), 0);
}

double TripTimeline::tripSecond(const Place& place) const {
    if (isEmpty())
        return 0;
    const int clip = std::clamp(place.clip, 0, count() - 1);
    return startOf(clip) + std::clamp(place.second, 0.0, m_clips[clip].seconds);
}

TripTimeline::Place TripTimeline::placeAt(double tripSecond) const {
    if (isEmpty())
        return {};
    const double at = std::clamp(tripSecond, 0.0, total());
    // The last clip whose start is at or before the second, skipping clips of no length at a boundary.
    int clip = 0;
    for (int i = 0; i < count(); ++i) {
        if (m_starts[i] <= at && m_clips[i].seconds > 0)
            clip = i;
    }
    // At the total the result is the last clip with a length, at its end ({2, 5} above). If all
    // lengths are 0, it is the last clip at 0.
    if (at >= total()) {
        for (int i = count() - 1; i >= 0; --i) {
            if (m_clips[i].seconds > 0)
                return {i, m_clips[i].seconds};
        }
        return {count() - 1, 0};
    }
    return {clip, at - m_starts[clip]};
}

TripTimeline::Place TripTimeline::placeBefore(double tripSecond) const {
    Place place = placeAt(tripSecond);
    // Second 10 above: placeAt gives {2, 0}; clip 1 has no length so the loop goes on, and clip 0
    // ends it at {0, 10}.
    while (place.clip > 0 && place.second <= 0) {
        --place.clip;
        place.second = m_clips[place.clip].seconds;
        if (place.second > 0)
            break;
    }
    return place;
}

TripTimeline::Place TripTimeline::moved(const Place& from, double seconds) const {
    return placeAt(tripSecond(from) + seconds);
}

QList<double> TripTimeline::boundaryFractions() const {
    QList<double> fractions;
    const double length = total();
    if (length <= 0)
        return fractions;
    // Clips of no length repeat a fraction: 10/15 appears twice above.
    for (int i = 1; i < count(); ++i)
        fractions << m_starts[i] / length;
    return fractions;
}
