/*
 * Maps the MPRIS player interface onto the VideoViewController: methods call its commands and
 * property getters read its state. announceChanges compares a snapshot of six properties with the
 * last one sent and emits PropertiesChanged only for those that differ. When a controller is
 * given, the constructor connects its signals and its playback session's signals to
 * announceChanges and takes the first snapshot. Track ids are numbered per distinct URL inside
 * playingUrl, which most getters call, so reading a property can advance the number. m_playing and
 * m_volume hold what the controller last showed instead of being queried.
 */
#include "MprisPlayerAdaptor.h"

#include "MyCache.h"
#include "PlaybackSession.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "TransportBar.h"
#include "VideoViewController.h"

#include <QDBusMessage>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* kTrackPrefix = "/org/kestrun/player/track/";
// The rates of the speed popup, slowest first.
constexpr std::array<double, 5> kRates{0.25, 0.5, 1.0, 2.0, 4.0};
constexpr double kMicroseconds = 1e6;

// Rounds to the nearest microsecond: 1.5 s gives 1500000, and 0.0000004 s gives 0.
qlonglong microseconds(double seconds) {
    return static_cast<qlonglong>(std::llround(seconds * kMicroseconds));
}

} // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* parent, VideoViewController* video,
                                       const QDBusConnection& bus, Opener open)
    : QDBusAbstractAdaptor(parent)
    , m_video(video)
    , m_bus(bus)
    , m_open(std::move(open))
    , m_volume(SettingsStore::shared().floatValue(SettingsKeys::kVolume)) {
    // Without a video controller nothing is connected and no snapshot is taken, so m_announced
    // stays empty.
    if (!video)
        return;
    connect(video, &VideoViewController::playingShown, this, [this](bool playing) {
        m_playing = playing;
        announceChanges();
    });
    connect(video, &VideoViewController::volumeShown, this, [this](double volume) {
        m_volume = volume;
        announceChanges();
    });
    connect(video, &VideoViewController::rateApplied, this, &MprisPlayerAdaptor::announceChanges);
    connect(video->loopButton(), &QToolButton::toggled, this, &MprisPlayerAdaptor::announceChanges);
    PlaybackSession* session = video->session();
    connect(session, &PlaybackSession::started, this, &MprisPlayerAdaptor::announceChanges);
    connect(session, &PlaybackSession::durationChanged, this, &MprisPlayerAdaptor::announceChanges);
    connect(session, &PlaybackSession::failed, this, &MprisPlayerAdaptor::announceChanges);
    connect(session, &PlaybackSession::ended, this, &MprisPlayerAdaptor::announceChanges);
    // The second argument of jumped, the time asked for, is sent as Seeked in microseconds; the
    // first is ignored.
    connect(session, &PlaybackSession::jumped, this,
            [this](double, double asked) { emit Seeked(microseconds(asked)); });
    m_announced = {{"PlaybackStatus", playbackStatus()},
                   {"LoopStatus", loopStatus()},
                   {"Rate", rate()},
                   {"Metadata", metadata()},
                   {"Volume", volume()},
                   {"CanSeek", canSeek()}};
}

std::optional<QUrl> MprisPlayerAdaptor::playingUrl() const {
    const std::optional<QUrl> url = m_video ? m_video->activeUrl() : std::nullopt;
    // A URL that differs from the last one gets the next number, while repeated calls for the same
    // file keep it. An empty result leaves the number and m_trackUrl alone, so reopening the same
    // file after a stop gets its old id back.
    if (url && url != m_trackUrl) {
        m_trackUrl = url;
        ++m_trackNumber;
    }
    return url;
}

bool MprisPlayerAdaptor::hasFile() const {
    return m_video && m_video->session()->hasFile();
}

QDBusObjectPath MprisPlayerAdaptor::trackId() const {
    if (!playingUrl())
        return QDBusObjectPath(kNoTrack);
    // The third distinct file opened, for example, gives /org/kestrun/player/track/3, since
    // numbering starts at 1.
    return QDBusObjectPath(QString::fromLatin1(kTrackPrefix) + QString::number(m_trackNumber));
}

QString MprisPlayerAdaptor::playbackStatus() const {
    if (!playingUrl())
        return QStringLiteral("Stopped");
    return m_playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QString MprisPlayerAdaptor::loopStatus() const {
    const bool repeat = m_video && m_video->loopButton()->isChecked();
    return repeat ? QStringLiteral("Track") : QStringLiteral("None");
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status) {
    // The player repeats one clip or none; the list's end is not wrapped around.
    if (m_video && (status == QLatin1String("Track")) != m_video->loopButton()->isChecked())
        m_video->toggleRepeat();
}

double MprisPlayerAdaptor::rate() const {
    return m_video ? m_video->currentRate() : 1.0;
}

void MprisPlayerAdaptor::setRate(double rate) {
    if (!m_video || !std::isfinite(rate))
        return;
    if (rate <= 0) { // as if Pause were called
        Pause();
        return;
    }
    // The speed popup's rate nearest to the one asked for (by ratio), reached the way the keys step.
    const double asked = std::clamp(rate, kMinimumRate, kMaximumRate);
    // The nearest rate is the one with the smallest log ratio. Asked 3.0, |ln(4/3)| ≈ 0.288 beats
    // |ln(2/3)| ≈ 0.405, so 4.0 is chosen. Asked 0.7, |ln(0.5/0.7)| ≈ 0.336 beats |ln(1/0.7)| ≈
    // 0.357, so 0.5 is chosen.
    const double target = *std::min_element(kRates.begin(), kRates.end(), [asked](double a, double b) {
        return std::abs(std::log(a / asked)) < std::abs(std::log(b / asked));
    });
    // Normal speed is reached by a single stepRate(0) call instead of stepping towards it.
    if (target == 1.0) {
        m_video->stepRate(0);
        return;
    }
    // The loop is bounded by the number of popup rates, so it ends even if the controller never
    // lands exactly on the target.
    for (std::size_t step = 0; step < kRates.size() && m_video->currentRate() != target; ++step)
        m_video->stepRate(m_video->currentRate() < target ? 1 : -1);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    const std::optional<QUrl> url = playingUrl();
    // The track id is always present, as NoTrack when nothing plays; the other keys are added only
    // when there is a URL.
    QVariantMap data{{"mpris:trackid", QVariant::fromValue(trackId())}};
    if (!url)
        return data;
    data.insert("xesam:title", url->fileName());
    data.insert("xesam:url", url->toString(QUrl::FullyEncoded));
    // The length is left out when the duration is zero, negative or not finite.
    if (const double seconds = m_video->duration(); seconds > 0 && std::isfinite(seconds))
        data.insert("mpris:length", microseconds(seconds));
    // When the camera's records say it was recorded (UTC, ISO 8601).
    if (const std::optional<QString> recorded = MyCache::recordTime(MyCache::fileKey(*url)))
        data.insert("xesam:contentCreated", *recorded);
    return data;
}

double MprisPlayerAdaptor::volume() const {
    return m_volume;
}

void MprisPlayerAdaptor::setVolume(double volume) {
    // The controller takes a change, not a level, so the asked value is clamped and turned into a
    // difference from the last shown volume. At 0.4, asking 0.9 gives +0.5, and asking 2 gives
    // +0.6.
    if (m_video && std::isfinite(volume))
        m_video->changeVolumeBy(std::clamp(volume, 0.0, 1.0) - m_volume);
}

qlonglong MprisPlayerAdaptor::position() const {
    // A negative session position is reported as 0, and so is the position when no file is open.
    return hasFile() ? microseconds(std::max(0.0, m_video->session()->position())) : 0;
}

bool MprisPlayerAdaptor::canSeek() const {
    return hasFile();
}

void MprisPlayerAdaptor::Next() {
    if (m_video)
        m_video->playAdjacentFile(true);
}

void MprisPlayerAdaptor::Previous() {
    if (m_video)
        m_video->playAdjacentFile(false);
}

void MprisPlayerAdaptor::Pause() {
    // This toggles only while a file plays and the button shows playing, so Pause never starts
    // playback.
    if (m_video && playingUrl() && m_playing)
        m_video->togglePlayPause();
}

void MprisPlayerAdaptor::PlayPause() {
    if (m_video)
        m_video->togglePlayPause();
}

void MprisPlayerAdaptor::Play() {
    // With nothing open, play starts the list's marked row, as the play button does.
    if (m_video && !(playingUrl() && m_playing))
        m_video->togglePlayPause();
}

void MprisPlayerAdaptor::Stop() {
    if (!m_video || !playingUrl())
        return;
    // The changes are announced right after the stop; a later signal that finds no difference
    // sends nothing more.
    m_video->StopVideo();
    announceChanges();
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    if (!hasFile())
        return;
    // The offset is in microseconds and may be negative. At 10 s, an offset of −15000000 gives a
    // target of −5 s, and seekRelative receives −15.
    const double target = m_video->session()->position() + offset / kMicroseconds;
    // Past the end: the next clip, as the desktop expects.
    if (m_video->duration() > 0 && target > m_video->duration()) {
        Next();
        return;
    }
    m_video->seekRelative(offset / kMicroseconds);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    // A track id other than the current one refers to a file that no longer plays, so the request
    // is dropped, as are negative positions.
    if (!hasFile() || track != trackId() || position < 0)
        return;
    const double seconds = position / kMicroseconds;
    // A position past a known duration is ignored, not clamped.
    if (m_video->duration() > 0 && seconds > m_video->duration())
        return;
    // Passes the target in seconds together with whether the player is paused (!m_playing).
    m_video->session()->seekKeepingState(seconds, !m_playing);
}

void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    const QUrl url(uri);
    // Only file URLs are opened; any other scheme is ignored without an error reply.
    if (!url.isLocalFile())
        return;
    // The opener gets a one-element list; with no opener the call does nothing.
    if (m_open)
        m_open({url});
}

void MprisPlayerAdaptor::announceChanges() {
    const QVariantMap now{{"PlaybackStatus", playbackStatus()},
                          {"LoopStatus", loopStatus()},
                          {"Rate", rate()},
                          {"Metadata", metadata()},
                          {"Volume", volume()},
                          {"CanSeek", canSeek()}};
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        // Values are compared as QVariants, and metadata maps compare by content, so a new track
        // number or length counts as a change.
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // The snapshot is replaced even when nothing changed, so the next call compares against the
    // current state.
    m_announced = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // The arguments follow PropertiesChanged: the interface name, the changed values, and an empty
    // list of invalidated names.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_bus.send(signal);
}
