/*
 * Answers the MPRIS root interface with a fixed identity, desktop entry, URI scheme and MIME
 * types. Fullscreen is read from the window held through a QPointer, Raise brings that window
 * forward, and Quit ends the event loop.
 */
#include "MprisRootAdaptor.h"

#include "AppResources.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

MprisRootAdaptor::MprisRootAdaptor(QObject* parent, QWidget* window)
    : QDBusAbstractAdaptor(parent)
    , m_window(window) {}

bool MprisRootAdaptor::fullscreen() const {
    // The QPointer becomes null once the window is destroyed, so a late call reports false.
    return m_window && m_window->isFullScreen();
}

QString MprisRootAdaptor::identity() const {
    return AppResources::displayName();
}

QString MprisRootAdaptor::desktopEntry() const {
    return QStringLiteral("kestrun-player"); // kestrun-player.desktop
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    // As the desktop entry lists them.
    return {QStringLiteral("video/mp4"), QStringLiteral("video/mp2t"), QStringLiteral("video/quicktime")};
}

void MprisRootAdaptor::Raise() {
    if (!m_window)
        return;
    // Only the minimised flag is cleared, so a maximised or full-screen state is kept. Then show,
    // raise and activate bring the window forward, in that order.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MprisRootAdaptor::Quit() {
    // After the reply has gone out.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
