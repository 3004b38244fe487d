/*
 * Runs the whole player inside a test process and drives it the way a user would. The constructor
 * points the config location at a temporary folder, stores English as the language, applies the
 * player's application setup, makes the default reachability probe report every host reachable and
 * registers an interceptor that blocks non-local web requests. start builds the delegate and the
 * window, and stop tears them down and resets the shared stores. The view accessors reach into the
 * window, so they only work between start and stop. clip makes test videos with ffmpeg, and
 * chooseFromMenu walks the menu bar with real mouse clicks.
 */
#include "PlayerHarness.h"

#include "AppDelegate.h"
#include "CVLayoutViewController.h"
#include "CVWebViewController.h"
#include "CVWindowController.h"
#include "ClipWriter.h"
#include "PlayListStore.h"
#include "PlayerEnvironment.h"
#include "Reachability.h"
#include "SettingsStore.h"
#include "TestFiles.h"
#include "VideoViewController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

void PlayerHarness::BlockRemote::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QString scheme = info.requestUrl().scheme();
    if (!info.requestUrl().isLocalFile() && scheme != "data" && scheme != "qrc")
        info.block(true);
}

PlayerHarness::PlayerHarness() {
    // m_config is a QTemporaryDir, so whatever the player writes to this location is removed
    // together with the harness.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // A build-time path joined to "/map" by string-literal concatenation.
    qputenv("KESTRUN_MAP_DIR", QByteArray(KESTRUN_TEST_DATA "/map"));
    // The shared store is reset after the config location is set and before the language is
    // stored, and setUpApplication runs only after both.
    SettingsStore::resetShared();
    SettingsStore::shared().setValue("AppleLanguages", QStringList{"en-US"});
    PlayerEnvironment::setUpApplication(*qApp); // the player's names, theme and English texts
    Reachability::setDefaultProbe([](const QString&) { return Reachability::kReachable; });
    CVWebViewController::setProbeHosts("google.test", "baidu.test");
    // The interceptor is a member, so its address stays valid while the harness lives. The
    // destructor unregisters it before the member is destroyed.
    CVWebViewController::setRequestInterceptor(&m_interceptor);
}

PlayerHarness::~PlayerHarness() {
    // A harness destroyed while running is stopped first, so the window and the delegate go before
    // the interceptor is unregistered.
    if (isRunning())
        stop();
    CVWebViewController::setRequestInterceptor(nullptr);
}

// The menus are built into the window's menu bar before it is shown. A window that is not exposed
// only produces a warning, so the test goes on and fails later at its own checks.
// applicationDidFinishLaunching comes last, once the window is active.
void PlayerHarness::start() {
    m_delegate = std::make_unique<AppDelegate>();
    m_window = std::make_unique<CVWindowController>();
    m_delegate->buildMenus(m_window->menuBar());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning() << "the main window was not exposed";
    m_window->activateWindow();
    m_delegate->applicationDidFinishLaunching();
}

void PlayerHarness::stop() {
    // Called while m_window still exists, because video() reaches the video controller through the
    // window. The window is then reset before the delegate.
    video()->close();
    m_window.reset();
    m_delegate.reset();
    PlayListStore::resetShared(); // the next start reads the files again
    SettingsStore::resetShared();
}

CVLayoutViewController* PlayerHarness::content() const {
    return m_window->content();
}

VideoViewController* PlayerHarness::video() const {
    return content()->videoVC();
}

CVDisplayViewController* PlayerHarness::display() const {
    return content()->displayVC();
}

PlayListViewController* PlayerHarness::playlist() const {
    return content()->playlistVC();
}

CVWebViewController* PlayerHarness::map() const {
    return content()->webVC();
}

QUrl PlayerHarness::clip(const QString& name, const QStringList& ffmpeg,
                         const std::optional<SyntheticDrive>& drive) {
    // With a drive, ffmpeg writes "raw-" + name and the final clip is written under name. For
    // example, "gps-h264.mp4" gives raw-gps-h264.mp4 and then gps-h264.mp4. Without a drive,
    // ffmpeg writes name directly.
    const QString raw = drive ? m_media.filePath("raw-" + name) : m_media.filePath(name);
    QString error;
    // The output path is appended as ffmpeg's last argument. A failed run only logs its error.
    if (!TestFiles::runFfmpeg(ffmpeg + QStringList{raw}, &error))
        qWarning() << error;
    if (!drive)
        return QUrl::fromLocalFile(raw);
    const auto input = ClipWriter::readFile(raw.toStdString());
    const auto withTrack = ClipWriter::addTrack(*input, drive->messages());
    return QUrl::fromLocalFile(TestFiles::write(m_media, name, *withTrack));
}

QList<QUrl> PlayerHarness::mixedClips(int seconds) {
    SyntheticDrive china = SyntheticDrive::china();
    china.seconds = seconds;
    SyntheticDrive world = SyntheticDrive::world();
    world.seconds = seconds;
    // A copy of the china drive whose noFixSeconds covers the whole clip.
    SyntheticDrive noFix = china;
    noFix.noFixSeconds = seconds;
    return {clip("gps-h264.mp4", h264(seconds), china),
            clip("hevc.ts", hevc(seconds) + QStringList{"-f", "mpegts"}, std::nullopt),
            clip("gps-hvc1.mp4", hevc(seconds) + QStringList{"-tag:v", "hvc1"}, world),
            clip("nofix.mp4", h264(seconds), noFix), clip("no-gps-index.mp4", h264(seconds), std::nullopt)};
}

void PlayerHarness::screenshot(const QString& prefix, const QString& name) const {
    QDir().mkpath(KESTRUN_ARTEFACTS);
    // The grab covers the window's frame geometry on the whole screen, so the title bar is in the
    // picture.
    QTest::qWait(200); // what the last input changed is painted and on the screen
    const QRect frame = m_window->frameGeometry();
    m_window->screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QString(KESTRUN_ARTEFACTS) + "/" + prefix + "-" + name + ".png");
}

QStringList PlayerHarness::h264(int seconds) {
    // 320x180 test pattern at 10 frames a second. With -g 10 a key frame comes every 10 frames,
    // which is one a second.
    return {"-f",   "lavfi",   "-i",       QString("testsrc=size=320x180:rate=10:duration=%1").arg(seconds),
            "-c:v", "libx264", "-pix_fmt", "yuv420p",
            "-g",   "10"};
}

QStringList PlayerHarness::hevc(int seconds) {
    return {"-f",           "lavfi",
            "-i",           QString("testsrc=size=320x180:rate=10:duration=%1").arg(seconds),
            "-c:v",         "libx265",
            "-x265-params", "log-level=none",
            "-pix_fmt",     "yuv420p",
            "-g",           "10"};
}

QAction* PlayerHarness::actionNamed(const QList<QAction*>& actions, const QString& text) {
    for (QAction* action : actions) {
        // Compares a copy with every '&' removed, so "&File" matches "File" and the action's own
        // text is left unchanged.
        if (QString(action->text()).remove('&') == text)
            return action;
    }
    return nullptr;
}

bool PlayerHarness::chooseFromMenu(const QStringList& path) const {
    QMenuBar* bar = window()->menuBar();
    QAction* top = actionNamed(bar->actions(), path.first());
    if (!top || !top->menu())
        return false;
    // Clicks the centre of the top-level title to open its menu.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    // Each step waits for the very menu it opened: a submenu pops up on a timer after the click, and until
    // then its parent is still the active popup.
    QMenu* menu = top->menu();
    for (const QString& step : path.mid(1)) {
        if (!QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 10000))
            return false;
        QAction* action = actionNamed(menu->actions(), step);
        if (!action)
            return false;
        const QPoint centre = menu->actionGeometry(action).center();
        // The pointer moves onto the item before the click, as a real mouse would.
        QTest::mouseMove(menu, centre);
        QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
        if (action->menu())
            menu = action->menu();
        else
            menu = nullptr;
    }
    if (menu) // the path ended on a submenu: it is left open
        return QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 10000);
    // After a leaf action, the path counts as chosen only once every popup has closed, within 10
    // s.
    return QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 10000);
}
