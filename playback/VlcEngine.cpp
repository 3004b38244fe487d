#include "VlcEngine.h"

#include "MediaTrackReader.h"
#include "VlcVideoSurface.h"

#include <QAudioDevice>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QStackedLayout>
#include <QtDebug>

#include <vlc/vlc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <malloc.h>

namespace {

constexpr int kMaxVolume = 200;
constexpr const char* kCacheValue = "400";

// libVLC decodes every file on threads started for it (input, decoder and its frame threads, video output),
// and GStreamer does the same for the other engine's files. glibc gives a thread that finds the arenas busy
// an arena of its own, up to eight a core, and an arena keeps the pages of what was freed in it: files
// played one after the other spread their peaks over ever more arenas, and the resident size grew for a
// hundred files while the memory in use stayed flat (bench/bench_engine_memory.cpp). glibc settles its own
// limit for good once the process has more than eight arenas, as the whole player has before its first
// file: this one is set while the program starts, before any thread runs.
constexpr int kMallocArenas = 2;
[[maybe_unused]] const bool kArenasLimited = mallopt(M_ARENA_MAX, kMallocArenas) == 1;

// libvlc_media_parse_network | libvlc_media_fetch_local | libvlc_media_fetch_network
constexpr auto kParseOptions = static_cast<libvlc_media_parse_flag_t>(7);

const libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerTimeChanged, libvlc_MediaPlayerLengthChanged, libvlc_MediaPlayerOpening,
    libvlc_MediaPlayerBuffering,   libvlc_MediaPlayerPlaying,       libvlc_MediaPlayerPaused,
    libvlc_MediaPlayerStopped,     libvlc_MediaPlayerEndReached,    libvlc_MediaPlayerEncounteredError,
};

unsigned setupFormat(void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                     unsigned* lines) {
    auto* surface = static_cast<VlcVideoSurface*>(*opaque);
    std::memcpy(chroma, VlcVideoSurface::kChroma, 4);
    surface->allocate(*width, *height, pitches, lines);
    return 1;
}

void cleanupFormat(void*) {}

void* lockFrame(void* opaque, void** planes) {
    static_cast<VlcVideoSurface*>(opaque)->lockBuffer(planes);
    return nullptr;
}

void unlockFrame(void* opaque, void*, void* const*) {
    static_cast<VlcVideoSurface*>(opaque)->unlockBuffer();
}

void displayFrame(void* opaque, void*) {
    static_cast<VlcVideoSurface*>(opaque)->frameReady();
}

// Rounded to the nearest whole number, halves away from zero.
double wholeSeconds(double seconds) {
    return std::round(seconds);
}

} // namespace

QStringList VlcEngine::playerOptions() {
    QStringList options;
    for (const char* name : {"network-caching", "clock-jitter"})
        options << QString("--%1=%2").arg(name, kCacheValue);
    return options;
}

VlcEngine::VlcEngine(QObject* parent)
    : PlaybackEngine(parent) {
    QList<QByteArray> arguments;
    for (const QString& option : playerOptions())
        arguments << option.toUtf8();
    arguments << "--quiet"
              << "--no-video-title-show"
              << "--no-xlib";
    if (QMediaDevices::defaultAudioOutput().isNull())
        arguments << "--aout=dummy"; // a machine without an audio device plays silently
    std::vector<const char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    m_vlc = libvlc_new(static_cast<int>(argv.size()), argv.data());
    if (!m_vlc)
        qWarning() << "libVLC could not be started";

    m_container = new QWidget;
    m_container->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QStackedLayout(m_container);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_busy = new QLabel(m_container);
    m_busy->setAlignment(Qt::AlignCenter);
    m_busy->setText(QStringLiteral("…"));
    m_busy->setStyleSheet("color: white; font-size: 28px; background: transparent;");
    m_busy->hide();
    m_surface = new VlcVideoSurface(m_container);
    stack->addWidget(m_busy);
    stack->addWidget(m_surface);

    m_playTimer.setSingleShot(true);
    m_playTimer.setInterval(kStallMs);
    connect(&m_playTimer, &QTimer::timeout, this, &VlcEngine::stalled);
}

VlcEngine::~VlcEngine() {
    close();
    if (m_vlc)
        libvlc_release(m_vlc);
    delete m_container;
}

bool VlcEngine::isAvailable() const {
    return m_vlc != nullptr;
}

QWidget* VlcEngine::videoSurface() {
    return m_container;
}

void VlcEngine::handleEvent(const libvlc_event_t* event, void* opaque) {
    // On a libVLC thread: only hand the event to the main thread.
    auto* self = static_cast<VlcEngine*>(opaque);
    const int type = event->type;
    const int generation = self->m_generation;
    QMetaObject::invokeMethod(
        self,
        [self, type, generation] {
            if (generation != self->m_generation || !self->m_player)
                return;
            if (type == libvlc_MediaPlayerTimeChanged)
                self->timeChanged();
            else
                self->stateChanged(type);
        },
        Qt::QueuedConnection);
}

void VlcEngine::open(const QUrl& url, float rate, float volume) {
    close();
    if (!m_vlc) {
        emit failed(UnsupportedFormat);
        return;
    }
    ++m_generation;
    m_url = url;
    m_media = libvlc_media_new_path(m_vlc, MediaTrackReader::localPath(url).constData());
    libvlc_media_parse_with_options(m_media, kParseOptions, kParseTimeoutMs);
    m_player = libvlc_media_player_new_from_media(m_media);
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(m_player);
    for (const libvlc_event_type_t type : kEvents)
        libvlc_event_attach(events, type, &VlcEngine::handleEvent, this);
    libvlc_video_set_callbacks(m_player, lockFrame, unlockFrame, displayFrame, m_surface);
    libvlc_video_set_format_callbacks(m_player, setupFormat, cleanupFormat);
    libvlc_video_set_scale(m_player, 0); // fit the picture to the view

    m_surface->clearFrame();
    m_volume = std::clamp(static_cast<int>(volume * 100), 0, kMaxVolume);
    applyVolume();
    libvlc_media_player_play(m_player);
    libvlc_media_player_set_rate(m_player, rate);
    m_pauseAsked = false;
    m_ended = false;
    m_pausedRestart.reset();
    m_isOpen = false;
    m_surface->hide(); // shown half a second after the first time report
    emit started(wholeSeconds(duration()));
}

void VlcEngine::close() {
    m_playTimer.stop();
    m_keepPausedOnSeek = false;
    m_busy->hide();
    const bool released = m_player != nullptr;
    if (m_player) {
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(m_player);
        for (const libvlc_event_type_t type : kEvents)
            libvlc_event_detach(events, type, &VlcEngine::handleEvent, this);
        libvlc_media_player_stop(m_player);
        libvlc_media_player_release(m_player);
        m_player = nullptr;
    }
    if (m_media) {
        libvlc_media_release(m_media);
        m_media = nullptr;
    }
    ++m_generation;
    m_seekTargetMs.reset();
    m_url.clear();
    m_isOpen = false;
    m_ended = false;
    m_pausedRestart.reset();
    // No last frame of this file behind the next one or the logo, and no buffer of its size kept while the
    // other engine plays: no player decodes into the surface any more.
    m_surface->releaseBuffer();
    m_surface->hide();
    if (released) {
        // What the player's threads freed (the pool of pictures at the video's size among it) stays in
        // glibc's arenas for later allocations: its free pages go back to the system instead of being kept
        // while the other engine plays (see kMallocArenas).
        malloc_trim(0);
    }
}

bool VlcEngine::hasFile() const {
    return m_player != nullptr;
}

void VlcEngine::play() {
    m_pauseAsked = false;
    if (!m_player)
        return;
    if (m_ended) {
        restartEnded(0, false); // a file that was let to end starts again from the beginning
        return;
    }
    libvlc_media_player_set_pause(m_player, 0);
    if (std::exchange(m_pausedRestart, std::nullopt)) {
        libvlc_audio_set_mute(m_player, 0);
        emit playingChanged(true); // it plays already; it only had not said so
    }
}

void VlcEngine::pause() {
    m_pauseAsked = true;
    if (!m_player || m_ended || m_pausedRestart)
        return;
    libvlc_media_player_set_pause(m_player, 1);
}

bool VlcEngine::isPlaying() const {
    return m_player && !m_ended && !m_pausedRestart && libvlc_media_player_is_playing(m_player);
}

void VlcEngine::restartEnded(qint64 ms, bool paused) {
    m_ended = false;
    m_pauseAsked = paused;
    m_pausedRestart.reset();
    if (paused) {
        m_pausedRestart = PausedRestart{ms, m_surface->framesShown(), 0};
        libvlc_audio_set_mute(m_player, 1);
    }
    libvlc_media_player_stop(m_player);
    libvlc_media_player_play(m_player);
    if (ms > 0)
        libvlc_media_player_set_time(m_player, ms);
    // Until it stands there, the player is where it was sent.
    m_seekTargetMs = ms;
    m_reportsSinceSeek = 0;
}

void VlcEngine::pauseOnceRestartShows() {
    PausedRestart& restart = *m_pausedRestart;
    const libvlc_time_t now = libvlc_media_player_get_time(m_player);
    const bool shown = std::llabs(now - restart.targetMs) <= kRestartLandedMs &&
                       m_surface->framesShown() > restart.framesBefore;
    // A stream whose key frames are far apart shows no picture before the next one: the muted player runs
    // past the place without one.
    const bool ranPast = now > restart.targetMs + kRestartLandedMs;
    if (!shown && !ranPast && ++restart.reports <= kMaxReportsBeforePause)
        return;
    m_pausedRestart.reset();
    libvlc_media_player_set_pause(m_player, 1);
    libvlc_audio_set_mute(m_player, 0);
    // Away from the place, it is sent back and stands there, as a paused seek would in the middle of the
    // file (with the picture it has).
    if (std::llabs(now - restart.targetMs) > kSeekLandedMs) {
        libvlc_media_player_set_time(m_player, restart.targetMs);
        m_seekTargetMs = restart.targetMs;
        m_reportsSinceSeek = 0;
    }
}

void VlcEngine::setRate(float rate) {
    if (m_player)
        libvlc_media_player_set_rate(m_player, rate);
}

float VlcEngine::rate() const {
    return m_player ? libvlc_media_player_get_rate(m_player) : 1.0f;
}

double VlcEngine::duration() const {
    if (!m_media)
        return 0;
    libvlc_time_t length = libvlc_media_get_duration(m_media);
    if (length < 0 && m_player)
        length = libvlc_media_player_get_length(m_player);
    return length > 0 ? static_cast<double>(length) / 1000.0 : 0.0;
}

double VlcEngine::currentTime() const {
    if (!m_player)
        return 0.0;
    // A seek asked for is where the player stands, before libVLC has made it; so is the place a player
    // started again to stand paused was sent to, while it runs muted towards its picture.
    if (m_pausedRestart)
        return static_cast<double>(m_pausedRestart->targetMs) / 1000.0;
    return static_cast<double>(m_seekTargetMs.value_or(libvlc_media_player_get_time(m_player))) / 1000.0;
}

int VlcEngine::jumpSeconds(double target, double now, qint64 remainingMs, double duration) {
    // Truncated toward zero. The caller's target comes from a reading of the player's time a moment
    // before `now` was read: a target a millisecond short of a whole second away is that second.
    constexpr double kReadingSlack = 0.0015;
    const double apart = target - now;
    const auto distance = static_cast<std::int32_t>(apart + (apart < 0 ? -kReadingSlack : kReadingSlack));
    if (distance <= 0)
        return distance;
    const qint64 remainingSeconds = std::llabs(remainingMs) / 1000;
    if (distance + 1 >= remainingSeconds)
        return static_cast<int>(std::fabs(std::trunc(duration - now - 1)));
    return distance;
}

double VlcEngine::setCurrentTime(double seconds) {
    if (!m_player)
        return 0;
    if (m_ended) {
        // From the end, by the same whole-second jump, at most to a second before the end again.
        const libvlc_time_t length = libvlc_media_player_get_length(m_player);
        const int jump = jumpSeconds(seconds, static_cast<double>(length) / 1000.0, 0, duration());
        const libvlc_time_t target = std::clamp<libvlc_time_t>(length + libvlc_time_t(jump) * 1000, 0,
                                                               std::max<libvlc_time_t>(0, length - 1000));
        restartEnded(target, std::exchange(m_keepPausedOnSeek, false));
        return wholeSeconds(static_cast<double>(target) / 1000.0);
    }
    // A seek the engine has not made yet is where it stands: quick seeks add up instead of each one
    // starting from the place before the first.
    const auto time = static_cast<libvlc_time_t>(std::llround(currentTime() * 1000));
    const libvlc_time_t length = libvlc_media_player_get_length(m_player);
    const auto remaining = static_cast<std::int32_t>(time - length); // negative: time still to play
    // Before libVLC knows the length (a file opened at a second), nothing is near the end yet.
    const int jump = length > 0
                         ? jumpSeconds(seconds, static_cast<double>(time) / 1000.0, remaining, duration())
                         : static_cast<int>(seconds - static_cast<double>(time) / 1000.0);
    const libvlc_time_t target = std::max<libvlc_time_t>(0, time + libvlc_time_t(jump) * 1000);
    libvlc_media_player_set_time(m_player, target);
    m_seekTargetMs = target;
    m_reportsSinceSeek = 0;
    // A seek plays on, unless the next seek was to keep the player paused (a play request with a pause
    // right after it would race in libVLC's input thread).
    const bool keepPaused = std::exchange(m_keepPausedOnSeek, false);
    if (!keepPaused && !libvlc_media_player_is_playing(m_player))
        libvlc_media_player_play(m_player);
    return wholeSeconds(static_cast<double>(target) / 1000.0);
}

void VlcEngine::userChangeVolume(double value) {
    // One step of the engine's own size towards the slider per change.
    const double target = value * 100;
    if (target > m_volume)
        m_volume = std::min(kMaxVolume, m_volume + kVolumeStep);
    else if (target < m_volume)
        m_volume = std::max(0, m_volume - kVolumeStep);
    applyVolume();
}

void VlcEngine::setVolume(double value) {
    m_volume = std::clamp(static_cast<int>(value * 100), 0, kMaxVolume);
    applyVolume();
}

int VlcEngine::volume() const {
    return m_volume;
}

void VlcEngine::applyVolume() {
    // libVLC takes a volume only once the file's audio output exists (it refuses it before, and with no
    // sound device at all): the one asked for is kept and given again when playback starts.
    if (m_player)
        libvlc_audio_set_volume(m_player, m_volume);
}

bool VlcEngine::isStallIndicatorShown() const {
    return !m_busy->isHidden();
}

bool VlcEngine::isPictureShown() const {
    return !m_surface->isHidden();
}

void VlcEngine::timeChanged() {
    if (!m_isOpen) {
        m_isOpen = true;
        const int generation = m_generation;
        QTimer::singleShot(kRevealMs, this, [this, generation] {
            if (generation == m_generation)
                m_surface->show();
        });
    }
    // The seek is made once a report lies near it (or after a few that do not: a seek the engine dropped).
    if (m_seekTargetMs &&
        (std::llabs(libvlc_media_player_get_time(m_player) - *m_seekTargetMs) <= kSeekLandedMs ||
         ++m_reportsSinceSeek > kMaxReportsBeforeSeek))
        m_seekTargetMs.reset();
    if (m_pausedRestart)
        pauseOnceRestartShows();
    // The stall indicator: it spins whenever the time has not advanced for 0.7 s.
    m_busy->hide();
    m_playTimer.start();
    // A player started again to stand paused runs muted until it shows its place: its time is the place.
    const libvlc_time_t shown =
        m_pausedRestart ? m_pausedRestart->targetMs : libvlc_media_player_get_time(m_player);
    emit timeReport(wholeSeconds(static_cast<double>(shown) / 1000.0));
}

void VlcEngine::stalled() {
    m_playTimer.stop();
    m_busy->show();
}

// libVLC's states onto the controller's. An error state is reported as a missing file; the controller names
// the alert's kind from the file itself. The end of the media ends the file once.
void VlcEngine::stateChanged(int state) {
    switch (state) {
    case libvlc_MediaPlayerStopped:
    case libvlc_MediaPlayerPaused:
        m_playTimer.stop();
        emit playingChanged(false);
        break;
    case libvlc_MediaPlayerBuffering:
        // A seek while paused buffers and stays paused: only a player asked to play shows as playing.
        if (!m_pauseAsked)
            emit playingChanged(true);
        break;
    case libvlc_MediaPlayerPlaying:
        applyVolume();
        if (!m_pausedRestart) // one started again to stand paused never shows as playing
            emit playingChanged(true);
        break;
    case libvlc_MediaPlayerEndReached:
        m_ended = true;
        m_pausedRestart.reset();
        m_playTimer.stop();
        m_busy->hide();
        emit playingChanged(false);
        emit endReached();
        break;
    case libvlc_MediaPlayerEncounteredError:
        m_playTimer.stop();
        m_busy->hide();
        emit failed(MissingFile);
        break;
    case libvlc_MediaPlayerLengthChanged:
        // The parse runs asynchronously: the length is often unknown when the file starts.
        if (const double length = duration(); length > 0)
            emit durationChanged(length);
        break;
    default:
        break;
    }
}
