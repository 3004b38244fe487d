#pragma once

#include "PlayListEntry.h"
#include "TripTimeline.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

class QAction;

// The seek bar's trip mode. While it is on and the clip that plays is one of a trip in the play list, the
// bar spans the whole trip: this keeps that trip's clips laid end to end (TripTimeline) and which of them
// plays. The clips' lengths are read from their files on a worker of its own, each file once; the seconds
// their rows' records span stand for them until then. The choice is remembered.
class TripBar : public QObject {
    Q_OBJECT
public:
    explicit TripBar(QObject* parent = nullptr);
    ~TripBar() override;

    // "Trip Timeline": checkable; the transport bar's button and the View menu show it.
    QAction* action() const { return m_action; }
    bool isOn() const;

    // The clip `key` opens: its trip is laid out (none when it is in no trip, or not in the list).
    void follow(const QString& key);
    // The play list changed since (rows removed, added, sorted): the trip of `key` is laid out again.
    void followListChanges(const QString& key);
    // The playing clip's engine knows its length.
    void setPlayingLength(double seconds);
    // No clip plays.
    void clear();

    // The bar spans the trip: on, and the playing clip is one of a trip.
    bool spansTrip() const { return isOn() && m_playing >= 0; }
    const TripTimeline& timeline() const { return m_timeline; }
    int playing() const { return m_playing; }

signals:
    // Turned on or off, another trip, or its lengths changed: the bar is drawn again.
    void changed();

private:
    void readLengths();
    void lengthsRead(const QHash<QString, double>& lengths);

    QAction* m_action = nullptr;
    TripTimeline m_timeline;
    int m_playing = -1;
    QHash<QString, double> m_lengths;     // by file key, as read from the files
    std::weak_ptr<const PlayList> m_list; // the list the trip was laid out from
    QThreadPool m_pool;
};
