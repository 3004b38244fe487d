/*
 * Builds caption lines for one second of a cached clip: the local record time, then the speed and
 * position from that second's GPS sample, each left out when the cache lacks it.
 */
#include "SnapshotCaption.h"

#include "AppManager.h"
#include "AppResources.h"
#include "MyCache.h"
#include "SpeedUnits.h"
#include "TimeFormatUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

QStringList SnapshotCaption::lines(const QString& key, double seconds) {
    QStringList lines;
    // Negative seconds count as 0 and fractions are dropped: 12.7 reads sample 12, and with only
    // 12 samples no speed or position line follows.
    const auto second = static_cast<std::int64_t>(std::max(0.0, seconds));
    if (const std::optional<QString> recorded = MyCache::recordTime(key)) {
        const QString time = TimeFormatUtils::localRecordTime(*recorded, second);
        if (!time.isEmpty())
            lines << time;
    }
    const auto samples = MyCache::findGpsDatas(key);
    if (samples && second < static_cast<std::int64_t>(samples->size())) {
        const TrackSample& sample = samples->at(static_cast<std::size_t>(second));
        const int speedType = AppManager::sharedManager().speedType();
        // Scaled to the unit in force, then rounded to a whole number.
        const long shown = std::lround(static_cast<float>(sample.spd * SpeedUnits::factor(speedType)));
        lines << QString::number(shown) + " " +
                     AppResources::localized(speedType == AppManager::kSpeedKmh ? "km_speedUnit"
                                                                                : "mph_speedUnit");
        if (PlayListEntryBody::hasPosition(sample))
            lines << QString::fromStdString(sample.gpsLat) + ", " + QString::fromStdString(sample.gpsLgt);
    }
    return lines;
}
