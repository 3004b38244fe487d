/*
 * Builds and runs the application controller for the player: it makes the menu bar, opens files
 * and folders, exports tracks, and answers the platform's start, activate and quit events. Menu
 * commands look up the video and play-list controllers through AppLinks each time they run, so a
 * command whose controller is not linked does nothing. Opening flows from openFile, the
 * recent-files menu, the command line or the media bus into openUrls, which imports folders
 * through CardImport, reports skipped paths, then caches the files and activates the first one.
 * buildMenus must run before the selest… slots, which use the View menu actions it makes.
 * applicationDidFinishLaunching then sets the ticks, starts desktop services and resumes or opens
 * files. Work that ends later (dialogs, imports, caching, exports) holds the controller through a
 * QPointer and does nothing once it is gone.
 */
#include "AppDelegate.h"

#include "KestrunLog.h"
#include "MediaPlayerBus.h"
#include "RecentFilesHistory.h"
#include "RecentFilesMenu.h"
#include "ScreenSaverInhibitor.h"
#include "SessionBus.h"

#include "AppManager.h"
#include "AppResources.h"
#include "AppUserDefaults.h"
#include "BatchWorker.h"
#include "CVLayoutViewController.h"
#include "CVWindowController.h"
#include "CardImport.h"
#include "MyCache.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "OpenFilesDialog.h"
#include "OpenFolderDialog.h"
#include "PlainMessageBox.h"
#include "PlayListUndo.h"
#include "PreferenceController.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SkippedPaths.h"
#include "TrackExport.h"
#include "TrackExportDialog.h"
#include "TrackExportNotice.h"
#include "VideoViewController.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QtDebug>

#include <algorithm>

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that object,
// so destroying an older controller never clears a newer one's entry.
AppDelegate* g_instance = nullptr;

constexpr const char* kPlayerName = "Kestrun Player";
// The longest wait, in milliseconds, that applicationWillTerminate gives SettingsStore::flush
// before the process goes on quitting.
constexpr int kQuitWriteTimeoutMs = 1000;
// Ctrl+Up passes +0.1 and Ctrl+Down −0.1 to changeVolumeBy.
constexpr double kVolumeKeyStep = 0.1; // a tenth of the volume slider per key press

// What the open dialog offers: the files cameras write, and everything else.

QAction* checkable(QMenu* menu, const QString& text, QActionGroup* group) {
    // The group is a plain QActionGroup, which is exclusive by default, so checking one unit or
    // map entry unchecks the other in the same submenu.
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    group->addAction(action);
    return action;
}

} // namespace

// qApp must exist before this runs, since its state and quit signals are connected here.
AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent) {
    g_instance = this;
    AppLinks::shared().registerAppController(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppDelegate::applicationStateChanged);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    QGuiApplication::setQuitOnLastWindowClosed(true); // closing the main window ends the application
    // Files the play list opened itself (its Open Files button, a drop) join File → Open Recent too.
    NotificationCenter::defaultCenter().addObserver(
        NotificationNames::kFilesOpened, this,
        [](const QVariant& urls) { RecentFilesHistory::noteOpened(urls.value<QList<QUrl>>()); });
}

// Only clears the global entry; the menus, media bus and screen saver object are Qt children and
// go with the controller.
AppDelegate::~AppDelegate() {
    if (g_instance == this)
        g_instance = nullptr;
}

// Null before the first controller is made and after it is destroyed.
AppDelegate* AppDelegate::instance() {
    return g_instance;
}

// Kept as a QPointer, so it reads null once the window is destroyed; startDesktopServices and
// applicationStateChanged need it set first and do nothing without it.
void AppDelegate::setWindowVC(CVWindowController* window) {
    m_windowVC = window;
}

namespace {
// The platform's key for a standard command, or the usual one where the platform (a bare X server, a
// desktop without a key scheme) defines none.
QKeySequence standardKey(QKeySequence::StandardKey command, QKeyCombination usual) {
    // keyBindings can give several keys for one command; the first is used as the action's
    // shortcut.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    return keys.isEmpty() ? QKeySequence(usual) : keys.first();
}
} // namespace

// The menus are added in the order application, File, Edit, Playback, View; the About, Preferences
// and Quit roles let Qt move those items into the platform's application menu where it has one.
void AppDelegate::buildMenus(QMenuBar* bar) {
    QMenu* app = bar->addMenu(kPlayerName);
    // Kept so applicationDidFinishLaunching can set this menu's title again at start-up.
    m_playerName = app->menuAction();
    m_aboutAction =
        app->addAction(tr("About %1").arg(AppResources::displayName()), this, &AppDelegate::showHelp);
    m_aboutAction->setMenuRole(QAction::AboutRole);
    QAction* preferences =
        app->addAction(tr("Preferences…"), standardKey(QKeySequence::Preferences, Qt::CTRL | Qt::Key_Comma),
                       this, &AppDelegate::showPreferencePanel);
    preferences->setMenuRole(QAction::PreferencesRole);
    app->addSeparator();
    // The main window asks before it closes while changes are unsaved; quit() closes it first.
    QAction* quit = app->addAction(tr("Quit"), standardKey(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q), qApp,
                                   &QCoreApplication::quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu* file = bar->addMenu(tr("&File"));
    m_openAction =
        file->addAction(AppResources::localized("打开文件") + QStringLiteral("…"),
                        standardKey(QKeySequence::Open, Qt::CTRL | Qt::Key_O), this, &AppDelegate::openFile);
    m_openFolderAction = file->addAction(tr("Open Folder…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                                         this, &AppDelegate::openFolder);
    // Entries chosen in Open Recent come back here: folders are imported as cards, files go
    // through openUrls one at a time.
    m_recentFiles = new RecentFilesMenu(
        file, nullptr,
        [this](const QUrl& url, bool folder) {
            if (folder)
                importFolder(url.toLocalFile());
            else
                openUrls({url});
        },
        this);

    m_exportAction = file->addAction(tr("Export Track…"), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                                     &AppDelegate::exportTrack);
    QAction* saveClip =
        file->addAction(tr("Save Clip…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this, [this] {
            // The video controller is looked up when the item is chosen, so Save Clip does nothing
            // while none is linked.
            if (PlaybackControl* video = videoVC())
                video->saveClip();
        });
    file->addAction(tr("Save Trip…"), this, [this] {
        if (PlaybackControl* video = videoVC())
            video->saveTrip();
    });
    file->addSeparator();
    file->addAction(tr("Remove Selected Clip"), standardKey(QKeySequence::Delete, Qt::Key_Delete), this,
                    [this] {
                        if (PlayListControl* list = playlistVC())
                            list->removeSelectedRow();
                    });

    // Puts back the clips the last removal took from the play list, while that can be undone.
    QMenu* edit = bar->addMenu(tr("&Edit"));
    // The Undo item is enabled only while removedRows() is above zero, checked now and again on
    // each changed signal.
    PlayListUndo& removal = PlayListUndo::shared();
    QAction* undo = edit->addAction(tr("Undo"), standardKey(QKeySequence::Undo, Qt::CTRL | Qt::Key_Z),
                                    &removal, &PlayListUndo::undo);
    undo->setEnabled(removal.removedRows() > 0);
    connect(&removal, &PlayListUndo::changed, undo,
            [undo, &removal] { undo->setEnabled(removal.removedRows() > 0); });
    edit->addAction(tr("Sort by Recording Time"), this, [this] {
        if (PlayListControl* list = playlistVC())
            list->sortByRecordingTime();
    });
    // Whatever has the focus in the main window (the list's own Ctrl+A does the same).
    edit->addAction(tr("Select All Clips"), standardKey(QKeySequence::SelectAll, Qt::CTRL | Qt::Key_A), this,
                    [this] {
                        if (PlayListControl* list = playlistVC())
                            list->selectAllRows();
                    });

    // Playback commands, also in the video's full-screen window; Escape stays with the video view. Space
    // plays and pauses whatever has focus in the window, but for a text field, which takes it as text.
    QMenu* playback = bar->addMenu(tr("&Playback"));
    // Adds a Playback item whose handler looks up the video controller when triggered and passes
    // it to the given lambda, which is copied into the handler; with no controller the key press
    // is ignored.
    const auto command = [this, playback](const QString& text, const QKeySequence& keys, auto action) {
        // Shortcuts of the main window only: typing in a dialog never triggers them.
        return playback->addAction(text, keys, this, [this, action] {
            if (PlaybackControl* video = videoVC())
                action(video);
        });
    };
    command(tr("Play / Pause"), QKeySequence(Qt::Key_Space),
            [](PlaybackControl* v) { v->togglePlayPause(); });
    command(tr("Back 5 Seconds"), QKeySequence(Qt::Key_Left),
            [](PlaybackControl* v) { v->seekRelative(-5); });
    command(tr("Forward 5 Seconds"), QKeySequence(Qt::Key_Right),
            [](PlaybackControl* v) { v->seekRelative(5); });
    command(tr("Previous Clip"), QKeySequence(Qt::Key_PageUp),
            [](PlaybackControl* v) { v->playAdjacentFile(false); });
    command(tr("Next Clip"), QKeySequence(Qt::Key_PageDown),
            [](PlaybackControl* v) { v->playAdjacentFile(true); });
    command(tr("Full Screen Video"), QKeySequence(Qt::Key_F),
            [](PlaybackControl* v) { v->toggleVideoFullScreen(); });
    command(tr("Set In Point"), QKeySequence(Qt::Key_I), [](PlaybackControl* v) { v->setInPoint(); });
    command(tr("Set Out Point"), QKeySequence(Qt::Key_O), [](PlaybackControl* v) { v->setOutPoint(); });
    command(tr("Next Event"), QKeySequence(Qt::Key_N), [](PlaybackControl* v) { v->jumpToEvent(true); });
    command(tr("Previous Event"), QKeySequence(Qt::SHIFT | Qt::Key_N),
            [](PlaybackControl* v) { v->jumpToEvent(false); });
    playback->addSeparator();
    command(tr("Volume Up"), QKeySequence(Qt::CTRL | Qt::Key_Up),
            [](PlaybackControl* v) { v->changeVolumeBy(kVolumeKeyStep); });
    command(tr("Volume Down"), QKeySequence(Qt::CTRL | Qt::Key_Down),
            [](PlaybackControl* v) { v->changeVolumeBy(-kVolumeKeyStep); });
    command(tr("Mute"), QKeySequence(Qt::Key_M), [](PlaybackControl* v) { v->toggleMute(); });
    command(tr("Faster"), QKeySequence(Qt::Key_BracketRight), [](PlaybackControl* v) { v->stepRate(1); });
    command(tr("Slower"), QKeySequence(Qt::Key_BracketLeft), [](PlaybackControl* v) { v->stepRate(-1); });
    command(tr("Normal Speed"), QKeySequence(Qt::Key_Backspace), [](PlaybackControl* v) { v->stepRate(0); });
    command(tr("Repeat Clip"), QKeySequence(Qt::Key_R), [](PlaybackControl* v) { v->toggleRepeat(); });
    command(tr("Cycle Camera Layout"), QKeySequence(Qt::Key_C),
            [](PlaybackControl* v) { v->cycleCameraLayout(); });
    command(tr("Next Frame"), QKeySequence(Qt::Key_Period), [](PlaybackControl* v) { v->stepFrame(1); });
    command(tr("Previous Frame"), QKeySequence(Qt::Key_Comma), [](PlaybackControl* v) { v->stepFrame(-1); });
    playback->addSeparator();
    command(tr("Save Snapshot"), QKeySequence(Qt::CTRL | Qt::Key_S),
            [](PlaybackControl* v) { v->saveSnapshot(); });
    QAction* caption = playback->addAction(tr("Caption on Snapshots"));
    caption->setCheckable(true);
    // A value never stored is invalid, so the caption starts ticked; once toggled, the stored
    // choice wins.
    const QVariant stored = SettingsStore::shared().value(SettingsKeys::kSnapshotCaption);
    caption->setChecked(!stored.isValid() || stored.toBool());
    connect(caption, &QAction::toggled, this,
            [](bool on) { SettingsStore::shared().setValue(SettingsKeys::kSnapshotCaption, on); });
    // Runs only if a video controller is already linked when the menus are built; it then gets
    // every Playback item plus Save Clip, so the shortcuts also work in its full-screen window.
    if (PlaybackControl* video = videoVC())
        video->addPlaybackActions(playback->actions() << saveClip);

    QMenu* view = bar->addMenu(tr("&View"));
    QMenu* speed = view->addMenu(AppResources::localized("速度单位"));
    // Both groups belong to the controller, not to the menus.
    auto* speedGroup = new QActionGroup(this);
    m_englishSpeed = checkable(speed, AppResources::localized("mph_speedUnit"), speedGroup);
    m_chineseSpeed = checkable(speed, AppResources::localized("km_speedUnit"), speedGroup);
    connect(m_englishSpeed, &QAction::triggered, this, &AppDelegate::selestSpeedEnglish);
    connect(m_chineseSpeed, &QAction::triggered, this, &AppDelegate::selestSpeedChinese);
    QMenu* map = view->addMenu(AppResources::localized("地图"));
    auto* mapGroup = new QActionGroup(this);
    m_googleMap = checkable(map, AppResources::localized("Google Map"), mapGroup);
    m_baiduMap = checkable(map, AppResources::localized("百度地图"), mapGroup);
    connect(m_googleMap, &QAction::triggered, this, &AppDelegate::selestGoogleMap);
    connect(m_baiduMap, &QAction::triggered, this, &AppDelegate::selestBaiduMap);
    if (PlaybackControl* video = videoVC()) {
        // The trip timeline item is added only when the video controller offers one, with a
        // separator before it.
        if (QAction* trip = video->tripTimelineAction()) {
            view->addSeparator();
            view->addAction(trip);
        }
    }
    // The settings panel and the preferences window change the same settings: the ticks follow them.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Either notification, posted by the settings panel, the preferences window or the map slots
    // here, re-reads the settings and resets both pairs of ticks.
    for (const char* name : {NotificationNames::kSelectSpeed, NotificationNames::kSelectMapType})
        center.addObserver(name, this, [this](const QVariant&) { showViewMenuTicks(); });
}

// Each pair is checked for null because this can run before buildMenus has made the actions. With
// kilometres per hour in force the km item is ticked and the mph item cleared; any other speed
// type ticks mph, and any map type but Baidu ticks Google.
void AppDelegate::showViewMenuTicks() {
    const AppManager& manager = AppManager::sharedManager();
    if (m_chineseSpeed && m_englishSpeed) {
        const bool kmh = manager.speedType() == AppManager::kSpeedKmh;
        m_chineseSpeed->setChecked(kmh);
        m_englishSpeed->setChecked(!kmh);
    }
    if (m_baiduMap && m_googleMap) {
        const bool baidu = manager.mapType() == AppManager::kMapBaidu;
        m_baiduMap->setChecked(baidu);
        m_googleMap->setChecked(!baidu);
    }
}

// Each path is made absolute against the current directory before becoming a file URL, so a
// relative "clip.mp4" names the file in the directory the player was started from.
void AppDelegate::applicationDidFinishLaunching(const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    applicationDidFinishLaunching(urls);
}

// Settings are stored before the ticks are set so the menus read keys that exist; desktop services
// start before any file opens, and the last file is resumed only when no file was handed over.
void AppDelegate::applicationDidFinishLaunching(const QList<QUrl>& files) {
    if (files.isEmpty()) {
        qCInfo(lcKestrun) << "applicationShouldOpenUntitledFile";
        qCInfo(lcKestrun) << "applicationOpenUntitledFile";
    }

    // The display settings in force: the ones chosen last, or from the language when never chosen. Keys never
    // written are stored now, so the menus, the store and the dashboard agree.
    AppManager::sharedManager().storeDisplaySettings();
    AppUserDefaults::followUnitInForce();
    showViewMenuTicks();
    // Resets the application menu's title to the player name.
    if (m_playerName)
        m_playerName->setText(kPlayerName);
    startDesktopServices();
    if (files.isEmpty())
        resumeLastFile();
    openLocalUrls(files);
}

// Returns without starting anything when there is no video controller or session bus, and a second
// call after a successful start also returns, since m_screenSaver is then set.
void AppDelegate::startDesktopServices() {
    VideoViewController* video =
        m_windowVC && m_windowVC->content() ? m_windowVC->content()->videoVC() : nullptr;
    const std::optional<QDBusConnection> bus = SessionBus::connection();
    if (!video || !bus || m_screenSaver)
        return;
    // The media bus may ask to open files after the controller is gone; the QPointer turns that
    // into nothing.
    QPointer<AppDelegate> self(this);
    m_mediaBus = MediaPlayerBus::start(
        *bus, video, m_windowVC,
        [self](const QList<QUrl>& urls) {
            if (self)
                self->openLocalUrls(urls);
        },
        this);
    m_screenSaver = new ScreenSaverInhibitor(*bus, this);
    // Inhibition follows the video: the playingShown signal's flag switches the screen saver
    // inhibitor on and off.
    connect(video, &VideoViewController::playingShown, m_screenSaver, &ScreenSaverInhibitor::setInhibited);
}

// Returns when no key was stored, when the play list cannot be had, or when no listed row has that
// path. The stored second is clamped at zero: a stored −3 resumes at 0, and a missing value reads
// as 0.
void AppDelegate::resumeLastFile() {
    // The file that played at the last quit, paused where it was, when it is still listed.
    SettingsStore& store = SettingsStore::shared();
    const QString key = store.stringValue(SettingsKeys::kPlayingKey);
    const auto list = MyCache::playList();
    if (key.isEmpty() || !list || std::none_of(list->begin(), list->end(), [&key](const PlayListEntry& row) {
            return row.path() == key;
        }))
        return;
    // Same lookup videoVC() does; with no video controller nothing resumes.
    if (PlaybackControl* video = AppLinks::shared().videoVC())
        video->resumeFileAt(key, std::max(0.0, store.value(SettingsKeys::kPlayingSeconds).toDouble()));
}

// Relative paths resolve against the current directory, as at launch.
void AppDelegate::openFiles(const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    openLocalUrls(urls);
}

// Each URL is logged by the bytes of its local path, decoded as UTF-8 for the log only; an empty
// list opens nothing.
void AppDelegate::openLocalUrls(const QList<QUrl>& urls) {
    // Files handed over by the desktop (or by a player started later) go through the open command.
    for (const QUrl& url : urls)
        qCInfo(lcKestrun).noquote() << "filename"
                                    << QString::fromUtf8(MyCache::localPathBytes(MyCache::fileKey(url)));
    if (!urls.isEmpty())
        openUrls(urls);
}

// Uses m_chineseSpeed and m_englishSpeed without a check, so it needs buildMenus to have run. The
// unit is stored through AppUserDefaults with the View menu as the place of choice.
void AppDelegate::selestSpeedEnglish() {
    m_chineseSpeed->setChecked(false);
    m_englishSpeed->setChecked(true);
    AppUserDefaults::chooseSpeedType(AppManager::kSpeedMph, AppUserDefaults::SpeedUnitPlace::ViewMenu);
}

void AppDelegate::selestSpeedChinese() {
    m_englishSpeed->setChecked(false);
    m_chineseSpeed->setChecked(true);
    AppUserDefaults::chooseSpeedType(AppManager::kSpeedKmh, AppUserDefaults::SpeedUnitPlace::ViewMenu);
}

// Baidu is stored and posted as "1", Google as "0". The post is asynchronous, so observers, this
// controller's showViewMenuTicks among them, see the change after this slot returns.
void AppDelegate::selestBaiduMap() {
    m_googleMap->setChecked(false);
    m_baiduMap->setChecked(true);
    AppManager::sharedManager().setMapType(AppManager::kMapBaidu);
    SettingsStore::shared().setValue(SettingsKeys::kUserMap, "1");
    NotificationCenter::defaultCenter().postAsync(NotificationNames::kSelectMapType, "1");
}

void AppDelegate::selestGoogleMap() {
    m_baiduMap->setChecked(false);
    m_googleMap->setChecked(true);
    AppManager::sharedManager().setMapType(AppManager::kMapGoogle);
    SettingsStore::shared().setValue(SettingsKeys::kUserMap, "0");
    NotificationCenter::defaultCenter().postAsync(NotificationNames::kSelectMapType, "0");
}

// The dialog is emitted once shown so callers can drive or wait on it; an empty choice or a
// destroyed controller opens nothing.
void AppDelegate::openFile() {
    // Asynchronous: the main thread stays responsive; a cancel changes nothing.
    QPointer<AppDelegate> self(this);
    QFileDialog* dialog = OpenFilesDialog::open(m_windowVC, AppResources::localized("打开文件"),
                                                [self](const QList<QUrl>& urls) {
                                                    if (self && !urls.isEmpty())
                                                        self->openUrls(urls);
                                                });
    emit openDialogShown(dialog);
}

// An empty folder path, as from a cancel, imports nothing.
void AppDelegate::openFolder() {
    QPointer<AppDelegate> self(this);
    QFileDialog* dialog =
        OpenFolderDialog::open(m_windowVC, tr("Open Folder"), [self](const QString& folder) {
            if (self && !folder.isEmpty())
                self->importFolder(folder);
        });
    emit openDialogShown(dialog);
}

// The folder joins Open Recent before its import ends. When the import finishes the play list is
// reloaded and folderImported is emitted; the list of paths the import passes back is not used
// here.
void AppDelegate::importFolder(const QString& folder) {
    RecentFilesHistory::noteOpened({QUrl::fromLocalFile(folder)});
    QPointer<AppDelegate> self(this);
    CardImport::shared().importFolder(folder, [self](const QStringList&) {
        if (!self)
            return;
        if (PlayListControl* list = self->playlistVC())
            list->reloadPlayListData();
        emit self->folderImported();
    });
}

// Example: given a folder, clip.mp4 and a device path, the folder is imported, the device is
// reported as skipped, and only clip.mp4 goes on to be opened.
void AppDelegate::openUrls(const QList<QUrl>& given) {
    // Folders are cards, imported while what plays goes on. Pipes, devices and paths that are not there are
    // left out, and the window says so. The file system's own bytes are checked, so a name that is not
    // UTF-8 is found as it is.
    QList<QUrl> others;
    const QStringList folders = CardImport::foldersAmong(given, &others);
    for (const QString& folder : folders)
        importFolder(folder);
    QList<SkippedPaths::Item> skipped;
    const QList<QUrl> urls = SkippedPaths::sortOut(others, &skipped);
    SkippedPaths::report(skipped);
    // Only unusable paths were given: the video is left playing.
    if (urls.isEmpty() && !others.isEmpty())
        return; // nothing to open: what plays goes on
    // Only folders were given: they import while the video keeps playing.
    if (urls.isEmpty() && !folders.isEmpty())
        return;
    QStringList names;
    for (const QUrl& url : urls)
        names << url.toString();
    qCInfo(lcKestrun).noquote() << "(" + names.join(",\n") + ")";
    // Only an empty list given reaches here with nothing to open: it logs "()", closes the video
    // and returns below.
    if (PlaybackControl* video = videoVC())
        video->close();
    if (urls.isEmpty())
        return;
    // Files join Open Recent before caching starts, so a failure later still leaves them listed.
    RecentFilesHistory::noteOpened(urls);
    const QUrl first = urls.first();
    QPointer<AppDelegate> self(this);
    // The cache answers later with the keys of the opened files; when it gives none, the first
    // URL's own key and URL are used instead.
    MyCache::playPathArrCache(urls, [self, first](const QStringList& keys) {
        if (!self)
            return;
        // The row of the first file: a file listed already by another path plays as that row.
        const QString key = keys.isEmpty() ? MyCache::fileKey(first) : keys.first();
        self->activeCurrentPlayFile(key);
        if (PlaybackControl* video = self->videoVC())
            video->initAssetData(keys.isEmpty() ? first : QUrl(key));
        if (PlayListControl* list = self->playlistVC()) {
            list->reloadPlayListData();
            list->followPlayingFile(key); // the marker and next/previous follow the file that plays
        }
        // Emitted after activation, the video's asset data and the list reload, once per batch
        // that reached the cache.
        emit self->openFinished();
    });
}

namespace {

// Export Track's end: a file written is said over the picture, as a saved clip or snapshot is; nothing
// written, and why the file could not be, in a box on the window that stays until it is read.
void reportTrackExport(CVWindowController* window, const TrackExport::Outcome& outcome, const QString& path) {
    // A written file is shown as a notice over the video and the function returns; a written file
    // with no video controller, nothing to export, and a failure all end in a message box, with a
    // warning icon only for the failure.
    const QString text = TrackExportNotice::text(outcome, QDir::toNativeSeparators(path));
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (outcome.status) {
    case TrackExport::Outcome::Status::Written:
        qCInfo(lcKestrun).noquote() << "Track exported to" << path;
        if (VideoViewController* video =
                window && window->content() ? window->content()->videoVC() : nullptr) {
            video->showNotice(text);
            return;
        }
        break;
    case TrackExport::Outcome::Status::NothingToExport:
        qCInfo(lcKestrun).noquote() << "Track not exported to" << path << ": no chosen clip has a position";
        break;
    case TrackExport::Outcome::Status::Failed:
        qWarning().noquote() << "Track could not be written to" << path << ":" << outcome.error;
        icon = QMessageBox::Warning;
        break;
    }
    PlainMessageBox::open(window, icon, AppResources::displayName(), text);
}

} // namespace

// With no selected rows, or no play list, a modal box asks for a choice and nothing else happens.
// The keys are copied when the dialog opens, so later selection changes do not alter the export.
void AppDelegate::exportTrack() {
    const QStringList keys = playlistVC() ? playlistVC()->selectedKeys() : QStringList();
    if (keys.isEmpty()) {
        PlainMessageBox::exec(m_windowVC, QMessageBox::Information, AppResources::displayName(),
                              tr("Choose a clip in the play list first (Ctrl+click chooses several)."));
        return;
    }
    QPointer<AppDelegate> self(this);
    QFileDialog* dialog = TrackExportDialog::open(
        m_windowVC, tr("Export Track"), keys, [self, keys](const QString& path, const QString& filter) {
            if (!self)
                return;
            // Re-reading the clips is extraction: it runs on the batch worker, never on the main thread.
            BatchWorker::shared().enqueue([self, keys, path, filter] {
                const TrackExport::Outcome outcome = TrackExport::write(keys, path, filter);
                QMetaObject::invokeMethod(qApp, [self, outcome, path] {
                    if (self)
                        reportTrackExport(self->m_windowVC, outcome, path);
                });
            });
        });
    emit openDialogShown(dialog);
}

// Both AppController calls only forward to MyCache, by file key or by row index.
void AppDelegate::activeCurrentPlayFile(const QString& key) {
    MyCache::activatePath(key);
}

void AppDelegate::activeCurrentPlayIndex(int index) {
    MyCache::activateIndex(index);
}

// A modal box: it blocks until closed, showing the version line and a 64-pixel picture.
void AppDelegate::showHelp() {
    QMessageBox box(QMessageBox::Information, AppResources::displayName(),
                    AppResources::versionText(), // the same line as the settings panel's
                    QMessageBox::Ok, m_windowVC);
    PlainMessageBox::makePlain(&box);
    box.setIconPixmap(AppResources::picture("kestrun-player", QSize(64, 64)));
    box.exec();
}

// m_preferences is a QPointer, so a preferences window that was destroyed is made again on the
// next call; otherwise the same one is shown, raised and given focus.
void AppDelegate::showPreferencePanel() {
    if (!m_preferences)
        m_preferences = new PreferenceController(m_windowVC);
    m_preferences->show();
    m_preferences->raise();
    m_preferences->activateWindow();
}

// Acts only when the application becomes active while the main window exists but is hidden; it
// then shows and raises the window.
void AppDelegate::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive || !m_windowVC || m_windowVC->isVisible())
        return;
    qCInfo(lcKestrun) << "applicationShouldHandleReopen flag:0";
    m_windowVC->show();
    m_windowVC->raise();
}

// The screen saver is released before the settings flush, so a slow flush, up to
// kQuitWriteTimeoutMs, does not keep the screen from sleeping.
void AppDelegate::applicationWillTerminate() {
    qCInfo(lcKestrun) << "applicationWillTerminate...";
    if (m_screenSaver)
        m_screenSaver->releaseNow();
    SettingsStore::shared().flush(kQuitWriteTimeoutMs);
}
