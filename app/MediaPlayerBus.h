#pragma once

#include "MprisPlayerAdaptor.h"

#include <QObject>

class QWidget;
class VideoViewController;

// The player on the desktop's session bus as an MPRIS 2 media player ("org.mpris.MediaPlayer2.kestrun",
// object /org/mpris/MediaPlayer2), so that media keys and the desktop's media widget reach it. When that
// name is taken (a second player with another play list), the player takes a name of its own
// ("….kestrun.instance<pid>"), as the interface allows. Main thread; owned by the application controller.
class MediaPlayerBus : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.kestrun";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    // On the session bus, or nullptr (and nothing said to the user) when the object or its name cannot be
    // registered.
    static MediaPlayerBus* start(const QDBusConnection& bus, VideoViewController* video, QWidget* window,
                                 MprisPlayerAdaptor::Opener open, QObject* parent);
    ~MediaPlayerBus() override;

    // The bus name taken.
    QString serviceName() const { return m_serviceName; }

private:
    MediaPlayerBus(const QDBusConnection& bus, QObject* parent);

    QDBusConnection m_bus;
    QString m_serviceName;
};
