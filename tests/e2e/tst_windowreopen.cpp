// The player under a window manager (openbox), driven with xdotool as a person does: the video in full
// screen, the main window closed from the window manager, another program used, then a click on the video
// makes the player the active program again and brings its main window back.
#include "AppDelegate.h"
#include "CVWindowController.h"
#include "PlayerHarness.h"
#include "VideoViewController.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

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
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestWindowReopen)
#include "tst_windowreopen.moc"
