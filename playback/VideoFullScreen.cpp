#include "VideoFullScreen.h"

#include "TransportBar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QToolButton>
#include <QWidget>

VideoFullScreen::VideoFullScreen(QWidget* view, QWidget* picture, TransportBar* bar)
    : QObject(view)
    , m_view(view)
    , m_picture(picture)
    , m_bar(bar) {}

VideoFullScreen::~VideoFullScreen() {
    watchMouse(false);
}

void VideoFullScreen::watchMouse(bool on) {
    if (on == m_mouseMonitor)
        return;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    m_mouseMonitor = on;
}

void VideoFullScreen::enter() {
    m_active = true;
    m_bar->fullButton()->setChecked(true);
    m_homeContainer = m_view->parentWidget();
    // The controls Tab reaches just before and after the view and its bar (the chain also holds widgets
    // that never take the focus, such as a list's scroll bars), to put them back between them.
    const auto tabStop = [this](QWidget* w) {
        return w != m_view && !m_view->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible();
    };
    m_tabBefore = m_view->previousInFocusChain();
    while (m_tabBefore && m_tabBefore != m_view && !tabStop(m_tabBefore))
        m_tabBefore = m_tabBefore->previousInFocusChain();
    m_tabAfter = m_view->nextInFocusChain();
    while (m_tabAfter && m_tabAfter != m_view && !tabStop(m_tabAfter))
        m_tabAfter = m_tabAfter->nextInFocusChain();
    if (m_tabBefore == m_view)
        m_tabBefore = nullptr;
    if (m_tabAfter == m_view)
        m_tabAfter = nullptr;
    m_view->layout()->removeWidget(m_bar);
    m_view->setParent(nullptr, Qt::Window);
    m_view->showFullScreen();
    placeBar();
    m_bar->startAutoHide();
    watchMouse(true);
    m_view->setMouseTracking(true);
    m_picture->setMouseTracking(true);
    m_view->setFocus();
}

void VideoFullScreen::leave() {
    m_active = false;
    m_bar->fullButton()->setChecked(false);
    static_cast<QBoxLayout*>(m_view->layout())->addWidget(m_bar);
    if (m_homeContainer) {
        m_view->setParent(m_homeContainer, Qt::Widget);
        if (QLayout* layout = m_homeContainer->layout())
            layout->addWidget(m_view);
        m_view->show();
        // Back in the window's Tab order where it was, with the bar's controls after it.
        if (m_tabBefore)
            QWidget::setTabOrder(m_tabBefore, m_view);
        QWidget* last = m_bar->orderTabs(m_view);
        if (m_tabAfter && m_tabAfter != m_tabBefore)
            QWidget::setTabOrder(last, m_tabAfter);
        // The full-screen window that had the focus is gone with it: the main window takes the focus back,
        // so that keys, Tab and clicks work in it at once.
        QWidget* window = m_view->window();
        window->raise();
        window->activateWindow();
        // The window system may already have given it the focus when the full-screen window went, and then
        // tells nobody: Qt is told here.
        QApplication::setActiveWindow(window);
        m_view->setFocus(Qt::OtherFocusReason);
    } else {
        m_view->showNormal();
    }
    watchMouse(false);
    m_bar->stopAutoHide();
}

void VideoFullScreen::placeBar() {
    const int height = m_bar->sizeHint().height();
    m_bar->setGeometry(0, m_view->height() - height, m_view->width(), height);
    m_bar->raise();
}

bool VideoFullScreen::eventFilter(QObject* watched, QEvent* event) {
    if (m_active && event->type() == QEvent::MouseMove)
        m_bar->startAutoHide(); // and the event goes on
    return QObject::eventFilter(watched, event);
}
