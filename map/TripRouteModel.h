#pragma once

#include "PlayListEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// The routes the map draws for the playing clip: its own alone, or, when it is one clip of a trip in the
// play list (PlayListTrips), every clip of the trip around it, each in the form of the page in use. Other
// clips' routes are kept for the next clip of the same drive while their row in the list stays the same
// row. Tracks are read through the reader given; a read that fails gives a clip without points. Knows
// nothing of the page or of widgets; main thread.
class TripRouteModel {
public:
    // The most clips of a trip drawn around the one that plays, on either side (half an hour of three-minute
    // clips), and how many other clips' routes are kept for the next switch within the trip.
    static constexpr std::size_t kClipsEachSide = 10;
    static constexpr qsizetype kKeptRoutes = 4 * kClipsEachSide;

    // One clip: its file key, its points in the page's form, its speeds in km/h and the second of each
    // point (seconds without a position draw no point).
    struct Clip {
        QString key;
        QVariantList points;
        QVariantList speeds;
        QList<int> secondOfPoint;
    };
    // What a click on a drawn point plays: the clip's file key and the second of the point.
    struct Target {
        QString key;
        int second = 0;
    };

    // A file's track by its key; null when it cannot be read.
    using TrackReader = std::function<std::shared_ptr<const TrackSamples>(const QString& key)>;

    explicit TripRouteModel(TrackReader reader);

    // A clip from its samples (null: no points) for the Google (false) or Baidu (true) page, in the datum
    // of its tiles.
    static Clip clipOf(const QString& key, const TrackSamples* samples, bool inChina, bool baidu);

    // Reads the playing clip's track (once) and assembles its trip from the rows of `list` (null: no
    // list), for the Google (false) or Baidu (true) page. A clip no row has is drawn alone.
    void play(const QString& key, const PlayList* list, bool baidu);
    // No clip plays: nothing is drawn.
    void clear();

    // The clips drawn, in the list's order (one for a lone clip, none when nothing plays), and which of
    // them plays (-1 when none).
    const QList<Clip>& clips() const { return m_clips; }
    int current() const { return m_current; }
    // The playing clip's own route (empty when nothing plays).
    Clip playing() const;
    // Where the trip's clips that are not drawn (those more than kClipsEachSide from the playing one) begin
    // and end, in the page's form, so that the view can hold the whole trip: each one's first and last
    // position as its row keeps them. Empty when every clip of the trip is drawn, or none plays.
    const QVariantList& extent() const { return m_extent; }
    // What a click on point `point` of drawn clip `clip` plays; none for indexes not drawn, or a file that
    // `list` no longer has.
    std::optional<Target> target(int clip, int point, const PlayList* list) const;

private:
    // A neighbour's route, kept from the list's row its track was read from.
    struct Kept {
        PlayListEntry row; // holds its body, whose address tells the row apart from a later one
        Clip clip;
    };
    Clip neighbour(const QString& key, const PlayList& list, bool baidu);

    TrackReader m_reader;
    QList<Clip> m_clips;
    int m_current = -1;
    QVariantList m_extent;
    QHash<QString, Kept> m_kept; // by map and file key
};
