// File → Open Recent on the real window under Xvfb, chosen with the mouse: the clips and the card folder
// opened, newest first, each once; an entry opens as Open Files or Open Folder would; a clip that is gone
// is greyed; the list survives a restart; Clear Menu empties it. The opened files also reach the desktop's
// recently-used list (a private XDG_DATA_HOME), merged with what another program wrote there.
#include "AppDelegate.h"
#include "CVWindowController.h"
#include "PlayListViewController.h"
#include "PlayerHarness.h"
#include "RecentFilesMenu.h"
#include "SettingsStore.h"
#include "VideoViewController.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = 30000;

const QByteArray kOtherProgramsList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
    "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2025-01-01T10:00:00.000000Z\" "
    "modified=\"2025-01-01T10:00:00.000000Z\" visited=\"2025-01-01T10:00:00.000000Z\">\n"
    "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
    "<bookmark:applications><bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
    "modified=\"2025-01-01T10:00:00.000000Z\" count=\"3\"/></bookmark:applications></metadata></info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

} // namespace

class TestRecentMenu : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_data;
    std::unique_ptr<PlayerHarness> m_player;
    QList<QUrl> m_clips;
    QString m_card;

    QString xbelPath() const { return m_data.filePath("recently-used.xbel"); }

    // The Open Recent submenu's entries as shown (text, enabled), opened with the mouse and closed again.
    QList<std::pair<QString, bool>> shownEntries() {
        QList<std::pair<QString, bool>> entries;
        if (!m_player->chooseFromMenu({"File", "Open Recent"}))
            return {{"<the menu did not open>", false}};
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries << std::pair{action->text(), action->isEnabled()};
        }
        while (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Escape);
            if (!QTest::qWaitFor([popup] { return QApplication::activePopupWidget() != popup; }, 5000))
                break;
        }
        return entries;
    }

    QStringList shownNames() {
        QStringList names;
        for (const auto& entry : shownEntries())
            names << entry.first;
        return names;
    }

    // Ctrl+O, the clip's name typed into the dialog, Return; waits for the open to end.
    bool openThroughDialog(const QUrl& clip) {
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
        dialog->setDirectory(QFileInfo(clip.toLocalFile()).absolutePath());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name)
            return false;
        QTest::keyClicks(name, clip.fileName());
        QTest::keyClick(name, Qt::Key_Return);
        return opened.wait(kWaitMs);
    }

    bool openClip(const QUrl& clip) {
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        m_player->delegate()->openUrls({clip});
        return opened.wait(kWaitMs);
    }

    QDomDocument desktopList() const {
        QFile file(xbelPath());
        QDomDocument doc;
        if (file.open(QIODevice::ReadOnly))
            doc.setContent(file.readAll());
        return doc;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        QFile list(xbelPath());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(kOtherProgramsList);
        list.close();
        m_player = std::make_unique<PlayerHarness>();
        for (const char* name : {"first.mp4", "second.mp4", "third.mp4", "fourth.mp4"})
            m_clips << m_player->clip(name, PlayerHarness::h264(3), std::nullopt);
        m_card = m_player->mediaPath("CARD");
        QVERIFY(QDir().mkpath(m_card + "/DCIM"));
        QVERIFY(QFile::copy(m_clips[0].toLocalFile(), m_card + "/DCIM/0001_F.MP4"));
        m_player->start();
    }

    void cleanupTestCase() { m_player.reset(); }

    // Open Files, Open Folder and a file named by another path (a link): newest first, each once.
    void opensAreListedNewestFirst() {
        QCOMPARE(shownEntries(), (QList<std::pair<QString, bool>>{{"Clear Menu", false}}));
        QVERIFY(openThroughDialog(m_clips[0]));
        QVERIFY(openClip(m_clips[1]));
        QSignalSpy imported(m_player->delegate(), &AppDelegate::folderImported);
        m_player->delegate()->importFolder(m_card);
        QVERIFY(imported.wait(kWaitMs));
        QVERIFY(openClip(m_clips[2]));
        // The first clip again, through a link to it: the same entry, now at the top.
        const QString link = m_player->mediaPath("link-to-first.mp4");
        QVERIFY(QFile::link(m_clips[0].toLocalFile(), link));
        QVERIFY(openClip(QUrl::fromLocalFile(link)));
        QCOMPARE(shownNames(), (QStringList{"first.mp4", "third.mp4", "CARD", "second.mp4", "Clear Menu"}));
    }

    // Chosen with the mouse: a clip plays, the folder is read as a card.
    void anEntryOpensAsTheOpenCommandsDo() {
        QSignalSpy opened(m_player->delegate(), &AppDelegate::openFinished);
        QVERIFY(m_player->chooseFromMenu({"File", "Open Recent", "second.mp4"}));
        QVERIFY(opened.wait(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(m_player->video()->activeUrl(), std::optional<QUrl>(m_clips[1]), kWaitMs);
        QCOMPARE(shownNames().first(), QString("second.mp4"));

        QSignalSpy imported(m_player->delegate(), &AppDelegate::folderImported);
        QVERIFY(m_player->chooseFromMenu({"File", "Open Recent", "CARD"}));
        QVERIFY(imported.wait(kWaitMs));
        QCOMPARE(shownNames().first(), QString("CARD"));

        // A clip dropped on the play list joins the menu too.
        QVERIFY(m_player->playlist()->addDroppedFiles({m_clips[3]}));
        QTRY_COMPARE_WITH_TIMEOUT(m_player->video()->activeUrl(), std::optional<QUrl>(m_clips[3]), kWaitMs);
        QCOMPARE(shownNames(),
                 (QStringList{"fourth.mp4", "CARD", "second.mp4", "first.mp4", "third.mp4", "Clear Menu"}));
    }

    // A clip that is gone (a card taken out) is greyed, and comes back with its file.
    void aMissingClipIsGreyed() {
        const QString third = m_clips[2].toLocalFile();
        QVERIFY(QFile::rename(third, third + ".away"));
        const auto entries = shownEntries();
        QVERIFY(entries.contains(std::pair{QString("third.mp4"), false}));
        QVERIFY(entries.contains(std::pair{QString("first.mp4"), true}));
        QVERIFY(QFile::rename(third + ".away", third));
        QVERIFY(shownEntries().contains(std::pair{QString("third.mp4"), true}));
    }

    // The desktop's list holds every clip and the card, for this player, beside the other program's entry.
    void theDesktopListHoldsTheOpenedFiles() {
        const QDomDocument doc = desktopList();
        QCOMPARE(doc.documentElement().tagName(), QString("xbel"));
        QMap<QString, QDomElement> bookmarks;
        const QDomNodeList nodes = doc.documentElement().elementsByTagName("bookmark");
        for (int i = 0; i < nodes.size(); ++i)
            bookmarks.insert(nodes.at(i).toElement().attribute("href"), nodes.at(i).toElement());
        QVERIFY(bookmarks.contains("file:///home/u/notes.txt"));
        for (const QUrl& clip : m_clips) {
            const QString href =
                QUrl::fromLocalFile(QFileInfo(clip.toLocalFile()).canonicalFilePath()).toString();
            QVERIFY2(bookmarks.contains(href), qPrintable(href));
            const QDomElement app =
                bookmarks[href].elementsByTagName("bookmark:application").at(0).toElement();
            QCOMPARE(app.attribute("name"), QString("Kestrun Player"));
            QCOMPARE(app.attribute("exec"), QString("'kestrun-player %u'"));
            QCOMPARE(bookmarks[href].elementsByTagName("mime:mime-type").at(0).toElement().attribute("type"),
                     QString("video/mp4"));
        }
        // The first clip was opened twice (once through a link), the second twice (once from the menu).
        const QString first =
            QUrl::fromLocalFile(QFileInfo(m_clips[0].toLocalFile()).canonicalFilePath()).toString();
        QCOMPARE(
            bookmarks[first].elementsByTagName("bookmark:application").at(0).toElement().attribute("count"),
            QString("2"));
        const QString card = QUrl::fromLocalFile(QFileInfo(m_card).canonicalFilePath()).toString() + "/";
        QVERIFY2(bookmarks.contains(card), qPrintable(bookmarks.keys().join(' ')));
    }

    // The list is the same after a restart; Clear Menu empties it, for the next start too.
    void keptAcrossRestartsUntilCleared() {
        const QStringList before = shownNames();
        SettingsStore::shared().flush();
        m_player->stop();
        m_player->start();
        QCOMPARE(shownNames(), before);
        QVERIFY(m_player->chooseFromMenu({"File", "Open Recent", "Clear Menu"}));
        QCOMPARE(shownEntries(), (QList<std::pair<QString, bool>>{{"Clear Menu", false}}));
        SettingsStore::shared().flush();
        m_player->stop();
        m_player->start();
        QCOMPARE(shownEntries(), (QList<std::pair<QString, bool>>{{"Clear Menu", false}}));
        // The desktop's list keeps its entries: Clear Menu is the player's own list.
        QCOMPARE(desktopList().documentElement().elementsByTagName("bookmark").size(), 6);
    }
};

QTEST_MAIN(TestRecentMenu)
#include "tst_recentmenu.moc"
