#pragma once

#include <QDBusConnection>

#include <optional>

// The desktop session's message bus, when there is one. Without DBUS_SESSION_BUS_ADDRESS or the session's
// socket ($XDG_RUNTIME_DIR/bus) (a bare X server, a console), or when the bus cannot be reached, the player
// goes without the desktop's services: media keys, screen-saver inhibition. That is said once in the log,
// never to the user. Main thread.
class SessionBus {
public:
    static std::optional<QDBusConnection> connection();
};
