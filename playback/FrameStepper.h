#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <optional>
#include <utility>

class PlaybackSession;

// Frame steps (. and ,): the file pauses one frame on or back; quick presses add up. The platform engine's
// seeks land some milliseconds off their target, so a step aims at the middle of the frame wanted, learns
// how far the seeks are off, and asks again (at most kTries times) when it lands on a neighbour. It also
// holds what a clip's frames are counted by: the frame length, and the lead of the platform engine's frame
// times over the file's presentation times (GStreamer's MP4 times ignore the edit list).
class FrameStepper : public QObject {
    Q_OBJECT
public:
    explicit FrameStepper(PlaybackSession* session, QObject* parent = nullptr);

    // A clip opened: its lead (0 for the VLC engine) and frame length (0: unknown, a 30th of a second).
    void reset(double mainLead, double frameLength);
    // The time of the frame on screen as the file counts it, when the platform engine shows one.
    std::optional<double> shownFrameTime() const;
    void step(int direction);

private:
    // The time of the frame on screen (the clock's when none shows), and the length of a frame.
    std::pair<double, double> shownFrame() const;
    void send();
    void check();

    static constexpr int kPatienceMs = 1000;
    static constexpr int kCheckMs = 60;
    static constexpr int kTries = 2;

    PlaybackSession* m_session = nullptr;
    double m_mainLead = 0;
    double m_frameLength = 0;
    std::optional<qint64> m_index; // the frame the last step goes to, and since when
    QElapsedTimer m_since;
    qint64 m_fromUs = -1; // the frame time shown when the step was sent
    int m_tries = 0;
    double m_correction = 0; // seconds the engine's seeks land off their target, as found
};
