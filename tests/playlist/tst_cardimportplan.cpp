#include "CardImportPlan.h"
#include "ClipOrigin.h"

#include <QTest>
#include <QTimeZone>

namespace {

const QString kRoot = QStringLiteral("/card");
const QDateTime kModified = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// One file as a case writes it: "path|first GPS time (UTC, hh:mm:ss on 2024-06-01, empty: no
// GPS)|seconds|modification time (hh:mm:ss, empty: 12:00:00)". Paths are below the card's root.
struct CaseFile {
    CardScanner::Found found;
    CardImportPlan::Facts facts;
};

QDateTime atTime(const QString& hms) {
    return QDateTime(QDate(2024, 6, 1), QTime::fromString(hms, QStringLiteral("hh:mm:ss")), Qt::UTC);
}

CaseFile caseFile(const QString& text) {
    const QStringList parts = text.split(u'|');
    CaseFile file;
    file.found.path = kRoot + u'/' + parts.value(0);
    file.found.origin = ClipOrigin::of(kRoot, file.found.path);
    file.found.modified = parts.value(3).isEmpty() ? kModified : atTime(parts.value(3));
    if (!parts.value(1).isEmpty()) {
        file.facts.firstGps = atTime(parts.value(1));
        file.facts.hasGps = true;
    }
    file.facts.seconds = parts.value(2).toDouble();
    return file;
}

QString originText(RowChannels::Origin origin) {
    switch (origin) {
    case RowChannels::Origin::Locked:
        return QStringLiteral("locked");
    case RowChannels::Origin::Parking:
        return QStringLiteral("parking");
    case RowChannels::Origin::Driving:
        break;
    }
    return QStringLiteral("driving");
}

// A row as a case expects it: "main + companion + companion (origin)", paths below the root.
QString rowText(const CardImportPlan::Files& files, const CardImportPlan::Row& row) {
    QStringList names{files[row.main].path.mid(kRoot.size() + 1)};
    for (const qsizetype companion : row.companions)
        names << files[companion].path.mid(kRoot.size() + 1);
    return names.join(QStringLiteral(" + ")) + QStringLiteral(" (") + originText(row.origin) + u')';
}

} // namespace

class TestCardImportPlan : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void everyFileReadOnce();
    void originOfMoment();
};

void TestCardImportPlan::plan_data() {
    QTest::addColumn<QStringList>("files"); // in path order, as the scanner gives them
    QTest::addColumn<QStringList>("rows");  // in the order the list shows them

    QTest::newRow("channels in one folder, by suffix")
        << QStringList{"DCIM/20240601_083100_F.MP4|00:31:00|60", "DCIM/20240601_083100_R.MP4|00:31:00|60",
                       "DCIM/20240601_083000_F.MP4|00:30:00|60", "DCIM/20240601_083000_R.MP4|00:30:00|60"}
        << QStringList{"DCIM/20240601_083000_F.MP4 + DCIM/20240601_083000_R.MP4 (driving)",
                       "DCIM/20240601_083100_F.MP4 + DCIM/20240601_083100_R.MP4 (driving)"};
    QTest::newRow("a folder per channel")
        << QStringList{"Front/20240601_083000.MP4|00:30:00|60", "Inside/20240601_083000.MP4||60",
                       "Rear/20240601_083000.MP4|00:30:00|60"}
        << QStringList{
               "Front/20240601_083000.MP4 + Rear/20240601_083000.MP4 + Inside/20240601_083000.MP4 (driving)"};
    // The rear of the 10:00 moment went to the event folder: the moment is locked.
    QTest::newRow("normal, event and parking folders")
        << QStringList{"Event/20240601_083000_F.MP4|00:30:00|60",
                       "Event/20240601_083000_R.MP4|00:30:00|60",
                       "Event/20240601_100000_R.MP4|02:00:00|60",
                       "Normal/20240601_090000_F.MP4|01:00:00|60",
                       "Normal/20240601_100000_F.MP4|02:00:00|60",
                       "Parking/20240601_081500_F.MP4|00:15:00|60"}
        << QStringList{"Parking/20240601_081500_F.MP4 (parking)",
                       "Event/20240601_083000_F.MP4 + Event/20240601_083000_R.MP4 (locked)",
                       "Normal/20240601_090000_F.MP4 (driving)",
                       "Normal/20240601_100000_F.MP4 + Event/20240601_100000_R.MP4 (locked)"};
    // No time in the names: pairs by name, and by modification time where the names differ; ordered by
    // modification time.
    QTest::newRow("names without times")
        << QStringList{"Front/CLIP0002.MP4|||10:02:00", "Front/CLIP0009.MP4|||10:01:00",
                       "MOVI/MOVI0001_F.MP4|||10:00:00", "MOVI/MOVI0001_R.MP4|||10:00:00",
                       "Rear/REC0040.MP4|||10:01:01"}
        << QStringList{"MOVI/MOVI0001_F.MP4 + MOVI/MOVI0001_R.MP4 (driving)",
                       "Front/CLIP0009.MP4 + Rear/REC0040.MP4 (driving)", "Front/CLIP0002.MP4 (driving)"};
    // The front's GPS says 00:30 UTC, its name 08:30 on the camera's clock. Its rear, a second later by
    // the name, is its companion; a rear named 00:30 is some other moment, though its name's time equals
    // the front's GPS time.
    QTest::newRow("rear files without GPS")
        << QStringList{"DCIM/20240601_002959_R.MP4||60", "DCIM/20240601_083000_F.MP4|00:30:00|60",
                       "DCIM/20240601_083001_R.MP4||60"}
        << QStringList{"DCIM/20240601_002959_R.MP4 (driving)",
                       "DCIM/20240601_083000_F.MP4 + DCIM/20240601_083001_R.MP4 (driving)"};
    QTest::newRow("only the rear has GPS")
        << QStringList{"DCIM/20240601_083000_F.MP4||60", "DCIM/20240601_083000_R.MP4|00:30:00|60"}
        << QStringList{"DCIM/20240601_083000_R.MP4 + DCIM/20240601_083000_F.MP4 (driving)"};
    QTest::newRow("a missing rear file")
        << QStringList{"DCIM/20240601_083000_F.MP4|00:30:00|60", "DCIM/20240601_083000_R.MP4|00:30:00|60",
                       "DCIM/20240601_083100_F.MP4|00:31:00|60", "DCIM/20240601_083200_F.MP4|00:32:00|60",
                       "DCIM/20240601_083200_R.MP4|00:32:00|60"}
        << QStringList{"DCIM/20240601_083000_F.MP4 + DCIM/20240601_083000_R.MP4 (driving)",
                       "DCIM/20240601_083100_F.MP4 (driving)",
                       "DCIM/20240601_083200_F.MP4 + DCIM/20240601_083200_R.MP4 (driving)"};
    QTest::newRow("a lone rear file") << QStringList{"DCIM/20240601_083000_R.MP4||60"}
                                      << QStringList{"DCIM/20240601_083000_R.MP4 (driving)"};
    // A rear that ran out early is still the front's; one that only began as the front ended is not.
    QTest::newRow("lengths that do not overlap")
        << QStringList{"DCIM/20240601_083000_F.MP4|00:30:00|4", "DCIM/20240601_083002_R.MP4|00:30:02|60"}
        << QStringList{"DCIM/20240601_083000_F.MP4 (driving)", "DCIM/20240601_083002_R.MP4 (driving)"};
}

void TestCardImportPlan::plan() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, rows);
    CardImportPlan::Files found;
    std::vector<CardImportPlan::Facts> facts;
    for (const QString& text : files) {
        const CaseFile file = caseFile(text);
        found << file.found;
        facts.push_back(file.facts);
    }
    QStringList got;
    for (const CardImportPlan::Row& row : CardImportPlan::plan(found, facts))
        got << rowText(found, row);
    QCOMPARE(got, rows);
}

void TestCardImportPlan::everyFileReadOnce() {
    // Reading groups cover the card: each file once, whatever the layout.
    CardImportPlan::Files found;
    for (const char* path :
         {"Front/A.MP4", "Rear/A.MP4", "DCIM/20240601_083000_F.MP4", "DCIM/20240601_083000_R.MP4",
          "DCIM/20240601_083001_R.MP4", "Event/X.MP4", "Event/X.MP4"})
        found << caseFile(QString::fromLatin1(path)).found;
    QList<qsizetype> seen;
    for (const QList<qsizetype>& group : CardImportPlan::readingGroups(found))
        seen += group;
    std::sort(seen.begin(), seen.end());
    QCOMPARE(seen, (QList<qsizetype>{0, 1, 2, 3, 4, 5, 6}));
}

void TestCardImportPlan::originOfMoment() {
    using Kind = ClipOrigin::Kind;
    using Origin = RowChannels::Origin;
    QCOMPARE(CardImportPlan::originOf({Kind::Driving, Kind::Driving}), Origin::Driving);
    QCOMPARE(CardImportPlan::originOf({Kind::Parking, Kind::Driving}), Origin::Parking);
    QCOMPARE(CardImportPlan::originOf({Kind::Parking, Kind::Locked}), Origin::Locked);
}

QTEST_GUILESS_MAIN(TestCardImportPlan)
#include "tst_cardimportplan.moc"
