/*
 * Serves the play list's rows to a table view, working out each role's value on demand in data()
 * from the entry in m_list and from the model's own state: the marked row, the selection, the
 * trips grouped from the list and the keys of folded trips. setPlayList() resets the model,
 * regroups the trips, drops folds whose clip no longer starts a trip, and then hands a copy of the
 * list to the shared PlayListEvents worker. The worker's found() signal, a change of event
 * thresholds and a change in UnplayableFiles each lead to a repaint of the affected role. Event
 * counts come from the worker's memory alone.
 */
#include "PlayListModel.h"

#include "AppManager.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "NumberText.h"
#include "PlayListEvents.h"
#include "RowChannels.h"
#include "SpeedUnits.h"
#include "TimeFormatUtils.h"
#include "UnplayableFiles.h"

#include <QUrl>

PlayListModel::PlayListModel(QObject* parent)
    : QAbstractListModel(parent) {
    // Events are found off the main thread (for the rows read back at start, and for every row once the
    // thresholds change); the rows show their counts as they come.
    connect(&PlayListEvents::shared(), &PlayListEvents::found, this, [this] {
        // found() does not say which rows gained events, so the count role of every row is
        // repainted; with no rows, index(rowCount() - 1) would be index(-1), hence the guard.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {EventCountRole});
    });
    // New thresholds send the whole list again; the worker skips rows whose events are already
    // known for the thresholds in force.
    NotificationCenter::defaultCenter().addObserver(NotificationNames::kEventThresholds, this,
                                                    [this](const QVariant&) { findEvents(); });
    connect(&UnplayableFiles::shared(), &UnplayableFiles::changed, this, [this](const QString& key) {
        // A key may sit on more than one row, so every row with it is repainted, one signal per
        // matching row.
        for (std::size_t row = 0; row < m_list.size(); ++row) {
            if (m_list[row].path() == key)
                emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)),
                                 {UnplayableRole, Qt::ToolTipRole});
        }
    });
}

void PlayListModel::setPlayList(PlayList list, qint64 markedRow) {
    beginResetModel();
    m_list = std::move(list);
    m_marked = markedRow;
    // The trips are regrouped before endResetModel(), so that a view asking for the trip roles
    // right after the reset sees the new grouping.
    m_trips = PlayListTrips::group(PlayListTrips::clipsOf(m_list));
    // A fold is forgotten once its clip no longer starts a trip (removed, or the trip split), so that a
    // trip formed later is not found folded.
    if (!m_folded.isEmpty()) {
        QSet<QString> starts;
        for (const PlayListTrips::Trip& trip : m_trips)
            starts.insert(m_list[trip.firstRow].path().value_or(QString()));
        // For example, folds {a, b} with trips now starting at a and c leave {a}. A first row
        // without a path counts under the empty string.
        m_folded.intersect(starts);
    }
    endResetModel();
    // Runs after the reset, and its request replaces any request the worker is still busy with.
    findEvents();
}

void PlayListModel::findEvents() {
    // The worker gets its own copy of the list, so a later setPlayList() does not change the rows
    // it is walking through.
    if (!m_list.empty())
        PlayListEvents::shared().find(std::make_shared<const PlayList>(m_list));
}

void PlayListModel::toggleTrip(int firstRow) {
    // Clamping to 0 keeps a negative row from turning into a huge size_t; the check below then
    // turns such a row away.
    const auto trip = PlayListTrips::tripOf(m_trips, static_cast<std::size_t>(std::max(firstRow, 0)));
    // Only the first row of a trip toggles its fold; any other row, or a row outside every trip,
    // does nothing.
    if (firstRow < 0 || !trip || trip->firstRow != static_cast<std::size_t>(firstRow))
        return;
    const QString key = m_list[trip->firstRow].path().value_or(QString());
    // QSet::remove() reports whether the key was there: a folded trip is unfolded, and otherwise
    // it is folded.
    if (!m_folded.remove(key))
        m_folded.insert(key);
    // The fold state is read from every row of the trip, so the whole range is repainted.
    emit dataChanged(index(firstRow), index(static_cast<int>(trip->lastRow)), {TripCollapsedRole});
}

bool PlayListModel::isFolded(int row) const {
    if (row < 0 || m_folded.isEmpty())
        return false;
    const auto trip = PlayListTrips::tripOf(m_trips, static_cast<std::size_t>(row));
    // The first row stays visible as the trip's heading, so it is never reported as folded.
    return trip && trip->firstRow != static_cast<std::size_t>(row) &&
           m_folded.contains(m_list[trip->firstRow].path().value_or(QString()));
}

QString PlayListModel::tripHeaderText(const PlayListTrips::Trip& trip, int speedType) {
    // Kilometres from knots via km/h, miles the way the dashboard counts them (mph per knot).
    const double distance = trip.distanceKm / SpeedUnits::kKmhFactor * SpeedUnits::factor(speedType);
    // Any speed type other than km/h is shown in miles.
    const QString unit = speedType == AppManager::kSpeedKmh ? "km" : "mi";
    return tr("Trip · %1 clips · %2 · %3")
        .arg(trip.clipCount())
        .arg(TimeFormatUtils::stringFromSeconds(static_cast<std::int32_t>(trip.durationSeconds)))
        .arg(QString::fromStdString(NumberText::formatFixed(distance, 1)) + " " + unit);
}

void PlayListModel::setSelectedRows(const QList<int>& rows) {
    m_selected = rows;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

int PlayListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.size());
}

QString PlayListModel::fileName(const QString& key) {
    return QUrl::fromPercentEncoding(key.section('/', -1).toUtf8());
}

QString PlayListModel::sizeText(float megabytes) {
    return QString::fromStdString(NumberText::formatFixed(megabytes, 1)) + "M";
}

QString PlayListModel::gpsText(const PlayListEntry& entry) {
    // Each sample counts as one second of track.
    const std::size_t seconds = entry.body().sampleCount();
    if (seconds == 0)
        return tr("no GPS");
    // Only a fix count known to be zero means "no fix"; an unknown count (nullopt) falls through
    // to the length.
    if (entry.body().fixCount() == std::optional<std::size_t>(0))
        return tr("no fix");
    if (seconds < 60)
        return tr("%1 s GPS").arg(seconds);
    // Minutes and seconds, with hours once there are any: "3:00 GPS", "1:02:00 GPS".
    const std::size_t hours = seconds / 3600;
    // For example, 3725 samples give 1 hour, 2 minutes and "05", so the text is "1:02:05 GPS"; 185
    // samples give "3:05 GPS".
    const std::size_t minutes = seconds / 60 % 60;
    const QString rest = QString("%1").arg(seconds % 60, 2, 10, QChar('0'));
    const QString length = hours > 0
                               ? QString("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QChar('0')).arg(rest)
                               : QString("%1:%2").arg(minutes).arg(rest);
    return tr("%1 GPS").arg(length);
}

QString PlayListModel::recordTimeText(const QString& isoUtc) {
    return TimeFormatUtils::localRecordTime(isoUtc);
}

QVariant PlayListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const PlayListEntry& entry = m_list.at(static_cast<std::size_t>(index.row()));
    const PlayListEntryBody& body = entry.body();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return fileName(entry.path().value_or(QString()));
    case Qt::ToolTipRole: {
        // toLocalFile() turns a file URL key into a local path; a key that is not a file URL gives
        // an empty first line.
        const QString file = QUrl(entry.path().value_or(QString())).toLocalFile();
        // The path, then the two dates the row shows: when the camera recorded it and when it was added.
        QStringList lines{file};
        // recordTimeText() returns an empty string for text that is not such a time, and the line
        // is then left out.
        const QString recorded = body.recordTime ? recordTimeText(*body.recordTime) : QString();
        if (!recorded.isEmpty())
            lines.append(tr("Recorded %1").arg(recorded));
        if (body.fileTime && !body.fileTime->isEmpty())
            lines.append(tr("Added %1").arg(*body.fileTime));
        if (UnplayableFiles::shared().contains(entry.path().value_or(QString())))
            lines.append(tr("Could not be played"));
        return lines.join('\n');
    }
    case KeyRole:
        return entry.path().value_or(QString());
    case TimeRole:
        return body.fileTime ? QVariant(*body.fileTime) : QVariant();
    case SizeRole:
        return body.fileSize ? QVariant(sizeText(*body.fileSize)) : QVariant();
    case GpsRole:
        return gpsText(entry);
    case HasGpsRole:
        // A track whose fix count is unknown still counts as having GPS; only a count known to be
        // zero does not.
        return body.sampleCount() > 0 && body.fixCount() != std::optional<std::size_t>(0);
    case EventCountRole: {
        // From memory only: a painted row never reads its track nor looks for events.
        if (!body.hasSamples())
            return 0;
        const std::optional<int> count = PlayListEvents::shared().count(entry.path().value_or(QString()));
        // count() ignores the thresholds, so after they change a row keeps showing its old count
        // until the worker replaces it.
        return count ? QVariant(*count) : QVariant();
    }
    case RecordTimeRole: {
        const QString text = body.recordTime ? recordTimeText(*body.recordTime) : QString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case TripHeaderRole:
    case TripCollapsedRole: {
        const auto trip = PlayListTrips::tripOf(m_trips, static_cast<std::size_t>(index.row()));
        // Rows other than a trip's first get no heading and no fold state.
        if (!trip || trip->firstRow != static_cast<std::size_t>(index.row()))
            return {};
        if (role == TripCollapsedRole)
            return m_folded.contains(entry.path().value_or(QString()));
        return tripHeaderText(*trip, AppManager::sharedManager().speedType());
    }
    case UnplayableRole:
        return UnplayableFiles::shared().contains(entry.path().value_or(QString()));
    case ChannelsRole: {
        const QString caption = RowChannels::caption(entry);
        return caption.isEmpty() ? QVariant() : QVariant(caption);
    }
    case OriginRole:
        return static_cast<int>(RowChannels::originOf(entry));
    case MarkedRole:
        // m_marked is a row index, as given to setPlayList(), not a database id.
        return index.row() == m_marked;
    case SelectedRole:
        // QList::contains() is a linear scan of the selection for each painted row.
        return m_selected.contains(index.row());
    default:
        return {};
    }
}
