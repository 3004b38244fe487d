/*
 * Groups clips in two passes over indexes into the caller's vector. First, clips are bucketed by
 * folder and case-folded base in path order. In each bucket the first clip of every known channel
 * forms one group, and Unknown or repeated channels become groups of one. Then the groups, sorted
 * by time, are swept once: a timed seed absorbs later timed groups within the start gap that share
 * no channel bit and overlap enough. Surviving groups become moments through momentOf() and are
 * sorted by their main clip.
 */
#include "MomentGrouping.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

using Channel = ChannelName::Channel;
using Clip = MomentGrouping::Clip;

// Channels in the order the main is chosen in, as bits of a moment's set.
int rankOf(Channel channel) {
    switch (channel) {
    case Channel::Front:
        return 0;
    case Channel::Unknown:
        return 1;
    case Channel::Rear:
        return 2;
    case Channel::Inside:
        return 3;
    }
    return 1;
}

unsigned bitOf(Channel channel) {
    // Ranks 0-3 give bits 1, 2, 4 and 8, so a group's channels fit in one mask, and two groups
    // clash when their masks share a bit.
    return 1U << rankOf(channel);
}

// A moment while it is being built; its time and length are those of its first clip.
struct Group {
    QList<qsizetype> members;
    unsigned channels = 0;
    bool timed = false;
    qint64 startMs = 0;
    double seconds = 0;
    bool absorbed = false;
};

// Needs at least one member. Time and length come from the first member, so paired members are
// sorted by time before this call.
Group groupOf(const std::vector<Clip>& clips, QList<qsizetype> members) {
    Group group;
    for (const qsizetype member : members)
        group.channels |= bitOf(clips[member].name.channel);
    const Clip& first = clips[members.front()];
    group.timed = first.recorded.isValid();
    group.startMs = group.timed ? first.recorded.toMSecsSinceEpoch() : 0;
    group.seconds = first.seconds;
    group.members = std::move(members);
    return group;
}

bool overlapEnough(const Group& a, const Group& b) {
    if (a.seconds <= 0 || b.seconds <= 0)
        return true;
    const double startA = static_cast<double>(a.startMs) / 1000.0;
    const double startB = static_cast<double>(b.startMs) / 1000.0;
    // A at 0 s for 10 s and B at 2 s for 3 s: the overlap is min(10, 5) − 2 = 3, which exceeds
    // 1.5, so true. Had A lasted 2 s, the overlap would be 0, so false.
    const double overlap = std::min(startA + a.seconds, startB + b.seconds) - std::max(startA, startB);
    return overlap > std::min(a.seconds, b.seconds) / 2.0;
}

// The order clips are compared in: by channel, then path.
bool channelOrder(const std::vector<Clip>& clips, qsizetype a, qsizetype b) {
    const int rankA = rankOf(clips[a].name.channel);
    const int rankB = rankOf(clips[b].name.channel);
    return rankA != rankB ? rankA < rankB : clips[a].path < clips[b].path;
}

MomentGrouping::Moment momentOf(const std::vector<Clip>& clips, QList<qsizetype> members) {
    std::sort(members.begin(), members.end(),
              [&clips](qsizetype a, qsizetype b) { return channelOrder(clips, a, b); });
    const auto withGps = std::find_if(members.begin(), members.end(),
                                      [&clips](qsizetype member) { return clips[member].hasGps; });
    // The main is the first GPS clip by channel rank, else the first clip by rank. Erasing it
    // leaves the companions in channel order.
    const auto main = withGps != members.end() ? withGps : members.begin();
    MomentGrouping::Moment moment;
    moment.main = *main;
    members.erase(main);
    moment.companions = std::move(members);
    return moment;
}

// Recording time (untimed last), then path.
bool timeOrder(const std::vector<Clip>& clips, qsizetype a, qsizetype b) {
    const QDateTime& timeA = clips[a].recorded;
    const QDateTime& timeB = clips[b].recorded;
    if (timeA.isValid() != timeB.isValid())
        return timeA.isValid();
    if (timeA.isValid() && timeA != timeB)
        return timeA < timeB;
    return clips[a].path < clips[b].path;
}

} // namespace

std::vector<MomentGrouping::Moment> MomentGrouping::group(const std::vector<Clip>& clips) {
    // By name: one bucket per folder and base, its clips in path order so that duplicates settle the same
    // way every time.
    std::vector<qsizetype> byPath(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i)
        byPath[i] = static_cast<qsizetype>(i);
    std::sort(byPath.begin(), byPath.end(),
              [&clips](qsizetype a, qsizetype b) { return clips[a].path < clips[b].path; });

    QHash<QString, QList<qsizetype>> buckets;
    QList<QString> bucketOrder;
    for (const qsizetype index : byPath) {
        const ChannelName::Split& name = clips[index].name;
        QString key = name.folder + u'\n' + name.base.toCaseFolded();
        auto bucket = buckets.find(key);
        if (bucket == buckets.end()) {
            // QHash has no defined order, so bucketOrder keeps the buckets in the path order of
            // their first clip.
            bucketOrder.push_back(key);
            bucket = buckets.insert(key, {});
        }
        bucket->push_back(index);
    }

    std::vector<Group> groups;
    groups.reserve(clips.size());
    for (const QString& key : std::as_const(bucketOrder)) {
        QList<qsizetype> paired;
        unsigned channels = 0;
        for (const qsizetype index : std::as_const(buckets[key])) {
            const Channel channel = clips[index].name.channel;
            // Unknown channels never pair by name, and a second clip of a channel already taken is
            // left over, to be placed by time.
            if (channel != Channel::Unknown && (channels & bitOf(channel)) == 0) {
                channels |= bitOf(channel);
                paired.push_back(index);
            } else {
                groups.push_back(groupOf(clips, {index}));
            }
        }
        if (!paired.isEmpty()) {
            std::sort(paired.begin(), paired.end(),
                      [&clips](qsizetype a, qsizetype b) { return timeOrder(clips, a, b); });
            groups.push_back(groupOf(clips, std::move(paired)));
        }
    }

    // By time: a sweep over the groups in time order; each looks ahead only as far as the start gap allows.
    std::sort(groups.begin(), groups.end(), [&clips](const Group& a, const Group& b) {
        // Untimed groups sort last; the inner loop's stop at the first untimed group relies on
        // that.
        return timeOrder(clips, a.members.front(), b.members.front());
    });
    constexpr qint64 kMaxGapMs = kMaxStartGapSeconds * 1000;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        Group& seed = groups[i];
        if (seed.absorbed || !seed.timed)
            continue;
        for (std::size_t j = i + 1; j < groups.size() && groups[j].timed; ++j) {
            Group& other = groups[j];
            // Starts ascend, so the first group past the gap ends the look-ahead: a seed at 10 000
            // ms stops at a group starting at 12 001 ms.
            if (other.startMs - seed.startMs > kMaxGapMs)
                break;
            // The seed's mask grows as it absorbs, but its start and length stay those of its
            // first clip.
            if (other.absorbed || (other.channels & seed.channels) != 0 || !overlapEnough(seed, other))
                continue;
            seed.members.append(other.members);
            seed.channels |= other.channels;
            other.absorbed = true;
        }
    }

    std::vector<Moment> moments;
    moments.reserve(groups.size());
    for (Group& group : groups) {
        if (!group.absorbed)
            moments.push_back(momentOf(clips, std::move(group.members)));
    }
    std::sort(moments.begin(), moments.end(),
              [&clips](const Moment& a, const Moment& b) { return timeOrder(clips, a.main, b.main); });
    return moments;
}
