#include "PlatformEngine.h"
#include "KestrunLog.h"

#include "MediaTrackReader.h"
#include "PlatformVideoSurface.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtDebug>

#include <fcntl.h>
#include <unistd.h>

PlatformEngine::PlatformEngine(QObject* parent)
    : PlaybackEngine(parent) {
    m_surface = new PlatformVideoSurface;
    // A machine without an audio device plays silently.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        m_audio = new QAudioOutput(this);
    // GStreamer now and then never finishes loading a file it cannot play: neither the file's failure nor
    // its loading arrives. A load that stalls is tried once more with a new player, then the file fails.
    m_loadWatch = new QTimer(this);
    m_loadWatch->setSingleShot(true);
    m_loadWatch->setInterval(kLoadPatienceMs);
    connect(m_loadWatch, &QTimer::timeout, this, &PlatformEngine::loadStalled);
    m_seekWatch = new QTimer(this);
    m_seekWatch->setSingleShot(true);
    m_seekWatch->setInterval(kSeekPatienceMs);
    connect(m_seekWatch, &QTimer::timeout, this, &PlatformEngine::seekSettled);
    m_seekLanded = new QTimer(this);
    m_seekLanded->setSingleShot(true);
    m_seekLanded->setInterval(0);
    connect(m_seekLanded, &QTimer::timeout, this, &PlatformEngine::seekSettled);
}

PlatformEngine::~PlatformEngine() {
    releaseNext();
    delete m_nextFrame;
    releasePlayer();
    closeDescriptor();
    delete m_surface; // not owned by a widget until the controller places it
}

QWidget* PlatformEngine::videoSurface() {
    return m_surface;
}

void PlatformEngine::releasePlayer() {
    if (!m_player)
        return;
    QMediaPlayer* old = m_player;
    m_player = nullptr;
    m_seekWatch->stop();
    m_seekLanded->stop();
    m_seekOnItsWay = false;
    m_heldSeekMs = -1;
    old->disconnect(this);
    if (QVideoSink* sink = old->videoSink()) {
        sink->disconnect(m_surface);
        sink->disconnect(this);
    }
    old->stop();
    old->setAudioOutput(nullptr);
    old->deleteLater(); // its sink goes with it
}

void PlatformEngine::makePlayer() {
    releasePlayer();
    m_player = new QMediaPlayer(this);
    // A sink of the player's own: no sink or widget is ever handed from one player to the next.
    m_player->setVideoSink(new QVideoSink(m_player));
    wirePlayer();
}

void PlatformEngine::wirePlayer() {
    QVideoSink* sink = m_player->videoSink();
    connect(sink, &QVideoSink::videoFrameChanged, this, &PlatformEngine::frameArrived); // and shown there
    if (m_audio)
        m_player->setAudioOutput(m_audio);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PlatformEngine::mediaStatusChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &PlatformEngine::errorOccurred);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (m_loaded && !m_failed && m_player->playbackState() == QMediaPlayer::PlayingState)
            emit timeReport(static_cast<double>(ms) / 1000.0);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64) {
        if (m_loaded)
            emit durationChanged(duration());
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        emit playingChanged(state == QMediaPlayer::PlayingState);
    });
}

void PlatformEngine::releaseNext() {
    m_nextUrl.clear();
    m_nextLoaded = false;
    if (m_nextFrame)
        *m_nextFrame = QVideoFrame();
    if (!m_next)
        return;
    QMediaPlayer* old = m_next;
    m_next = nullptr;
    old->disconnect(this);
    if (QVideoSink* sink = old->videoSink())
        sink->disconnect(this);
    old->stop();
    old->deleteLater();
}

void PlatformEngine::prepare(const QUrl& url) {
    if (url == m_nextUrl || url == m_url)
        return;
    releaseNext();
    const QByteArray path = MediaTrackReader::localPath(url);
    if (path.isEmpty() || QString::fromUtf8(path).toUtf8() != path)
        return; // a name GStreamer cannot be given: opened the usual way
    if (!m_nextFrame)
        m_nextFrame = new QVideoFrame;
    m_nextUrl = url;
    m_next = new QMediaPlayer(this);
    m_next->setVideoSink(new QVideoSink(m_next));
    connect(m_next->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (frame.isValid() && !m_nextFrame->isValid())
            *m_nextFrame = frame;
    });
    connect(m_next, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia && !m_nextLoaded) {
            m_nextLoaded = true;
            m_next->pause(); // the first frame comes to its sink
        } else if (status == QMediaPlayer::InvalidMedia) {
            QTimer::singleShot(0, this, &PlatformEngine::releaseNext); // opened the usual way, and fails so
        }
    });
    connect(m_next, &QMediaPlayer::errorOccurred, this,
            [this] { QTimer::singleShot(0, this, &PlatformEngine::releaseNext); });
    m_next->setSource(url);
}

bool PlatformEngine::isPrepared(const QUrl& url) const {
    return m_next && url == m_nextUrl && m_nextLoaded && m_nextFrame && m_nextFrame->isValid();
}

// The prepared player plays on from the first frame it shows; it says it started on a later turn, as a
// player that loads does.
bool PlatformEngine::adoptNext(const QUrl& url) {
    if (!isPrepared(url) || !m_next->hasVideo())
        return false;
    releasePlayer();
    closeDescriptor();
    m_player = std::exchange(m_next, nullptr);
    m_nextUrl.clear();
    m_nextLoaded = false;
    m_player->disconnect(this);
    m_player->videoSink()->disconnect(this);
    wirePlayer();
    m_surface->setFrame(std::exchange(*m_nextFrame, QVideoFrame()));
    m_surface->repaint(); // now, not after whatever else the change of clip does on this turn
    m_loaded = true;
    if (m_audio) {
        m_player->setAudioOutput(m_audio);
        m_audio->setVolume(m_volume);
    }
    m_player->setPlaybackRate(m_rate);
    m_player->play();
    QTimer::singleShot(0, m_player, [this] {
        if (m_loaded && !m_failed)
            emit started(duration());
    });
    return true;
}

void PlatformEngine::open(const QUrl& url, float rate, float volume) {
    m_url = url;
    m_rate = rate;
    m_volume = volume;
    m_loaded = false;
    m_endSent = false;
    m_failed = false;
    m_surface->clearFrame();
    m_loadAttempts = 0;
    m_recoveries = 0;
    m_resume.reset();
    m_wantsPlay = true;
    m_startMs = std::exchange(m_nextStartMs, std::nullopt);
    if (!m_startMs && adoptNext(url))
        return;
    releaseNext();
    load();
}

void PlatformEngine::load() {
    ++m_loadAttempts;
    makePlayer();
    m_loadWatch->start();
    m_player->setSource(
        sourceFor(m_url)); // loads asynchronously: mediaStatusChanged and errorOccurred follow
}

void PlatformEngine::loadStalled() {
    if (!m_player || m_loaded || m_failed || m_url.isEmpty())
        return;
    qCInfo(lcKestrun).noquote() << "load stalled" << m_url.fileName() << "attempt" << m_loadAttempts;
    if (m_loadAttempts < kLoadAttempts) {
        load();
        return;
    }
    fail();
}

void PlatformEngine::mediaStatusChanged() {
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        if (m_loaded || m_failed)
            return;
        m_loaded = true;
        m_loadWatch->stop();
        if (const std::optional<Resume> resume = std::exchange(m_resume, std::nullopt)) {
            if (m_audio)
                m_audio->setVolume(m_volume);
            m_player->setPlaybackRate(m_rate);
            m_player->pause();
            sendSeek(resume->ms);
            if (resume->playing)
                m_player->play();
            return;
        }
        if (!m_player->hasVideo()) {
            qCInfo(lcKestrun) << "NO Video===============";
            emit noVideoTrack();
            return;
        }
        if (m_audio)
            m_audio->setVolume(m_volume);
        m_player->setPlaybackRate(m_rate);
        // At its start place before it plays (its first frame is that place's): paused, sought, and played
        // once the seek's picture has come.
        if (const std::optional<qint64> start = std::exchange(m_startMs, std::nullopt); start && *start > 0) {
            m_player->pause();
            m_startPendingMs = *start; // sought once the first picture has come (frameArrived)
            m_playWhenPlaced = true;
        } else {
            m_player->play();
        }
        emit started(duration());
        return;
    case QMediaPlayer::EndOfMedia:
        // Position reports seldom land on the duration exactly: the end of the media ends the file.
        if (!m_endSent && !m_failed) {
            m_endSent = true;
            emit timeReport(duration());
            emit endReached();
        }
        return;
    case QMediaPlayer::InvalidMedia:
        errorOccurred();
        return;
    default:
        return;
    }
}

// A failure before the file loaded is the file's: the controller names its kind from the file itself. A
// failure after it has loaded is the player item's: logged, and only the play button goes out of use.
void PlatformEngine::errorOccurred() {
    if (m_failed || m_url.isEmpty() || m_resume)
        return; // a second error of a player being replaced changes nothing
    const QMediaPlayer::Error error = m_player->error();
    if (error == QMediaPlayer::NoError && m_player->mediaStatus() != QMediaPlayer::InvalidMedia)
        return;
    if (m_loaded) {
        qCInfo(lcKestrun).noquote() << "AVPlayerItemStatusFailed" << m_player->errorString();
        if (!recover())
            emit itemFailed();
        return;
    }
    qCInfo(lcKestrun).noquote() << "error" << m_player->errorString();
    fail();
}

bool PlatformEngine::recover() {
    if (m_recoveries >= kRecoveries || m_endSent)
        return false;
    ++m_recoveries;
    const qint64 shown = m_surface->frameTime();
    Resume resume;
    resume.ms = m_heldSeekMs >= 0 ? m_heldSeekMs
                : m_seekOnItsWay  ? m_seekTargetMs
                : shown >= 0      ? shown / 1000
                                  : m_player->position();
    resume.playing = m_wantsPlay;
    qCInfo(lcKestrun).noquote() << "Opening" << m_url.fileName() << "again at" << resume.ms << "ms";
    m_resume = resume;
    m_loaded = false;
    // The failed player goes on a later turn, not inside its own signal; the picture shown stays until the
    // new player's first frame.
    QTimer::singleShot(0, this, [this] {
        if (m_resume && m_player && !m_url.isEmpty()) {
            m_loadAttempts = 0;
            load();
        }
    });
    return true;
}

void PlatformEngine::fail() {
    m_failed = true;
    m_loadWatch->stop();
    int kind = UnsupportedFormat;
    if (m_url.isLocalFile() && !MediaTrackReader::exists(MediaTrackReader::localPath(m_url)))
        kind = MissingFile;
    else if (m_url.isLocalFile())
        kind = DamagedFile;
    emit failed(kind);
}

// A local file whose name is not UTF-8 cannot be named to GStreamer by its URL: it is opened here by its
// bytes and handed over as this process's descriptor of it.
QUrl PlatformEngine::sourceFor(const QUrl& url) {
    closeDescriptor();
    const QByteArray path = MediaTrackReader::localPath(url);
    if (path.isEmpty() || QString::fromUtf8(path).toUtf8() == path)
        return url;
    m_descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_descriptor < 0)
        return url; // the failure that follows names the file
    return QUrl::fromLocalFile(QString("/proc/self/fd/%1").arg(m_descriptor));
}

void PlatformEngine::closeDescriptor() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

void PlatformEngine::close() {
    m_resume.reset();
    m_startMs.reset();
    m_playWhenPlaced = false;
    m_startPendingMs.reset();
    releasePlayer();
    closeDescriptor();
    m_surface->clearFrame();
    m_url.clear();
    m_loaded = false;
    m_failed = false;
    m_loadWatch->stop();
}

bool PlatformEngine::hasFile() const {
    return !m_url.isEmpty() && m_player;
}

void PlatformEngine::play() {
    if (!m_player)
        return;
    // A file that was let to end starts again from the beginning.
    if (m_loaded && (m_endSent || (duration() > 0 && currentTime() >= duration())))
        setCurrentTime(0);
    m_endSent = false;
    m_wantsPlay = true;
    m_player->play();
}

void PlatformEngine::pause() {
    m_wantsPlay = false;
    if (m_player)
        m_player->pause();
}

bool PlatformEngine::isPlaying() const {
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void PlatformEngine::setRate(float rate) {
    m_rate = rate;
    if (m_player)
        m_player->setPlaybackRate(rate);
}

float PlatformEngine::rate() const {
    return m_player ? static_cast<float>(m_player->playbackRate()) : m_rate;
}

double PlatformEngine::duration() const {
    return m_loaded && m_player ? static_cast<double>(m_player->duration()) / 1000.0 : 0.0;
}

double PlatformEngine::currentTime() const {
    if (m_player && m_heldSeekMs >= 0)
        return static_cast<double>(m_heldSeekMs) / 1000.0; // where playback is going
    return m_player ? static_cast<double>(m_player->position()) / 1000.0 : 0.0;
}

double PlatformEngine::setCurrentTime(double seconds) {
    if (!m_player)
        return 0;
    // Whole seconds, as the platform's seek with a one-second tolerance each way.
    const double target = std::trunc(std::max(0.0, seconds));
    const auto ms = static_cast<qint64>(target) * 1000;
    if (m_seekOnItsWay)
        m_heldSeekMs = ms; // a burst of seeks is merged into its last target
    else
        sendSeek(ms);
    if (target < duration())
        m_endSent = false;
    return target;
}

void PlatformEngine::seekPrecisely(double seconds) {
    if (!m_player)
        return;
    const auto ms = static_cast<qint64>(std::llround(std::max(0.0, seconds) * 1000));
    if (m_seekOnItsWay)
        m_heldSeekMs = ms;
    else
        sendSeek(ms);
    if (seconds < duration())
        m_endSent = false;
}

void PlatformEngine::userChangeVolume(double volume) {
    m_volume = static_cast<float>(volume);
    if (m_audio)
        m_audio->setVolume(m_volume);
}

void PlatformEngine::setVolume(double volume) {
    userChangeVolume(volume); // the platform's volume follows the slider exactly
}

void PlatformEngine::sendSeek(qint64 ms) {
    m_seekOnItsWay = true;
    m_seekTargetMs = ms;
    m_seekWatch->start();
    m_player->setPosition(ms);
}

void PlatformEngine::seekSettled() {
    m_seekWatch->stop();
    m_seekLanded->stop();
    m_seekOnItsWay = false;
    if (std::exchange(m_playWhenPlaced, false) && m_wantsPlay && m_player)
        m_player->play();
    if (m_heldSeekMs >= 0 && m_player) {
        const qint64 ms = m_heldSeekMs;
        m_heldSeekMs = -1;
        sendSeek(ms);
    }
}

void PlatformEngine::frameArrived(const QVideoFrame& frame) {
    // A file that starts elsewhere: a seek sent as it loads is lost, one sent once its first picture has come
    // is not. That picture is not shown, nor any other before the start place's.
    if (m_startPendingMs && frame.isValid()) {
        const qint64 ms = *std::exchange(m_startPendingMs, std::nullopt);
        m_seekOnItsWay = true;
        m_seekTargetMs = ms;
        QTimer::singleShot(0, this, [this, ms, player = m_player] {
            if (player && player == m_player)
                sendSeek(ms);
        });
        return;
    }
    const qint64 at = frame.startTime();
    const bool nearTarget = at < 0 || std::abs(at / 1000 - m_seekTargetMs) <= kSeekLandingMs;
    if (m_playWhenPlaced && m_seekOnItsWay && frame.isValid() && !nearTarget)
        return;
    m_surface->setFrame(frame);
    if (!m_seekOnItsWay || !frame.isValid())
        return;
    // A frame of before the seek, still on its way to the picture, does not count.
    // The seek is over once this call returns, not before: the player hands the frame over while GStreamer's
    // streaming thread waits for it, and the pipeline's change of state that the seek began ends only after
    // that wait. A seek sent from here would wait on this thread for that end, the streaming thread on this
    // thread in turn, until the video sink gives up after 300 ms and fails the stream (an "internal data
    // stream error" that stops position reports). The held seek goes on the event loop's next turn.
    if (nearTarget && !m_seekLanded->isActive())
        m_seekLanded->start();
}
