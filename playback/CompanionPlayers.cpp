#include "CompanionPlayers.h"
#include "KestrunLog.h"

#include "MediaTrackReader.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

struct CompanionPlayers::Player {
    QUrl file;
    PlaybackEngine* engine = nullptr;
    PlatformVideoSurface* platformSurface = nullptr; // the platform engine's, for its frames' times
    bool started = false;
    // A cue: the second it was sent to, since when, and whether its start is timed already.
    std::optional<double> cueTarget;
    QElapsedTimer sinceCue;
    bool startTimed = false;
    QElapsedTimer sinceSettled; // a companion just started from a cue is left alone a moment
    // How much before the main picture reaches a cue its start is asked for: what a start from a paused
    // frame takes, learnt from how far behind the first comparison after a cue finds the companion.
    double startEarly = 0.015;
    bool fromCue = false;
    std::optional<double> pausedAt; // the main picture's frame a paused companion was sent to
    int pausedTries = 0;
    int offChecks = 0; // checks in a row that found the companion away
};

CompanionPlayers::CompanionPlayers(Main main, QObject* parent)
    : QObject(parent)
    , m_main(std::move(main)) {
    m_check.setInterval(kCheckMs);
    connect(&m_check, &QTimer::timeout, this, &CompanionPlayers::keepInStep);
    m_cuePoll.setInterval(kCuePollMs);
    m_cuePoll.setTimerType(Qt::PreciseTimer);
    connect(&m_cuePoll, &QTimer::timeout, this, &CompanionPlayers::followCues);
}

std::optional<double> CompanionPlayers::mainSeconds() const {
    return m_main.frameSeconds ? m_main.frameSeconds() : std::nullopt;
}

CompanionPlayers::~CompanionPlayers() {
    close();
}

void CompanionPlayers::close() {
    m_check.stop();
    m_cuePoll.stop();
    m_mainJump.reset();
    for (const std::unique_ptr<Player>& player : m_players) {
        player->engine->close();
        player->engine->deleteLater(); // never inside one of its own signals
    }
    m_players.clear();
}

void CompanionPlayers::open(const QList<QUrl>& files, double rate) {
    close();
    m_rate = rate;
    for (const QUrl& file : files) {
        auto player = std::make_unique<Player>();
        player->file = file;
        const auto tracks = MediaTrackReader::tracks(MediaTrackReader::localPath(file));
        if (MediaTrackReader::playsInVlcEngine(file, tracks)) {
            player->engine = new VlcEngine(this);
        } else {
            auto* platform = new PlatformEngine(this);
            player->platformSurface = platform->surface();
            player->engine = platform;
        }
        Player* raw = player.get();
        connect(player->engine, &PlaybackEngine::started, this, [this, raw](double) {
            raw->started = true;
            align(*raw, m_main.playing && m_main.playing());
        });
        connect(player->engine, &PlaybackEngine::failed, this, [this, raw](int kind) {
            qCInfo(lcKestrun).noquote() << "companion not played" << raw->file.fileName() << kind;
            emit companionFailed(raw->file);
        });
        player->engine->open(file, static_cast<float>(rate), 0.0f); // silent: the sound is the main's
        m_players.push_back(std::move(player));
    }
    if (!m_players.empty())
        m_check.start();
}

QList<QWidget*> CompanionPlayers::surfaces() const {
    QList<QWidget*> list;
    for (const std::unique_ptr<Player>& player : m_players)
        list << player->engine->videoSurface();
    return list;
}

PlaybackEngine* CompanionPlayers::engine(int index) const {
    return index >= 0 && index < count() ? m_players[static_cast<std::size_t>(index)]->engine : nullptr;
}

QImage CompanionPlayers::currentImage(int index) const {
    if (index < 0 || index >= count())
        return {};
    const Player& player = *m_players[static_cast<std::size_t>(index)];
    if (player.platformSurface)
        return player.platformSurface->currentImage();
    auto* vlc = qobject_cast<VlcEngine*>(player.engine);
    return vlc ? vlc->surface()->currentFrame() : QImage();
}

QUrl CompanionPlayers::file(int index) const {
    return index >= 0 && index < count() ? m_players[static_cast<std::size_t>(index)]->file : QUrl();
}

std::optional<double> CompanionPlayers::frameSeconds(int index) const {
    if (index < 0 || index >= count())
        return std::nullopt;
    const Player& player = *m_players[static_cast<std::size_t>(index)];
    if (!player.started || !player.engine->hasFile())
        return std::nullopt;
    if (player.platformSurface) {
        const qint64 us = player.platformSurface->frameTime();
        return us < 0 ? std::nullopt : std::optional<double>(us / 1e6);
    }
    return player.engine->currentTime();
}

// Plays or pauses a companion with the main picture; paused, it shows the main picture's frame.
void CompanionPlayers::align(Player& player, bool playing) {
    if (!player.started || !player.engine->hasFile())
        return;
    player.cueTarget.reset();
    player.startTimed = false;
    if (playing) {
        player.pausedAt.reset();
        if (!player.engine->isPlaying())
            player.engine->play();
        player.sinceSettled.start();
        return;
    }
    if (player.engine->isPlaying()) {
        player.engine->pause(); // the seek once it stands: a seek before the pause lands plays on a little
        return;
    }
    const std::optional<double> main = mainSeconds();
    if (!main)
        return;
    if (player.pausedAt != main) {
        player.pausedAt = main;
        player.pausedTries = 0;
    }
    if (player.pausedTries >= kPausedTries)
        return; // a few seeks for each frame the main picture stops at
    ++player.pausedTries;
    if (auto* vlc = qobject_cast<VlcEngine*>(player.engine))
        vlc->keepPausedOnNextSeek();
    player.engine->seekPrecisely(std::max(0.0, *main - kPausedSeekBefore));
}

void CompanionPlayers::cue(Player& player, double main) {
    if (auto* vlc = qobject_cast<VlcEngine*>(player.engine))
        vlc->keepPausedOnNextSeek();
    player.engine->pause();
    const double target = main + kCueAhead * m_rate;
    player.engine->seekPrecisely(target);
    player.cueTarget = target;
    player.startTimed = false;
    player.sinceCue.start();
    m_cuePoll.start();
}

// A cue whose frame has come waits, paused, for the main picture to reach it and then starts.
void CompanionPlayers::followCues() {
    bool waiting = false;
    const std::optional<double> main = mainSeconds();
    const bool playing = m_main.playing && m_main.playing();
    for (int i = 0; i < count(); ++i) {
        Player& player = *m_players[static_cast<std::size_t>(i)];
        if (!player.cueTarget || player.startTimed)
            continue;
        if (!playing) {
            align(player, false);
            continue;
        }
        waiting = true;
        const std::optional<double> own = frameSeconds(i);
        if (!main || !own || std::abs(*own - *player.cueTarget) > 0.1) {
            if (player.sinceCue.elapsed() > kCuePatienceMs && main)
                cue(player, *main);
            continue;
        }
        if (m_mainJump && std::abs(*main - *m_mainJump) > 1.0 && m_sinceMainJump.elapsed() < kCuePatienceMs)
            continue; // the main picture still shows the place before its seek
        const double wait = (*own - *main) / std::max(0.1, m_rate) - player.startEarly;
        // The main picture went past the cue while it was on its way, or is far from it (its seek landed
        // elsewhere): cued again from where it is.
        if (wait < 0 || wait > 2 * kCueAhead) {
            cue(player, *main);
            continue;
        }
        player.startTimed = true;
        Player* raw = &player;
        QTimer::singleShot(static_cast<int>(std::lround(wait * 1000)), Qt::PreciseTimer, this, [this, raw] {
            for (const std::unique_ptr<Player>& each : m_players) {
                if (each.get() == raw && raw->startTimed) {
                    raw->cueTarget.reset();
                    raw->startTimed = false;
                    if (m_main.playing && m_main.playing())
                        raw->engine->play();
                    raw->sinceSettled.start();
                    raw->fromCue = true;
                }
            }
        });
    }
    if (!waiting)
        m_cuePoll.stop();
}

void CompanionPlayers::mainPlayingChanged(bool playing) {
    for (const std::unique_ptr<Player>& player : m_players)
        align(*player, playing);
}

void CompanionPlayers::mainJumped(double seconds) {
    // The main picture's frames of the new place come a little later; nothing is compared till then.
    m_mainJump = seconds;
    m_sinceMainJump.start();
    const bool playing = m_main.playing && m_main.playing();
    for (const std::unique_ptr<Player>& player : m_players) {
        if (!player->started || !player->engine->hasFile())
            continue;
        if (playing) {
            cue(*player, seconds); // ahead of where the main picture will be
        } else {
            player->cueTarget.reset();
            player->engine->pause();
        }
    }
}

void CompanionPlayers::setRate(double rate) {
    m_rate = rate;
    for (const std::unique_ptr<Player>& player : m_players) {
        if (player->engine->hasFile())
            player->engine->setRate(static_cast<float>(rate));
    }
}

void CompanionPlayers::keepInStep() {
    const std::optional<double> main = mainSeconds();
    if (!main)
        return;
    if (m_mainJump) {
        if (std::abs(*main - *m_mainJump) > 1.0 && m_sinceMainJump.elapsed() < kCuePatienceMs)
            return;
        m_mainJump.reset();
    }
    const bool playing = m_main.playing && m_main.playing();
    for (int i = 0; i < count(); ++i) {
        Player& player = *m_players[static_cast<std::size_t>(i)];
        if (!player.started || !player.engine->hasFile() || player.cueTarget)
            continue;
        if (player.sinceSettled.isValid() && player.sinceSettled.elapsed() < kSettleMs)
            continue;
        const std::optional<double> own = frameSeconds(i);
        if (!own)
            continue;
        const double drift = *own - *main;
        if (std::exchange(player.fromCue, false) && playing && std::abs(drift) < 0.2)
            player.startEarly = std::clamp(player.startEarly - drift / 2, 0.0, kMaxStartEarly);
        if (std::abs(drift) <= kFrameTolerance && playing == player.engine->isPlaying()) {
            player.offChecks = 0;
            continue;
        }
        // A cue stops the picture a moment: made for a drift seen a few times in a row (one reading can
        // catch one picture a frame late on a busy machine), or at once for one well away.
        if (playing && ++player.offChecks < kOffChecks && std::abs(drift) < kClearlyOff)
            continue;
        player.offChecks = 0;
        if (playing)
            cue(player, *main);
        else
            align(player, false);
    }
}
