#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

class VideoViewController;

// org.mpris.MediaPlayer2.Player on /org/mpris/MediaPlayer2: the desktop's media keys and media widget
// drive the player through the playback module's own commands (play/pause, next and previous clip, seeks,
// volume, speed, repeat), and learn its state from the module's signals. Properties that change are
// announced with org.freedesktop.DBus.Properties.PropertiesChanged, seeks with Seeked. Times are in
// microseconds. Lives on the MediaPlayerBus object; main thread.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    static constexpr double kMinimumRate = 0.25;
    static constexpr double kMaximumRate = 4.0;

    // Opens local files as the open command does (OpenUri).
    using Opener = std::function<void(const QList<QUrl>&)>;

    // `video`: the playback module (may go away before the adaptor). `bus`: where the change signals go.
    MprisPlayerAdaptor(QObject* parent, VideoViewController* video, const QDBusConnection& bus, Opener open);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    double rate() const;
    void setRate(double rate);
    double minimumRate() const { return kMinimumRate; }
    double maximumRate() const { return kMaximumRate; }
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canGoNext() const { return canControl(); }
    bool canGoPrevious() const { return canControl(); }
    bool canPlay() const { return canControl(); }
    bool canPause() const { return canControl(); }
    bool canSeek() const;
    bool canControl() const { return !m_video.isNull(); }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong position);

private:
    bool hasFile() const;
    // The file that plays, and the number of its track (a new one for every file opened).
    std::optional<QUrl> playingUrl() const;
    // Compares the announced properties with the player's state and sends PropertiesChanged for those
    // that differ.
    void announceChanges();
    QDBusObjectPath trackId() const;

    QPointer<VideoViewController> m_video;
    QDBusConnection m_bus;
    Opener m_open;
    QVariantMap m_announced;                // the values the desktop last heard
    bool m_playing = false;                 // as the play button shows it
    double m_volume = 0;                    // as the volume button shows it
    mutable std::optional<QUrl> m_trackUrl; // the file the track number belongs to
    mutable quint64 m_trackNumber = 0;
};
