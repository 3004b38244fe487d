#pragma once

#include "ChannelName.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

// Groups the clips of a card into moments: the files the cameras of one dash-cam (front, rear, inside)
// recorded at the same time, each moment with one main clip and at most one companion per other channel.
//
// 1. By name: clips whose names are the same moment (ChannelName::sameMoment: same folder, same base, two
//    different known channels) form one moment. Should a name occur twice on one channel (say, in two
//    letter cases), the first by path joins and the other is left over.
// 2. By time: moments and left-over clips, taken in order of recording time, join a moment that began at
//    most kMaxStartGapSeconds before when they bring no channel it already has, and when the two lengths
//    (from each one's first clip) overlap by more than half of the shorter one. A length of 0 is unknown
//    and counts as overlapping. Half of the shorter, not the longer: a rear clip that stopped early is still
//    that moment's rear. A clip joins the earliest moment that takes it.
// 3. The main clip is the first channel, in the order Front, Unknown, Rear, Inside, among the clips with
//    GPS, or among all of them when none has GPS: the front, unless only another channel has GPS. A lone
//    clip is its own moment's main.
//
// Moments come sorted by their main clip's recording time, then its path; clips without a valid time come
// after all others. Companions are in channel order. One sort and one sweep: about n log n for n clips.
// Pure; any thread.
class MomentGrouping {
public:
    static constexpr qint64 kMaxStartGapSeconds = 2;

    // One clip as the grouping needs it.
    struct Clip {
        QString path;
        ChannelName::Split name; // ChannelName::ofPath(path)
        QDateTime recorded;      // RecordingTime::recordingTimeOf
        double seconds = 0;      // its length; 0 when unknown
        bool hasGps = false;
    };
    // One moment: indexes into the clips given.
    struct Moment {
        qsizetype main = -1;
        QList<qsizetype> companions;
    };

    MomentGrouping() = delete;

    // Every clip lands in exactly one moment.
    static std::vector<Moment> group(const std::vector<Clip>& clips);
};
