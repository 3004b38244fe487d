// The player under a window manager (openbox), driven with xdotool as a person does: the video in full
// screen, the main window closed from the window manager, another program used, then a click on the video
// makes the player the active program again and brings its main window back.
#include "AppDelegate.h"
#include "CVLayoutViewController.h"
#include "CVWindowController.h"
#include "PlatformEngine.h"
#include "PlayListViewController.h"
#include "PlayerHarness.h"
#include "VideoViewController.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// What xdotool answers, or nothing when it fails.
QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A number of xdotool's --shell answer, e.g. "X".
int shellField(const QString& answer, const QString& name) {
    return answer.split('\n').filter(QRegularExpression('^' + name + '=')).value(0).section('=', 1).toInt();
}

bool clickAt(const QPoint& at) {
    return QProcess::execute(
               "xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}) == 0;
}

bool windowManagerRuns() {
    return QProcess::execute("sh", {"-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}) == 0;
}

} // namespace

class TestWindowReopen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<PlayerHarness> m_player;
    std::unique_ptr<QProcess> m_other;

private slots:
    void initTestCase() {
        // The window manager: focus on click and on new windows, Alt+Tab, Alt+F4.
        QVERIFY(QTest::qWaitFor(
            [this] {
                if (!m_windowManager || m_windowManager->state() == QProcess::NotRunning) {
                    m_windowManager = std::make_unique<QProcess>();
                    m_windowManager->start("openbox", {});
                }
                return windowManagerRuns();
            },
            30000));
        m_player = std::make_unique<PlayerHarness>();
        const QUrl clip = m_player->clip("drive.mp4", PlayerHarness::h264(60), std::nullopt);
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
        m_player->delegate()->openUrls({clip}); // as given on the command line
        QTRY_COMPARE_WITH_TIMEOUT(m_player->video()->activeUrl(), std::optional<QUrl>(clip), 20000);
    }

    void cleanupTestCase() {
        if (m_player && m_player->video()->isOtherOne()) {
            QTest::keyClick(m_player->video(), Qt::Key_Escape);
            QTRY_VERIFY(!m_player->video()->isOtherOne());
        }
        m_player.reset();
        for (QProcess* process : {m_other.get(), m_windowManager.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished(5000);
            }
        }
    }

    void aClickOnThePlayerBringsBackItsClosedMainWindow() {
        CVWindowController* window = m_player->window();
        VideoViewController* video = m_player->video();
        // The video alone on the whole screen (F), then back to the main window (Alt+Tab) and closed
        // (Alt+F4).
        QCOMPARE(QProcess::execute("xdotool", {"key", "f"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(video->isOtherOne() && QApplication::activeWindow() == video, 20000);
        QCOMPARE(QProcess::execute("xdotool", {"key", "alt+Tab"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window, 20000);
        QCOMPARE(QProcess::execute("xdotool", {"key", "alt+F4"}), 0);
        // The video's window keeps the player going, with the focus; the main window stays closed.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible() && QApplication::activeWindow() == video, 20000);
        QCOMPARE(qApp->applicationState(), Qt::ApplicationActive);
        QVERIFY(!window->isVisible());

        // Another program takes the focus with a click: the player is in the background.
        m_other = std::make_unique<QProcess>();
        m_other->start("xmessage", {"-center", "-buttons", "", "another program"});
        QString other;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(other = xdotool({"search", "--onlyvisible", "--classname", "xmessage"})).isEmpty(), 20000);
        const QString place = xdotool({"getwindowgeometry", "--shell", other.section('\n', 0, 0)});
        QVERIFY(clickAt(QPoint(shellField(place, "X") + 10, shellField(place, "Y") + 10)));
        QTRY_COMPARE_WITH_TIMEOUT(qApp->applicationState(), Qt::ApplicationInactive, 20000);
        QCOMPARE(xdotool({"getactivewindow", "getwindowname"}), QString("xmessage"));
        QVERIFY(!window->isVisible());

        // A click on the video, away from the other program, makes the player the active program again: its
        // main window is back on the screen.
        QVERIFY(clickAt(QPoint(40, 40)));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(qApp->applicationState(), Qt::ApplicationActive, 20000);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_player->screenshot("window-reopen", "shown-again");
    }

    // The window resized and moved, a split view dragged, the clip paused at a second, the window closed
    // from the window manager: the next start shows them as they were left, the clip paused at its second.
    void theNextStartShowsTheWindowAndTheClipAsTheyWereLeft() {
        CVWindowController* window = m_player->window();
        VideoViewController* video = m_player->video();
        const std::optional<QUrl> clip = video->activeUrl();
        QVERIFY(clip);
        if (m_other) {
            m_other->terminate();
            m_other->waitForFinished(5000);
        }
        // Out of the video's full screen: its window brought forward, then Escape.
        QCOMPARE(QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(video->winId())}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == video, 20000);
        QCOMPARE(QProcess::execute("xdotool", {"key", "Escape"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!video->isOtherOne(), 20000);
        const QString id = QString::number(window->winId());
        QCOMPARE(QProcess::execute("xdotool", {"windowactivate", "--sync", id}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), id, 20000); // the window manager's focus
        QCOMPARE(
            QProcess::execute("xdotool", {"windowsize", id, "1200", "760", "windowmove", id, "60", "50"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), QSize(1200, 760), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry().topLeft() == QPoint(60, 50) ||
                                     window->geometry().topLeft() == QPoint(60, 50),
                                 20000);
        const QRect placed = window->geometry();
        // The split between the video and the map dragged 120 pixels to the right.
        QSplitter* split = m_player->content()->globalSplitView();
        const int videoWidth = split->sizes().value(0);
        const QPoint handle = split->handle(1)->mapToGlobal(split->handle(1)->rect().center());
        const auto mouse = [](const QStringList& arguments) {
            return QProcess::execute("xdotool", arguments) == 0;
        };
        QVERIFY(mouse({"mousemove", QString::number(handle.x()), QString::number(handle.y())}));
        QTRY_VERIFY(split->handle(1)->underMouse());
        QVERIFY(mouse({"mousedown", "1"}));
        for (int dx = 20; dx <= 120; dx += 20) {
            QVERIFY(mouse({"mousemove", QString::number(handle.x() + dx), QString::number(handle.y())}));
            QTest::qWait(50); // a person's drag, not a jump
        }
        QVERIFY(mouse({"mouseup", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(split->sizes().value(0) - (videoWidth + 120)) <= 2, 20000);
        const QList<int> splitSizes = split->sizes();
        // Paused (Space) a few seconds in.
        QTRY_VERIFY_WITH_TIMEOUT(video->currentTime() >= 2, 20000);
        QCOMPARE(QProcess::execute("xdotool", {"key", "space"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!video->platformEngine()->isPlaying(), 20000);
        const double second = video->currentTime();
        m_player->screenshot("window-reopen", "before-closing");
        // The video in full screen keeps the player going while the main window is closed (Alt+F4).
        QCOMPARE(QProcess::execute("xdotool", {"key", "f"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(video->isOtherOne() && QApplication::activeWindow() == video, 20000);
        QCOMPARE(QProcess::execute("xdotool", {"key", "alt+Tab"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window, 20000);
        QCOMPARE(QProcess::execute("xdotool", {"key", "alt+F4"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);

        // The next start, on the same store.
        QTest::keyClick(video, Qt::Key_Escape);
        m_player->stop();
        m_player->start();
        window = m_player->window();
        video = m_player->video();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), placed, 20000);
        QCOMPARE(m_player->content()->globalSplitView()->sizes(), splitSizes);
        QTRY_COMPARE_WITH_TIMEOUT(video->activeUrl(), clip, 20000);
        // The seek to that second is under way at first (the clock already stands there): the clip is
        // paused once the engine is there.
        QTRY_VERIFY_WITH_TIMEOUT(
            !video->platformEngine()->isPlaying() && std::abs(video->currentTime() - second) <= 1, 20000);
        QTest::qWait(300);
        QVERIFY(!video->platformEngine()->isPlaying());
        QVERIFY(std::abs(video->currentTime() - second) <= 1);
        QCOMPARE(m_player->playlist()->selectIndex(), 0); // its row marked
        m_player->screenshot("window-reopen", "next-start");
    }
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestWindowReopen)
#include "tst_windowreopen.moc"
