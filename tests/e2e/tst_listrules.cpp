// Rules of the play list as a person meets them on the real window under Xvfb, with real clips opened
// through File → Open: one file opened again by another path (a link, a link to its folder) is the
// row it already has and plays as that row; a Shenzhen clip and a Los Angeles clip whose clocks happen to
// continue are no trip, while the Shenzhen drive's next clip is.
#include "AppDelegate.h"
#include "CVWindowController.h"
#include "MyCache.h"
#include "PlayListModel.h"
#include "PlayListViewController.h"
#include "PlayerHarness.h"
#include "VideoViewController.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

class TestListRules : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlayerHarness> m_player;
    QUrl m_clip, m_other;

    VideoViewController* video() const { return m_player->video(); }
    PlayListViewController* playlist() const { return m_player->playlist(); }
    const QAbstractItemModel* rows() const { return playlist()->model(); }

    QStringList keys() const {
        QStringList list;
        for (int row = 0; row < rows()->rowCount(); ++row)
            list << rows()->index(row, 0).data(PlayListModel::KeyRole).toString();
        return list;
    }

    // Ctrl+O, then `typed` into the dialog's name field in `folder`, then Return; waits for the open to end.
    bool openThroughDialog(const QString& folder, const QString& typed) {
        QPointer<QFileDialog> dialog;
        QMetaObject::Connection shown =
            connect(m_player->delegate(), &AppDelegate::openDialogShown, this,
                    [&dialog](QWidget* d) { dialog = qobject_cast<QFileDialog*>(d); });
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(m_player->window()))
            return false;
        QTest::keyClick(m_player->window(), Qt::Key_O, Qt::ControlModifier);
        const bool up = QTest::qWaitFor([&] { return dialog && dialog->isVisible(); }, 10000) &&
                        QTest::qWaitForWindowActive(dialog);
        disconnect(shown);
        if (!up)
            return false;
        dialog->setDirectory(folder);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name)
            return false;
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
        if (opened.wait(30000))
            return true;
        qWarning() << "not opened:" << name->text() << dialog->isVisible() << dialog->directory();
        return false;
    }

    void clickRow(int row) {
        QListView* view = playlist()->tableView();
        view->scrollTo(view->model()->index(row, 0));
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
    }

private slots:
    void initTestCase() {
        m_player = std::make_unique<PlayerHarness>();
        QVERIFY(QDir().mkpath(m_player->mediaPath("links")));
        SyntheticDrive shenzhen = SyntheticDrive::china();
        shenzhen.seconds = 6;
        SyntheticDrive la = SyntheticDrive::world();
        la.seconds = 6;
        m_clip = m_player->clip("clip.mp4", PlayerHarness::h264(6), shenzhen);
        m_other = m_player->clip("other.mp4", PlayerHarness::h264(6), la);
        QVERIFY(QFile::link("../clip.mp4", m_player->mediaPath("links/link.mp4")));
        QVERIFY(QFile::link(m_player->mediaPath("."), m_player->mediaPath("links/folder-link")));
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
    }

    void aFileOpenedByAnotherPathPlaysItsRow() {
        const QString folder = QFileInfo(m_clip.toLocalFile()).path();
        QVERIFY(openThroughDialog(folder, "clip.mp4"));
        QVERIFY(openThroughDialog(folder, "other.mp4"));
        QCOMPARE(keys(), (QStringList{MyCache::fileKey(m_clip), MyCache::fileKey(m_other)}));
        clickRow(1);
        QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_other), 20000);

        // The link, and the clip by a link to its folder: no new row, the listed clip plays.
        const QString links = m_player->mediaPath("links");
        for (const auto& [folder, typed] : {std::pair{links, QStringLiteral("link.mp4")},
                                            std::pair{links + "/folder-link", QStringLiteral("clip.mp4")}}) {
            clickRow(1);
            QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_other), 20000);
            QVERIFY2(openThroughDialog(folder, typed), qPrintable(typed));
            QCOMPARE(keys(), (QStringList{MyCache::fileKey(m_clip), MyCache::fileKey(m_other)}));
            QTRY_COMPARE_WITH_TIMEOUT(video()->activeUrl(), std::optional<QUrl>(m_clip), 20000);
            QCOMPARE(playlist()->selectIndex(), qint64(0));
        }
        m_player->screenshot("listrules", "1-second-path");
    }

    void aClockThatContinuesAcrossTheWorldIsNoTrip() {
        // A Shenzhen drive in two clips, then a Los Angeles clip whose clock happens to go on from it.
        SyntheticDrive shenzhen = SyntheticDrive::china();
        shenzhen.day = 3;
        shenzhen.seconds = 6;
        const SyntheticDrive shenzhen2 = shenzhen.next();
        SyntheticDrive la = SyntheticDrive::world();
        la.day = 3;
        la.seconds = 6;
        la.hour = shenzhen2.hour;
        la.minute = shenzhen2.minute;
        la.second = shenzhen2.second + 7;
        const QList<QUrl> clips{m_player->clip("shenzhen 1.mp4", PlayerHarness::h264(6), shenzhen),
                                m_player->clip("shenzhen 2.mp4", PlayerHarness::h264(6), shenzhen2),
                                m_player->clip("los angeles.mp4", PlayerHarness::h264(6), la)};
        const int before = rows()->rowCount();
        for (const QUrl& clip : clips)
            QVERIFY(openThroughDialog(QFileInfo(clip.toLocalFile()).path(), clip.fileName()));
        QCOMPARE(rows()->rowCount(), before + 3);
        const auto heading = [this](int row) {
            return rows()->index(row, 0).data(PlayListModel::TripHeaderRole).toString();
        };
        QVERIFY2(heading(before).startsWith("Trip · 2 clips"), qPrintable(heading(before)));
        QCOMPARE(heading(before + 2), QString());
        m_player->screenshot("listrules", "2-no-trip-across-the-world");
    }
};

// Qt WebEngine wants shared OpenGL contexts set before the application object exists.
static const bool kShareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QTEST_MAIN(TestListRules)
#include "tst_listrules.moc"
