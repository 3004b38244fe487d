#pragma once

#include "PlaybackEngine.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>

class QAudioOutput;
class QMediaPlayer;
class QTimer;
class QVideoFrame;
class PlatformVideoSurface;

// The platform engine: Qt Multimedia's player. Its frames reach a painted widget through a video sink; its
// position is media time, reported whenever the player moves it. Each file gets a player of its own, so
// nothing of a failed file (GStreamer may post a late second error) reaches the next one; the old player
// is released on a later turn of the event loop, never inside its own signal.
class PlatformEngine : public PlaybackEngine {
    Q_OBJECT
public:
    explicit PlatformEngine(QObject* parent = nullptr);
    ~PlatformEngine() override;

    QWidget* videoSurface() override;
    PlatformVideoSurface* surface() const { return m_surface; }
    void open(const QUrl& url, float rate, float volume) override;
    void close() override;
    bool hasFile() const override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    void setRate(float rate) override;
    float rate() const override;
    double duration() const override;
    double currentTime() const override;
    double setCurrentTime(double seconds) override;
    void seekPrecisely(double seconds) override; // to the millisecond
    void userChangeVolume(double volume) override;
    void setVolume(double volume) override;
    float volume() const { return m_volume; } // 0 to 1

    // Opens `url` beforehand in a player of its own, silent and paused on its first frame, so that open()
    // of the same URL shows that frame and plays on at once (the next clip of a drive). Another prepare()
    // or an open() of another file lets it go; close() keeps it.
    void prepare(const QUrl& url);
    bool isPrepared(const QUrl& url) const;
    // The next open() starts the file at `seconds` (to the millisecond): sought as it loads, before it
    // plays, so that its first frame is that place's.
    void startNextOpenAt(double seconds) { m_nextStartMs = std::llround(std::max(0.0, seconds) * 1000); }

private:
    void makePlayer();
    void wirePlayer();
    void releaseNext();
    // open() of the prepared file: its player becomes the one that plays.
    bool adoptNext(const QUrl& url);
    void releasePlayer();
    QUrl sourceFor(const QUrl& url);
    void closeDescriptor();
    void mediaStatusChanged();
    void errorOccurred();
    void load();
    void loadStalled();
    void fail();
    // A stream that fails once it played (GStreamer gives up on a frame the busy event loop took too long
    // to take) is opened again where it was, as it was, a few times a file.
    bool recover();
    // Seeks: one at a time. The player's seek waits on the calling thread for the one before it to settle
    // (seconds on a large file), so a seek asked for while another is on its way is held, and only the
    // latest one held is sent once the picture of the one on its way has come and been handed over (or it
    // took too long).
    void sendSeek(qint64 ms);
    void seekSettled();
    void frameArrived(const QVideoFrame& frame);

    static constexpr int kLoadPatienceMs = 8000;
    static constexpr int kLoadAttempts = 2;
    static constexpr int kRecoveries = 3;
    static constexpr int kSeekPatienceMs =
        1000; // a seek whose picture never comes (no video) holds no longer
    static constexpr qint64 kSeekLandingMs = 1500; // a frame this near the target is the seek's

    QPointer<QMediaPlayer> m_player;
    QPointer<QMediaPlayer> m_next; // the prepared file's player, or null
    QUrl m_nextUrl;
    bool m_nextLoaded = false;
    QVideoFrame* m_nextFrame = nullptr;     // its first frame, once it has come
    std::optional<qint64> m_nextStartMs;    // see startNextOpenAt
    std::optional<qint64> m_startMs;        // where the file that loads starts
    bool m_playWhenPlaced = false;          // plays once the seek to its start place has settled
    std::optional<qint64> m_startPendingMs; // that seek, sent once the file's first picture has come
    PlatformVideoSurface* m_surface = nullptr;
    QAudioOutput* m_audio = nullptr; // only when the machine has an audio device
    QUrl m_url;
    float m_rate = 1.0f;
    float m_volume = 0;
    bool m_loaded = false;
    bool m_endSent = false;
    bool m_failed = false;
    int m_descriptor = -1; // the open file handed to the player by descriptor, or -1
    QTimer* m_loadWatch = nullptr;
    int m_loadAttempts = 0;
    int m_recoveries = 0;
    bool m_wantsPlay = false; // play() asked for last, not pause()
    struct Resume {
        qint64 ms = 0;
        bool playing = false;
    };
    std::optional<Resume> m_resume; // the place a recovering stream goes back to once loaded
    QTimer* m_seekWatch = nullptr;
    QTimer* m_seekLanded = nullptr; // the seek's picture has come: settled on the event loop's next turn
    bool m_seekOnItsWay = false;
    qint64 m_seekTargetMs = 0;
    qint64 m_heldSeekMs = -1; // the latest seek held while another was on its way, or -1
};
