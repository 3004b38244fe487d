#include "SessionBus.h"

#include "KestrunLog.h"

#include <QDBusError>

#include <utility>

std::optional<QDBusConnection> SessionBus::connection() {
    static bool reported = false;
    // Checked first: without the variable the bus library would try to start a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        if (!std::exchange(reported, true))
            qCInfo(lcKestrun) << "No session bus: media keys and screen-saver inhibition are off";
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (!std::exchange(reported, true))
            qCInfo(lcKestrun).noquote() << "The session bus cannot be reached (" + bus.lastError().message() +
                                               "): media keys and screen-saver inhibition are off";
        return std::nullopt;
    }
    return bus;
}
