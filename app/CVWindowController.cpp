/*
 * Builds the main window as a column holding the store notice bar, the undo notice bar and the
 * layout controller, which takes all the spare height. It then sizes and centres the window on its
 * screen and restores the saved frame and splitter positions. On close it asks StoreNoticeBar
 * whether to quit; if so, it saves the geometry, the splitters, and the playing file's key and
 * time to the settings store. Resize and full-screen changes are passed on as NotificationCenter
 * posts, and m_fullScreen keeps the last full-screen state so each real change posts once.
 */
#include "CVWindowController.h"
#include "KestrunLog.h"

#include "AppDelegate.h"
#include "AppResources.h"
#include "CVLayoutViewController.h"
#include "MyCache.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "StoreNoticeBar.h"
#include "UndoNoticeBar.h"
#include "VideoViewController.h"
#include "WindowMemory.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
constexpr const char* kTitle = "Kestrun Player";
}

QRect CVWindowController::initialGeometry(const QRect& screen) {
    // On a 1920×1080 screen at the origin, x = (1920 − 1008) / 2 = 456 and y = (1080 − 630 − 83) /
    // 2 = 183 with integer division. The screen's own x and y are added so that a second monitor's
    // offset is kept.
    const int x = screen.x() + (screen.width() - kWidth) / 2;
    // (screen height − 630 + 83) / 2 from the bottom is (screen height − 630 − 83) / 2 from the top.
    const int y = screen.y() + (screen.height() - kHeight - kVerticalOffset) / 2;
    return QRect(x, y, kWidth, kHeight);
}

CVWindowController::CVWindowController(QWidget* parent)
    : QMainWindow(parent) {
    qCInfo(lcKestrun) << "windowWillLoad...";
    // The stores' notices above the modules; the modules fill the rest.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_notices = new StoreNoticeBar(central);
    m_content = new CVLayoutViewController(central);
    column->addWidget(m_notices);
    column->addWidget(new UndoNoticeBar(central)); // the last removal from the play list, to be undone
    column->addWidget(m_content, 1);
    setCentralWidget(central);
    setWindowTitle(kTitle);
    setWindowIconText(AppResources::displayName()); // the title when minimised
    setWindowIcon(QIcon(AppResources::picturePath("kestrun-player")));
    setMinimumSize(kWidth, kHeight);
    if (const QScreen* screen = this->screen()) {
        // The maximum is the screen size, raised to the minimum where needed, so a screen smaller
        // than 1008×630 never gives a maximum below the minimum.
        setMaximumSize(screen->geometry().size().expandedTo(minimumSize()));
        setGeometry(initialGeometry(screen->geometry()));
    } else {
        // Without a screen the window is only sized, and its position is left to the window
        // system.
        resize(kWidth, kHeight);
    }
    // This runs after m_content exists, since splitters() reads the three split views from it.
    WindowMemory::restore(*this, splitters());
    // The window is registered with the application delegate only when one exists.
    if (AppDelegate* app = AppDelegate::instance())
        app->setWindowVC(this);
}

QList<QSplitter*> CVWindowController::splitters() const {
    return {m_content->globalSplitView(), m_content->leftSplitView(), m_content->rightSplitView()};
}

void CVWindowController::closeEvent(QCloseEvent* event) {
    // When confirmQuit returns false the close is ignored, so the window stays open and nothing is
    // saved.
    if (!StoreNoticeBar::confirmQuit(this)) {
        event->ignore();
        return;
    }
    // This is saved before the base handler closes the window, while the content and video
    // controllers are still there.
    rememberForNextStart();
    QMainWindow::closeEvent(event);
}

void CVWindowController::rememberForNextStart() {
    WindowMemory::save(*this, splitters());
    SettingsStore& store = SettingsStore::shared();
    const VideoViewController* video = m_content->videoVC();
    // The optional is empty when there is no video controller or it has no active URL. Both
    // playing keys are then removed, so the next start does not resume an old file.
    if (const std::optional<QUrl> url = video ? video->activeUrl() : std::nullopt) {
        store.setValue(SettingsKeys::kPlayingKey, MyCache::fileKey(*url));
        store.setValue(SettingsKeys::kPlayingSeconds, video->currentTime());
    } else {
        store.remove(SettingsKeys::kPlayingKey);
        store.remove(SettingsKeys::kPlayingSeconds);
    }
}

void CVWindowController::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Only widths of at least kWidth post kImageChange with the new size; narrower sizes post
    // nothing.
    if (event->size().width() >= kWidth)
        NotificationCenter::defaultCenter().post(NotificationNames::kImageChange, event->size());
}

void CVWindowController::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Other change events only reach the base class.
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool fullScreen = windowState().testFlag(Qt::WindowFullScreen);
    // A state change that leaves full-screen as it was, such as minimising, posts nothing.
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    if (fullScreen) {
        NotificationCenter::defaultCenter().post(NotificationNames::kWindowFullChange);
        qCInfo(lcKestrun) << "4444444444444";
    } else {
        qCInfo(lcKestrun) << "2222222222";
        NotificationCenter::defaultCenter().post(NotificationNames::kWindowDidExitFullScreen);
    }
}
