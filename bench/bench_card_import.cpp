// Opening a whole memory card, as a figure (no thresholds): a card of 1,500 moments × 2 cameras (3,000
// tiny files: a front clip with 60 GPS records made by the clip writer, a rear clip without GPS, each moment
// a minute after the one before) imported into an empty list until every row is stored on disk, in
// recording-time order; then the same card imported again (nothing new); then, after a card of the month
// before is opened, Sort by Recording Time over both. Prints the times.
//   bench_card_import [MOMENTS]
#include "CardImport.h"
#include "ClipWriter.h"
#include "MyCache.h"
#include "PlayListStore.h"
#include "RecordingOrder.h"
#include "RowChannels.h"
#include "SyntheticDrive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kMoments = 1500;
constexpr int kFlushTimeoutMs = 60000;

// The card: DCIM/2024MMDD_HHMMSS_F.MP4 (GPS) and _R.MP4 (no GPS) per moment in `month`; the rear files are
// copies of one clip.
bool makeCard(const QString& root, int moments, int month) {
    if (!QDir().mkpath(root + "/DCIM"))
        return false;
    const QString rear = root + "/rear.bin";
    const auto rearBytes = ClipWriter::bareClip({});
    if (!ClipWriter::writeFile(rear.toStdString(), rearBytes))
        return false;
    for (int m = 0; m < moments; ++m) {
        SyntheticDrive drive = SyntheticDrive::world();
        drive.seconds = 60;
        const int minutes = 8 * 60 + 30 + m; // the camera's clock (local, UTC+8) from 08:30 on
        const int utc = minutes - 8 * 60;    // its GPS records
        drive.month = static_cast<std::uint32_t>(month);
        drive.day = 1 + static_cast<std::uint32_t>(utc / (24 * 60));
        drive.hour = static_cast<std::uint32_t>((utc / 60) % 24);
        drive.minute = static_cast<std::uint32_t>(utc % 60);
        const QString stamp = QString("2024%1%2_%3%4%5")
                                  .arg(month, 2, 10, QChar('0'))
                                  .arg((minutes / (24 * 60)) + 1, 2, 10, QChar('0'))
                                  .arg((minutes / 60) % 24, 2, 10, QChar('0'))
                                  .arg(minutes % 60, 2, 10, QChar('0'))
                                  .arg(0, 2, 10, QChar('0'));
        const QString front = root + "/DCIM/" + stamp + "_F.MP4";
        if (!ClipWriter::writeFile(front.toStdString(), ClipWriter::bareClip(drive.messages())) ||
            !QFile::copy(rear, root + "/DCIM/" + stamp + "_R.MP4"))
            return false;
    }
    return QFile::remove(rear);
}

// Imports the card; the milliseconds until every row is stored on disk.
qint64 importCard(const QString& root, int* rows) {
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    CardImport::shared().importFolder(root, [&](const QStringList& keys) {
        *rows = static_cast<int>(keys.size());
        loop.quit();
    });
    loop.exec();
    PlayListStore::shared().flush(kFlushTimeoutMs);
    return timer.elapsed();
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    const int moments = argc > 1 ? std::max(1, std::atoi(argv[1])) : kMoments;
    QTemporaryDir media;
    const QString card = media.filePath("card");
    QElapsedTimer made;
    made.start();
    if (!makeCard(card, moments, 6)) {
        std::fprintf(stderr, "could not make the card\n");
        return 1;
    }
    std::printf("card of %d moments × 2 cameras made in %lld ms\n", moments,
                static_cast<long long>(made.elapsed()));

    int rows = 0;
    const qint64 first = importCard(card, &rows);
    const auto list = MyCache::playList();
    const std::size_t listed = list ? list->size() : 0;
    bool paired = listed == static_cast<std::size_t>(moments);
    for (std::size_t i = 0; paired && i < listed; ++i)
        paired = RowChannels::caption((*list)[i]) == QString::fromUtf8("F · R");
    std::printf("first import:  %lld ms to %d rows stored (%zu listed, %s)\n", static_cast<long long>(first),
                rows, listed, paired ? "each F · R" : "NOT each F · R");
    const qint64 second = importCard(card, &rows);
    std::printf("second import: %lld ms, %d rows added\n", static_cast<long long>(second), rows);

    // A card of the month before, opened after: Sort by Recording Time puts its rows first.
    const QString earlier = media.filePath("earlier");
    if (!makeCard(earlier, moments, 5))
        return 1;
    importCard(earlier, &rows);
    QElapsedTimer sorting;
    sorting.start();
    const auto unsorted = MyCache::playList();
    MyCache::syncPlayList(RecordingOrder::sorted(*unsorted, &RecordingOrder::fileModified));
    const qint64 sorted = sorting.elapsed();
    PlayListStore::shared().flush(kFlushTimeoutMs);
    std::printf("sort of %zu rows: %lld ms to the list in order, %lld ms until stored\n", unsorted->size(),
                static_cast<long long>(sorted), static_cast<long long>(sorting.elapsed()));
    return 0;
}
