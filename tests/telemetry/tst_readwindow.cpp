// Reading a source through a window: what a piece read gives, and how often the source is read.
#include "CountingSource.h"
#include "MemorySource.h"
#include "ReadWindow.h"

#include <QTest>

#include <vector>

namespace {

// 100 bytes holding their own offsets.
std::vector<std::byte> hundredBytes() {
    std::vector<std::byte> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::byte(i);
    return bytes;
}

} // namespace

class TestReadWindow : public QObject {
    Q_OBJECT
private slots:
    void pieces_data() {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expectedSize"); // the bytes given are those at offset, offset + 1, ...
        QTest::newRow("inside") << qint64(3) << 8 << 8;
        QTest::newRow("no more than the window holds") << qint64(10) << 100 << 16;
        QTest::newRow("cut short by the end") << qint64(95) << 8 << 5;
        QTest::newRow("the last byte") << qint64(99) << 1 << 1;
        QTest::newRow("at the end") << qint64(100) << 8 << 0;
        QTest::newRow("far past the end") << (qint64(1) << 40) << 8 << 0;
        QTest::newRow("nothing asked") << qint64(5) << 0 << 0;
    }
    void pieces() {
        QFETCH(qint64, offset);
        QFETCH(int, count);
        QFETCH(int, expectedSize);
        const auto bytes = hundredBytes();
        MemorySource source(bytes);
        ReadWindow window(source, 16);
        QCOMPARE(window.bytesAt(50, 4).size(), std::size_t(4)); // whatever the window held before
        const auto piece = window.bytesAt(std::uint64_t(offset), std::size_t(count));
        QCOMPARE(int(piece.size()), expectedSize);
        for (std::size_t i = 0; i < piece.size(); ++i)
            QCOMPARE(int(piece[i]), int(offset + qint64(i)));
    }

    void neighbouringPiecesCostOneRead() {
        const auto bytes = hundredBytes();
        MemorySource memory(bytes);
        CountingSource source(memory);
        ReadWindow window(source, 16);
        QCOMPARE(window.bytesAt(0, 8).size(), std::size_t(8));
        QCOMPARE(window.bytesAt(8, 8).size(), std::size_t(8));
        QCOMPARE(source.reads, std::uint64_t(1));
        QCOMPARE(int(window.bytesAt(12, 8)[0]), 12); // beyond the window: read again from there
        QCOMPARE(source.reads, std::uint64_t(2));
        QCOMPARE(int(window.bytesAt(4, 4)[0]), 4); // back before it: read again
        QCOMPARE(source.reads, std::uint64_t(3));
        // A window filled short by the end of the source: asking again there does not read again.
        QCOMPARE(window.bytesAt(90, 16).size(), std::size_t(10));
        QCOMPARE(window.bytesAt(95, 16).size(), std::size_t(5));
        QCOMPARE(source.reads, std::uint64_t(4));
        QCOMPARE(source.largestRead, std::uint64_t(16));
    }

    void windowNoLargerThanTheSource() {
        const auto bytes = hundredBytes();
        MemorySource source(bytes);
        QCOMPARE(ReadWindow(source).capacity(), std::size_t(100));
        QCOMPARE(ReadWindow(source, 16).capacity(), std::size_t(16));
        MemorySource empty({});
        ReadWindow none(empty);
        QCOMPARE(none.capacity(), std::size_t(0));
        QVERIFY(none.bytesAt(0, 8).empty());
    }
};

QTEST_GUILESS_MAIN(TestReadWindow)
#include "tst_readwindow.moc"
