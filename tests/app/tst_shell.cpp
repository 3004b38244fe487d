// The application shell under the offscreen platform: window, layout, wiring, menu commands, open command.
#include "AppDelegate.h"
#include "AppManager.h"
#include "AppResources.h"
#include "AppUserDefaults.h"
#include "BatchWorker.h"
#include "BlackView.h"
#include "CVDisplayViewController.h"
#include "CVLayoutViewController.h"
#include "CVTextField.h"
#include "CVView.h"
#include "CVWebViewController.h"
#include "CVWindowController.h"
#include "ClipWriter.h"
#include "MyCache.h"
#include "MyCustomSlider.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "PlayListModel.h"
#include "PlayListViewController.h"
#include "PlayerSetingViewController.h"
#include "PreferenceController.h"
#include "RowChannels.h"
#include "RowFilterBar.h"
#include "SettingsStore.h"
#include "SkippedPaths.h"
#include "StoreNoticeBar.h"
#include "SyntheticDrive.h"
#include "TestFiles.h"
#include "VideoViewController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records every module call it receives, prefixed with its name.
class RecordingModule : public QObject, public CVModuleProtocol {
public:
    // The log is held by reference and owned by the caller, so it must outlive the module. Passing
    // withDuration as false makes the module turn down VideoAllTime, which is how the test checks
    // that a caller skips operations a module lacks.
    RecordingModule(QString name, QStringList& log, bool withDuration = true)
        : m_name(std::move(name))
        , m_log(log)
        , m_withDuration(withDuration) {}
    // Every operation is claimed except one. VideoAllTime is claimed only when m_withDuration is
    // set, so the "silent" module never receives a duration.
    bool implementsOperation(Operation operation) const override {
        return operation != Operation::VideoAllTime || m_withDuration;
    }
    // Only the last path segment is logged, so a full path ending in two.mp4 logs as "map:path
    // two.mp4". An empty optional logs "(nothing)", which is what a stop is expected to send.
    void dataLogicProcessOfViodePath(const std::optional<QString>& path) override {
        m_log << m_name + ":path " + path.value_or("(nothing)").section('/', -1);
    }
    // QString::number drops a zero fraction, so a tick at 2.0 logs as "tick 2". The later check
    // for "silent:tick 2" depends on this form.
    void updateDataByCurrentTime(double seconds) override {
        m_log << m_name + ":tick " + QString::number(seconds);
    }
    void videoAllTime(double seconds) override { m_log << m_name + ":duration " + QString::number(seconds); }
    void videoEnd() override { m_log << m_name + ":end"; }
    // The first line the play test expects is "display:next", which comes from this call reaching
    // the clear delegate.
    void playNext(bool next) override { m_log << m_name + (next ? ":next" : ":previous"); }

private:
    QString m_name;
    // A reference into the shared list, not a copy. That is why several recorders can interleave
    // their lines in one log.
    QStringList& m_log;
    bool m_withDuration;
};

// The image starts fully transparent, and only the widget and its children are drawn onto it, with
// no window background. Any pixel the widget does not paint therefore keeps alpha 0, which
// decorativeViews relies on.
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Clicks through the menu bar to the item, as a user does: the menu title, each submenu, then the item.
bool clickMenuItem(QMenuBar* bar, QAction* item) {
    // The path is built backwards. It starts at the item and prepends the action of each enclosing
    // menu until it reaches a menu whose action sits on the bar, giving [bar title, submenus…,
    // item].
    QList<QAction*> path{item};
    for (;;) {
        QMenu* menu = nullptr;
        // When an action belongs to several menus, the first QMenu among its associated objects is
        // followed.
        for (QObject* object : path.first()->associatedObjects()) {
            if ((menu = qobject_cast<QMenu*>(object)))
                break;
        }
        // An action that is in no menu cannot be reached by clicking, so the function reports
        // failure instead of clicking somewhere.
        if (!menu)
            return false;
        path.prepend(menu->menuAction());
        if (bar->actions().contains(menu->menuAction()))
            break;
    }
    // The first step is placed by the bar's geometry and every later step by the geometry of the
    // menu opened before it.
    QWidget* from = bar;
    for (QAction* step : path) {
        const QRect place =
            from == bar ? bar->actionGeometry(step) : static_cast<QMenu*>(from)->actionGeometry(step);
        QTest::mouseClick(from, Qt::LeftButton, {}, place.center());
        // A step that opens a menu waits up to 10 s for that menu to show, and clicking continues
        // inside it. The final item has no menu, so its click triggers it and the loop ends.
        if (QMenu* opened = step->menu()) {
            if (!QTest::qWaitFor([opened] { return opened->isVisible(); }, 10000))
                return false;
            from = opened;
        }
    }
    return true;
}

// findChildren searches recursively, so actions inside menus that are descendants of the bar are
// found too. The first exact text match is returned, or nullptr when there is none.
QAction* actionTitled(QMenuBar* bar, const QString& text) {
    for (QAction* action : bar->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in declaration order, all on one window and one delegate.
// Settings, the play list and the module wiring left by one test are therefore the starting state
// of the next, and some tests restore what they change.
class TestShell : public QObject {
    Q_OBJECT
private:
    // This temporary folder becomes XDG_CONFIG_HOME before the settings store is reset, so the
    // store is reopened under a fresh, empty folder.
    QTemporaryDir m_config;
    // Holds every clip, folder and FIFO the tests create, and removes them when the test object
    // goes.
    QTemporaryDir m_media;
    // The delegate is created with the test object as its QObject parent, so it is destroyed with
    // it. Only the window is deleted by hand.
    AppDelegate* m_delegate = nullptr;
    CVWindowController* m_window = nullptr;

    CVLayoutViewController* layout() const { return m_window->content(); }

private slots:
    // Order matters here. The environment variable is set before resetShared so the store reopens
    // under the temporary folder, and the language is stored before the delegate is built. The
    // menus are attached to the window's bar before it is shown and exposed.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SettingsStore::resetShared();
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"fr-FR"});
        m_delegate = new AppDelegate(this);
        m_window = new CVWindowController;
        m_delegate->buildMenus(m_window->menuBar());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase() { delete m_window; }

    // Relies on the store holding nothing but the language. Launching then writes the defaults,
    // "2" for the speed unit and "0" for the map, and checks the km/h and Google marks that go
    // with them.
    void firstStartWithAnEmptyStore() {
        m_delegate->applicationDidFinishLaunching();
        SettingsStore& store = SettingsStore::shared();
        QCOMPARE(store.value("userSpeed"), QVariant("2"));
        QCOMPARE(store.value("userMap"), QVariant("0"));
        QVERIFY(m_delegate->chineseSpeed()->isChecked());
        QVERIFY(!m_delegate->englishSpeed()->isChecked());
        QVERIFY(m_delegate->googleMap()->isChecked());
        QCOMPARE(m_delegate->playerName()->text(), QString("Kestrun Player"));
        QCOMPARE(m_delegate->windowVC(), m_window);
    }

    // "7" is neither stored unit, and launching leaves it as it is. The marks must follow
    // AppManager's unit in force, whatever that is. "2" is put back at the end because later tests
    // start from km/h, but a failed comparison returns before that line runs.
    void unusableStoredSpeedIsKept() {
        SettingsStore::shared().setValue("userSpeed", "7");
        AppDelegate other;
        QMenuBar bar;
        other.buildMenus(&bar);
        other.applicationDidFinishLaunching();
        QCOMPARE(SettingsStore::shared().value("userSpeed"), QVariant("7"));
        // The marks show the unit in force.
        QCOMPARE(other.chineseSpeed()->isChecked(), AppManager::sharedManager().speedType() == 2);
        QCOMPARE(other.englishSpeed()->isChecked(), AppManager::sharedManager().speedType() != 2);
        SettingsStore::shared().setValue("userSpeed", "2");
    }

    void windowGeometry() {
        // In both cases the window is 1008 × 630. x centres it, as in (1440 − 1008) / 2 = 216, and
        // y sits 42 px above centre, as in (900 − 630) / 2 − 42 = 93 and (1080 − 630) / 2 − 42 =
        // 183.
        QCOMPARE(CVWindowController::initialGeometry(QRect(0, 0, 1440, 900)), QRect(216, 93, 1008, 630));
        QCOMPARE(CVWindowController::initialGeometry(QRect(0, 0, 1920, 1080)), QRect(456, 183, 1008, 630));
        QCOMPARE(m_window->minimumSize(), QSize(1008, 630));
        // The maximum is the screen's size, but never smaller than the minimum size.
        QCOMPARE(m_window->maximumSize(), m_window->screen()->geometry().size().expandedTo(QSize(1008, 630)));
        QCOMPARE(m_window->windowTitle(), QString("Kestrun Player"));
        QCOMPARE(m_window->windowIconText(), QString("Kestrun Player"));
    }

    // The maximum width is checked first because resize clamps to it. QTRY_VERIFY keeps the event
    // loop running, so a kImageChange notification that arrives after the resize still counts.
    void resizeNotifications() {
        QObject observer;
        QList<QSize> sizes;
        NotificationCenter::defaultCenter().addObserver(
            NotificationNames::kImageChange, &observer,
            [&](const QVariant& object) { sizes << object.toSize(); });
        QVERIFY(m_window->maximumWidth() >= 1100); // the test screen is 1440 × 900
        m_window->resize(1100, 700);
        QTRY_VERIFY(sizes.contains(QSize(1100, 700)));
        m_window->resize(1008, 640); // exactly the minimum width
        QTRY_VERIFY(sizes.contains(QSize(1008, 640)));
        QCOMPARE(m_window->size(), QSize(1008, 640)); // the size is never altered
    }

    // Entering and leaving full screen each post their own notification, and both must arrive in
    // that order.
    void fullScreenNotifications() {
        QObject observer;
        QStringList seen;
        NotificationCenter& center = NotificationCenter::defaultCenter();
        center.addObserver(NotificationNames::kWindowFullChange, &observer,
                           [&](const QVariant&) { seen << "enter"; });
        center.addObserver(NotificationNames::kWindowDidExitFullScreen, &observer,
                           [&](const QVariant&) { seen << "exit"; });
        m_window->showFullScreen();
        QTRY_COMPARE(seen, QStringList{"enter"});
        m_window->showNormal();
        QTRY_COMPARE(seen, (QStringList{"enter", "exit"}));
    }

    // The modules are created in a fixed order, and each delegate reference of the video module
    // points at the module named. The delegate exposes the same video and play list objects
    // through its control interfaces.
    void modulesAreCreatedAndWired() {
        CVLayoutViewController* content = layout();
        QCOMPARE(content->createdIdentifiers(), (QStringList{"displayVC", "webVC", "playlistVC", "videoVC"}));
        VideoViewController* video = content->videoVC();
        QCOMPARE(video->zoomInDelegate.object(), content);
        QCOMPARE(video->gpsDelegate.object(), content->webVC());
        QCOMPARE(video->speedDelegate.object(), content->displayVC());
        QCOMPARE(video->gpsInfoDelegate.object(), content->playlistVC());
        QCOMPARE(video->videoEndDelegate.object(), content->playlistVC());
        QCOMPARE(video->clearDelegate.object(), content->displayVC());
        QCOMPARE(content->webVC()->distanceDelegate.object(), content->displayVC());
        QCOMPARE(content->webVC()->zoomInOutDelegate.object(), content);
        QCOMPARE(m_delegate->videoVC(), static_cast<PlaybackControl*>(video));
        QCOMPARE(m_delegate->playlistVC(), static_cast<PlayListControl*>(content->playlistVC()));

        // Three splitters, four containers each filled by its module.
        QCOMPARE(content->globalSplitView()->count(), 2);
        QCOMPARE(content->globalSplitView()->widget(0), content->leftSplitView());
        QCOMPARE(content->globalSplitView()->widget(1), content->rightSplitView());
        // Each module must be reparented into its container and fill it. Geometry is polled with
        // QTRY because it is set only once the layout has run.
        const QList<QPair<QWidget*, QWidget*>> pairs{{content->videoView(), video},
                                                     {content->displayView(), content->displayVC()},
                                                     {content->mapInfoView(), content->webVC()},
                                                     {content->playListView(), content->playlistVC()}};
        for (const auto& [container, module] : pairs) {
            QCOMPARE(module->parentWidget(), container);
            QTRY_COMPARE(module->geometry(), container->rect());
        }
        // The video and map containers must be these specific view classes.
        QVERIFY(qobject_cast<BlackView*>(content->videoView()));
        QVERIFY(qobject_cast<CVView*>(content->mapInfoView()));
    }

    void moduleCallsComeInOrder() {
        // A real clip of two seconds played to its end by the real engine: what each module hears, in order.
        QString error;
        // ffmpeg makes a real two-second clip: 128 × 72 at 10 fps, H.264, with a keyframe every 10
        // frames. On failure its error text becomes the failure message.
        QVERIFY2(
            TestFiles::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=128x72:rate=10:duration=2", "-c:v",
                                  "libx264", "-pix_fmt", "yuv420p", "-g", "10", m_media.filePath("two.mp4")},
                                 &error),
            qPrintable(error));
        const QUrl clip = QUrl::fromLocalFile(m_media.filePath("two.mp4"));
        VideoViewController* video = layout()->videoVC();
        QStringList log;
        // All four recorders write to one log, so the order of calls across modules is visible.
        // "silent" turns down durations.
        RecordingModule map("map", log), list("list", log), display("display", log),
            silent("silent", log, false);
        // The display serves as both the speed and the clear delegate, and the list as both the
        // GPS info and the video end delegate. Their lines are told apart only by what they
        // report.
        video->gpsDelegate.set(&map);
        video->gpsInfoDelegate.set(&list);
        video->speedDelegate.set(&display);
        video->clearDelegate.set(&display);
        video->videoEndDelegate.set(&list);

        // Real playback, so up to 30 s is allowed for the end to arrive.
        video->initAssetData(clip);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("list:end"), 30000);
        // The file first, then each report of the engine as a group: the length to the dashboard, the map
        // and the list; every time to the map, the list and the dashboard. The end comes last, to the list.
        QCOMPARE(log.mid(0, 4), (QStringList{"display:next", "map:path two.mp4", "list:path two.mp4",
                                             "display:path two.mp4"}));
        QList<double> times;
        double length = 0;
        int lengthsBeforeTimes = 0;
        // After the first four lines, the log is read three lines at a time. A group is either a
        // duration group (display, map, list) or a tick group (map, list, display), and the value
        // is the text after the first space. For example, "display:duration 2" gives a length of
        // 2.0. A group of any other shape, or a short tail, fails the comparison.
        qsizetype i = 4;
        while (i < log.size() && log[i] != "list:end") {
            const QString value = log[i].section(' ', 1);
            if (log[i].startsWith("display:duration ")) {
                QCOMPARE(log.mid(i, 3), (QStringList{"display:duration " + value, "map:duration " + value,
                                                     "list:duration " + value}));
                length = value.toDouble();
                // Counts only the duration groups seen before the first tick, so at least one
                // length must be reported before any time.
                lengthsBeforeTimes += times.isEmpty() ? 1 : 0;
            } else {
                QCOMPARE(log.mid(i, 3),
                         (QStringList{"map:tick " + value, "list:tick " + value, "display:tick " + value}));
                times << value.toDouble();
            }
            i += 3;
        }
        // Once the groups are read, nothing but the end may remain, so no tick or duration comes
        // after it.
        QCOMPARE(log.mid(i), QStringList{"list:end"});
        QVERIFY2(lengthsBeforeTimes >= 1, qPrintable(log.join(", ")));
        QCOMPARE(length, 2.0);
        // Being sorted with no two equal neighbours means the times strictly increase.
        QVERIFY(std::is_sorted(times.begin(), times.end()) &&
                std::adjacent_find(times.begin(), times.end()) == times.end());
        // No whole second is passed over, and the last time is the end.
        for (const int second : {0, 1})
            QVERIFY2(std::any_of(times.begin(), times.end(), [second](double t) { return int(t) == second; }),
                     qPrintable(log.join(", ")));
        // The final tick must be exactly the clip's length.
        QCOMPARE(times.last(), 2.0);
        log.clear();
        video->StopVideo(); // stopping tells the map and the dashboard, not the play list
        QCOMPARE(log, (QStringList{"map:path (nothing)", "display:path (nothing)"}));

        // A module without the operation is skipped; an empty reference and a module that has gone hear
        // nothing.
        log.clear();
        // Second run: the map lacks the duration operation, the list's reference is emptied, and
        // the speed reference points at a module destroyed at the end of the block. None of them
        // may produce a line.
        video->gpsDelegate.set(&silent);
        video->gpsInfoDelegate.clear();
        {
            RecordingModule gone("gone", log);
            video->speedDelegate.set(&gone);
        }
        video->initAssetData(clip);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("list:end"), 30000);
        // The clear delegate is still the display and the map is now "silent". The end still
        // arrives because the video end reference still points at the list.
        QCOMPARE(log.mid(0, 2), (QStringList{"display:next", "silent:path two.mp4"}));
        QVERIFY2(log.filter("duration").isEmpty() && log.filter("gone").isEmpty(),
                 qPrintable(log.join(", ")));
        QVERIFY(log.contains("silent:tick 2"));
        video->close();

        // Back to the real wiring.
        CVLayoutViewController* content = layout();
        // Restores the wiring that modulesAreCreatedAndWired checked, since later tests use the
        // real modules.
        video->gpsDelegate.set(content->webVC());
        video->gpsInfoDelegate.set(content->playlistVC());
        video->speedDelegate.set(content->displayVC());
        video->clearDelegate.set(content->displayVC());
        video->videoEndDelegate.set(content->playlistVC());
    }

    // Each observed value reads as payload/stored setting/map type in force. "1/1/1" is Baidu and
    // "0/0/0" is Google, so by delivery time all three agree.
    void menuCommandStoresBeforeItNotifies() {
        QObject observer;
        QStringList seen;
        NotificationCenter::defaultCenter().addObserver(
            NotificationNames::kSelectMapType, &observer, [&](const QVariant& object) {
                // By now the setting is stored and set.
                seen << object.toString() + "/" + SettingsStore::shared().stringValue("userMap") + "/" +
                            QString::number(AppManager::sharedManager().mapType());
            });
        // Triggering sets the check marks at once, but the notification must wait for the event
        // loop. Hence the list is still empty right after the call.
        m_delegate->baiduMap()->trigger();
        QVERIFY(seen.isEmpty()); // not while the command runs
        QVERIFY(m_delegate->baiduMap()->isChecked());
        QVERIFY(!m_delegate->googleMap()->isChecked());
        QTRY_COMPARE(seen, QStringList{"1/1/1"});
        m_delegate->googleMap()->trigger();
        QTRY_COMPARE(seen, (QStringList{"1/1/1", "0/0/0"}));

        // Same order for the speed unit. "1/1" is mph, stored as "1", and "2/2" is km/h. The two
        // unit marks are exclusive.
        QStringList speeds;
        NotificationCenter::defaultCenter().addObserver(
            NotificationNames::kSelectSpeed, &observer, [&](const QVariant& object) {
                speeds << object.toString() + "/" + SettingsStore::shared().stringValue("userSpeed");
            });
        m_delegate->englishSpeed()->trigger();
        QVERIFY(!m_delegate->chineseSpeed()->isChecked());
        QTRY_COMPARE(speeds, QStringList{"1/1"});
        QCOMPARE(AppManager::sharedManager().speedType(), 1);
        m_delegate->chineseSpeed()->trigger();
        QTRY_COMPARE(speeds, (QStringList{"1/1", "2/2"}));
    }

    void openCommand() {
        // A five-second drive near the first bounding box's area and a default drive elsewhere,
        // each written as a clip with no video track.
        SyntheticDrive drive = SyntheticDrive::china();
        drive.seconds = 5;
        TestFiles::write(m_media, "china.mp4", ClipWriter::bareClip(drive.messages()));
        TestFiles::write(m_media, "world.mp4", ClipWriter::bareClip(SyntheticDrive::world().messages()));
        const QUrl china = QUrl::fromLocalFile(m_media.filePath("china.mp4"));
        const QUrl world = QUrl::fromLocalFile(m_media.filePath("world.mp4"));
        VideoViewController* video = layout()->videoVC();

        // A cancelled dialog leaves the file that plays alone.
        video->initAssetData(world);
        QPointer<QFileDialog> dialog;
        // The signal hands over the shown dialog. The QPointer goes null once the dialog is
        // destroyed, and that is what "!dialog" waits for.
        auto connection = connect(m_delegate, &AppDelegate::openDialogShown, this,
                                  [&dialog](QWidget* d) { dialog = qobject_cast<QFileDialog*>(d); });
        // The dialog is checked as soon as the key press returns, so it must not block the event
        // loop while it is shown.
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        // Cancelling changes nothing: the clip already playing stays active.
        QCOMPARE(video->activeUrl(), std::optional<QUrl>(world));

        // A file chosen: the list grows, the file is marked, played and followed by the play list.
        MyCache::syncPlayList({PlayListEntry::fromTrackInfo(MyCache::fileKey(world), TrackInfo{})});
        layout()->playlistVC()->reloadPlayListData();
        // The stand-in clip has no media: its alert is answered first, as the user would. (GStreamer may
        // stall on such a file: the engine then tries it once more before it fails.)
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), 40000);
        // The first button answers the alert.
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
        m_window->activateWindow(); // the offscreen platform has no window manager to give it back
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(dialog);
        // The spy is created before the name is typed, so an emission during the Return key is
        // caught.
        QSignalSpy finished(m_delegate, &AppDelegate::openFinished);
        // The dialog allows several existing files.
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        // The dialog opens in the clips' folder (where the user last was); the user types a name into the
        // name field and presses Return.
        dialog->setDirectory(m_media.path());
        // Found by its object name in the widget-based dialog; if it is missing, the test fails
        // rather than guessing.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClicks(name, "china.mp4");
        QTest::keyClick(name, Qt::Key_Return);
        // Waiting on openFinished, not on the dialog, makes sure the list and playback have been
        // updated before they are read.
        QVERIFY(finished.wait(20000));
        QTRY_VERIFY(!dialog);
        disconnect(connection);

        const auto list = MyCache::playList();
        // The seeded row comes first and the chosen file second. Only the chosen row is active,
        // selected and marked.
        QCOMPARE(list->size(), std::size_t(2));
        QCOMPARE(list->at(0).path(), MyCache::fileKey(world));
        QCOMPARE(list->at(1).path(), MyCache::fileKey(china));
        QCOMPARE(list->at(0).activeYn(), std::optional<bool>(false));
        QCOMPARE(list->at(1).activeYn(), std::optional<bool>(true)); // the chosen file
        QCOMPARE(video->activeUrl(), std::optional<QUrl>(china));
        PlayListViewController* playlist = layout()->playlistVC();
        QCOMPARE(playlist->model()->rowCount(), 2);
        QCOMPARE(playlist->selectIndex(), 1);
        QVERIFY(playlist->model()->index(1).data(PlayListModel::MarkedRole).toBool());
    }

    void filesHandedOverAreOpened() {
        // Files given on the command line (or by a player started later) open like chosen ones; a folder is
        // imported as a card. A path that is neither a file nor a folder (a FIFO, one not there) is logged
        // and left out, and the window names it as it is called, markup and all; the notice's button closes
        // it.
        TestFiles::write(m_media, "handed over.mp4",
                         ClipWriter::bareClip(SyntheticDrive::world().messages()));
        const QString clip = m_media.filePath("handed over.mp4");
        // The folder name contains quotes and font markup, so the notice can show it as plain
        // text. The clip copied inside it is named with an "_F" suffix.
        const QString folder = m_media.filePath("q'\"<font color=red size=7>BIG");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(clip, folder + "/20240601_083000_F.mp4"));
        const QString fifo = m_media.filePath("fifo<b>");
        // mkfifo makes a path that exists but is neither a file nor a folder.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QStringList handed{clip, folder, fifo, "/nonexistent/clip.mp4"};
        QSignalSpy finished(m_delegate, &AppDelegate::openFinished);
        QSignalSpy imported(m_delegate, &AppDelegate::folderImported);
        // Qt Test fails the test if an ignored message never arrives. So these lines also assert
        // that every path is logged, and that the last two are warned about.
        for (const QString& path : handed)
            QTest::ignoreMessage(QtInfoMsg, qPrintable("filename " + path));
        for (const QString& path : handed.mid(2))
            QTest::ignoreMessage(QtWarningMsg, qPrintable("Not a file, not opened: " + path));
        m_delegate->openFiles(handed);
        QVERIFY(finished.wait(20000));
        // The import may already have been signalled during the earlier wait, so the count is
        // checked before waiting again.
        QVERIFY(imported.count() > 0 || imported.wait(20000));
        const auto list = MyCache::playList();
        // The handed clip ends the list and is the one playing. The file from the folder appears
        // somewhere in it, given channel "F".
        QCOMPARE(list->back().path(), MyCache::fileKey(QUrl::fromLocalFile(clip)));
        const QString carded = MyCache::fileKey(QUrl::fromLocalFile(folder + "/20240601_083000_F.mp4"));
        const auto row = std::find_if(list->begin(), list->end(), [&carded](const PlayListEntry& entry) {
            return entry.path() == carded;
        });
        QVERIFY(row != list->end());
        QCOMPARE(RowChannels::channelOf(*row), QStringLiteral("F"));
        QCOMPARE(layout()->videoVC()->activeUrl(), std::optional<QUrl>(QUrl::fromLocalFile(clip)));
        // No row may come from the missing path, the folder itself or the FIFO.
        for (const PlayListEntry& entry : *list)
            QVERIFY(!entry.path()->contains("nonexistent") && !entry.path()->endsWith("BIG") &&
                    !entry.path()->contains("fifo"));

        // The expected text comes from the same function, with the entries in the order they were
        // handed: name shown, full path, kind.
        const QString expected =
            SkippedPaths::noticeText({{"fifo<b>", fifo, SkippedPaths::Kind::Pipe},
                                      {"clip.mp4", "/nonexistent/clip.mp4", SkippedPaths::Kind::Missing}});
        // The name is quoted with typographic quotes and keeps its "<b>".
        QVERIFY(expected.contains("“fifo<b>”"));
        StoreNoticeBar* bar = m_window->notices();
        QTRY_VERIFY(bar->shownTexts().contains(expected));
        QVERIFY(bar->isVisible());
        QLabel* notice = nullptr;
        for (QLabel* label : bar->findChildren<QLabel*>("storeNotice")) {
            if (label->text() == expected)
                notice = label;
        }
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->textFormat(), Qt::PlainText); // shown as the text it is, not as markup
        // The notice's close button is the tool button in the same parent as its label.
        auto* close = notice->parentWidget()->findChild<QToolButton*>();
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!bar->shownTexts().contains(expected));
    }

    void aSlowHandOverShowsItsProgress() {
        // Files handed over from the command line show the same wait indicator as Open Files while they
        // are read, and it goes when they are in the list.
        TestFiles::write(m_media, "slow hand-over.mp4",
                         ClipWriter::bareClip(SyntheticDrive::world().messages()));
        const QString clip = m_media.filePath("slow hand-over.mp4");
        // The semaphore starts with no permits, so the queued job blocks in acquire and the batch
        // queued after it waits. It is shared so the job and the guard both keep it alive past
        // this scope.
        auto hold = std::make_shared<QSemaphore>();
        BatchWorker::shared().enqueue([hold] { hold->acquire(); }); // the batch waits behind this
        // Releases on every exit, including an early return from a failed check, so the worker
        // thread is never left blocked.
        const auto release = qScopeGuard([hold] { hold->release(); });
        QSignalSpy finished(m_delegate, &AppDelegate::openFinished);
        QTest::ignoreMessage(QtInfoMsg, qPrintable("filename " + clip));
        m_delegate->openFiles({clip});
        PlayListViewController* playlist = layout()->playlistVC();
        QTRY_VERIFY_WITH_TIMEOUT(playlist->isWaitIndicatorShown(), 5000);
        // While the batch is held, the indicator reports none of one file done.
        QCOMPARE(playlist->waitC()->progressText(), WaitViewController::tr("%1 of %2 files").arg(0).arg(1));
        hold->release();
        QVERIFY(finished.wait(20000));
        QVERIFY(!playlist->isWaitIndicatorShown());
        QCOMPARE(MyCache::playList()->back().path(), MyCache::fileKey(QUrl::fromLocalFile(clip)));
    }

    void aNameThatIsNotUtf8IsAddedAndRead() {
        // Latin-1 "é" (one byte 0xE9) in a name: not UTF-8, yet a file like any other.
        const QByteArray path = QFile::encodeName(m_media.path()) + "/caf\xe9 clip.mp4";
        const auto bytes = ClipWriter::bareClip(SyntheticDrive::world().messages());
        QFile file;
        // The file is created with open() on the raw bytes, so the name on disk is exactly those
        // bytes. QFile then wraps the descriptor and closes it when done.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        file.close();
        const QUrl url = MyCache::urlOfLocalFile(path);
        const QString key = MyCache::fileKey(url);
        // The key percent-encodes the raw byte (0xE9 becomes %E9, the space %20), and
        // localPathBytes must return the exact original bytes.
        QVERIFY2(key.endsWith("/caf%E9%20clip.mp4"), qPrintable(key));
        QCOMPARE(MyCache::localPathBytes(key), path);
        QSignalSpy finished(m_delegate, &AppDelegate::openFinished);
        m_delegate->openLocalUrls({url});
        QVERIFY(finished.wait(20000));
        const auto list = MyCache::playList();
        QCOMPARE(list->back().path(), key);
        // Samples prove the reader opened the file by its byte name, not just that the row was
        // added.
        QVERIFY(list->back().body().sampleCount() > 0); // the file itself was read
        QCOMPARE(layout()->videoVC()->activeUrl(), std::optional<QUrl>(url));
    }

    void menuKeys() {
        QMap<QString, QKeySequence> keys;
        // Collects the direct actions of each top-level menu, keyed by text. A later action with
        // the same text replaces an earlier one, and a missing text reads back as an empty
        // sequence.
        for (QAction* menu : m_window->menuBar()->actions()) {
            for (QAction* a : menu->menu()->actions())
                keys.insert(a->text(), a->shortcut());
        }
        QCOMPARE(keys.value("Back 5 Seconds"), QKeySequence(Qt::Key_Left));
        QCOMPARE(keys.value("Forward 5 Seconds"), QKeySequence(Qt::Key_Right));
        QCOMPARE(keys.value("Next Clip"), QKeySequence(Qt::Key_PageDown));
        QCOMPARE(keys.value("Previous Clip"), QKeySequence(Qt::Key_PageUp));
        QCOMPARE(keys.value("Full Screen Video"), QKeySequence(Qt::Key_F));
        QCOMPARE(keys.value("Remove Selected Clip"), QKeySequence(QKeySequence::Delete));
        QCOMPARE(keys.value("Export Track…"), QKeySequence(Qt::CTRL | Qt::Key_E));
        QVERIFY(!keys.value("Preferences…").isEmpty());
        QCOMPARE(keys.value("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // The Open command's title is the localized source text plus an ellipsis.
        QCOMPARE(keys.value(AppResources::localized("打开文件") + "…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    }

    void controlsHaveAccessibleNames() {
        QStringList unnamed;
        for (QWidget* w : m_window->findChildren<QWidget*>()) {
            // Scroll bars, Qt's own helpers and the web view's render surface name themselves.
            if (qobject_cast<QScrollBar*>(w) || w->objectName().startsWith("qt_") ||
                qobject_cast<QWebEngineView*>(w->parentWidget()))
                continue;
            // A widget counts as a control if it is a button, a slider, an item view or reachable
            // by Tab. Each such control must expose a non-blank accessible name, and failures are
            // listed as class/objectName.
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                                 qobject_cast<QAbstractItemView*>(w) || (w->focusPolicy() & Qt::TabFocus);
            if (!control)
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QString(w->metaObject()->className()) + "/" + w->objectName();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    }

    void tabOrder() {
        // From the play list's bar, left to right, to its rows, the video view and its transport bar, left
        // to right, the map's button and the map itself (its keys pan it), and round.
        PlayListViewController* playlist = layout()->playlistVC();
        VideoViewController* video = layout()->videoVC();
        QList<QWidget*> expected{playlist->filesButton(),
                                 playlist->deleteButton(),
                                 playlist->setbutton(),
                                 playlist->filterBar()->button(RowFilter::Filter::All),
                                 playlist->filterBar()->button(RowFilter::Filter::Driving),
                                 playlist->filterBar()->button(RowFilter::Filter::Locked),
                                 playlist->filterBar()->button(RowFilter::Filter::Parking),
                                 playlist->tableView(),
                                 video,
                                 video->timeSlider(),
                                 video->lasetButton(),
                                 video->playButton(),
                                 video->nextButton(),
                                 video->voiceBtn(),
                                 video->playSpeedButton(),
                                 video->loopButton(),
                                 video->controlView()->tripButton(),
                                 video->fullButton(),
                                 layout()->webVC()->zoomInOutButton()};
        // A tab stop takes Tab focus, is visible within the window and is enabled.
        const auto tabStop = [this](QWidget* w) {
            return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(m_window) && w->isEnabled();
        };
        expected.removeIf([&tabStop](QWidget* w) { return !tabStop(w); }); // the seek bar, without a file
        QList<QWidget*> chain;
        // Walks the focus chain from the first expected widget until it comes back round, keeping
        // only tab stops.
        QWidget* w = expected.first();
        do {
            if (tabStop(w))
                chain << w;
            w = w->nextInFocusChain();
        } while (w != expected.first());
        // The expected widgets must open the chain in order. Whatever follows may belong only to
        // the map's web view.
        QCOMPARE(chain.mid(0, expected.size()), expected);
        for (QWidget* rest : chain.mid(expected.size())) // the map, once its page has made its view
            QVERIFY(layout()->webVC()->isAncestorOf(rest));
    }

    void aboutBox() {
        QString title;
        QString text;
        // The zero timer runs inside the event loop of the modal box that showHelp opens, reads
        // the box and accepts it, so showHelp returns.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        m_delegate->showHelp();
        QCOMPARE(title, QString("Kestrun Player"));
        // The version and build come from values fixed when the test is built.
        QCOMPARE(text, QString("Version %1(Build %2)").arg(KESTRUN_EXPECTED_VERSION, KESTRUN_EXPECTED_BUILD));
    }

    void speedUnitAgreesWhereverItIsChosen_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("kmh");
        // Four places times two units gives eight rows.
        for (const char* place : {"view menu", "settings panel", "transport bar", "preferences"}) {
            QTest::addRow("%s, mph", place) << QString(place) << false;
            QTest::addRow("%s, km/h", place) << QString(place) << true;
        }
    }
    void speedUnitAgreesWhereverItIsChosen() {
        QFETCH(QString, place);
        QFETCH(bool, kmh);
        // Start from the other unit.
        AppUserDefaults::chooseSpeedType(kmh ? AppManager::kSpeedMph : AppManager::kSpeedKmh,
                                         AppUserDefaults::SpeedUnitPlace::ViewMenu);
        QTRY_COMPARE(m_delegate->chineseSpeed()->isChecked(), !kmh);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        VideoViewController* video = layout()->videoVC();
        QButtonGroup* transportRadio = nullptr;
        const QList<QAbstractButton*> transportButtons =
            video->settingsDialog()->findChildren<QAbstractButton*>();
        // Two buttons per radio group. The first button's group is the unit group, where id 0 is
        // km/h and 1 is mph, as the final check reads it.
        QCOMPARE(transportButtons.size(), 6); // unit, language, map
        transportRadio = transportButtons.first()->group();
        if (place == "view menu") {
            QVERIFY(clickMenuItem(m_window->menuBar(),
                                  kmh ? m_delegate->chineseSpeed() : m_delegate->englishSpeed()));
        } else if (place == "settings panel") {
            QTest::mouseClick(layout()->playlistVC()->setbutton(), Qt::LeftButton);
            QTRY_VERIFY(layout()->playlistVC()->openPanel() &&
                        layout()->playlistVC()->openPanel()->isVisible());
            auto* panel = qobject_cast<PlayerSetingViewController*>(layout()->playlistVC()->openPanel());
            QVERIFY(panel);
            // In the settings panel, button 1 is km/h and 2 is mph. Cancel is pressed afterwards,
            // yet the unit must still have changed, so the click itself applies the choice.
            QTest::mouseClick(panel->button(kmh ? 1 : 2), Qt::LeftButton);
            QPushButton* cancel = nullptr;
            for (QPushButton* b : panel->findChildren<QPushButton*>()) {
                if (b->text() == PlayerSetingViewController::tr("Cancel"))
                    cancel = b;
            }
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTRY_VERIFY(!panel->isVisible());
        } else if (place == "transport bar") {
            // The bar's settings button is one a layout may show; this one shows it.
            QToolButton* settings = nullptr;
            for (QToolButton* b : video->controlView()->findChildren<QToolButton*>()) {
                if (b->accessibleName() == AppResources::localized("设置"))
                    settings = b;
            }
            QVERIFY(settings);
            // The settings button is shown only for this step. Clicking it opens the dialog and
            // clicking again hides it, and it is hidden again at the end.
            settings->show();
            QTest::mouseClick(settings, Qt::LeftButton);
            QTRY_VERIFY(video->settingsDialog()->isVisible());
            QTest::mouseClick(transportRadio->button(kmh ? 0 : 1), Qt::LeftButton);
            QTest::mouseClick(settings, Qt::LeftButton);
            QTRY_VERIFY(video->settingsDialog()->isHidden());
            settings->hide();
        } else {
            QAction* preferences = actionTitled(m_window->menuBar(), AppDelegate::tr("Preferences…"));
            QVERIFY(preferences);
            QVERIFY(clickMenuItem(m_window->menuBar(), preferences));
            PreferenceController* window = m_delegate->preferenceController();
            QTRY_VERIFY(window && window->isVisible());
            QTest::mouseClick(window->speedUnitRadio()->button(kmh ? 0 : 1), Qt::LeftButton);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!window->isVisible());
        }
        // Every key, the shared settings and every place that shows the unit agree.
        const int speedType = kmh ? AppManager::kSpeedKmh : AppManager::kSpeedMph;
        QCOMPARE(AppManager::sharedManager().speedType(), speedType);
        QCOMPARE(SettingsStore::shared().value("userSpeed"), QVariant(kmh ? "2" : "1"));
        QCOMPARE(SettingsStore::shared().value("speed_unit"), QVariant(kmh ? "kmph" : "mileph"));
        QTRY_COMPARE(m_delegate->chineseSpeed()->isChecked(), kmh);
        QCOMPARE(m_delegate->englishSpeed()->isChecked(), !kmh);
        QTRY_COMPARE(transportRadio->checkedId(), kmh ? 0 : 1);
        if (PreferenceController* window = m_delegate->preferenceController())
            QTRY_COMPARE(window->speedUnitRadio()->checkedId(), kmh ? 0 : 1);
    }

    void transportBarMapChoiceLoadsThatPage() {
        CVWebViewController* map = layout()->webVC();
        VideoViewController* video = layout()->videoVC();
        // Waits for the first map page to load, so the page signals spied on next belong to the
        // choices made here.
        QTRY_VERIFY_WITH_TIMEOUT(map->pageLoaded(), 60000);
        const QList<QAbstractButton*> radios = video->settingsDialog()->findChildren<QAbstractButton*>();
        QCOMPARE(radios.size(), 6);
        QToolButton* settings = nullptr;
        for (QToolButton* b : video->controlView()->findChildren<QToolButton*>()) {
            if (b->accessibleName() == AppResources::localized("设置"))
                settings = b;
        }
        QVERIFY(settings);
        settings->show();
        QTest::mouseClick(settings, Qt::LeftButton);
        QTRY_VERIFY(video->settingsDialog()->isVisible());
        // The stand-in pages, which say in their titles which they are.
        qputenv("KESTRUN_MAP_DIR", QByteArray(KESTRUN_TEST_DATA "/map"));
        const int mapType = AppManager::sharedManager().mapType();
        const QVariant stored = SettingsStore::shared().value("userMap");
        for (const bool baidu : {true, false}) {
            QSignalSpy loaded(map, &CVWebViewController::pageFinished);
            // Button 5 chooses Baidu and button 4 Google. Each choice must finish loading
            // successfully, and the page title is then checked.
            QTest::mouseClick(radios[baidu ? 5 : 4], Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 60000);
            QCOMPARE(loaded.first().first().toBool(), true);
            QCOMPARE(map->webview()->title(),
                     baidu ? QString("baidu test map page") : "google test map page");
        }
        // The page only: the map in force and the stored choice stay.
        QCOMPARE(AppManager::sharedManager().mapType(), mapType);
        QCOMPARE(SettingsStore::shared().value("userMap"), stored);
        QTest::mouseClick(settings, Qt::LeftButton);
        settings->hide();
        qunsetenv("KESTRUN_MAP_DIR");
    }

    void decorativeViews() {
        CVTextField tag;
        tag.resize(80, 20);
        const QImage image = render(tag);
        QCOMPARE(qAlpha(image.pixel(10, 10)), 255); // inside the tag: black
        QCOMPARE(qGray(image.pixel(10, 10)), 0);
        QCOMPARE(qAlpha(image.pixel(79, 1)), 0); // beside the point: nothing drawn
        // For 80 × 20 the tag is a 70 px body whose point reaches (80, 10). At x = 79 the upper
        // edge is at y = 9, so (79, 1) lies outside it and stays transparent.
        QCOMPARE(CVTextField::tagShape(QSizeF(80, 20)),
                 QPolygonF({{0, 0}, {70, 0}, {80, 10}, {70, 20}, {0, 20}}));

        CVView panel;
        panel.resize(40, 40);
        const QImage outline = render(panel);
        // Alpha is set where the outline runs, 3 px in from the edge, and zero both at the centre
        // and at the very edge.
        QVERIFY(qAlpha(outline.pixel(3, 20)) > 0);  // the outline, 3 px in
        QCOMPARE(qAlpha(outline.pixel(20, 20)), 0); // nothing inside
        QCOMPARE(qAlpha(outline.pixel(0, 20)), 0);  // nor outside
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
