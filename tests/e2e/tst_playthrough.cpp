// A mixed list played through in the real window under Xvfb, with the real engines: every end is reached by
// playing. H.264 MP4 with GPS, HEVC transport stream, HEVC 'hvc1' MP4 with GPS, an MP4 whose records have no
// fix, an MP4 without a 'gps ' index, H.264 MP4 with GPS; with repeat off (the last row ends and stays) and
// on. While a clip plays, the panels paint only what changed; while it is paused, nothing paints. Once the
// list has ended, a click on the seek bar and Space play on from there, in either engine.
// Files that cannot be played are skipped while the list plays on by itself.
#include "AppDelegate.h"
#include "AppManager.h"
#include "CVDisplayViewController.h"
#include "CVWindowController.h"
#include "CustomGsensorView.h"
#include "MyCustomSlider.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "PlayListModel.h"
#include "PlayListViewController.h"
#include "PlayerHarness.h"
#include "SpeedView.h"
#include "VideoViewController.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// What the user sees over time, sampled every few milliseconds: the file that plays, in order, whether a
// picture of each reached the screen, and how often the same file started again.
class Watcher : public QObject {
public:
    explicit Watcher(const PlayerHarness& player)
        : m_player(player) {
        connect(&m_timer, &QTimer::timeout, this, &Watcher::sample);
        m_timer.start(20);
    }

    QStringList played;
    QSet<QString> pictured;
    QMap<QString, QSet<QString>> panelTimes; // the play-list panel's "elapsed / length" seen per file
    int restarts = 0;

private:
    void sample() {
        VideoViewController* video = m_player.video();
        const auto url = video->activeUrl();
        const QString name = url ? url->fileName() : QString();
        if (!name.isEmpty() && (played.isEmpty() || played.last() != name)) {
            played << name;
            m_framesAtStart = video->platformEngine()->surface()->framesShown();
            m_latest = 0;
        }
        if (name.isEmpty())
            return;
        const bool picture = video->isTSvideo()
                                 ? !video->vlcEngine()->surface()->currentFrame().isNull()
                                 : video->platformEngine()->surface()->framesShown() > m_framesAtStart;
        if (picture)
            pictured << name;
        panelTimes[name] << m_player.playlist()->timeText()->text();
        const double now = video->currentTime();
        if (m_latest > 2 && now < 1)
            ++restarts;
        m_latest = now;
    }

    const PlayerHarness& m_player;
    QTimer m_timer;
    quint64 m_framesAtStart = 0;
    double m_latest = 0;
};

// The paint events of every widget of the window, with the part each one painted.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* window)
        : m_window(window) {
        qApp->installEventFilter(this);
    }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }

    QList<QPair<QWidget*, QRegion>> paints;
    void clear() { paints.clear(); }
    QList<QRegion> of(QWidget* widget) const {
        QList<QRegion> regions;
        for (const auto& [painted, region] : paints)
            if (painted == widget)
                regions << region;
        return regions;
    }
    QStringList names() const {
        QStringList names;
        for (const auto& [painted, region] : paints) {
            const QRect r = region.boundingRect();
            names << QString("%1 %2,%3 %4x%5")
                         .arg(painted->metaObject()->className())
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height());
        }
        return names;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget->window() == m_window)
                paints.append({widget, static_cast<QPaintEvent*>(event)->region()});
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

class TestPlaythrough : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlayerHarness> m_player;
    QList<QUrl> m_clips;

    QStringList names(int from, int to) const {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << m_clips[i].fileName();
        return out;
    }

    void clickRow(int row) {
        QListView* view = m_player->playlist()->tableView();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
    }

    // The picture area as the screen shows it.
    QImage videoFrame() const {
        VideoViewController* video = m_player->video();
        const QPoint origin = video->mapToGlobal(QPoint(0, 0));
        return video->screen()
            ->grabWindow(0, origin.x(), origin.y(), video->width(),
                         video->height() - video->controlView()->height())
            .toImage();
    }

    // The picture once it has stopped changing.
    QImage settledFrame() const {
        QImage frame;
        const bool settled = QTest::qWaitFor(
            [&] {
                const QImage before = videoFrame();
                QTest::qWait(300);
                frame = videoFrame();
                return frame == before;
            },
            15000);
        return settled ? frame : QImage();
    }

    // Where the keyboard's keys go: the window's focus widget, as the window system delivers them.
    static QWidget* keyTarget() {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : QApplication::activeWindow();
    }

    // An alert box of the window, if one is shown.
    static QMessageBox* shownAlert() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    bool lastRowHasEnded() const {
        VideoViewController* video = m_player->video();
        return video->activeUrl() == std::optional<QUrl>(m_clips.last()) &&
               !video->platformEngine()->isPlaying() && video->currentTime() >= 2.5;
    }

private slots:
    void initTestCase() {
        m_player = std::make_unique<PlayerHarness>();
        SyntheticDrive world = SyntheticDrive::world();
        world.seconds = 3;
        m_clips = m_player->mixedClips(3) << m_player->clip("gps-world.mp4", PlayerHarness::h264(3), world);
        m_player->start();
    }

    void playsThroughWithRepeatOff() {
        QCOMPARE(AppManager::sharedManager().playType(), 0); // the loop toggle starts on: advance
        Watcher watcher(*m_player);
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls(m_clips); // as given on the command line: the first plays
        QVERIFY(opened.wait(30000));
        QCOMPARE(m_player->playlist()->model()->rowCount(), 6);
        // The rows say when each clip was recorded, and which one never had a position.
        const QAbstractItemModel* rows = m_player->playlist()->model();
        QCOMPARE(rows->index(3, 0).data(PlayListModel::GpsRole).toString(), QString("no fix"));
        QVERIFY(rows->index(0, 0).data(PlayListModel::RecordTimeRole).toString().startsWith("2024-06-0"));
        QVERIFY(!rows->index(1, 0).data(PlayListModel::RecordTimeRole).isValid()); // no records
        // The row's tooltip tells its two dates apart.
        const QStringList tip = rows->index(0, 0).data(Qt::ToolTipRole).toString().split('\n');
        QCOMPARE(tip.size(), 3);
        QVERIFY(tip[1].startsWith("Recorded 2024-06-0") && tip[2].startsWith("Added 20"));
        QVERIFY(!rows->index(1, 0).data(Qt::ToolTipRole).toString().contains("Recorded"));
        m_player->screenshot("playthrough", "rows");
        QTRY_VERIFY2_WITH_TIMEOUT(lastRowHasEnded(), qPrintable(watcher.played.join(", ")), 120000);
        QCOMPARE(watcher.played, names(0, 5));
        // Every file with a picture showed it.
        for (const QString& name : names(0, 5))
            QVERIFY2(watcher.pictured.contains(name), qPrintable(name + " showed no picture"));
        // The panel's time follows the video also where the file has no GPS track.
        for (const QString& name : names(0, 5)) {
            QVERIFY2(
                watcher.panelTimes.value(name).contains("00:02 / 00:03"),
                qPrintable(name + ": " + QStringList(watcher.panelTimes.value(name).values()).join(", ")));
        }
        // Stays on the last row, the player up.
        QTest::qWait(1500);
        QVERIFY(lastRowHasEnded());
        QCOMPARE(m_player->playlist()->selectIndex(), 5);
        QVERIFY(m_player->window()->isVisible());
        m_player->screenshot("playthrough", "last-row-ended");
    }

    void repeatOnPlaysTheSameRowAgainThenOffGoesOn() {
        Watcher watcher(*m_player);
        QTest::mouseClick(m_player->video()->loopButton(), Qt::LeftButton);
        QCOMPARE(AppManager::sharedManager().playType(), 1);
        clickRow(3); // the clip without a fix, after the last GPS clip
        QTRY_COMPARE_WITH_TIMEOUT(watcher.played, names(3, 3), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.restarts >= 1, 30000);
        QCOMPARE(watcher.played, names(3, 3));
        m_player->screenshot("playthrough", "repeat");

        QTest::mouseClick(m_player->video()->loopButton(), Qt::LeftButton);
        QCOMPARE(AppManager::sharedManager().playType(), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(lastRowHasEnded(), qPrintable(watcher.played.join(", ")), 60000);
        QCOMPARE(watcher.played, names(3, 5));
    }

    // The graph's cursor moves once a second and only its strip is painted; the gauge paints when the
    // speed changes; while paused nothing in the window paints.
    void panelsPaintOnlyWhatChangesAndNothingWhilePaused() {
        SyntheticDrive drive = SyntheticDrive::china();
        drive.seconds = 10;
        const QUrl clip = m_player->clip("panels.mp4", PlayerHarness::h264(10), drive);
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls({clip});
        QVERIFY(opened.wait(30000));
        clickRow(m_player->playlist()->model()->rowCount() - 1);
        VideoViewController* video = m_player->video();
        QTRY_VERIFY_WITH_TIMEOUT(video->activeUrl() == std::optional<QUrl>(clip) && video->currentTime() >= 2,
                                 20000);
        CVDisplayViewController* display = m_player->display();
        CustomGsensorView* graph = display->gsensorView();
        PaintRecorder recorder(m_player->window());
        QTest::qWait(3000);
        const int seconds = 4; // three seconds of playing touch at most four
        const QList<QRegion> cursor = recorder.of(graph);
        QVERIFY2(!cursor.isEmpty() && cursor.size() <= seconds, qPrintable(recorder.names().join("; ")));
        for (const QRegion& region : cursor) {
            for (const QRect& rect : region) // the strips the cursor left and entered
                QVERIFY2(rect.width() <= 5, qPrintable(recorder.names().join("; ")));
        }
        QVERIFY(recorder.of(display->speedView()).size() <= seconds);
        QVERIFY(recorder.of(m_player->playlist()->gsensorView()).size() <= seconds);

        QTest::keyClick(m_player->window(), Qt::Key_Space);
        QTRY_VERIFY(!video->platformEngine()->isPlaying());
        // What the last frame and the last second changed is painted first (later on a busy machine); then
        // the window rests.
        QVERIFY(QTest::qWaitFor(
            [&recorder] {
                recorder.clear();
                QTest::qWait(500);
                return recorder.paints.isEmpty();
            },
            15000));
        QTest::qWait(2000);
        QVERIFY2(recorder.paints.isEmpty(), qPrintable(recorder.names().join("; ")));
        QTest::keyClick(m_player->window(), Qt::Key_Space);
        QTRY_VERIFY(video->platformEngine()->isPlaying());
    }

    // At the end of the list the last clip stands on its last frame; a click on the seek bar and Space play
    // on from there, and after the next end the play button plays it again: in either engine.
    // A stream whose key frames are far apart (x265's default is ten seconds) shows no picture between a seek
    // and the next key frame: it still stands paused where it was sent, and plays on from there.
    void seekAndPlayAfterTheListEnded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("transportStream");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("keyFrameSeconds");
        QTest::newRow("HEVC transport stream, VLC engine") << "last.ts" << true << 6 << 1;
        QTest::newRow("HEVC transport stream, key frames 6 s apart") << "sparse-keys.ts" << true << 9 << 6;
        QTest::newRow("MP4, platform engine") << "last.mp4" << false << 6 << 1;
    }

    void seekAndPlayAfterTheListEnded() {
        QFETCH(QString, name);
        QFETCH(bool, transportStream);
        QFETCH(int, seconds);
        QFETCH(int, keyFrameSeconds);
        QStringList media = transportStream ? PlayerHarness::hevc(seconds) + QStringList{"-f", "mpegts"}
                                            : PlayerHarness::h264(seconds);
        media[media.indexOf("-g") + 1] = QString::number(keyFrameSeconds * 10); // ten frames a second
        const QUrl clip = m_player->clip(name, media, std::nullopt);
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls({clip}); // added as the last row, and it plays
        QVERIFY(opened.wait(30000));
        VideoViewController* video = m_player->video();
        QTRY_COMPARE_WITH_TIMEOUT(video->activeUrl(), std::optional<QUrl>(clip), 20000);
        QCOMPARE(video->isTSvideo(), transportStream);
        PlaybackEngine* engine = transportStream ? static_cast<PlaybackEngine*>(video->vlcEngine())
                                                 : static_cast<PlaybackEngine*>(video->platformEngine());
        QCOMPARE(m_player->playlist()->selectIndex(), m_player->playlist()->model()->rowCount() - 1);
        QSignalSpy ends(engine, &PlaybackEngine::endReached);
        QTRY_VERIFY_WITH_TIMEOUT(ends.count() >= 1, 60000);
        QTRY_VERIFY(!engine->isPlaying());
        const QImage last = settledFrame();
        QVERIFY(!last.isNull());
        QCOMPARE(video->activeUrl(), std::optional<QUrl>(clip)); // the list ended on it
        m_player->screenshot("playthrough", name + "-1-ended");

        MyCustomSlider* slider = video->timeSlider();
        const double place = 3;
        QTest::mouseClick(slider, Qt::LeftButton, {},
                          QPoint(qRound(slider->xOf(place / seconds)), slider->height() / 2));
        QTRY_VERIFY2(std::abs(video->currentTime() - place) <= 1.5,
                     qPrintable(QString::number(video->currentTime())));
        // It stands there, paused, with the picture of that place where the stream has one there.
        if (keyFrameSeconds == 1)
            QTRY_VERIFY_WITH_TIMEOUT(videoFrame() != last, 10000);
        QTest::qWait(2000);
        QVERIFY2(std::abs(video->currentTime() - place) <= 1.5,
                 qPrintable(QString::number(video->currentTime())));
        QVERIFY2(video->currentTimeField()->text() == "00:02" ||
                     video->currentTimeField()->text() == "00:03" ||
                     video->currentTimeField()->text() == "00:04",
                 qPrintable(video->currentTimeField()->text()));
        const QImage seeked = settledFrame();
        QVERIFY(!engine->isPlaying());
        m_player->screenshot("playthrough", name + "-2-seeked");
        QTest::keyClick(keyTarget(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying(), 10000);
        QVERIFY2(video->currentTime() < place + 2, qPrintable(QString::number(video->currentTime())));
        QTRY_VERIFY_WITH_TIMEOUT(videoFrame() != seeked, 10000);
        // It plays on from there: the picture moves and the position passes the place it was sent to.
        const QImage resumed = videoFrame();
        QTRY_VERIFY_WITH_TIMEOUT(videoFrame() != resumed, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(video->currentTime() >= place + 1, 10000);
        m_player->screenshot("playthrough", name + "-3-resumed");
        QTRY_VERIFY_WITH_TIMEOUT(ends.count() >= 2, 30000);
        QTRY_VERIFY(!engine->isPlaying());

        // Ended again: the play button plays it again from the start.
        const QImage again = settledFrame();
        QTest::mouseClick(video->playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(videoFrame() != again, 10000);
        QVERIFY2(video->currentTime() < seconds - 1, qPrintable(QString::number(video->currentTime())));
        QTRY_VERIFY_WITH_TIMEOUT(ends.count() >= 3, 30000);
        QCOMPARE(video->activeUrl(), std::optional<QUrl>(clip));
    }

    // Played through, a list skips the files that cannot be played, says so over the picture and on their
    // rows, and goes on; no box waits. A list that ends on such a file ends there, once, and the panel does
    // not keep the time of the file before it. A click on such a row still shows the alert.
    void unplayableFilesAreSkippedWhileTheListPlaysOn() {
        QVERIFY(AppManager::sharedManager().playType() == 0);
        const QUrl good = m_player->clip("good-a.mp4", PlayerHarness::h264(3), std::nullopt);
        const QUrl whole = m_player->clip("whole.mp4", PlayerHarness::h264(3), std::nullopt);
        const QUrl truncated = QUrl::fromLocalFile(m_player->mediaPath("truncated.mp4"));
        QVERIFY(QFile::copy(whole.toLocalFile(), truncated.toLocalFile()));
        QFile cut(truncated.toLocalFile());
        QVERIFY(cut.resize(cut.size() * 2 / 3)); // the index at the end is cut away
        const QUrl empty = QUrl::fromLocalFile(m_player->mediaPath("empty.mp4"));
        QFile emptyFile(empty.toLocalFile());
        QVERIFY(emptyFile.open(QIODevice::WriteOnly));
        emptyFile.close();
        const QUrl text = QUrl::fromLocalFile(m_player->mediaPath("notes.mp4"));
        QFile textFile(text.toLocalFile());
        QVERIFY(textFile.open(QIODevice::WriteOnly) && textFile.write("Shopping list: milk, bread.\n") > 0);
        textFile.close();
        const QUrl other = m_player->clip("good-b.mp4", PlayerHarness::h264(3), std::nullopt);
        const QUrl lastText = QUrl::fromLocalFile(m_player->mediaPath("readme.mp4"));
        QVERIFY(QFile::copy(text.toLocalFile(), lastText.toLocalFile()));
        const QList<QUrl> list{good, truncated, empty, text, other, lastText};
        const QList<bool> playable{true, false, false, false, true, false};

        VideoViewController* video = m_player->video();
        PlayListViewController* playlist = m_player->playlist();
        const int first = playlist->model()->rowCount();
        Watcher watcher(*m_player);
        QSignalSpy alerts(video, &VideoViewController::alertShown);
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls(list); // the first plays, then the list plays on by itself
        QVERIFY(opened.wait(30000));
        QCOMPARE(playlist->model()->rowCount(), first + list.size());
        const int last = first + static_cast<int>(list.size()) - 1;
        QTRY_VERIFY2_WITH_TIMEOUT(
            video->activeUrl() == std::optional<QUrl>(lastText) &&
                playlist->timeText()->text() == "00:00 / 00:00",
            qPrintable(watcher.played.join(", ") + " | " + playlist->timeText()->text()), 60000);
        m_player->screenshot("playthrough", "unplayable-list-ended");
        // Each playable file played to its end and showed its picture; no box waited on the way.
        for (const QUrl& file : {good, other}) {
            QVERIFY2(watcher.pictured.contains(file.fileName()), qPrintable(file.fileName()));
            QVERIFY2(watcher.panelTimes.value(file.fileName()).contains("00:02 / 00:03"),
                     qPrintable(file.fileName()));
        }
        QCOMPARE(alerts.count(), 0);
        QVERIFY(!shownAlert());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The rows say which files could not be played; the notice names the last of them.
        for (int i = 0; i < list.size(); ++i) {
            const QModelIndex row = playlist->model()->index(first + i, 0);
            QCOMPARE(row.data(PlayListModel::UnplayableRole).toBool(), !playable[i]);
        }
        QVERIFY(video->noticeLabel()->isVisible());
        QVERIFY2(video->noticeLabel()->text().contains("readme.mp4"),
                 qPrintable(video->noticeLabel()->text()));
        // The list ends on its last row and stays there: every file was tried once.
        QCOMPARE(playlist->selectIndex(), last);
        const QStringList played = watcher.played;
        QTest::qWait(1500);
        QCOMPARE(watcher.played, played);
        QCOMPARE(played.count(good.fileName()), 1);
        QCOMPARE(played.count(other.fileName()), 1);
        QCOMPARE(video->activeUrl(), std::optional<QUrl>(lastText));

        // Chosen by the user, such a file gets the alert, and nothing else plays.
        clickRow(first + 1);
        QTRY_COMPARE(alerts.count(), 1);
        QMessageBox* alert = nullptr;
        QTRY_VERIFY((alert = shownAlert()) != nullptr);
        QCOMPARE(alert->text(), QString("The file is damaged."));
        m_player->screenshot("playthrough", "unplayable-clicked");
        QTest::mouseClick(alert->buttons().value(0), Qt::LeftButton);
        QTRY_VERIFY(!shownAlert());
        QCOMPARE(video->activeUrl(), std::optional<QUrl>(truncated));
        QCOMPARE(playlist->selectIndex(), first + 1);
    }
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestPlaythrough)
#include "tst_playthrough.moc"
