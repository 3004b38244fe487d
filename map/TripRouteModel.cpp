#include "TripRouteModel.h"

#include "BDTransUtil.h"
#include "NumberText.h"
#include "PlayListTrips.h"
#include "SpeedUnits.h"

#include <QVariantMap>

#include <algorithm>

namespace {

// A sample's position in the form of the page, in the datum of its tiles; none for a second without a
// position.
std::optional<QVariant> pagePoint(const TrackSample& sample, bool inChina, bool baidu) {
    const float lat = NumberText::parseLeadingFloat(sample.gpsLat);
    const float lgt = NumberText::parseLeadingFloat(sample.gpsLgt);
    if (lat == 0 || lgt == 0)
        return std::nullopt;
    if (!baidu) {
        if (inChina) {
            const auto gcj = BDTransUtil::wgs2gcjLat(NumberText::parseLeadingDouble(sample.gpsLat),
                                                     NumberText::parseLeadingDouble(sample.gpsLgt));
            return QVariantMap{{"lat", gcj[0]}, {"lng", gcj[1]}};
        }
        return QVariantMap{{"lat", lat}, {"lng", lgt}};
    }
    if (inChina) {
        const auto bd = BDTransUtil::wgs2bdLat(lat, lgt);
        return QVariantList{bd[0], bd[1]};
    }
    return QVariantList{lgt, lat};
}

// A position kept by a row (decimal degrees, WGS-84) in the form of the page, in the datum of its tiles.
QVariant pagePoint(const PlayListEntryBody::Position& position, bool inChina, bool baidu) {
    if (!baidu) {
        if (inChina) {
            const auto gcj = BDTransUtil::wgs2gcjLat(position.latitude, position.longitude);
            return QVariantMap{{"lat", gcj[0]}, {"lng", gcj[1]}};
        }
        return QVariantMap{{"lat", position.latitude}, {"lng", position.longitude}};
    }
    if (inChina) {
        const auto bd = BDTransUtil::wgs2bdLat(position.latitude, position.longitude);
        return QVariantList{bd[0], bd[1]};
    }
    return QVariantList{position.longitude, position.latitude};
}

// The first row with this key, as the play-list store answers for a key.
const PlayListEntry* firstWithKey(const PlayList* list, const QString& key) {
    if (!list)
        return nullptr;
    const auto found = std::find_if(list->begin(), list->end(),
                                    [&key](const PlayListEntry& entry) { return entry.path() == key; });
    return found != list->end() ? &*found : nullptr;
}

// The row's in-China flag; a key no row has counts as in China, as the store answers.
bool inChina(const PlayListEntry* row) {
    return row ? row->body().isInChina.value_or(false) : true;
}

} // namespace

TripRouteModel::TripRouteModel(TrackReader reader)
    : m_reader(std::move(reader)) {}

TripRouteModel::Clip TripRouteModel::clipOf(const QString& key, const TrackSamples* samples, bool inChina,
                                            bool baidu) {
    Clip clip{key, {}, {}, {}};
    for (std::size_t second = 0; samples && second < samples->size(); ++second) {
        if (const auto point = pagePoint(samples->at(second), inChina, baidu)) {
            clip.points.append(*point);
            clip.speeds.append(double(samples->at(second).spd) * SpeedUnits::kKmhFactor);
            clip.secondOfPoint.append(static_cast<int>(second));
        }
    }
    return clip;
}

void TripRouteModel::play(const QString& key, const PlayList* list, bool baidu) {
    clear();
    // The track is read once: a second read may fail or differ (the store reads it from disk each time).
    const auto samples = m_reader(key);
    const PlayListEntry* entry = firstWithKey(list, key);
    Clip own = clipOf(key, samples.get(), inChina(entry), baidu);
    // The playing file alone, unless it is a clip of a trip in the list.
    const auto row =
        entry ? std::optional<std::size_t>(static_cast<std::size_t>(entry - list->data())) : std::nullopt;
    const auto trip =
        row ? PlayListTrips::tripOf(PlayListTrips::group(PlayListTrips::clipsOf(*list)), *row) : std::nullopt;
    if (!trip) {
        m_clips.append(std::move(own));
        m_current = 0;
        return;
    }
    const std::size_t first = std::max(trip->firstRow, *row - std::min<std::size_t>(*row, kClipsEachSide));
    const std::size_t last = std::min(trip->lastRow, *row + kClipsEachSide);
    // The clips beyond those drawn still belong in the view: their ends, as their rows keep them (no track
    // is read for them).
    for (std::size_t i = trip->firstRow; i <= trip->lastRow; ++i) {
        if (i >= first && i <= last)
            continue;
        const PlayListEntry& other = list->at(i);
        if (const auto ends = other.body().fixEnds()) {
            m_extent.append(pagePoint(ends->first, inChina(&other), baidu));
            m_extent.append(pagePoint(ends->last, inChina(&other), baidu));
        }
    }
    for (std::size_t i = first; i <= last; ++i) {
        if (i == *row) {
            m_current = static_cast<int>(m_clips.size());
            m_clips.append(own);
            continue;
        }
        m_clips.append(neighbour(list->at(i).path().value_or(QString()), *list, baidu));
    }
}

TripRouteModel::Clip TripRouteModel::neighbour(const QString& key, const PlayList& list, bool baidu) {
    // The next clip of a drive draws the same neighbours: their routes are kept, for the map in use, while
    // the list keeps the row they were read from (a row added again may hold another track).
    const PlayListEntry* row = firstWithKey(&list, key);
    const QString kept = (baidu ? "baidu " : "google ") + key;
    if (const auto found = m_kept.constFind(kept);
        found != m_kept.cend() && row && &found->row.body() == &row->body())
        return found->clip;
    const auto samples = m_reader(key);
    Clip clip = clipOf(key, samples.get(), inChina(row), baidu);
    if (row) {
        if (m_kept.size() >= kKeptRoutes)
            m_kept.clear();
        m_kept.insert(kept, Kept{*row, clip});
    }
    return clip;
}

void TripRouteModel::clear() {
    m_clips.clear();
    m_current = -1;
    m_extent.clear();
}

TripRouteModel::Clip TripRouteModel::playing() const {
    return m_current >= 0 && m_current < m_clips.size() ? m_clips[m_current] : Clip{};
}

std::optional<TripRouteModel::Target> TripRouteModel::target(int clip, int point,
                                                             const PlayList* list) const {
    if (clip < 0 || clip >= m_clips.size() || point < 0 || point >= m_clips[clip].secondOfPoint.size())
        return std::nullopt;
    // Only a file that is still listed plays (the page may show a route a moment longer than its row).
    const QString& key = m_clips[clip].key;
    if (!firstWithKey(list, key))
        return std::nullopt;
    return Target{key, m_clips[clip].secondOfPoint[point]};
}
