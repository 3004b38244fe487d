#include "SessionBus.h"

#include "KestrunLog.h"

#include <QDBusError>
#include <QDir>
#include <QFileInfo>

#include <utility>

std::optional<QDBusConnection> SessionBus::connection() {
    static bool reported = false;
    // With neither the variable nor the session's own socket in the runtime folder there is no bus: the bus
    // library must not be asked, it would try to start one of its own.
    std::optional<QDBusConnection> bus;
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        bus = QDBusConnection::sessionBus();
    else if (QDir::isAbsolutePath(socket) && QFileInfo(socket).exists())
        bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket,
                                            QStringLiteral("kestrunSession"));
    if (!bus) {
        if (!std::exchange(reported, true))
            qCInfo(lcKestrun) << "No session bus: media keys and screen-saver inhibition are off";
        return std::nullopt;
    }
    if (!bus->isConnected()) {
        if (!std::exchange(reported, true))
            qCInfo(lcKestrun).noquote() << "The session bus cannot be reached (" +
                                               bus->lastError().message() +
                                               "): media keys and screen-saver inhibition are off";
        return std::nullopt;
    }
    return bus;
}
