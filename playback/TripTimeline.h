#pragma once

#include <QList>
#include <QString>

#include <optional>

// A trip's clips laid end to end on one time line: the trip's seconds run from the first clip's start to the
// last clip's end, each clip taking its own length. Turns a trip's second into a clip and a second in it
// and back, gives the places where one clip ends and the next begins, and moves by a number of seconds over
// those places. Knows nothing of widgets or files.
class TripTimeline {
public:
    struct Clip {
        QString key;
        double seconds = 0; // its length
    };
    // A place on the trip: which clip (0 is the first) and the second in it.
    struct Place {
        int clip = 0;
        double second = 0;
        bool operator==(const Place&) const = default;
    };

    TripTimeline() = default;
    // Clips without a length take none of the line; a length below 0 counts as 0.
    explicit TripTimeline(QList<Clip> clips);

    bool isEmpty() const { return m_clips.isEmpty(); }
    int count() const { return static_cast<int>(m_clips.size()); }
    const QList<Clip>& clips() const { return m_clips; }
    int indexOf(const QString& key) const;
    // Sets one clip's length (its engine learnt it); the places after it move.
    void setLength(int clip, double seconds);

    double total() const;
    double startOf(int clip) const;
    // The trip's second of a place (clamped to the clip).
    double tripSecond(const Place& place) const;
    // The place at a trip's second: the clip that holds it; a second on a boundary is the later clip's
    // start, the trip's end is the last clip's end.
    Place placeAt(double tripSecond) const;
    // The same for the end of a part: a second on a boundary is the earlier clip's end.
    Place placeBefore(double tripSecond) const;
    // `seconds` on from `from` (back when negative), over boundaries, kept within the trip.
    Place moved(const Place& from, double seconds) const;
    // Where each clip after the first starts, as a fraction of the total (for ticks on a bar).
    QList<double> boundaryFractions() const;

private:
    QList<Clip> m_clips;
    QList<double> m_starts; // each clip's start, and the total last
    void layOut();
};
