#include "PlaybackSession.h"
#include "KestrunLog.h"

#include "MediaTrackReader.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

PlaybackSession::PlaybackSession(QObject* parent)
    : QObject(parent) {
    m_platform = new PlatformEngine(this);
    m_vlc = new VlcEngine(this);
    connectEngine(m_platform);
    connectEngine(m_vlc);
}

PlaybackEngine* PlaybackSession::engine() const {
    return m_isTS ? static_cast<PlaybackEngine*>(m_vlc) : static_cast<PlaybackEngine*>(m_platform);
}

void PlaybackSession::connectEngine(PlaybackEngine* engine) {
    connect(engine, &PlaybackEngine::started, this, [this, engine](double d) {
        if (engine == this->engine() && m_open)
            engineStarted(d);
    });
    connect(engine, &PlaybackEngine::durationChanged, this, [this, engine](double d) {
        if (engine == this->engine() && m_open)
            engineDurationChanged(d);
    });
    connect(engine, &PlaybackEngine::failed, this, [this, engine](int kind) {
        if (engine != this->engine() || !m_open)
            return;
        m_open = false;
        // The alert and whatever the user does next happen after the engine's signal has returned.
        laterForThisFile([this, kind] { emit failed(kind); });
    });
    connect(engine, &PlaybackEngine::itemFailed, this, [this, engine] {
        if (engine == this->engine())
            emit itemFailed();
    });
    connect(engine, &PlaybackEngine::timeReport, this, [this, engine](double t) {
        if (engine == this->engine() && m_open)
            enginePosition(t);
    });
    connect(engine, &PlaybackEngine::endReached, this, [this, engine] {
        if (engine == this->engine() && m_open)
            sendEnd();
    });
    connect(engine, &PlaybackEngine::playingChanged, this, [this, engine](bool playing) {
        if (engine == this->engine())
            emit playingChanged(playing);
    });
}

void PlaybackSession::laterForThisFile(std::function<void()> action) {
    const quint64 serial = m_serial;
    QMetaObject::invokeMethod(
        this,
        [this, serial, action = std::move(action)] {
            if (serial == m_serial)
                action();
        },
        Qt::QueuedConnection);
}

bool PlaybackSession::open(const QUrl& url, double rate, std::optional<Start> start) {
    m_url = url;
    ++m_serial;
    m_rate = rate;
    m_pendingSeek.reset();
    m_pauseWhenPlaced = start && start->paused;
    m_engineStart.reset();
    if (start)
        m_pendingSeek = start->second;
    m_startSeek.reset();
    m_clock.reset();
    m_reportedDuration = 0;
    m_open = true;
    m_started = false;
    m_endSent = false;
    const std::vector<MediaTrack> tracks = MediaTrackReader::tracks(MediaTrackReader::localPath(url));
    m_isTS = MediaTrackReader::playsInVlcEngine(url, tracks);
    const bool readable = !tracks.empty();
    const bool hasVideo = std::any_of(tracks.begin(), tracks.end(),
                                      [](const MediaTrack& t) { return t.type == MediaTrack::Type::Video; });
    if (!m_isTS && readable && !hasVideo) {
        // A readable file without a video track: logged, no picture and no alert.
        qCInfo(lcKestrun) << "NO Video===============";
        emit noVideoTrack();
        return false;
    }
    const float volume = SettingsStore::shared().floatValue(SettingsKeys::kVolume);
    QSize picture;
    for (const MediaTrack& track : tracks) {
        if (track.type == MediaTrack::Type::Video && picture.isEmpty())
            picture = track.size;
    }
    if (m_isTS) {
        m_platform->close();
        m_platform->videoSurface()->hide();
        m_vlc->surface()->setPictureSize(picture);
        m_vlc->videoSurface()->show();
    } else {
        m_vlc->close();
        m_vlc->videoSurface()->hide();
        m_platform->surface()->setPictureSize(picture);
        m_platform->videoSurface()->show();
        // The platform engine starts the file there itself: no frame of its start shows first.
        if (m_pendingSeek && *m_pendingSeek > 0) {
            m_platform->startNextOpenAt(*m_pendingSeek);
            m_engineStart = std::exchange(m_pendingSeek, std::nullopt);
        }
    }
    engine()->open(url, static_cast<float>(m_rate), volume);
    return true;
}

void PlaybackSession::prepare(const QUrl& url) {
    if (m_open && !m_isTS)
        m_platform->prepare(url);
}

bool PlaybackSession::close() {
    ++m_serial;
    m_clock.reset();
    m_platform->close();
    m_vlc->close();
    const bool wasOpen = std::exchange(m_open, false);
    m_url.reset();
    return wasOpen;
}

bool PlaybackSession::playsForTheUser() const {
    return isStartingToPlay() || (m_open && !m_pauseWhenPlaced && engine()->isPlaying());
}

bool PlaybackSession::hasFile() const {
    return m_open && engine()->hasFile();
}

void PlaybackSession::setRate(double rate) {
    engine()->setRate(static_cast<float>(rate));
    m_rate = rate;
}

double PlaybackSession::duration() const {
    return engine()->duration();
}

double PlaybackSession::currentTime() const {
    return engine()->currentTime();
}

double PlaybackSession::position() const {
    // The VLC engine's own time is exact (its reports are rounded) and holds a seek it has not made yet.
    if (m_pendingSeek)
        return *m_pendingSeek; // a file opened at a second, not started yet
    if (!m_started && m_engineStart)
        return *m_engineStart;
    if (m_isTS)
        return currentTime();
    return m_clock.lastReported().value_or(currentTime());
}

void PlaybackSession::seek(double seconds) {
    if (!hasFile())
        return;
    m_startSeek.reset(); // a later seek replaces the one the file started with
    if (!m_started) {
        // Not started yet: the file starts there instead (quick presses over a trip's clips).
        m_pendingSeek = seconds;
        m_clock.reset();
        emit jumped(seconds, seconds);
        return;
    }
    // Every module hears of the new place at once, playing or paused.
    const double landed = m_clock.restart(engine()->setCurrentTime(seconds));
    emit jumped(landed, seconds);
    if (landed < duration() - 1)
        m_endSent = false;
}

void PlaybackSession::seekKeepingState(double seconds, bool paused) {
    if (!hasFile())
        return;
    if (paused && m_isTS)
        m_vlc->keepPausedOnNextSeek(); // the VLC engine plays on after a jump otherwise
    seek(seconds);
}

void PlaybackSession::step(double target) {
    if (!hasFile())
        return;
    if (engine()->isPlaying())
        engine()->pause();
    if (m_isTS)
        m_vlc->keepPausedOnNextSeek();
    m_startSeek.reset();
    engine()->seekPrecisely(target);
    emit jumped(m_clock.restart(target), target);
    if (target < duration() - 1)
        m_endSent = false;
}

void PlaybackSession::playOrPause() {
    PlaybackEngine* e = engine();
    if (!e->hasFile())
        return;
    if (e->isPlaying())
        e->pause();
    else
        e->play();
}

void PlaybackSession::engineStarted(double seconds) {
    m_started = true;
    m_reportedDuration = seconds;
    emit started(seconds);
    if (const std::optional<double> target = std::exchange(m_pendingSeek, std::nullopt)) {
        seek(*target);
        m_startSeek = StartSeek{*target, 0};
    } else if (m_engineStart) {
        // Started there by the engine; checked against its first reports like a seek.
        const double target = *m_engineStart;
        emit jumped(m_clock.restart(target), target);
        m_startSeek = StartSeek{target, 0};
    }
}

void PlaybackSession::engineDurationChanged(double seconds) {
    const double shown = m_isTS ? std::round(seconds) : seconds;
    if (shown == m_reportedDuration)
        return;
    m_reportedDuration = shown;
    emit durationChanged(shown);
}

void PlaybackSession::enginePosition(double seconds) {
    // A seek asked for as the file starts can be lost while the engine starts to play (the platform
    // engine with an audio track does): it is asked again until the engine reports that place, a few
    // times at most. The clock already stands there, so positions from before it are not passed on.
    if (m_startSeek) {
        if (std::abs(seconds - m_startSeek->target) <= kStartSeekTolerance) {
            m_startSeek.reset();
        } else if (m_startSeek->attempts < kStartSeekAttempts) {
            ++m_startSeek->attempts;
            engine()->setCurrentTime(m_startSeek->target);
            return;
        } else {
            m_startSeek.reset();
        }
    }
    for (const double t : m_clock.advance(seconds))
        clockReport(t);
    // A file opened paused plays until the engine stands where it was opened at, then pauses there.
    if (m_pauseWhenPlaced && !m_startSeek && !m_pendingSeek) {
        m_pauseWhenPlaced = false;
        engine()->pause();
    }
}

void PlaybackSession::clockReport(double t) {
    emit timeReported(t);
    const double total = duration();
    const bool atEnd = total > 0 && (m_isTS ? t == std::round(total) : t == total);
    if (atEnd)
        sendEnd();
    else if (t < total - 1)
        m_endSent = false; // played again from an earlier place
}

// The end is said on a later turn: whoever hears it closes this file and opens the next, which must not
// happen inside the ending engine's own signal.
void PlaybackSession::sendEnd() {
    if (m_endSent)
        return;
    m_endSent = true;
    laterForThisFile([this] { emit ended(); });
}
