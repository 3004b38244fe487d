/*
 * Keeps the seek bar's trip layout in step with the play list and the clip that plays. follow()
 * finds the clip's row, asks PlayListTrips for its trip and lays out that trip's rows. Each row
 * takes a length already read from its file, or else its record's seconds. Lengths not known yet
 * are then read on a one-thread pool. lengthsRead() gets the results back on this object's thread
 * through a queued call. Each change to the layout emits changed() so the bar is drawn again.
 */
#include "TripBar.h"

#include "MediaTrackReader.h"
#include "MyCache.h"
#include "PlayListTrips.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QAction>
#include <QKeySequence>

TripBar::TripBar(QObject* parent)
    : QObject(parent) {
    // One thread runs the reads one after another, in the order they were queued.
    m_pool.setMaxThreadCount(1);
    m_action = new QAction(tr("Trip Timeline"), this);
    m_action->setIconText(tr("Trip"));
    m_action->setCheckable(true);
    m_action->setShortcut(QKeySequence(Qt::Key_T));
    m_action->setToolTip(tr("Trip timeline: the seek bar spans the whole trip (T)"));
    m_action->setChecked(SettingsStore::shared().value(SettingsKeys::kTripTimeline).toBool());
    connect(m_action, &QAction::toggled, this, [this](bool on) {
        SettingsStore::shared().setValue(SettingsKeys::kTripTimeline, on);
        emit changed();
    });
}

TripBar::~TripBar() {
    // Reads queued but not yet started are dropped; only a read already running is waited for.
    m_pool.clear();
    m_pool.waitForDone(); // its reads report to this object
}

bool TripBar::isOn() const {
    return m_action->isChecked();
}

void TripBar::clear() {
    m_timeline = {};
    m_playing = -1;
    emit changed();
}

void TripBar::follow(const QString& key) {
    m_timeline = {};
    m_playing = -1;
    const auto list = MyCache::playList();
    m_list = list;
    std::optional<std::size_t> row;
    // The first row whose path matches wins; a null list gives no row, so the timeline stays
    // empty.
    for (std::size_t i = 0; list && i < list->size() && !row; ++i) {
        if ((*list)[i].path() == key)
            row = i;
    }
    if (row) {
        const std::vector<PlayListTrips::Clip> clips = PlayListTrips::clipsOf(*list);
        if (const auto trip = PlayListTrips::tripOf(PlayListTrips::group(clips), *row)) {
            QList<TripTimeline::Clip> laid;
            for (std::size_t i = trip->firstRow; i <= trip->lastRow; ++i) {
                const QString clipKey = (*list)[i].path().value_or(QString());
                // A length read from the file before wins over the record's seconds.
                laid.append({clipKey, m_lengths.value(clipKey, static_cast<double>(clips[i].seconds))});
            }
            m_timeline = TripTimeline(laid);
            m_playing = m_timeline.indexOf(key);
            readLengths();
        }
    }
    emit changed();
}

void TripBar::followListChanges(const QString& key) {
    const auto list = MyCache::playList();
    // Compares the list objects themselves. Only a new list lays the trip out again; an expired
    // weak pointer locks to null, so any live list then counts as new.
    if (list && list != m_list.lock())
        follow(key);
}

void TripBar::setPlayingLength(double seconds) {
    // Ignored while no trip clip plays, and for lengths of 0 or less.
    if (m_playing < 0 || seconds <= 0)
        return;
    m_timeline.setLength(m_playing, seconds);
    emit changed();
}

// The lengths not read yet, on the worker; a later trip's read waits behind an earlier one's.
void TripBar::readLengths() {
    QList<QString> keys;
    for (const TripTimeline::Clip& clip : m_timeline.clips()) {
        if (!m_lengths.contains(clip.key))
            keys << clip.key;
    }
    if (keys.isEmpty())
        return;
    // The task captures this; the destructor's wait keeps it from outliving the object. Results go
    // back queued, so m_lengths is only touched on this object's thread.
    m_pool.start([this, keys] {
        QHash<QString, double> lengths;
        for (const QString& key : keys)
            lengths.insert(key, MediaTrackReader::length(MyCache::localPathBytes(key)));
        QMetaObject::invokeMethod(
            this, [this, lengths] { lengthsRead(lengths); }, Qt::QueuedConnection);
    });
}

void TripBar::lengthsRead(const QHash<QString, double>& lengths) {
    bool moved = false;
    for (auto it = lengths.begin(); it != lengths.end(); ++it) {
        if (it.value() <= 0)
            continue; // unreadable: its records' seconds stand
        m_lengths.insert(it.key(), it.value());
        const int clip = m_timeline.indexOf(it.key());
        // The playing clip keeps the engine's length from setPlayingLength(); its read length is
        // only cached.
        if (clip >= 0 && clip != m_playing) {
            m_timeline.setLength(clip, it.value());
            moved = true;
        }
    }
    if (moved)
        emit changed();
}
