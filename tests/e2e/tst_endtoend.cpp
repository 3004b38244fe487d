// The whole player in one process under Xvfb, as a user drives it: real window, real engines, real clips
// made by ffmpeg and the clip writer. The map pages are stand-ins that record their calls; the map hosts are
// "reachable" through a fake probe, and every non-local request is blocked.
#include "AppDelegate.h"
#include "AppManager.h"
#include "AppResources.h"
#include "CVDisplayViewController.h"
#include "CVLayoutViewController.h"
#include "CVWebViewController.h"
#include "CVWindowController.h"
#include "ClipWriter.h"
#include "FileCell.h"
#include "MyCache.h"
#include "PlatformEngine.h"
#include "PlayListModel.h"
#include "PlayListStore.h"
#include "PlayListViewController.h"
#include "PlayerHarness.h"
#include "Reachability.h"
#include "SettingsStore.h"
#include "SyntheticDrive.h"
#include "TestFiles.h"
#include "UndoNoticeBar.h"
#include "VideoViewController.h"
#include "VlcEngine.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineUrlRequestInterceptor>

class TestEndToEnd : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlayerHarness> m_player;
    QUrl m_china, m_world, m_hevc;

    CVLayoutViewController* content() const { return m_player->content(); }
    VideoViewController* video() const { return content()->videoVC(); }
    CVDisplayViewController* display() const { return content()->displayVC(); }
    PlayListViewController* playlist() const { return content()->playlistVC(); }
    AppDelegate* delegate() const { return m_player->delegate(); }
    void start() { m_player->start(); }
    void stop() { m_player->stop(); }
    void screenshot(const QString& name) { m_player->screenshot("e2e", name); }

    // A click on the name of the play list's `row`.
    void clickRow(int row) {
        QListView* view = playlist()->tableView();
        view->scrollTo(view->model()->index(row, 0));
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
    }
    // A click on the × of the play list's `row`.
    void clickRemove(int row) {
        QListView* view = playlist()->tableView();
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index);
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {},
            FileCell::deleteButtonRect(FileCell::clipRect(view->visualRect(index), index)).center());
    }
    // Repeat on or off with the transport bar's loop button.
    bool setRepeat(bool on) {
        for (int click = 0; click < 2 && (AppManager::sharedManager().playType() == 1) != on; ++click)
            QTest::mouseClick(video()->loopButton(), Qt::LeftButton);
        return (AppManager::sharedManager().playType() == 1) == on;
    }

private slots:
    void initTestCase() {
        m_player = std::make_unique<PlayerHarness>();
        const QStringList h264{"-f",   "lavfi",   "-i",       "testsrc=size=320x180:rate=10:duration=12",
                               "-c:v", "libx264", "-pix_fmt", "yuv420p",
                               "-g",   "10"};
        SyntheticDrive china = SyntheticDrive::china();
        china.seconds = 12;
        SyntheticDrive world = SyntheticDrive::world();
        world.seconds = 12;
        m_china = m_player->clip("china.mp4", h264, china);
        m_world = m_player->clip("world.mp4", h264, world);
        m_hevc = m_player->clip("hevc.ts",
                                {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=3", "-c:v",
                                 "libx265", "-x265-params", "log-level=none", "-pix_fmt", "yuv420p", "-g",
                                 "10", "-f", "mpegts"},
                                std::nullopt);
        start();
    }

    void cleanupTestCase() { m_player.reset(); }

    void addThreeClipsAndFollowTheFirst() {
        QCOMPARE(playlist()->model()->rowCount(), 0);
        AppManager::sharedManager().setPlayType(1); // repeat: the first file stays on while it is checked
        QSignalSpy opened(delegate(), &AppDelegate::openFinished);
        delegate()->openUrls({m_china, m_world, m_hevc});
        QVERIFY(opened.wait(30000));
        QCOMPARE(playlist()->model()->rowCount(), 3);
        QCOMPARE(video()->activeUrl(), std::optional<QUrl>(m_china));
        QVERIFY(!video()->isTSvideo());

        // The dashboard and the map follow the video second by second.
        QTRY_VERIFY2_WITH_TIMEOUT(display()->latiLabel()->text().startsWith("22.5"),
                                  qPrintable(display()->latiLabel()->text() + " playing " +
                                             QString::number(video()->platformEngine()->isPlaying()) +
                                             " at " + QString::number(video()->currentTime())),
                                  60000);
        bool number = false;
        display()->speedLabel()->text().toInt(&number);
        QVERIFY(number);
        QVERIFY(display()->zlabel()->text().startsWith("Z="));
        QTRY_VERIFY_WITH_TIMEOUT(content()->webVC()->sentScripts().filter("updateMarkerPosition").size() >= 2,
                                 60000);
        QVERIFY(content()->webVC()->sentScripts().filter("drawPolyLinePath").size() >= 1);
        screenshot("china-playing");
    }

    void nextAndPrevious() {
        video()->playAdjacentFile(true); // the play list's row marker follows the file that plays
        QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_world), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(display()->longLabel()->text().startsWith("-118.2"), 60000);
        video()->playAdjacentFile(false);
        QTRY_COMPARE(video()->activeUrl(), std::optional<QUrl>(m_china));
    }

    void endOfTheLastFile() {
        // The last row, the HEVC transport stream of three seconds in the VLC engine, played to its end.
        QVERIFY(setRepeat(false));
        clickRow(2);
        QTRY_VERIFY_WITH_TIMEOUT(video()->isTSvideo() && video()->vlcEngine()->isPlaying(), 20000);
        QCOMPARE(video()->activeUrl(), std::optional<QUrl>(m_hevc));
        screenshot("hevc-playing");
        // Repeat off: at its end nothing more plays and the index stays on the last row.
        QTRY_VERIFY_WITH_TIMEOUT(!video()->vlcEngine()->isPlaying() && video()->currentTime() >= 2.5, 30000);
        QTest::qWait(1000); // time for a wrong next file to start; the checks below do not wait for it
        QVERIFY(!video()->vlcEngine()->isPlaying());
        QCOMPARE(playlist()->selectIndex(), 2);
        QCOMPARE(video()->activeUrl(), std::optional<QUrl>(m_hevc));

        // Repeat on: played again from the row, at its end the same file starts again.
        QVERIFY(setRepeat(true));
        clickRow(2);
        QTRY_VERIFY_WITH_TIMEOUT(video()->vlcEngine()->isPlaying() && video()->currentTime() < 1, 20000);
        bool nearTheEnd = false;
        int restarts = 0;
        QTimer sampler; // what the engine shows, sampled more often than a state lasts
        connect(&sampler, &QTimer::timeout, this, [&] {
            const double t = video()->currentTime();
            if (t >= 2)
                nearTheEnd = true;
            else if (nearTheEnd && t < 1 && video()->vlcEngine()->isPlaying()) {
                nearTheEnd = false;
                ++restarts;
            }
        });
        sampler.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(restarts >= 1, 40000);
        QCOMPARE(playlist()->selectIndex(), 2);
        QCOMPARE(video()->activeUrl(), std::optional<QUrl>(m_hevc));
        QVERIFY(setRepeat(false));
    }

    void deleteAndClear() {
        clickRemove(0); // row 0 while row 2 plays
        QTRY_COMPARE(playlist()->model()->rowCount(), 2);
        QCOMPARE(playlist()->selectIndex(), 1);
        QVERIFY(video()->isAddVideoFile()); // still playing
        QCOMPARE(video()->activeUrl(), std::optional<QUrl>(m_hevc));
        QTest::mouseClick(playlist()->deleteButton(), Qt::LeftButton); // Clear List
        QTRY_COMPARE(playlist()->model()->rowCount(), 0);
        QVERIFY(!video()->isAddVideoFile());
        QVERIFY(!MyCache::playList());
    }

    void removalsAreUndone() {
        // Every row goes with Ctrl+A and Delete; the notice's Undo brings them back with their tracks, at
        // their places, the row that played marked and stopped. Clear List is undone with Ctrl+Z.
        QSignalSpy opened(delegate(), &AppDelegate::openFinished);
        delegate()->openUrls({m_china, m_world, m_hevc});
        QVERIFY(opened.wait(30000));
        QTRY_COMPARE(playlist()->model()->rowCount(), 3);
        clickRow(1);
        QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_world), 20000);
        QVERIFY(PlayListStore::shared().flush(5000));
        const auto rows = [] {
            QList<QVariantMap> dictionaries;
            const auto list = MyCache::playList();
            for (const PlayListEntry& entry : list ? *list : PlayList{})
                dictionaries << entry.toDictionary();
            return dictionaries;
        };
        const QList<QVariantMap> before = rows();
        QVERIFY(before.at(0).contains("key_gps_data"));
        auto* notice = m_player->window()->findChild<UndoNoticeBar*>();
        QVERIFY(notice && !notice->isVisible());
        QAction* edit = PlayerHarness::actionNamed(m_player->window()->menuBar()->actions(), "Edit");
        QVERIFY(edit && edit->menu());
        QAction* undo = PlayerHarness::actionNamed(edit->menu()->actions(), "Undo");
        QVERIFY(undo && !undo->isEnabled());

        QTRY_COMPARE(QApplication::focusWidget(), playlist()->tableView());
        QTest::keyClick(playlist()->tableView(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_player->window(), Qt::Key_Delete);
        QTRY_COMPARE(playlist()->model()->rowCount(), 0);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QString("3 clips removed"));
        QVERIFY(undo->isEnabled());
        QVERIFY(!video()->isAddVideoFile()); // the row that played went with the others
        screenshot("undo-notice");
        QTest::mouseClick(notice->undoButton(), Qt::LeftButton);
        QTRY_COMPARE(playlist()->model()->rowCount(), 3);
        QTRY_VERIFY(!notice->isVisible());
        QVERIFY(!undo->isEnabled());
        QVERIFY(PlayListStore::shared().flush(5000));
        QCOMPARE(rows(), before);
        QCOMPARE(playlist()->selectIndex(), 1); // marked again...
        QVERIFY(!video()->isAddVideoFile());    // ...and nothing plays
        screenshot("undone");
        // Space with nothing open plays the marked row; the list is cleared from a playing row below.
        QTest::keyClick(playlist()->tableView(), Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_world), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->platformEngine()->isPlaying(), 20000);

        QTest::mouseClick(playlist()->deleteButton(), Qt::LeftButton); // Clear List
        QTRY_COMPARE(playlist()->model()->rowCount(), 0);
        QTRY_COMPARE(notice->text(), QString("3 clips removed"));
        QTRY_VERIFY(undo->isEnabled());
        QTest::keyClick(m_player->window(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(playlist()->model()->rowCount(), 3);
        QTRY_VERIFY(!notice->isVisible());
        QVERIFY(PlayListStore::shared().flush(5000));
        QCOMPARE(rows(), before);
        QVERIFY(!video()->isAddVideoFile());

        // Ctrl+A selects every row wherever the focus is in the window: Tab takes it off the list first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != playlist()->tableView());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(playlist()->selectedKeys().size(), 3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTRY_COMPARE(playlist()->model()->rowCount(), 0);
        QTRY_VERIFY(undo->isEnabled());
        QTest::keyClick(m_player->window(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(playlist()->model()->rowCount(), 3);

        // A row's × is undone too, and the next change of the list ends the undo.
        clickRemove(2);
        QTRY_COMPARE(notice->text(), QString("1 clip removed"));
        QTest::mouseClick(playlist()->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE(notice->text(), QString("2 clips removed"));
        QTest::keyClick(m_player->window(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(playlist()->model()->rowCount(), 2); // the clip removed by its × stays removed
        QVERIFY(!undo->isEnabled());
        QTest::mouseClick(playlist()->deleteButton(),
                          Qt::LeftButton); // the next test starts on an empty list
        QTRY_COMPARE(playlist()->model()->rowCount(), 0);
    }

    void settingsAndListSurviveARestart() {
        QSignalSpy opened(delegate(), &AppDelegate::openFinished);
        delegate()->openUrls({m_china, m_world, m_hevc});
        QVERIFY(opened.wait(30000));
        QTRY_COMPARE(playlist()->model()->rowCount(), 3);
        clickRow(1);
        QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_world), 20000);
        delegate()->englishSpeed()->trigger(); // mph
        delegate()->baiduMap()->trigger();
        QTRY_COMPARE(display()->speedunit()->text(), AppResources::localized("mph_speedUnit"));
        screenshot("before-restart");
        const PlayList before = *MyCache::playList();

        stop();
        start();
        const auto after = MyCache::playList();
        QVERIFY(after);
        QCOMPARE(after->size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            QCOMPARE(after->at(i).path(), before.at(i).path());
            QCOMPARE(after->at(i).activeYn(), before.at(i).activeYn());
        }
        QCOMPARE(after->at(1).activeYn(), std::optional<bool>(true));
        QCOMPARE(playlist()->model()->rowCount(), 3);
        QCOMPARE(playlist()->selectIndex(), -1); // nothing plays at start-up
        QCOMPARE(SettingsStore::shared().value("userSpeed"), QVariant("1"));
        QCOMPARE(SettingsStore::shared().value("userMap"), QVariant("1"));
        QVERIFY(delegate()->englishSpeed()->isChecked());
        QVERIFY(delegate()->baiduMap()->isChecked());
        screenshot("after-restart");
    }

    void theRealPlayerKeepsTheListAndTakesLaterFiles() {
        // The player program on the same store and display: it starts and shows its window; a clip opened
        // while it runs (a second start with a file) is handed over to it and added; stopped with SIGTERM,
        // it quits in order, and the list, the active row and the settings are in the store.
        stop();
        const QString storePath = QDir(m_player->configPath()).filePath("Kestrun/KestrunPlayer.json");
        const auto stored = [&] {
            QFile file(storePath);
            return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                                  : QJsonObject();
        };
        // The play list as a new reader of its database finds it.
        const auto storedRows = [] {
            PlayListStore::resetShared();
            const auto list = MyCache::playList();
            return list ? *list : PlayList{};
        };
        const PlayList before = storedRows();
        QCOMPARE(before.size(), std::size_t(3));
        const QString program = QString(KESTRUN_BIN_DIR) + "/kestrun-player";
        QProcess player;
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.start(program, {});
        QVERIFY(player.waitForStarted(10000));
        // Launched: it holds the store and answers a second start.
        QTRY_VERIFY_WITH_TIMEOUT(player.peek(1 << 20).contains("applicationOpenUntitledFile"), 30000);
        QCOMPARE(player.state(), QProcess::Running);

        const QString fourth = m_player->mediaPath("fourth clip.mp4");
        QVERIFY(QFile::copy(m_china.toLocalFile(), fourth));
        QProcess later;
        later.setProcessChannelMode(QProcess::MergedChannels);
        later.start(program, {fourth});
        QVERIFY(later.waitForFinished(20000));
        QCOMPARE(later.exitCode(), 0);
        const QString fourthKey = MyCache::fileKey(QUrl::fromLocalFile(fourth));
        QTRY_COMPARE_WITH_TIMEOUT(storedRows().size(), std::size_t(4), 20000);

        player.terminate();
        QVERIFY(player.waitForFinished(10000));
        const QJsonObject after = stored();
        const PlayList rows = storedRows();
        QCOMPARE(rows.size(), std::size_t(4));
        for (std::size_t i = 0; i < 3; ++i)
            QCOMPARE(rows[i].path(), before[i].path());
        QCOMPARE(rows[3].path(), fourthKey);
        QCOMPARE(rows[3].activeYn(), std::optional<bool>(true)); // the handed-over clip plays
        QVERIFY(!after.contains("KEY_PLAY_LIST"));               // the settings file holds the settings only
        QCOMPARE(after["userSpeed"].toString(), QString("1"));
        QCOMPARE(after["userMap"].toString(), QString("1"));
        const QByteArray log = player.readAll();
        QVERIFY2(log.contains("windowWillLoad..."), "the player did not start its window");
        QVERIFY2(log.contains(("filename " + fourth).toUtf8()), log.constData());
        QVERIFY2(log.contains("applicationWillTerminate..."), "SIGTERM did not quit the player in order");
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    }
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
