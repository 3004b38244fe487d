#include "SessionBus.h"

#include "KestrunLog.h"

#include <QDBusError>
#include <QFileInfo>

#include <utility>

std::optional<QDBusConnection> SessionBus::connection() {
    static bool reported = false;
    // Checked first: with neither the variable nor the session's own socket in the runtime folder, the bus
    // library would try to start a bus of its own.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool userBus = !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !userBus) {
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
