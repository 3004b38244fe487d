#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class PlatformVideoSurface;
class QWidget;

// The other cameras of the moment that plays. The main picture is the one clock: each companion's file is
// decoded on a thread of its own a few frames ahead (CompanionDecoder), and many times a frame the
// companion is shown the frame that belongs to the main picture's frame on screen. Play, pause, seeks,
// steps, the rate and the end act on the companions through the main picture alone, and the two never
// drift apart further than the companion's frame that starts nearest before the main one's.
class CompanionPlayers : public QObject {
    Q_OBJECT
public:
    // Where the main picture stands (seconds of its file, the frame on screen), and whether it plays.
    struct Main {
        std::function<std::optional<double>()> frameSeconds;
        std::function<bool()> playing;
    };
    static constexpr int kFollowMs = 5;        // how often the main picture is looked at while it plays
    static constexpr int kFollowPausedMs = 40; // and while it stands

    CompanionPlayers(Main main, QObject* parent = nullptr);
    ~CompanionPlayers() override;

    // Opens the companions (a new set replaces the old one); they show where the main picture stands. A set
    // of as many files as the one before keeps its pictures (surfaces()), each showing its last frame until
    // the new file's first.
    void open(const QList<QUrl>& files);
    void close();
    int count() const { return static_cast<int>(m_players.size()); }
    QList<QWidget*> surfaces() const;
    PlatformVideoSurface* surface(int index) const;
    // The latest frame of a companion at its own size, or a null image.
    QImage currentImage(int index) const;
    QUrl file(int index) const;
    // The latest frame's time of a companion (seconds), if it shows one.
    std::optional<double> frameSeconds(int index) const;

signals:
    // A companion could not be played (its file, the reason is logged); the others go on.
    void companionFailed(const QUrl& file);

private:
    struct Player;
    void follow();

    Main m_main;
    std::vector<std::unique_ptr<Player>> m_players;
    QTimer m_follow;
};
