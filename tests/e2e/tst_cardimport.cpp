// Opening a whole memory card on the real window under Xvfb: File → Open Folder (Ctrl+Shift+O) through the
// real dialog, a card of clips made by ffmpeg and the clip writer in normal, event and parking folders, one
// row per moment in recording-time order with its cameras and its badge; the filter by real clicks, and
// next following the rows it shows; a large card's import cancelled keeps what was stored, and opening it
// again adds the rest; Sort by Recording Time orders the whole list.
#include "AppDelegate.h"
#include "CVWindowController.h"
#include "ClipWriter.h"
#include "ImportProgressBar.h"
#include "MyCache.h"
#include "PlayListModel.h"
#include "PlayListStore.h"
#include "PlayListViewController.h"
#include "PlayerHarness.h"
#include "RecordingOrder.h"
#include "RowChannels.h"
#include "RowFilterBar.h"
#include "VideoViewController.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {
// Each moment is a front and a rear file, so the large card holds 5,000 files.
constexpr int kLargeMoments = 2500;
}

// Opens a card and a large folder through the real window and checks the rows, filters and sorting
// that result.
class TestCardImport : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlayerHarness> m_player;

    PlayListViewController* playlist() const { return m_player->playlist(); }
    const QAbstractItemModel* rows() const { return playlist()->model(); }
    // Paths inside the card folder under the harness's media directory, e.g. "Normal/x.MP4"
    // becomes <media>/card/Normal/x.MP4.
    QString card(const QString& path) const { return m_player->mediaPath("card/" + path); }

    // One role's value for each model row, read from column 0 as strings.
    QStringList column(int role) const {
        QStringList values;
        for (int row = 0; row < rows()->rowCount(); ++row)
            values << rows()->index(row, 0).data(role).toString();
        return values;
    }
    // Rows the list view does not hide, which are the ones the current filter lets through.
    QList<int> shownRows() const {
        QList<int> shown;
        for (int row = 0; row < rows()->rowCount(); ++row) {
            if (!playlist()->tableView()->isRowHidden(row))
                shown << row;
        }
        return shown;
    }
    QString keyOf(const QString& path) const { return MyCache::fileKey(QUrl::fromLocalFile(path)); }

    // Ctrl+Shift+O, then `typed` into the dialog's name field in `folder`, then Return; waits for the import
    // to end.
    bool openFolderThroughDialog(const QString& folder, const QString& typed) {
        // A QPointer goes null if the dialog is destroyed, so the checks below never touch a
        // deleted dialog.
        QPointer<QFileDialog> dialog;
        QMetaObject::Connection shown =
            connect(m_player->delegate(), &AppDelegate::openDialogShown, this,
                    [&dialog](QWidget* d) { dialog = qobject_cast<QFileDialog*>(d); });
        // The spy is made before the shortcut, so a quick folderImported is not missed.
        QSignalSpy imported(m_player->delegate(), &AppDelegate::folderImported);
        m_player->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(m_player->window()))
            return false;
        QTest::keyClick(m_player->window(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        // Waits up to 10 s for the dialog to be visible, then for it to become the active window.
        const bool up = QTest::qWaitFor([&] { return dialog && dialog->isVisible(); }, 10000) &&
                        QTest::qWaitForWindowActive(dialog);
        disconnect(shown);
        // Only a dialog in Directory mode is accepted, so a file dialog opened by the shortcut
        // fails the check.
        if (!up || dialog->fileMode() != QFileDialog::Directory)
            return false;
        // The name typed is relative to this directory: "card" in the media folder chooses the
        // card itself.
        dialog->setDirectory(folder);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name)
            return false;
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
        // Up to 60 s for the import to report that it finished.
        return imported.wait(60000);
    }

    void clickRow(int row) {
        QListView* view = playlist()->tableView();
        // Scrolled first so the row's visual rectangle lies inside the viewport. The click lands
        // 40 pixels in from its left edge.
        view->scrollTo(view->model()->index(row, 0));
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
    }
    void clickFilter(RowFilter::Filter filter) {
        QTest::mouseClick(playlist()->filterBar()->button(filter), Qt::LeftButton);
    }

    // A front clip of the drive that starts at 00:mm UTC (08:mm on the camera's clock).
    static SyntheticDrive driveAt(int minute) {
        SyntheticDrive drive = SyntheticDrive::world();
        drive.seconds = 3;
        drive.minute = static_cast<std::uint32_t>(minute);
        drive.hour = 0;
        return drive;
    }

private slots:
    void initTestCase() {
        m_player = std::make_unique<PlayerHarness>();
        // The card's three folders and the large folder's DCIM directory are created before any
        // clip is moved into them.
        for (const char* folder : {"card/Normal", "card/Event", "card/Parking", "large/DCIM"})
            QVERIFY(QDir().mkpath(m_player->mediaPath(folder)));
        // Renames an ffmpeg-made clip into the card; false when the rename fails, for example
        // because the target already exists.
        const auto move = [this](const QUrl& made, const QString& to) {
            return QFile::rename(made.toLocalFile(), card(to));
        };
        QVERIFY(move(m_player->clip("f29.mp4", PlayerHarness::h264(3), driveAt(29)),
                     "Normal/20240601_082900_F.MP4"));
        QVERIFY(move(m_player->clip("f30.mp4", PlayerHarness::h264(3), driveAt(30)),
                     "Event/20240601_083000_F.MP4"));
        QVERIFY(move(m_player->clip("f31.mp4", PlayerHarness::h264(3), driveAt(31)),
                     "Normal/20240601_083100_F.MP4"));
        // A rear clip without a drive. Two copies pair with fronts, and the original then moves to
        // Parking alone.
        const QUrl rear = m_player->clip("rear.mp4", PlayerHarness::h264(3), std::nullopt);
        for (const char* name : {"Event/20240601_083000_R.MP4", "Normal/20240601_083100_R.MP4"})
            QVERIFY(QFile::copy(rear.toLocalFile(), card(QString::fromLatin1(name))));
        QVERIFY(move(rear, "Parking/20240601_090000_R.MP4")); // a rear without its front
        QFile thumbnail(card("Normal/20240601_082900_F.jpg"));
        QVERIFY(thumbnail.open(QIODevice::WriteOnly)); // not a video: passed over

        // The large card: GPS fronts by the clip writer, their rears copies of one clip.
        const QString largeRear = m_player->mediaPath("large-rear.bin");
        // A bare clip with no messages, copied as every large moment's rear.
        QVERIFY(ClipWriter::writeFile(largeRear.toStdString(), ClipWriter::bareClip({})));
        // For moment m, the day is 2 + m/1440, the hour is m/60 % 24 and the minute is m % 60. For
        // example, m = 1500 gives day 3 at 01:00:30.
        for (int m = 0; m < kLargeMoments; ++m) {
            SyntheticDrive drive = SyntheticDrive::world();
            drive.seconds = 2;
            drive.hour = static_cast<std::uint32_t>(m / 60 % 24);
            drive.minute = static_cast<std::uint32_t>(m % 60);
            drive.second = 30;
            drive.day = 2 + static_cast<std::uint32_t>(m / (24 * 60));
            // Zero-padded to five digits, so m = 42 becomes L00042.
            const QString stamp = QStringLiteral("L%1").arg(m, 5, 10, QChar('0'));
            QVERIFY(ClipWriter::writeFile(m_player->mediaPath("large/DCIM/" + stamp + "_F.MP4").toStdString(),
                                          ClipWriter::bareClip(drive.messages())));
            QVERIFY(QFile::copy(largeRear, m_player->mediaPath("large/DCIM/" + stamp + "_R.MP4")));
        }
        // Started only after every file exists, so the first import sees the complete card.
        m_player->start();
        QVERIFY(QTest::qWaitForWindowActive(m_player->window()));
    }

    void aCardOpensAsOneRowPerMoment() {
        QVERIFY(openFolderThroughDialog(m_player->mediaPath("."), "card"));
        // Rows come in recording-time order, 08:29, 08:30, 08:31 and then the lone parking rear at
        // 09:00, which is not in folder order.
        QCOMPARE(column(PlayListModel::KeyRole), (QStringList{keyOf(card("Normal/20240601_082900_F.MP4")),
                                                              keyOf(card("Event/20240601_083000_F.MP4")),
                                                              keyOf(card("Normal/20240601_083100_F.MP4")),
                                                              keyOf(card("Parking/20240601_090000_R.MP4"))}));
        // The 08:29 front has no rear, and its .jpg neighbour is not counted as a camera.
        QCOMPARE(column(PlayListModel::ChannelsRole),
                 (QStringList{"F", QString::fromUtf8("F · R"), QString::fromUtf8("F · R"), "R"}));
        QCOMPARE(column(PlayListModel::OriginRole),
                 (QStringList{"0", "1", "0", "2"})); // driving, locked, parking
        const auto list = MyCache::playList();
        // The locked 08:30 row lists only its own rear, from the Event folder.
        QCOMPARE(RowChannels::companionsOf((*list)[1]),
                 (QList<RowChannels::Companion>{{keyOf(card("Event/20240601_083000_R.MP4")), "R"}}));
        QVERIFY(!playlist()->importBar()->isVisible());
        m_player->screenshot("cardimport", "rows");

        // Opened again: nothing new.
        QVERIFY(openFolderThroughDialog(m_player->mediaPath("."), "card"));
        // A second import of the same card adds no rows.
        QCOMPARE(rows()->rowCount(), 4);
    }

    void theFilterHidesRowsAndNextFollowsIt() {
        VideoViewController* video = m_player->video();
        clickFilter(RowFilter::Filter::Driving);
        // Driving keeps rows 0 and 2 and hides the locked row 1 and the parking row 3.
        QCOMPARE(shownRows(), (QList<int>{0, 2}));
        clickRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(
            video->activeUrl(),
            std::optional<QUrl>(QUrl::fromLocalFile(card("Normal/20240601_082900_F.MP4"))), 20000);
        QTest::mouseClick(video->nextButton(), Qt::LeftButton); // past the locked row the filter hides
        QTRY_COMPARE_WITH_TIMEOUT(
            video->activeUrl(),
            std::optional<QUrl>(QUrl::fromLocalFile(card("Normal/20240601_083100_F.MP4"))), 20000);
        // The selection follows playback to row 2.
        QCOMPARE(playlist()->selectIndex(), 2);
        clickFilter(RowFilter::Filter::Locked);
        QCOMPARE(shownRows(), (QList<int>{1}));
        clickFilter(RowFilter::Filter::Parking);
        QCOMPARE(shownRows(), (QList<int>{3}));
        clickFilter(RowFilter::Filter::All);
        QCOMPARE(shownRows(), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(rows()->rowCount(), 4); // hidden, never removed
    }

    void cancelKeepsWhatWasStoredAndSortOrdersTheList() {
        ImportProgressBar* bar = playlist()->importBar();
        QSignalSpy imported(m_player->delegate(), &AppDelegate::folderImported);
        // A folder path handed straight to openFiles, with no dialog.
        m_player->delegate()->openFiles({m_player->mediaPath("large")}); // as handed over by the desktop
        static const QRegularExpression counting(QStringLiteral("^[0-9,]+ of [0-9,]+$"));
        // Waits for a count such as "1,234 of 5,000", with digits and thousands commas.
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible() && counting.match(bar->text()).hasMatch(), 20000);
        QVERIFY(bar->text().endsWith(QStringLiteral(" of 5,000")));
        QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
        QVERIFY(imported.wait(60000));
        QTRY_VERIFY(!bar->isVisible());
        // The rows beyond the card's four are what the cancelled import kept. Fewer than every
        // moment means the cancel stopped it early.
        const int kept = rows()->rowCount() - 4;
        QVERIFY2(kept >= 0 && kept < kLargeMoments, qPrintable(QString::number(kept)));
        // Flushed so that the list read back below comes from disk.
        QVERIFY(PlayListStore::shared().flush(20000)); // on disk
        const auto stored = MyCache::playList();
        QCOMPARE(static_cast<int>(stored->size()), kept + 4);
        // Every stored large row has both cameras, so the cancel never split a moment between its
        // front and its rear.
        for (std::size_t row = 4; row < stored->size(); ++row)
            QCOMPARE(RowChannels::caption((*stored)[row]),
                     QString::fromUtf8("F · R")); // no moment cut in two

        // Opened again, the rest comes: every moment once.
        m_player->delegate()->openFiles({m_player->mediaPath("large")});
        QVERIFY(imported.wait(60000));
        // Reopened, the import adds only the missing moments, which brings the total to 4 + 2500.
        QTRY_COMPARE(rows()->rowCount(), 4 + kLargeMoments);

        // Sorting is chosen with real mouse clicks through the menu bar.
        QVERIFY(m_player->chooseFromMenu({"Edit", "Sort by Recording Time"}));
        const auto sorted = MyCache::playList();
        QCOMPARE(static_cast<int>(sorted->size()), 4 + kLargeMoments);
        QDateTime last;
        for (const PlayListEntry& row : *sorted) {
            const QDateTime at = RecordingOrder::recordingTimeOf(row, &RecordingOrder::fileModified);
            // Each row's recording time must be valid and must not come before the previous one.
            // The first row is compared against an invalid time, so it always passes.
            QVERIFY(at.isValid() && (!last.isValid() || last <= at));
            last = at;
        }
        // The card's 08:29 front remains the first row after the whole list is sorted.
        QCOMPARE(column(PlayListModel::KeyRole).first(), keyOf(card("Normal/20240601_082900_F.MP4")));
    }
};

QTEST_MAIN(TestCardImport)
#include "tst_cardimport.moc"
