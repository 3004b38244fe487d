// The play-list view, the wait indicator, the settings panel and the preferences window, under the offscreen
// platform with a seeded store, real small clips and stand-ins for the playback module and the controller.
#include "AppLinks.h"
#include "AppManager.h"
#include "AppResources.h"
#include "BatchWorker.h"
#include "ClipWriter.h"
#include "DrivingEventSettings.h"
#include "FileCell.h"
#include "GifView.h"
#include "ImportProgressBar.h"
#include "InterfaceLanguage.h"
#include "MyCache.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "PlayListModel.h"
#include "PlayListViewController.h"
#include "PlayerSetingViewController.h"
#include "PreferenceController.h"
#include "SettingsStore.h"
#include "SkippedPaths.h"
#include "StoreNotices.h"
#include "SyntheticDrive.h"
#include "TestFiles.h"
#include "WaitViewController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <ctime>

#include <sys/stat.h>

namespace {

// Records each playback call as a short entry in log, so tests can compare the order of close,
// play, stop, pause and key calls. initAssetData records only the last path segment, and the calls
// with empty bodies leave no entry.
class FakePlayback : public QObject, public PlaybackControl {
public:
    void close() override { log << "close"; }
    void StopVideo() override { log << "stop"; }
    void initAssetData(const QUrl& url) override { log << "play " + url.toString().section('/', -1); }
    void openFilePause() override { log << "pause"; }
    void keyDown(QKeyEvent* event) override { log << "key " + QString::number(event->key()); }
    void seekRelative(double seconds) override { log << "seek " + QString::number(seconds); }
    void playAdjacentFile(bool next) override { log << (next ? "next" : "previous"); }
    void toggleVideoFullScreen() override { log << "full screen"; }
    void togglePlayPause() override { log << "play/pause"; }
    void addPlaybackActions(const QList<QAction*>&) override {}
    void saveSnapshot() override {}
    void jumpToEvent(bool) override {}
    void playFileAt(const QString&, double) override {}
    void setInPoint() override {}
    void setOutPoint() override {}
    void saveClip() override {}
    QStringList log;
};

// Passes the active file or row on to MyCache, so the stored list's activeYn follows what the view
// chooses.
class FakeController : public QObject, public AppController {
public:
    void activeCurrentPlayFile(const QString& key) override { MyCache::activatePath(key); }
    void activeCurrentPlayIndex(int index) override { MyCache::activateIndex(index); }
    void openFile() override {}
};

} // namespace

class TestPlayListView : public QObject {
    Q_OBJECT
private:
    // initTestCase points XDG_CONFIG_HOME here, so every setting the tests write lands in this
    // temporary directory.
    QTemporaryDir m_config;
    // Holds the four written clips. m_clips keeps their URLs in the order they were written, so
    // index 3 is fourth.mp4, which seed never puts in the list.
    QTemporaryDir m_media;
    FakePlayback m_video;
    FakeController m_app;
    QList<QUrl> m_clips;

    // The cache key of clip i, the key that both the store and the model rows go by.
    QString key(int i) const { return MyCache::fileKey(m_clips.at(i)); }
    // Replaces the stored list with `files` entries for the first clips. Row 1 gets no samples, so
    // it shows no GPS; every other row gets five samples with a position and speed 30. The size is
    // 1.25 times (row + 1), which gives 1.25 for row 0.
    void seed(int files) {
        PlayList list;
        for (int i = 0; i < files; ++i) {
            TrackInfo info;
            info.fileTime = "2026-12-10 03:14:5" + std::to_string(i);
            info.fileSize = 1.25f * float(i + 1);
            if (i != 1) {
                info.videoDatas =
                    std::vector<TrackSample>(5, TrackSample{"22.5", "114.0", 0, 0, 1024, 0, 30});
                info.maxSpeed = 30;
                info.aevSpeed = 30;
                info.totailDistance = 150;
            }
            list.push_back(PlayListEntry::fromTrackInfo(key(i), info));
        }
        MyCache::syncPlayList(std::move(list));
    }

    // A click on the name of `row` in the shown `view`.
    static void clickRow(PlayListViewController& view, int row) {
        const QRect rect = view.tableView()->visualRect(view.model()->index(row));
        // Aims left of the row's centre so the click lands on the name; a click on the row's
        // delete button removes the row instead of playing it.
        QTest::mouseClick(view.tableView()->viewport(), Qt::LeftButton, {}, rect.center() - QPoint(60, 0));
    }

    // The settings panel shown in a window of its own, for the mouse.
    static void showPanel(PlayerSetingViewController& panel) {
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
    }
    static void clickButton(PlayerSetingViewController& panel, const QString& text) {
        // Takes the first push button whose text matches, so the caller must pass the text shown
        // under the current language.
        for (QPushButton* button : panel.findChildren<QPushButton*>()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable("no button " + text));
    }
    static void clickOk(PlayerSetingViewController& panel) {
        // The OK text comes from the localized resources, so it follows the en-GB language set in
        // initTestCase.
        clickButton(panel, AppResources::localized("Alert_Sure"));
    }
    static void clickCancel(PlayerSetingViewController& panel) { clickButton(panel, "Cancel"); }

private slots:
    // The order matters here. The config path is set before the store is reset, so the new store
    // opens there, and the fakes are registered before any view is built, so each view reaches
    // them. Each clip written is a bare 6 s clip of the synthetic drive.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SettingsStore::resetShared();
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"en-GB"});
        AppLinks::shared().registerVideoVC(&m_video);
        AppLinks::shared().registerAppController(&m_app);
        SyntheticDrive drive = SyntheticDrive::china();
        drive.seconds = 6;
        for (const char* name : {"first clip.mp4", "second.mp4", "third.mp4", "fourth.mp4"}) {
            TestFiles::write(m_media, name, ClipWriter::bareClip(drive.messages()));
            m_clips << QUrl::fromLocalFile(m_media.filePath(name));
        }
    }

    // Runs before every test: it empties the log, stores three rows and sets play type 0, so each
    // test starts from the same list.
    void init() {
        m_video.log.clear();
        seed(3);
        AppManager::sharedManager().setPlayType(0);
    }

    // A new view loads the stored rows without choosing or playing any of them.
    void startUpShowsTheStoredList() {
        PlayListViewController view;
        QCOMPARE(view.model()->rowCount(), 3);
        QCOMPARE(view.selectIndex(), -1);
        QVERIFY(m_video.log.isEmpty()); // nothing plays
        for (int row = 0; row < 3; ++row)
            QVERIFY(!view.model()->index(row).data(PlayListModel::MarkedRole).toBool());
        const QModelIndex first = view.model()->index(0);
        QCOMPARE(first.data().toString(), QString("first clip.mp4"));
        QCOMPARE(first.data(PlayListModel::SizeRole).toString(), QString("1.2M")); // "%.1f" of 1.25
        QCOMPARE(first.data(PlayListModel::GpsRole).toString(), QString("5 s GPS"));
        QCOMPARE(view.model()->index(1).data(PlayListModel::GpsRole).toString(), QString("no GPS"));
        // The bar's tooltips are expected in Chinese, even though the language is set to en-GB.
        QCOMPARE(view.filesButton()->toolTip(), QString("打开文件"));
        QCOMPARE(view.deleteButton()->toolTip(), QString("清空列表"));
        QCOMPARE(view.setbutton()->toolTip(), QString("设置"));
    }

    void navigation() {
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A plain click closes whatever plays and opens the row's file. It marks the row and,
        // through FakeController, sets activeYn on the stored entry.
        clickRow(view, 2);
        QCOMPARE(m_video.log, (QStringList{"close", "play third.mp4"}));
        QCOMPARE(view.selectIndex(), 2);
        QVERIFY(view.model()->index(2).data(PlayListModel::MarkedRole).toBool());
        QCOMPARE(MyCache::playList()->at(2).activeYn(), std::optional<bool>(true));

        m_video.log.clear();
        view.playNext(true); // next on the last row: nothing
        QVERIFY(m_video.log.isEmpty());
        // What the end of a file plays next, with repeat off and on, tst_playthrough and tst_endtoend see
        // by playing clips to their ends in the real player.

        clickRow(view, 0);
        m_video.log.clear();
        view.playNext(false); // previous on row 0: nothing
        QVERIFY(m_video.log.isEmpty());
        // From row 0, next plays row 1.
        view.playNext(true);
        QCOMPARE(m_video.log, (QStringList{"close", "play second.mp4"}));
    }

    // selectIndex is -1, so next starts at row 0.
    void nextWithNothingChosenPlaysTheFirstRow() {
        PlayListViewController view;
        view.playNext(true);
        QCOMPARE(m_video.log, (QStringList{"close", "play first clip.mp4"}));
    }

    void deletingRows() {
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* rows = view.tableView()->viewport();
        const auto rect = [&](int row) {
            return view.tableView()->visualRect(view.model()->index(row));
        };
        QTest::mouseClick(rows, Qt::LeftButton, {}, rect(2).center() - QPoint(60, 0)); // row 2 plays
        view.dataLogicProcessOfViodePath(key(2)); // what the video module tells the list when it opens
        // After dataLogicProcessOfViodePath, the speed graph holds row 2's samples.
        QVERIFY(!view.gsensorView()->gsensorArray()->isEmpty());
        m_video.log.clear();
        // This click removes row 0, which is not the playing row. The playing row moves from 2 to
        // 1 and stays marked, and no playback call is made.
        QTest::mouseClick(
            rows, Qt::LeftButton, {},
            FileCell::deleteButtonRect(FileCell::clipRect(rect(0), view.model()->index(0))).center());
        QCOMPARE(view.model()->rowCount(), 2);
        QCOMPARE(view.selectIndex(), 1); // the same file, one row up
        QVERIFY(view.model()->index(1).data(PlayListModel::MarkedRole).toBool());
        QVERIFY(m_video.log.isEmpty()); // playback goes on
        // A second click right after, on the × that the next row brought under the pointer, is the same
        // removal (a double click), not another one.
        QTest::mouseClick(
            rows, Qt::LeftButton, {},
            FileCell::deleteButtonRect(FileCell::clipRect(rect(0), view.model()->index(0))).center());
        // Still two rows, because the second click fell within the double-click interval.
        QCOMPARE(view.model()->rowCount(), 2);
        // The playing row, a moment later: playback stops and nothing of the file stays on screen.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Waiting past the double-click interval makes this a new click. Deleting the playing row
        // stops playback, clears the choice and empties the speed graph, which leaves one stored
        // entry.
        QTest::mouseClick(
            rows, Qt::LeftButton, {},
            FileCell::deleteButtonRect(FileCell::clipRect(rect(1), view.model()->index(1))).center());
        QCOMPARE(m_video.log, QStringList{"stop"});
        QCOMPARE(view.selectIndex(), -1);
        QVERIFY(view.gsensorView()->gsensorArray()->isEmpty());
        QCOMPARE(MyCache::playList()->size(), std::size_t(1));
    }

    void tripsFoldUnderTheirHeading() {
        // Rows 0 to 2 continue one another (a drive the camera split); row 3 was recorded an hour later.
        PlayList list;
        // Each clip has five samples, so it lasts five seconds: 0–5, 5–10 and 11–16 join with gaps
        // of 0 s and 1 s, which gives 00:16. Row 3 starts an hour later and stays alone.
        const char* starts[] = {"2024-06-01T08:30:00Z", "2024-06-01T08:30:05Z", "2024-06-01T08:30:11Z",
                                "2024-06-01T09:30:00Z"};
        for (int i = 0; i < 4; ++i) {
            TrackInfo info;
            info.fileTime = "2026-12-10 03:14:50";
            info.videoDatas = std::vector<TrackSample>(5, TrackSample{"22.5", "114.0", 0, 0, 1024, 0, 30});
            info.totailDistance = 3600; // 1.852 km
            list.push_back(PlayListEntry::fromTrackInfo(key(i), info, QString(starts[i])));
        }
        MyCache::syncPlayList(std::move(list));
        // With km/h set, the header shows kilometres: 3 × 1.852 = 5.556 km, shown as 5.6.
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
        PlayListViewController view;
        view.resize(360, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QListView* rows = view.tableView();
        const QModelIndex first = view.model()->index(0);
        QCOMPARE(first.data(PlayListModel::TripHeaderRole).toString(),
                 QString("Trip · 3 clips · 00:16 · 5.6 km"));
        // Only the trip's first row carries the heading; row 3, standing alone, has none.
        QVERIFY(!view.model()->index(1).data(PlayListModel::TripHeaderRole).isValid());
        QVERIFY(!view.model()->index(3).data(PlayListModel::TripHeaderRole).isValid());

        // A click on the heading folds the trip's other clips away, and plays nothing.
        const QPoint heading = FileCell::tripHeaderRect(rows->visualRect(first)).center();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, heading);
        QVERIFY(rows->isRowHidden(1) && rows->isRowHidden(2) && !rows->isRowHidden(3));
        QVERIFY(first.data(PlayListModel::TripCollapsedRole).toBool());
        QVERIFY(m_video.log.isEmpty());
        QCOMPARE(view.selectIndex(), -1);
        // The row after the trip moves up under the heading's clip, and a click on it plays it.
        QCOMPARE(rows->visualRect(view.model()->index(3)).top(), rows->visualRect(first).bottom() + 1);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(view.model()->index(3)).center() - QPoint(60, 0));
        QCOMPARE(m_video.log, (QStringList{"close", "play fourth.mp4"}));
        // Playing a folded clip (Previous from row 3) opens its trip, so that its row shows.
        m_video.log.clear();
        // Previous from row 3 plays row 2, which the fold hides.
        view.playNext(false);
        QCOMPARE(m_video.log, (QStringList{"close", "play third.mp4"}));
        // This is what the video module tells the list once the file opens, and this call is the
        // one that unfolds the trip.
        view.followPlayingFile(key(2));
        QVERIFY(!rows->isRowHidden(1) && !rows->isRowHidden(2));
        QVERIFY(!first.data(PlayListModel::TripCollapsedRole).toBool());
        // The distance follows the speed unit.
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedMph);
        QCOMPARE(first.data(PlayListModel::TripHeaderRole).toString(),
                 QString("Trip · 3 clips · 00:16 · 3.4 mi"));
        // The speed unit lives in the shared AppManager, so it is put back for the tests that
        // follow.
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
    }

    void deleteButtonInTheRow() {
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Row 1's rectangle is kept for after the removal, when the row below moves up into it.
        const QRect row = view.tableView()->visualRect(view.model()->index(1));
        QTest::mouseClick(
            view.tableView()->viewport(), Qt::LeftButton, {},
            FileCell::deleteButtonRect(FileCell::clipRect(row, view.model()->index(1))).center());
        // second.mp4 is gone, and third.mp4 now fills row 1.
        QCOMPARE(view.model()->rowCount(), 2);
        QCOMPARE(view.model()->index(1).data().toString(), QString("third.mp4"));
        QVERIFY(m_video.log.isEmpty()); // the button is not a row click
        QTest::mouseClick(view.tableView()->viewport(), Qt::LeftButton, {}, row.center() - QPoint(60, 0));
        QCOMPARE(m_video.log, (QStringList{"close", "play third.mp4"}));
    }

    void clearing() {
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        clickRow(view, 1);
        QCOMPARE(m_video.log, (QStringList{"close", "play second.mp4"}));
        m_video.log.clear();
        QTest::mouseClick(view.deleteButton(), Qt::LeftButton); // Clear List
        // Clearing stops the playing file and drops the whole stored list, so playList() returns
        // nothing.
        QCOMPARE(m_video.log, QStringList{"stop"});
        QCOMPARE(view.model()->rowCount(), 0);
        QVERIFY(!MyCache::playList());
    }

    void controlASelectsEveryRowAndPlaybackStays() {
        PlayListViewController view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        m_video.log.clear();
        // Ctrl+A selects every row through SelectedRole without choosing one to play.
        QTest::keyClick(view.tableView(), Qt::Key_A, Qt::ControlModifier);
        // The keys are passed on to the video view; nothing is closed or played.
        QCOMPARE(m_video.log.last(), QString("key 65"));
        // Every log entry is a key entry, so no close, play or stop took place.
        QCOMPARE(m_video.log.filter("key").size(), m_video.log.size());
        QStringList all;
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            QVERIFY(view.model()->index(row).data(PlayListModel::SelectedRole).toBool());
            all << key(row);
        }
        // selectedKeys lists every row, in row order.
        QCOMPARE(view.selectedKeys(), all);
    }

    void keyboardMovesThroughTheRows() {
        PlayListViewController view;
        view.show();
        // The window must be active and the list focused for key events to reach it.
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.tableView()->setFocus();
        QVERIFY(view.tableView()->hasFocus());
        view.tableView()->setCurrentIndex(view.model()->index(0, 0));
        // Down only moves the current row; it does not play anything.
        QTest::keyClick(view.tableView(), Qt::Key_Down);
        QCOMPARE(view.tableView()->currentIndex().row(), 1);
        m_video.log.clear();
        QTest::keyClick(view.tableView(), Qt::Key_Return); // plays the keyboard's row
        // The Return key's code reaches the video view first, and then the current row plays.
        QCOMPARE(m_video.log, (QStringList{"key 16777220", "close", "play second.mp4"}));
        QCOMPARE(view.selectIndex(), 1);
        QTest::keyClick(view.tableView(), Qt::Key_Tab); // not kept by the list: on to the bar's first button
        QVERIFY(view.filesButton()->hasFocus());
    }

    void quickAddNeverShowsTheIndicator() {
        PlayListViewController view;
        view.show();
        QSignalSpy finished(&view, &PlayListViewController::addFinished);
        // addVideoPlay pauses playback and marks an add as under way.
        view.addVideoPlay();
        QCOMPARE(m_video.log, QStringList{"pause"});
        QVERIFY(view.fileOpen());
        // Clip 0 is already listed, so only fourth.mp4 adds a row.
        view.filesChosen({m_clips.at(3), m_clips.at(0)});
        QVERIFY(finished.wait(20000));
        QVERIFY(!view.isWaitIndicatorShown());
        QTest::qWait(1700); // past the delay: the cancelled action never shows it
        QVERIFY(!view.isWaitIndicatorShown());
        QVERIFY(!view.fileOpen());
        QCOMPARE(view.model()->rowCount(), 4);
        QCOMPARE(view.selectIndex(), 3); // the first chosen file plays
        QCOMPARE(m_video.log.last(), QString("play fourth.mp4"));
    }

    void slowAddShowsTheIndicatorAndRefusesClicks() {
        PlayListViewController view;
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The semaphore stays held until release() below. The add's job is queued behind the
        // blocked one, so the add stays open long enough for the delayed indicator to appear.
        QSemaphore hold;
        BatchWorker::shared().enqueue([&hold] { hold.acquire(); }); // the batch waits behind this
        QSignalSpy finished(&view, &PlayListViewController::addFinished);
        view.addVideoPlay();
        view.filesChosen({m_clips.at(3)});
        m_video.log.clear();
        clickRow(view, 1); // clicks are refused while adding: nothing plays, no row is chosen
        QVERIFY(m_video.log.isEmpty());
        QCOMPARE(view.selectIndex(), -1);
        QVERIFY(!view.model()->index(1).data(PlayListModel::MarkedRole).toBool());
        view.addVideoPlay(); // a second add is ignored
        QVERIFY(m_video.log.isEmpty());
        // The indicator appears only after a delay, so the test polls for it.
        QTRY_VERIFY_WITH_TIMEOUT(view.isWaitIndicatorShown(), 3000);
        // The indicator's animation has twelve frames, as waitFrames also finds.
        QVERIFY(view.waitC()->gifView()->frameCount() == 12);
        // Releasing the semaphore lets the add run; without it, the wait below would time out.
        hold.release();
        QVERIFY(finished.wait(20000));
        QVERIFY(!view.isWaitIndicatorShown());
        QCOMPARE(m_video.log.last(), QString("play fourth.mp4"));
    }

    void cancelledDialogLeavesPlaybackPaused() {
        PlayListViewController view;
        QFileDialog* dialog = nullptr;
        connect(&view, &PlayListViewController::openDialogShown, this,
                [&](QWidget* d) { dialog = qobject_cast<QFileDialog*>(d); });
        view.show();
        QTest::mouseClick(view.filesButton(), Qt::LeftButton);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        // The add ends once the dialog is cancelled, and QTRY polls until it has.
        QTRY_VERIFY(!view.fileOpen());
        // The log holds only the pause from opening the dialog: cancelling does not resume
        // playback.
        QCOMPARE(m_video.log, QStringList{"pause"});
    }

    void importCountText_data() {
        // The import's "312 of 1,480": thousands set off by commas whatever the locale.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("hundreds") << qint64(312) << "312";
        QTest::newRow("thousands") << qint64(1480) << "1,480";
        QTest::newRow("millions") << qint64(1234567) << "1,234,567";
    }
    void importCountText() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        // countText is called directly. The rows cover zero, three digits, one comma and two
        // commas.
        QCOMPARE(ImportProgressBar::countText(count), text);
    }

    void dropAddsThroughTheBatch() {
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy finished(&view, &PlayListViewController::addFinished);
        // A FIFO dropped with the clip is left out, and the window is told; a folder is imported as a card
        // (this one holds no clip).
        QTemporaryDir dropped;
        // The folder's name holds markup characters. Imported as a card, it holds no clip, so it
        // adds no row.
        const QString folder = dropped.filePath("<h1>card");
        QVERIFY(QDir().mkpath(folder));
        const QString fifo = dropped.filePath("fifo");
        // mkfifo returns 0 on success. The resulting pipe is neither a file nor a folder.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The warning is declared before the drop, so QTest does not count it as a failure.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Not a file, not opened: " + fifo));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder), m_clips.at(3), QUrl::fromLocalFile(fifo)});
        const QPoint at = view.tableView()->viewport()->rect().center();
        // The drag must be accepted on enter before the drop is delivered.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.tableView()->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.tableView()->viewport(), &drop);
        QVERIFY(view.fileOpen());
        // The add is refused because the drop's add is still running.
        QVERIFY(!view.addDroppedFiles({m_clips.at(0)})); // a second add while one runs is refused
        QVERIFY(finished.wait(20000));
        // Three stored rows plus fourth.mp4.
        QCOMPARE(view.model()->rowCount(), 4);
        QCOMPARE(m_video.log.first(), QString("pause"));
        QCOMPARE(m_video.log.last(), QString("play fourth.mp4"));
        // The expected notice is built with the same SkippedPaths text that the window is told.
        const QString skipped = SkippedPaths::noticeText({{"fifo", fifo, SkippedPaths::Kind::Pipe}});
        const QList<StoreNotices::Notice> notices = StoreNotices::shared().notices();
        QVERIFY(std::any_of(notices.cbegin(), notices.cend(),
                            [&](const StoreNotices::Notice& notice) { return notice.text == skipped; }));
        QVERIFY(!view.addDroppedFiles({QUrl("http://127.0.0.1/clip.mp4")})); // only local files
    }

    void aRowsTooltipShowsItsPathAsItIs() {
        // A clip named with markup: the mouse resting on its row shows its path as written, not rendered.
        const QString path = m_media.filePath("q'\"<font color=red size=7>BIG.mp4");
        TrackInfo info;
        info.fileTime = "2026-12-10 03:14:50";
        MyCache::syncPlayList(
            {PlayListEntry::fromTrackInfo(MyCache::fileKey(QUrl::fromLocalFile(path)), info)});
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        const QString tip = view.model()->index(0).data(Qt::ToolTipRole).toString();
        // The tooltip is the path as written, with the time it was added on a second line.
        QCOMPARE(tip, path + "\nAdded 2026-12-10 03:14:50");
        QWidget* rows = view.tableView()->viewport();
        const QPoint name = view.tableView()->visualRect(view.model()->index(0)).center() - QPoint(60, 0);
        // Two moves are made, the first 4 px above the name, so the viewport sees a real move onto
        // it.
        QTest::mouseMove(rows, name - QPoint(0, 4));
        QTest::mouseMove(rows, name);
        QTRY_VERIFY(QToolTip::isVisible());
        QTextDocument shown; // what the tooltip's label renders
        // The tooltip text is rendered as HTML and read back as plain text; the result must equal
        // the tip, so the path's markup must come back as characters, not as formatting.
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), tip);
        QToolTip::hideText();
    }

    void gpsLengthText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("fixes"); // the seconds with a position, at the end (a cold start first)
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("green");
        // The cases are: no samples; fixes throughout; one fix at the end; samples with no fix;
        // minutes shown as m:ss; hours shown as h:mm:ss, where 3720 s is 1 h 2 min.
        QTest::newRow("none") << 0 << 0 << "no GPS" << false;
        QTest::newRow("under a minute") << 45 << 45 << "45 s GPS" << true;
        QTest::newRow("one fix is enough") << 20 << 1 << "20 s GPS" << true;
        QTest::newRow("no fix at all") << 20 << 0 << "no fix" << false;
        QTest::newRow("three minutes") << 180 << 180 << "3:00 GPS" << true;
        QTest::newRow("over an hour") << 3720 << 3720 << "1:02:00 GPS" << true;
    }
    void gpsLengthText() {
        QFETCH(int, seconds);
        QFETCH(int, fixes);
        QFETCH(QString, text);
        QFETCH(bool, green);
        TrackInfo info;
        if (seconds > 0) {
            // Every second starts with zero coordinates and speed 0.
            info.videoDatas = std::vector<TrackSample>(static_cast<std::size_t>(seconds),
                                                       TrackSample{"0.000000", "0.000000", 0, 0, 1024, 0, 0});
            // The last `fixes` samples get a real position, so with fixes = 0 only the zero
            // samples remain.
            for (int i = seconds - fixes; i < seconds; ++i)
                info.videoDatas->at(static_cast<std::size_t>(i)) = {"22.543100", "113.940000", 0, 0, 1024, 0,
                                                                    30};
        }
        PlayListModel model;
        // The model is built on its own, with no view and no shared store.
        model.setPlayList({PlayListEntry::fromTrackInfo("file:///clip.mp4", info)}, -1);
        QCOMPARE(model.index(0).data(PlayListModel::GpsRole).toString(), text);
        QCOMPARE(model.index(0).data(PlayListModel::HasGpsRole).toBool(), green);
    }

    void recordingTimeText_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown"); // with TZ=Europe/Berlin
        // Berlin is two hours ahead of UTC in summer.
        QTest::newRow("summer") << "2025-06-01T08:15:02Z"
                                << "2025-06-01 10:15:02";
        // Berlin is one hour ahead in winter, so 23:30 UTC carries the day and the year over.
        QTest::newRow("across midnight") << "2024-12-31T23:30:00Z"
                                         << "2025-01-01 00:30:00";
        // An invalid month and an empty text both give an empty string.
        QTest::newRow("not a time") << "2025-13-01T08:15:02Z"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void recordingTimeText() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const QByteArray zone = qgetenv("TZ");
        // tzset makes the C library read the new TZ; the old value is put back the same way after
        // the comparison.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        QCOMPARE(PlayListModel::recordTimeText(stored), shown);
        qputenv("TZ", zone);
        ::tzset();
    }

    void ctrlClickSelectsWithoutChangingWhatPlays() {
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* rows = view.tableView()->viewport();
        const auto at = [&](int row) {
            // Aims 40 px left of centre, on the name.
            return view.tableView()->visualRect(view.model()->index(row)).center() - QPoint(40, 0);
        };
        QVERIFY(view.selectedKeys().isEmpty());
        QTest::mouseClick(rows, Qt::LeftButton, {}, at(1)); // a click plays the row
        QCOMPARE(m_video.log, (QStringList{"close", "play " + key(1).section('/', -1)}));
        QCOMPARE(view.selectIndex(), 1);
        m_video.log.clear();

        // Ctrl+clicks add rows to the selection. The playing row 1 counts as selected, which gives
        // three keys.
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, at(2));
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, at(0));
        QCOMPARE(view.selectedKeys(), (QStringList{key(0), key(1), key(2)}));
        QVERIFY(view.model()->index(2).data(PlayListModel::SelectedRole).toBool());
        // Ctrl+click on a selected row takes it out, down to none: what plays never changes.
        for (const int row : {1, 0, 2})
            QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, at(row));
        QVERIFY(!view.model()->index(2).data(PlayListModel::SelectedRole).toBool());
        // Selecting and deselecting never touch selectIndex or the player.
        QCOMPARE(view.selectIndex(), 1);
        QVERIFY(m_video.log.isEmpty());
        QCOMPARE(view.selectedKeys(), QStringList{key(1)}); // export falls back on the playing row
    }

    void aClickBelowTheRowsMarksNoRow() {
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* rows = view.tableView()->viewport();
        clickRow(view, 0);
        const QRect second = view.tableView()->visualRect(view.model()->index(1));
        // Ctrl+click adds row 1 to row 0, the row being played.
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, second.center() - QPoint(60, 0));
        QCOMPARE(view.selectedKeys(), (QStringList{key(0), key(1)}));
        m_video.log.clear();
        // Below the last row: no row is proposed. The index goes beyond every row and back to the last one;
        // nothing new plays and no row stays selected.
        const QPoint below(rows->width() / 2, rows->height() - 4);
        // The point must hit no row, or the test would prove nothing.
        QVERIFY(!view.tableView()->indexAt(below).isValid());
        QTest::mouseClick(rows, Qt::LeftButton, {}, below);
        // selectIndex ends on the last row, 2, even though nothing played.
        QCOMPARE(view.selectIndex(), 2);
        QVERIFY(m_video.log.isEmpty());
        for (int row = 0; row < view.model()->rowCount(); ++row)
            QVERIFY(!view.model()->index(row).data(PlayListModel::SelectedRole).toBool());
        // So next has nowhere to go, and previous plays the row before the last.
        view.playNext(true);
        QVERIFY(m_video.log.isEmpty());
        // Previous from row 2 plays row 1.
        view.playNext(false);
        QCOMPARE(m_video.log, (QStringList{"close", "play second.mp4"}));
    }

    void theEndOfAnAddDeselectsTheRows() {
        PlayListViewController view;
        view.resize(360, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* rows = view.tableView()->viewport();
        // Ctrl+clicks select rows 0 and 2 without playing either.
        for (const int row : {0, 2}) {
            const QRect rect = view.tableView()->visualRect(view.model()->index(row));
            QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, rect.center() - QPoint(60, 0));
        }
        QVERIFY(view.model()->index(2).data(PlayListModel::SelectedRole).toBool());
        QSignalSpy finished(&view, &PlayListViewController::addFinished);
        QMimeData data;
        data.setUrls({m_clips.at(3)});
        const QPoint at = rows->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rows, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rows, &drop);
        // After the add, fourth.mp4 plays at row 3 and the earlier selection is gone.
        QVERIFY(finished.wait(20000));
        QCOMPARE(view.selectIndex(), 3);
        for (int row = 0; row < view.model()->rowCount(); ++row)
            QVERIFY(!view.model()->index(row).data(PlayListModel::SelectedRole).toBool());
    }

    void typingSelectsNoRowAndIsLogged() {
        PlayListViewController view;
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.tableView()->setFocus();
        view.tableView()->setCurrentIndex(view.model()->index(0, 0));
        m_video.log.clear();
        // "th" would pick "third.mp4" by its name; here the keys only go on to the video view.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^play event\\*{5} QKeyEvent\\(KeyPress, Key_T"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^play event\\*{5} QKeyEvent\\(KeyPress, Key_H"));
        QTest::keyClicks(view.tableView(), "th");
        // The keys do not search by name: the current row stays at 0 and nothing plays.
        QCOMPARE(view.tableView()->currentIndex().row(), 0);
        QCOMPARE(view.selectIndex(), -1);
        // The codes of T and H as QKeyEvent::key reports them.
        QCOMPARE(m_video.log, (QStringList{"key 84", "key 72"}));
    }

    void speedGraphAndTime() {
        PlayListViewController view;
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
        // Loads row 0's five samples into the speed graph.
        view.dataLogicProcessOfViodePath(key(0));
        QCOMPARE(view.gsensorView()->gsensorArray()->size(), 5);
        // Speeds in the unit in force on a speed scale from 0, captioned with the unit.
        QCOMPARE(view.gsensorView()->gsensorArray()->at(0), QList<double>{30 * 1.852});
        QCOMPARE(view.gsensorView()->scaleLabels().first(), QString("0"));
        // The top of the scale reaches at least the highest speed.
        QVERIFY(view.gsensorView()->scaleLabels().last().toDouble() >= 30 * 1.852);
        QCOMPARE(view.speedCaption(), QString("km_speedUnit"));
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedMph);
        // On this notification the view recomputes the speeds in mph: 30 × 1.15.
        NotificationCenter::defaultCenter().post(NotificationNames::kSelectSpeed, "1");
        QCOMPARE(view.gsensorView()->gsensorArray()->at(0), QList<double>{30 * 1.15});
        QCOMPARE(view.speedCaption(), QString("mph_speedUnit"));
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
        NotificationCenter::defaultCenter().post(NotificationNames::kSelectSpeed, "2");
        // 5.5 s of video gives a total of 5 whole seconds.
        view.videoAllTime(5.5);
        QCOMPARE(view.gsensorView()->totleSecond(), 5); // the file's own length, before any tick
        view.updateDataByCurrentTime(3.7);
        // 3.7 s falls within second 3.
        QCOMPARE(view.gsensorView()->index(), 3);
        QCOMPARE(view.gsensorView()->totleSecond(), 5);
        view.updateDataByCurrentTime(9); // past the end: unchanged
        QCOMPARE(view.gsensorView()->index(), 3);
    }

    void waitFrames() {
        GifView all;
        all.createdImageAnimationView();
        // The default frames: 12 of them, at 100 ms each.
        QCOMPARE(all.frameCount(), 12);
        QCOMPARE(all.frameInterval(), 100);
        const int start = all.currentFrame();
        // 350 ms covers several 100 ms ticks, so the frame must have moved on.
        QTest::qWait(350);
        QVERIFY(all.currentFrame() != start);

        GifView some;
        // Names that are not found are skipped, which leaves three frames.
        some.setFrameNames({"动画-1", "missing-a", "动画-2", "missing-b", "动画-3"});
        some.createdImageAnimationView();
        QCOMPARE(some.frameCount(), 3);
        QCOMPARE(some.frameInterval(), 400); // the three share 1.2 s

        GifView none;
        none.setFrameNames({"missing"});
        none.createdImageAnimationView();
        // When no frame is found, the count is zero.
        QCOMPARE(none.frameCount(), 0);

        WaitViewController wait;
        wait.setProgress(2, 5);
        // The progress text reads as done of total files.
        QCOMPARE(wait.progressText(), QString("2 of 5 files"));
    }

    void settingsPanel() {
        // Starts from speed type 2, map type 0 and no chosen language, so the first panel shows
        // these values.
        AppManager::sharedManager().setSpeedType(2);
        AppManager::sharedManager().setMapType(0);
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"en-GB"});
        SettingsStore::shared().remove("userLanguage");
        QObject observer;
        QStringList seen;
        NotificationCenter& center = NotificationCenter::defaultCenter();
        for (const char* name : {NotificationNames::kSelectSpeed, NotificationNames::kSelectMapType,
                                 NotificationNames::kSelectLatitudeFormat}) {
            center.addObserver(name, &observer, [&seen, name](const QVariant& object) {
                seen << QString(name) + " " + object.toString();
            });
        }
        {
            PlayerSetingViewController panel;
            showPanel(panel);
            // Under speed type 2, button 1 is the checked one; the clicks below show that button 1
            // announces 2 and button 2 announces 1.
            QVERIFY(panel.button(1)->isChecked() && !panel.button(2)->isChecked());
            QVERIFY(panel.button(5)->isEnabled());
            // Version and licences; the project has no web site or support address to show.
            QCOMPARE(panel.connectLabel()->text().count('\n'), 1);
            QVERIFY(panel.connectLabel()->text().contains(AppResources::shortVersion()));
            QTest::mouseClick(panel.button(1), Qt::LeftButton); // km/h, then OK: announced twice
            QVERIFY(seen.isEmpty());                            // after the action has returned
            clickOk(panel);
            // The value 2 is announced once for the click and once for OK.
            QTRY_COMPARE(seen, (QStringList{"selestSpeedNSNotification 2", "selestSpeedNSNotification 2"}));
            QVERIFY(!SettingsStore::shared().contains("userLanguage")); // OK without a language
        }
        seen.clear();
        {
            PlayerSetingViewController panel;
            showPanel(panel);
            QTest::mouseClick(panel.button(2), Qt::LeftButton); // mph, then cancel: mph stays
            clickCancel(panel);
            // The click on mph announces and stores 1, and Cancel does not undo that change.
            QTRY_COMPARE(seen, QStringList{"selestSpeedNSNotification 1"});
            QCOMPARE(AppManager::sharedManager().speedType(), 1);
            QCOMPARE(SettingsStore::shared().value("userSpeed"), QVariant("1"));
        }
        seen.clear();
        {
            PlayerSetingViewController panel;
            showPanel(panel);
            // English chosen from the list with the arrow keys, then Baidu and Google: the Google map.
            QCOMPARE(panel.listView()->currentIndex(), 0);
            QTest::keyClick(panel.listView(), Qt::Key_Down);
            QTest::keyClick(panel.listView(), Qt::Key_Up);
            QCOMPARE(panel.listView()->currentIndex(), 0);
            QCOMPARE(panel.languageStr(), std::optional<QString>("English"));
            // button(6) announces map type 1, and then button(5) announces 0, which is the type
            // kept.
            QTest::mouseClick(panel.button(6), Qt::LeftButton);
            QTest::mouseClick(panel.button(5), Qt::LeftButton);
            QTRY_COMPARE(seen,
                         (QStringList{"selestMapTypeNSNotification 1", "selestMapTypeNSNotification 0"}));
            QCOMPARE(AppManager::sharedManager().mapType(), 0);
            QCOMPARE(SettingsStore::shared().value("userMap"), QVariant("0"));
            QVERIFY(panel.button(5)->isChecked() && !panel.button(6)->isChecked());
            // button(3) announces latitude format 2 and sets languageShowType to match.
            QTest::mouseClick(panel.button(3), Qt::LeftButton);
            QTRY_VERIFY(seen.contains("selestlatNSNotification 2"));
            QCOMPARE(AppManager::sharedManager().languageShowType(), 2);
            clickOk(panel);
            // OK stores the language chosen in the list.
            QCOMPARE(SettingsStore::shared().value("userLanguage"), QVariant("English"));
        }
        {
            // A language chosen and confirmed before is the panel's language: OK keeps it.
            PlayerSetingViewController panel;
            showPanel(panel);
            QCOMPARE(panel.listView()->currentIndex(), 0);
            QCOMPARE(panel.languageStr(), std::optional<QString>("English"));
            clickOk(panel);
            QCOMPARE(SettingsStore::shared().value("userLanguage"), QVariant("English"));
        }
        // With no stored choice, the system language decides.
        SettingsStore::shared().remove("userLanguage");
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"zh-Hant-TW"});
        {
            PlayerSetingViewController panel;
            QVERIFY(!panel.button(5)->isEnabled());                         // zh-Han: Google disabled
            QCOMPARE(panel.listView()->currentText(), QString("简体中文")); // each language named in itself
            QCOMPARE(panel.listView()->itemText(3), QString("Deutsch"));
            QCOMPARE(panel.languageStr(), std::optional<QString>("简体中文"));
        }
        // Puts back the shared language and speed type for the tests that follow.
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"en-GB"});
        AppManager::sharedManager().setSpeedType(2);
    }

    void preferences() {
        // A Traditional Chinese system language, with no stored unit and no stored language
        // choice.
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"zh-Hant"});
        SettingsStore::shared().remove("speed_unit");
        QObject observer;
        int posts = 0;
        NotificationCenter::defaultCenter().addObserver(NotificationNames::kSpeedUnit, &observer,
                                                        [&](const QVariant&) { ++posts; });
        SettingsStore::shared().remove("userLanguage");
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
        PreferenceController window;
        QCOMPARE(window.windowTitle(), QString("setting"));
        // Traditional Chinese: the interface speaks Simplified Chinese, its one Chinese translation.
        QCOMPARE(window.languageList()->currentIndex(), InterfaceLanguage::kSimplifiedChinese);
        QCOMPARE(window.languageList()->count(), 9);
        QVERIFY(window.speedUnitRadio()->button(0)->isChecked()); // the unit in force, not "speed_unit"
        // Clicking the checked button again still writes and posts, so two clicks give two posts.
        window.speedUnitRadio()->button(0)->click();
        window.speedUnitRadio()->button(0)->click();
        QCOMPARE(SettingsStore::shared().value("speed_unit"), QVariant("kmph"));
        QCOMPARE(posts, 2);
        // Choosing mph writes the unit's own text, the userSpeed value and the AppManager type.
        window.speedUnitRadio()->button(1)->click();
        QCOMPARE(SettingsStore::shared().value("speed_unit"), QVariant("mileph"));
        QCOMPARE(SettingsStore::shared().value("userSpeed"), QVariant("1"));
        QCOMPARE(AppManager::sharedManager().speedType(), AppManager::kSpeedMph);
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"fr-FR"});
        PreferenceController french;
        // French maps to entry 1, and the mph choice made above carries over.
        QCOMPARE(french.languageList()->currentIndex(), 1);
        QVERIFY(french.speedUnitRadio()->button(1)->isChecked());
        SettingsStore::shared().setValue("AppleLanguages", QStringList{"en-GB"});
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
    }

    void eventThresholdsAreTypedInPreferences() {
        // Removes the stored thresholds so the boxes start at their defaults.
        for (const char* key : {"eventSpeedChangeKmh", "eventLateralG", "eventImpactG", "eventAxisJumpG"})
            SettingsStore::shared().remove(key);
        PreferenceController window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.thresholdBox(0)->value(), 12.0); // the defaults
        QCOMPARE(window.thresholdBox(1)->value(), 0.4);
        QCOMPARE(window.thresholdBox(3)->text(), QString("1.00")); // a point, whatever the locale
        QObject observer;
        int posts = 0;
        NotificationCenter::defaultCenter().addObserver(NotificationNames::kEventThresholds, &observer,
                                                        [&](const QVariant&) { ++posts; });
        // Typed: the text selected, the new figure, Return.
        QDoubleSpinBox* speed = window.thresholdBox(0);
        speed->setFocus();
        // Ctrl+A selects the box's text so that the typed figure replaces it, and Return commits
        // it.
        QTest::keyClick(speed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(speed, "20");
        QTest::keyClick(speed, Qt::Key_Return);
        // The figure is stored, and DrivingEventSettings reads it back.
        QCOMPARE(SettingsStore::shared().floatValue("eventSpeedChangeKmh"), 20.0f);
        QCOMPARE(DrivingEventSettings::thresholds().speedChangeKmhPerSecond, 20.0);
        // Stepped with the arrow key.
        QDoubleSpinBox* turn = window.thresholdBox(1);
        turn->setFocus();
        // One step up from 0.4 gives 0.45.
        QTest::keyClick(turn, Qt::Key_Up);
        QCOMPARE(float(DrivingEventSettings::thresholds().lateralG), 0.45f); // stored single precision
        // One post for each change: the typed one and the stepped one.
        QTRY_COMPARE(posts, 2);
        PreferenceController again; // as stored
        QCOMPARE(again.thresholdBox(0)->value(), 20.0);
        // Removes the changed keys so later tests start from the defaults.
        for (const char* key : {"eventSpeedChangeKmh", "eventLateralG"})
            SettingsStore::shared().remove(key);
    }

    void routeColoursAreSwitchedInPreferences() {
        SettingsStore::shared().remove("routeSpeedColours");
        PreferenceController window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCheckBox* box = window.routeColoursBox();
        QVERIFY(!box->isChecked()); // plain routes until asked
        QObject observer;
        int posts = 0;
        NotificationCenter::defaultCenter().addObserver(NotificationNames::kRouteColours, &observer,
                                                        [&](const QVariant&) { ++posts; });
        // Clicks 8 px in from the left, at half height, on the box's indicator.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(SettingsStore::shared().value("routeSpeedColours").toBool());
        QTRY_COMPARE(posts, 1);
        PreferenceController again; // as stored
        QVERIFY(again.routeColoursBox()->isChecked());
        box->setFocus();
        // Space toggles the box back off and posts again.
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!SettingsStore::shared().value("routeSpeedColours").toBool());
        QTRY_COMPARE(posts, 2);
        // Close closes the window; the choice stays.
        QAbstractButton* close = window.closeButtons()->button(QDialogButtonBox::Close);
        QTest::mouseClick(close, Qt::LeftButton);
        // Close hides the window without undoing the choice.
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!SettingsStore::shared().value("routeSpeedColours").toBool());
    }
};

QTEST_MAIN(TestPlayListView)
#include "tst_playlistview.moc"
