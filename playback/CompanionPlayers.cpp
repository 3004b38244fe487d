/*
 * Keeps one CompanionDecoder and one PlatformVideoSurface per companion file, driven by a precise
 * timer that calls follow. On each tick follow reads where the main picture stands through the
 * Main callbacks and gives each visible surface its decoder's frame for that time, so the
 * companions keep no time of their own. open replaces the set of players and reuses the surfaces
 * when the number of files is unchanged. close stops the timer and deletes both surfaces and
 * decoders.
 */
#include "CompanionPlayers.h"
#include "CompanionDecoder.h"
#include "KestrunLog.h"
#include "MediaTrackReader.h"
#include "PlatformVideoSurface.h"

#include <QPointer>
#include <QWidget>

// failureSaid keeps a decoder's failure from being logged and signalled more than once.
struct CompanionPlayers::Player {
    QUrl file;
    CompanionDecoder decoder;
    QPointer<PlatformVideoSurface> surface;
    bool failureSaid = false;
};

CompanionPlayers::CompanionPlayers(Main main, QObject* parent)
    : QObject(parent)
    , m_main(std::move(main)) {
    // PreciseTimer keeps the short 5 ms and 40 ms intervals close to their stated values.
    m_follow.setTimerType(Qt::PreciseTimer);
    m_follow.setInterval(kFollowMs);
    connect(&m_follow, &QTimer::timeout, this, &CompanionPlayers::follow);
}

CompanionPlayers::~CompanionPlayers() {
    close();
}

void CompanionPlayers::close() {
    m_follow.stop();
    // Players point at their surfaces only through QPointer, so surfaces are deleted here by hand;
    // a surface already destroyed elsewhere reads as null and the delete does nothing.
    for (const std::unique_ptr<Player>& player : m_players)
        delete player->surface.data(); // taken out of the picture area with it
    m_players.clear();                 // each decoder's thread stops with it
}

void CompanionPlayers::open(const QList<QUrl>& files) {
    // As many cameras as before (the next clip of a drive): their pictures stay and show their last frame
    // until the new files' first ones; only the files change.
    std::vector<QPointer<PlatformVideoSurface>> kept;
    // Surfaces are kept by position: the nth new file shows on the nth old surface.
    if (files.size() == count()) {
        for (const std::unique_ptr<Player>& player : m_players)
            kept.push_back(player->surface);
        m_follow.stop();
        m_players.clear(); // each decoder's thread stops with it; the pictures stay
    } else {
        close();
    }
    for (const QUrl& file : files) {
        auto player = std::make_unique<Player>();
        player->file = file;
        const std::size_t index = m_players.size();
        // A kept surface deleted elsewhere reads as null through its QPointer, and a new surface
        // takes its place.
        player->surface = index < kept.size() && kept[index] ? kept[index].data() : new PlatformVideoSurface;
        player->decoder.open(MediaTrackReader::localPath(file));
        m_players.push_back(std::move(player));
    }
    if (!m_players.empty()) {
        m_follow.start();
        // Called at once, so the new files' frames are asked for without waiting a timer tick.
        follow();
    }
}

QList<QWidget*> CompanionPlayers::surfaces() const {
    QList<QWidget*> list;
    for (const std::unique_ptr<Player>& player : m_players)
        list << player->surface.data();
    return list;
}

PlatformVideoSurface* CompanionPlayers::surface(int index) const {
    // An index out of range gives null, which currentImage and frameSeconds turn into no image or
    // no time.
    return index >= 0 && index < count() ? m_players[static_cast<std::size_t>(index)]->surface.data()
                                         : nullptr;
}

QImage CompanionPlayers::currentImage(int index) const {
    const PlatformVideoSurface* shown = surface(index);
    return shown ? shown->currentImage() : QImage();
}

QUrl CompanionPlayers::file(int index) const {
    return index >= 0 && index < count() ? m_players[static_cast<std::size_t>(index)]->file : QUrl();
}

std::optional<double> CompanionPlayers::frameSeconds(int index) const {
    const PlatformVideoSurface* shown = surface(index);
    const qint64 us = shown ? shown->frameTime() : -1;
    return us < 0 ? std::nullopt : std::optional<double>(us / 1e6);
}

// Each shown companion gets the frame for the main picture's frame; a hidden one decodes nothing.
void CompanionPlayers::follow() {
    // A missing playing callback counts as stopped, and a missing position as no position.
    const bool playing = m_main.playing && m_main.playing();
    // The interval is chosen again on every tick, so a play or a pause changes the rate at the
    // next tick.
    m_follow.setInterval(playing ? kFollowMs : kFollowPausedMs);
    const std::optional<double> main = m_main.frameSeconds ? m_main.frameSeconds() : std::nullopt;
    for (const std::unique_ptr<Player>& player : m_players) {
        // A failed player is reported on one tick and skipped there. On later ticks it is asked
        // for frames, which stay empty.
        if (!player->failureSaid && player->decoder.failed()) {
            player->failureSaid = true;
            qCInfo(lcKestrun).noquote() << "companion not played" << player->file.fileName();
            emit companionFailed(player->file);
            continue;
        }
        // Without a position, or for a hidden surface, frameFor is not called, so the decoder's
        // target stays where it was.
        if (!main || !player->surface || !player->surface->isVisible())
            continue;
        const std::optional<QVideoFrame> frame = player->decoder.frameFor(*main);
        // Repeated ticks within one companion frame hand over nothing, since the surface already
        // shows the frame with that start time.
        if (frame && frame->startTime() != player->surface->frameTime())
            player->surface->setFrame(*frame);
    }
}
