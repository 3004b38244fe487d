/*
 * Keeps what is wanted (m_wanted) apart from what is held (a cookie or a portal handle), and
 * settle() sends whichever call brings the two together, with at most one inhibit on its way at a
 * time. Inhibit is tried on org.freedesktop.ScreenSaver first. An error switches to the portal and
 * settles again, and a second error sets the service to None, after which nothing is asked.
 * releaseNow(), also run by the destructor, waits out a pending inhibit so that what it took can
 * be released with a blocking call.
 */
#include "ScreenSaverInhibitor.h"

#include "KestrunLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalInterface = "org.freedesktop.portal.Inhibit";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr uint kPortalIdle = 8; // the portal's flag for "the session goes idle"

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    releaseNow();
}

void ScreenSaverInhibitor::setInhibited(bool on) {
    m_wanted = on;
    settle();
}

void ScreenSaverInhibitor::settle() {
    if (m_pending || m_service == Service::None)
        return; // the answer on its way settles it
    // Example: setInhibited(true) and then setInhibited(false) before the answer comes. The first
    // sends Inhibit and the second stops at the check above; when the cookie arrives, inhibited()
    // calls settle(), which releases it.
    if (m_wanted && !isHeld())
        inhibit();
    else if (!m_wanted && isHeld())
        release(false);
}

void ScreenSaverInhibitor::inhibit() {
    QDBusMessage call;
    if (m_service == Service::ScreenSaver) {
        call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
                                              "Inhibit");
        call << QString::fromLatin1(kApplication) << QString::fromLatin1(kReason);
    } else {
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, "Inhibit");
        // The portal's arguments are an empty window identifier, the idle flag, and options
        // holding the reason.
        call << QString() << kPortalIdle
             << QVariantMap{{QStringLiteral("reason"), QString::fromLatin1(kReason)}};
    }
    m_pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(m_pending, &QDBusPendingCallWatcher::finished, this, &ScreenSaverInhibitor::inhibited);
}

void ScreenSaverInhibitor::inhibited(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (call != m_pending)
        return;
    m_pending = nullptr;
    if (call->isError()) {
        if (m_service == Service::ScreenSaver) {
            m_service = Service::Portal; // no screen saver on this desktop: its portal
        } else {
            m_service = Service::None;
            qCInfo(lcKestrun).noquote()
                << "The screen cannot be kept on while playing:" << call->error().message();
            return;
        }
    } else if (m_service == Service::ScreenSaver) {
        m_cookie = QDBusPendingReply<uint>(*call).value();
    } else {
        m_handle = QDBusPendingReply<QDBusObjectPath>(*call).value();
    }
    // After the switch to the portal, this repeats the inhibit there while it is still wanted.
    settle();
}

void ScreenSaverInhibitor::release(bool wait) {
    QDBusMessage call;
    if (m_cookie) {
        call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
                                              "UnInhibit");
        call << *m_cookie;
    } else if (m_handle) {
        call = QDBusMessage::createMethodCall(kPortalService, m_handle->path(), kRequestInterface, "Close");
    } else {
        return;
    }
    // Cleared before the call is sent, so isHeld() is false at once and a later inhibit need not
    // wait for this answer.
    m_cookie.reset();
    m_handle.reset();
    if (wait)
        m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    else
        m_bus.asyncCall(call, kCallTimeoutMs); // the answer changes nothing
}

void ScreenSaverInhibitor::releaseNow() {
    m_wanted = false;
    if (m_pending) {
        // An inhibit on its way: its cookie is needed to release it.
        QDBusPendingCallWatcher* pending = std::exchange(m_pending, nullptr);
        // Blocks until the answer comes or the call times out; m_pending is already null, so
        // inhibited() would ignore this watcher.
        pending->waitForFinished();
        if (!pending->isError()) {
            if (m_service == Service::ScreenSaver)
                m_cookie = QDBusPendingReply<uint>(*pending).value();
            else if (m_service == Service::Portal)
                m_handle = QDBusPendingReply<QDBusObjectPath>(*pending).value();
        }
        delete pending;
    }
    release(true);
}
