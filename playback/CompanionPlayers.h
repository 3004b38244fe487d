#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class PlaybackEngine;
class QWidget;

// The other cameras of the moment that plays: one silent engine per file, kept in step with the main
// picture, which is the clock. Play, pause and the rate follow the main picture at once. While it plays, each
// companion's picture is compared with the main one's a few times a second; one more than a frame away is
// cued: paused on the frame a little ahead of the main picture and started again the moment the main
// picture reaches it (a seek made while playing lands a varying while later, a start from a paused frame
// does not). Paused, a companion shows the main picture's very frame.
class CompanionPlayers : public QObject {
    Q_OBJECT
public:
    // Where the main picture stands (seconds of its file, the frame on screen), and whether it plays.
    struct Main {
        std::function<std::optional<double>()> frameSeconds;
        std::function<bool()> playing;
    };
    static constexpr int kCheckMs = 200;
    // Frames are compared as each surface last received them, a frame apart at worst when in step.
    static constexpr double kFrameTolerance = 0.045;
    static constexpr double kMaxStartEarly = 0.1; // a cue's start is this much early at most
    static constexpr int kOffChecks = 3;          // a drift seen this often in a row is corrected
    static constexpr double kClearlyOff = 0.25;   // a drift this large at once
    static constexpr double kCueAhead = 0.6;      // seconds of the main picture a cue lies ahead of it
    static constexpr int kCuePollMs = 5;          // how often a cue in progress is looked at
    static constexpr int kCuePatienceMs = 2500;   // a cue whose frame does not come is made again
    // A paused seek lands on the frame that holds its time: a hair before the main frame's start.
    static constexpr double kPausedSeekBefore = 0.005;
    static constexpr int kPausedTries = 3;
    static constexpr int kSettleMs = 400; // after a cue, before the next check

    CompanionPlayers(Main main, QObject* parent = nullptr);
    ~CompanionPlayers() override;

    // Opens the companions (a new set replaces the old one); they start where the main picture stands.
    void open(const QList<QUrl>& files, double rate);
    void close();
    int count() const { return static_cast<int>(m_players.size()); }
    QList<QWidget*> surfaces() const;
    PlaybackEngine* engine(int index) const;
    // The latest frame of a companion at its own size, or a null image.
    QImage currentImage(int index) const;
    QUrl file(int index) const;
    // The latest frame's time of a companion (seconds), if it shows one.
    std::optional<double> frameSeconds(int index) const;

    // The main picture's changes, passed on at once.
    void mainPlayingChanged(bool playing);
    void mainJumped(double seconds);
    void setRate(double rate);

signals:
    // A companion could not be played (its file, the reason is logged); the others go on.
    void companionFailed(const QUrl& file);

private:
    struct Player;
    void keepInStep();
    void align(Player& player, bool playing);
    void cue(Player& player, double mainSeconds);
    void followCues();
    std::optional<double> mainSeconds() const;

    Main m_main;
    std::vector<std::unique_ptr<Player>> m_players;
    QTimer m_check;
    QTimer m_cuePoll;
    // After a seek of the main picture, its frames of the new place are awaited before anything is compared.
    std::optional<double> m_mainJump;
    QElapsedTimer m_sinceMainJump;
    double m_rate = 1.0;
};
