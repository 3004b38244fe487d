#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;

// Keeps the screen from blanking while a clip plays: org.freedesktop.ScreenSaver's Inhibit on the session
// bus, or the desktop portal's Inhibit (idle) where no screen saver answers; released when playback stops.
// Every call is asynchronous, so the window never waits for the bus; a request made while an earlier one
// is on its way is settled when its answer comes. When neither service answers, the player stops asking
// (one log line). Main thread.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kApplication = "Kestrun Player";
    static constexpr const char* kReason = "Playing a recording";
    static constexpr int kCallTimeoutMs = 2000;

    ScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // Asks for the screen to stay on (true) or lets it go (false).
    void setInhibited(bool on);
    // At quit: lets the screen go and waits (briefly) until the release has been delivered.
    void releaseNow();

    // The screen is held (an answer with a cookie or a handle came, and it has not been released).
    bool isHeld() const { return m_cookie || m_handle; }

private:
    enum class Service { ScreenSaver, Portal, None };
    void settle();
    void inhibit();
    void inhibited(QDBusPendingCallWatcher* call);
    // The release call for what is held; empty message when nothing is.
    void release(bool wait);

    QDBusConnection m_bus;
    Service m_service = Service::ScreenSaver;
    bool m_wanted = false;
    QDBusPendingCallWatcher* m_pending = nullptr;
    std::optional<uint> m_cookie;            // org.freedesktop.ScreenSaver
    std::optional<QDBusObjectPath> m_handle; // the portal's request
};
