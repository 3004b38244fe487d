/*
 * Creates the MPRIS bus object, attaches the root and player adaptors to it, registers it at the
 * object path and then takes a bus name. The destructor undoes both registrations once a name was
 * taken.
 */
#include "MediaPlayerBus.h"

#include "KestrunLog.h"
#include "MprisRootAdaptor.h"

#include <QCoreApplication>

MediaPlayerBus::MediaPlayerBus(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus) {}

MediaPlayerBus* MediaPlayerBus::start(const QDBusConnection& bus, VideoViewController* video, QWidget* window,
                                      MprisPlayerAdaptor::Opener open, QObject* parent) {
    auto* player = new MediaPlayerBus(bus, parent);
    // The adaptors are children of the object they serve: registered with it, gone with it.
    new MprisRootAdaptor(player, window);
    new MprisPlayerAdaptor(player, video, bus, std::move(open));
    QDBusConnection connection = bus;
    // ExportAdaptors puts both adaptors' properties and slots on the path. On failure the player
    // and its child adaptors are deleted and nullptr is returned.
    if (!connection.registerObject(kObjectPath, player, QDBusConnection::ExportAdaptors)) {
        qCInfo(lcKestrun) << "MPRIS: the media player object cannot be registered on the session bus";
        delete player;
        return nullptr;
    }
    QString name = kServiceName;
    if (!connection.registerService(name)) {
        // With the plain name taken and pid 4242, for example, the name becomes
        // org.mpris.MediaPlayer2.kestrun.instance4242.
        name += QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
        if (!connection.registerService(name)) {
            qCInfo(lcKestrun) << "MPRIS: no media player name on the session bus";
            // The object registered above is removed again, so no path is left without a name.
            connection.unregisterObject(kObjectPath);
            delete player;
            return nullptr;
        }
    }
    player->m_serviceName = name;
    qCInfo(lcKestrun).noquote() << "MPRIS: on the session bus as" << name;
    return player;
}

MediaPlayerBus::~MediaPlayerBus() {
    // m_serviceName is set only after both registrations succeed. On the failure paths it is still
    // empty when the player is deleted, so the destructor does not unregister anything twice.
    if (!m_serviceName.isEmpty()) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(kObjectPath);
    }
}
