#pragma once

#include "MediaClock.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class PlaybackEngine;
class PlatformEngine;
class VlcEngine;

// One file played by one of the two engines, and the clock the modules follow. It picks the engine per file
// (the VLC engine for files that are not MP4 and whose video is HEVC, or that hold a lone audio track; the
// platform engine for everything else), opens the file, asks a starting seek again until the engine stands
// there, turns the engine's positions into the clock's reports and says once when the file has ended.
// Failures and the end are said on a later turn of the event loop, and only while the same file is open.
class PlaybackSession : public QObject {
    Q_OBJECT
public:
    // Where and how the next open starts (a jump to an event in another clip).
    struct Start {
        double second = 0;
        bool paused = false;
    };

    // The engines' pictures (videoSurface()) are placed by the owner; they start hidden and the one of the
    // open file is shown.
    explicit PlaybackSession(QObject* parent = nullptr);

    PlatformEngine* platformEngine() const { return m_platform; }
    VlcEngine* vlcEngine() const { return m_vlc; }
    // The engine of the file that is open (or was opened last).
    PlaybackEngine* engine() const;

    // Opens `url` at `rate`, from its start or at `start`. Returns false when the file reads but has no
    // video track: nothing plays then (noVideoTrack is said).
    bool open(const QUrl& url, double rate, std::optional<Start> start);
    // Makes `url` ready to play at once when it is opened next (the next clip of a drive), in the engine
    // that plays now.
    void prepare(const QUrl& url);
    // Closes both engines, whatever state the last file left them in. Returns whether a file was open.
    bool close();

    // A file is open and has not failed.
    bool isOpen() const { return m_open; }
    // isOpen() and the engine holds it.
    bool hasFile() const;
    // Opened to play, and the engine has not started it yet.
    bool isStartingToPlay() const { return m_open && !m_started && !m_pauseWhenPlaced; }
    // The engine has said the open file started.
    bool hasStarted() const { return m_open && m_started; }
    // Plays as the user asked: playing, or opened to play and not started yet; a file opened paused that
    // runs to its place does not count.
    bool playsForTheUser() const;
    std::optional<QUrl> url() const { return m_url; }
    bool isTS() const { return m_isTS; }
    double rate() const { return m_rate; }
    void setRate(double rate);

    double duration() const;
    double currentTime() const;
    // The length as the modules were last told (the VLC engine's rounded to whole seconds).
    double reportedDuration() const { return m_reportedDuration; }
    // Where playback stands as the modules last heard it: a seek's target at once, before the engine has
    // reported it.
    double position() const;
    // Seeks; the new place is reported at once (jumped). Replaces the seek the file started with.
    void seek(double seconds);
    // Seeks, leaving a paused file paused in either engine.
    void seekKeepingState(double seconds, bool paused);
    // Paused on the frame at `target` seconds, to the millisecond (a step of one frame).
    void step(double target);
    void playOrPause();

    // Runs `action` on a later turn of the event loop if the same file is still open then.
    void laterForThisFile(std::function<void()> action);

signals:
    // The file is ready and plays (its length in seconds, 0 while unknown).
    void started(double duration);
    // The length learnt after the start.
    void durationChanged(double duration);
    // The file could not be played (the engine's kind); said on a later turn.
    void failed(int kind);
    // The file failed after it had started: only the play button goes out of use.
    void itemFailed();
    void noVideoTrack();
    // A clock report while the file plays (seconds).
    void timeReported(double seconds);
    // A seek: where the engine lands, and where it was asked to go.
    void jumped(double landed, double asked);
    // The end of the file, once per reaching it; said on a later turn.
    void ended();
    void playingChanged(bool playing);

private:
    void connectEngine(PlaybackEngine* engine);
    void engineStarted(double seconds);
    void engineDurationChanged(double seconds);
    void enginePosition(double seconds);
    void clockReport(double seconds);
    void sendEnd();

    PlatformEngine* m_platform = nullptr;
    VlcEngine* m_vlc = nullptr;
    std::optional<QUrl> m_url;
    bool m_isTS = false;
    bool m_open = false;
    bool m_started = false; // the engine has said the file started
    bool m_endSent = false;
    double m_rate = 1.0;
    double m_reportedDuration = 0;
    MediaClock m_clock;
    quint64 m_serial = 0;                // changes with every open and close
    std::optional<double> m_pendingSeek; // where to go once the file that opens has started
    std::optional<double> m_engineStart; // where the engine starts the file that opens itself
    bool m_pauseWhenPlaced = false;      // pause as soon as the file stands at its start place
    // That seek, checked against the engine's first reports (see enginePosition).
    struct StartSeek {
        double target = 0;
        int attempts = 0;
    };
    std::optional<StartSeek> m_startSeek;
    static constexpr double kStartSeekTolerance = 1.5; // the platform's seek lands within a second
    static constexpr int kStartSeekAttempts = 5;
};
