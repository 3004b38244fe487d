// The date and time in a dash-cam file name, and the rule that orders clips: GPS, then name, then file time.
#include "RecordingTime.h"

#include <QTest>

// std::optional<QDateTime> must be a registered metatype before orderingTime_data can use it as a
// QTest column.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// 2024-06-01 at a wall-clock time, in the fixed zone names are read in.
QDateTime onJune1(int hour, int minute, int second) {
    // A Qt::UTC spec keeps expected values independent of the machine's local zone.
    return QDateTime(QDate(2024, 6, 1), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

class TestRecordingTime : public QObject {
    Q_OBJECT
private slots:
    // Accepted forms are YYYY_MMDD_HHMMSS, YYYYMMDD_HHMMSS, the same with "-", and 14 digits in a
    // row. Letters, channel markers and sequence numbers may sit around them. Only the file name
    // is read: "in a path" takes the 2024 stamp, not the folder's 2023 one, and "time only in the
    // folder" finds none.
    void timeInTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("expected"); // invalid: none
        const QDateTime none;
        const QDateTime at = onJune1(8, 30, 0);
        QTest::newRow("year_monthday_time") << "2024_0601_083000.MP4" << at;
        QTest::newRow("date_time") << "20240601_083000.MP4" << at;
        QTest::newRow("date-time") << "20240601-083000.mp4" << at;
        QTest::newRow("14 digits") << "20240601083000_0001.TS" << at;
        QTest::newRow("channel after") << "20240601_083000_F.MP4" << at;
        QTest::newRow("channel before") << "F20240601_083000.MP4" << at;
        QTest::newRow("sequence and channel") << "2024_0601_083000_001F.MOV" << at;
        QTest::newRow("prefix, sequence, channel") << "NO20240601-083000-000123F.MP4" << at;
        QTest::newRow("channel word") << "20240601_083000_Rear.MP4" << at;
        QTest::newRow("in a path") << "/card/2023_0101_000000/20240601_083000.MP4" << at;
        QTest::newRow("end of a leap day")
            << "2024_0229_235959.MP4" << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC);
        // The first candidate, 20241301_083000, has month 13 and is rejected. The search goes on
        // and takes 20240601_083000.
        QTest::newRow("first valid one") << "20241301_083000_20240601_083000.MP4" << at;

        // Values out of range give none. Month must be 1–12 and the day must exist in that month,
        // so 29 February is allowed only in a leap year. Hour must be 0–23 and minute and second
        // 0–59, and year 1999 is refused. A digit run is also refused when its length is wrong or
        // a digit touches either end. Mixing the underscore form with the 14-digit form, or using
        // a space as the separator, gives none too.
        QTest::newRow("month 13") << "2024_1301_083000.MP4" << none;
        QTest::newRow("month 0") << "20240001_083000.MP4" << none;
        QTest::newRow("June 31") << "20240631_083000.MP4" << none;
        QTest::newRow("day 0") << "20240600_083000.MP4" << none;
        QTest::newRow("29 February, not a leap year") << "2023_0229_083000.MP4" << none;
        QTest::newRow("hour 25") << "20240601_253000.MP4" << none;
        QTest::newRow("hour 24") << "20240601_240000.MP4" << none;
        QTest::newRow("minute 60") << "20240601_086000.MP4" << none;
        QTest::newRow("second 60") << "20240601_083060.MP4" << none;
        QTest::newRow("year 1999") << "19990601_083000.MP4" << none;
        QTest::newRow("7-digit date") << "2024061_083000.MP4" << none;
        QTest::newRow("5-digit time") << "20240601_08300.MP4" << none;
        QTest::newRow("digit before the date") << "120240601_083000.MP4" << none;
        QTest::newRow("digit after the time") << "20240601_0830001.MP4" << none;
        QTest::newRow("13 digits") << "2024060108300.MP4" << none;
        QTest::newRow("15 digits") << "202406010830001.MP4" << none;
        QTest::newRow("forms mixed") << "2024_0601083000.MP4" << none;
        QTest::newRow("space between") << "20240601 083000.MP4" << none;
        QTest::newRow("no time") << "FILE0001.MP4" << none;
        QTest::newRow("time only in the folder") << "/card/20240601_083000/FILE0001.MP4" << none;
    }
    // The found value must exist exactly when expected is valid. It must then also be UTC and keep
    // the name's wall-clock fields, so "083000" reads as 08:30:00 UTC.
    void timeInTheName() {
        QFETCH(QString, name);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> found = RecordingTime::fromFileName(name);
        QCOMPARE(found.has_value(), expected.isValid());
        if (found) {
            QCOMPARE(*found, expected);
            QCOMPARE(found->timeSpec(), Qt::UTC);
            QCOMPARE(found->time(), expected.time()); // the camera's fields, whatever the machine's zone
        }
    }

    // Each row gives a GPS time, a file name and a modified time, and expects the first usable one
    // of them, in that order, as a UTC time.
    void orderingTime_data() {
        QTest::addColumn<std::optional<QDateTime>>("gps");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime gps = onJune1(0, 30, 5);
        const QDateTime inName = onJune1(8, 30, 0);
        // 09:31:00 at UTC+1 is 08:31:00 UTC.
        const QDateTime modified(QDate(2024, 6, 1), QTime(9, 31, 0), Qt::OffsetFromUTC, 3600);
        const std::optional<QDateTime> noGps;
        QTest::newRow("GPS first") << std::optional(gps) << "20240601_083000_F.MP4" << modified << gps;
        // The same instant given at UTC−2 must compare equal and come back as UTC, so a GPS time
        // from another zone is converted.
        QTest::newRow("GPS in another zone")
            << std::optional(gps.toOffsetFromUtc(-7200)) << "20240601_083000_F.MP4" << modified << gps;
        QTest::newRow("then the name") << noGps << "20240601_083000_F.MP4" << modified << inName;
        // An optional that holds an invalid QDateTime counts as no GPS, so the name's time is
        // used.
        QTest::newRow("an invalid GPS time is none")
            << std::optional(QDateTime()) << "20240601_083000_F.MP4" << modified << inName;
        // With no GPS and no time in the name, the modified time is converted: 09:31:00 at +01:00
        // gives 08:31:00 UTC.
        QTest::newRow("then the file's time") << noGps << "FILE0001.MP4" << modified << onJune1(8, 31, 0);
        // June 31 fails the range check, so the name gives nothing and the file's time is used.
        QTest::newRow("a name out of range is none")
            << noGps << "20240631_083000.MP4" << modified << onJune1(8, 31, 0);
        // With all three missing, the result is an invalid QDateTime.
        QTest::newRow("nothing at all") << noGps << "FILE0001.MP4" << QDateTime() << QDateTime();
    }
    void orderingTime() {
        QFETCH(std::optional<QDateTime>, gps);
        QFETCH(QString, name);
        QFETCH(QDateTime, modified);
        QFETCH(QDateTime, expected);
        const QDateTime time = RecordingTime::recordingTimeOf(gps, name, modified);
        QCOMPARE(time, expected);
        // The spec is checked only for a valid result, since the "nothing at all" row expects an
        // invalid one.
        if (expected.isValid())
            QCOMPARE(time.timeSpec(), Qt::UTC);
    }
};

QTEST_GUILESS_MAIN(TestRecordingTime)
#include "tst_recordingtime.moc"
