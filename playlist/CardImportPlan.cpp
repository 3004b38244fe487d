/*
 * Turns scanned card files into reading groups, and then into rows, by handing MomentGrouping the
 * clips built from them. readingGroups groups the files before any facts are known; pairingTime
 * keeps name times and modification times in separate eras so the two never pair. rows groups one
 * reading group again with the facts read, maps each moment's positions back to file indexes, and
 * picks the row's origin and recording time. plan runs both steps over every group. All orderings
 * go through earlier: valid times first, then by time, then by path.
 */
#include "CardImportPlan.h"

#include "MomentGrouping.h"
#include "RecordingTime.h"

#include <algorithm>

namespace {

// Names and modification times are two clocks; each is moved into an era of its own before the grouping
// pairs clips by time, so that no clip is paired with another by a time from the other clock.
constexpr qint64 kModifiedEraDays = 1'000'000;

QDateTime pairingTime(const CardScanner::Found& file) {
    if (const auto named = RecordingTime::fromFileName(file.path))
        return *named;
    // 1,000,000 days is about 2,738 years, far beyond any time a file name carries, so no
    // modification time falls near a name time.
    return file.modified.isValid() ? file.modified.addDays(kModifiedEraDays) : QDateTime();
}

// The time a group is read in the order of: the name's, else the modification time.
QDateTime readingTime(const CardScanner::Found& file) {
    if (const auto named = RecordingTime::fromFileName(file.path))
        return *named;
    // Reading order uses the modification time as it is, without the era shift, so files with and
    // without name times interleave by time.
    return file.modified;
}

bool earlier(const QDateTime& a, const QDateTime& b, const QString& pathA, const QString& pathB) {
    // A valid time comes before an invalid one; for example, a file with a time is read before one
    // without.
    if (a.isValid() != b.isValid())
        return a.isValid();
    if (a.isValid() && a != b)
        return a < b;
    // Equal times, or two invalid ones, fall back to the path.
    return pathA < pathB;
}

MomentGrouping::Clip clipOf(const CardScanner::Found& file, const CardImportPlan::Facts& facts) {
    MomentGrouping::Clip clip;
    clip.path = file.path;
    clip.name = ChannelName::ofPath(file.path);
    clip.recorded = pairingTime(file);
    clip.seconds = facts.seconds;
    clip.hasGps = facts.hasGps;
    return clip;
}

} // namespace

QString CardImportPlan::channelText(ChannelName::Channel channel) {
    switch (channel) {
    case ChannelName::Channel::Front:
        return QStringLiteral("F");
    case ChannelName::Channel::Rear:
        return QStringLiteral("R");
    case ChannelName::Channel::Inside:
        return QStringLiteral("I");
    case ChannelName::Channel::Unknown:
        break;
    }
    return {};
}

RowChannels::Origin CardImportPlan::originOf(const QList<ClipOrigin::Kind>& kinds) {
    // Locked takes precedence over Parking. For example, {Driving, Parking, Locked} gives Locked.
    if (kinds.contains(ClipOrigin::Kind::Locked))
        return RowChannels::Origin::Locked;
    if (kinds.contains(ClipOrigin::Kind::Parking))
        return RowChannels::Origin::Parking;
    return RowChannels::Origin::Driving;
}

std::vector<QList<qsizetype>> CardImportPlan::readingGroups(const Files& files) {
    std::vector<MomentGrouping::Clip> clips;
    clips.reserve(static_cast<std::size_t>(files.size()));
    for (const CardScanner::Found& file : files)
        clips.push_back(clipOf(file, Facts{})); // lengths unknown: any two near in time may be one moment
    std::vector<QList<qsizetype>> groups;
    for (const MomentGrouping::Moment& moment : MomentGrouping::group(clips)) {
        // The main clip and its companions, sorted ascending, so front() is the group's lowest
        // file index.
        QList<qsizetype> group{moment.main};
        group += moment.companions;
        std::sort(group.begin(), group.end());
        groups.push_back(std::move(group));
    }
    // Groups are ordered by their lowest-indexed file; the stable sort keeps grouping order on
    // ties.
    std::stable_sort(groups.begin(), groups.end(),
                     [&files](const QList<qsizetype>& a, const QList<qsizetype>& b) {
                         const CardScanner::Found& fa = files[a.front()];
                         const CardScanner::Found& fb = files[b.front()];
                         return earlier(readingTime(fa), readingTime(fb), fa.path, fb.path);
                     });
    return groups;
}

std::vector<CardImportPlan::Row> CardImportPlan::rows(const Files& files, const QList<qsizetype>& group,
                                                      const std::vector<Facts>& facts) {
    std::vector<MomentGrouping::Clip> clips;
    for (const qsizetype index : group) {
        const std::size_t at = static_cast<std::size_t>(index);
        // A file whose index lies beyond facts gets the default Facts, as if it had not been read.
        clips.push_back(clipOf(files[index], at < facts.size() ? facts[at] : Facts{}));
    }
    std::vector<Row> rows;
    for (const MomentGrouping::Moment& moment : MomentGrouping::group(clips)) {
        Row row;
        // Moment indexes are positions within the group. For example, group {4, 7, 9} with
        // moment.main 1 gives file 7.
        row.main = group[moment.main];
        QList<ClipOrigin::Kind> kinds{files[row.main].origin};
        for (const qsizetype companion : moment.companions) {
            row.companions << group[companion];
            kinds << files[group[companion]].origin;
        }
        row.origin = originOf(kinds);
        const CardScanner::Found& main = files[row.main];
        const std::size_t at = static_cast<std::size_t>(row.main);
        // The first GPS time is passed on only when facts covers the main file.
        row.recorded = RecordingTime::recordingTimeOf(at < facts.size() ? facts[at].firstGps : std::nullopt,
                                                      main.path, main.modified);
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [&files](const Row& a, const Row& b) {
        return earlier(a.recorded, b.recorded, files[a.main].path, files[b.main].path);
    });
    return rows;
}

std::vector<CardImportPlan::Row> CardImportPlan::plan(const Files& files, const std::vector<Facts>& facts) {
    std::vector<Row> all;
    for (const QList<qsizetype>& group : readingGroups(files)) {
        for (Row& row : rows(files, group, facts))
            all.push_back(std::move(row));
    }
    // Rows from different groups may interleave in time, so the whole card is sorted once more.
    std::stable_sort(all.begin(), all.end(), [&files](const Row& a, const Row& b) {
        return earlier(a.recorded, b.recorded, files[a.main].path, files[b.main].path);
    });
    return all;
}
