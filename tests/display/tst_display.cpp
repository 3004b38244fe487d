// The dashboard driven through the module interface with a store seeded through the cache, and the gauge
// and graph rendered offscreen.
#include "AppManager.h"
#include "AppResources.h"
#include "CVDisplayViewController.h"
#include "CustomGsensorView.h"
#include "FiguresScopeSwitch.h"
#include "GsensorGraphGeometry.h"
#include "MyCache.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "SettingsStore.h"
#include "SpeedGaugeGeometry.h"
#include "SpeedView.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace {

// Builds a track sample from latitude and longitude strings, G-sensor x, y and z, and a speed in
// knots. G-sensor values are in 1024ths of a g: loadAndTicks expects 512 to show as X=0.50 and
// 2048 as Z=2.00, so the default z of 1024 is 1 g.
TrackSample sample(const char* lat, const char* lgt, float spd, float x = 0, float y = 0, float z = 1024) {
    return {lat, lgt, x, y, z, 0, spd};
}

// Wraps a track under a play list key. The samples and the average, maximum and distance are set
// only when samples are given, so an empty list yields a row whose figures are the TrackInfo
// defaults.
PlayListEntry row(const QString& key, std::vector<TrackSample> samples, float average, float maximum,
                  float distance, bool inChina = false) {
    TrackInfo info;
    info.fileTime = "2026-12-10 03:14:54";
    info.isInChina = inChina;
    if (!samples.empty()) {
        info.videoDatas = std::move(samples);
        info.aevSpeed = average;
        info.maxSpeed = maximum;
        info.totailDistance = distance;
    }
    return PlayListEntry::fromTrackInfo(key, info);
}

// The image is filled with black before rendering, so any pixel the widget does not paint stays
// black; gaugePixels relies on this for the gauge's open bottom.
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether a pixel near (x, y) in the view's y-up coordinates is painted in something close to `color`.
bool paintedNear(const QImage& image, double x, double yUp, const QColor& color, int reach = 2) {
    const int cx = int(std::round(x));
    // Image rows grow downward, so a y-up value is subtracted from the height: on a 200-high
    // image, yUp 0 maps to row 200, which the clamp below turns into row 199.
    const int cy = image.height() - int(std::round(yUp));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            // Clamping keeps points on or beyond the border sampling the edge pixel instead of
            // reading outside the image.
            const QColor c = image.pixelColor(qBound(0, cx + dx, image.width() - 1),
                                              qBound(0, cy + dy, image.height() - 1));
            // Each channel only has to be within 70 of the target, which tolerates antialiasing
            // and the gauge's colour gradient.
            if (std::abs(c.red() - color.red()) < 70 && std::abs(c.green() - color.green()) < 70 &&
                std::abs(c.blue() - color.blue()) < 70)
                return true;
        }
    }
    return false;
}

// A red line one pixel wide, even when antialiasing spreads it over two columns.
bool reddishNear(const QImage& image, double x, double yUp) {
    // Only one row is sampled, across three columns, since the cursor is vertical and only its x
    // position is in question.
    const int cy = image.height() - int(std::round(yUp));
    for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = image.pixelColor(int(std::round(x)) + dx, cy);
        // Red must be above 90 and at least twice each of green and blue, which rules out white,
        // grey and yellow pixels.
        if (c.red() > 90 && c.green() < c.red() / 2 && c.blue() < c.red() / 2)
            return true;
    }
    return false;
}

// The values 0, 1 and 2 double as indices into the red, green and blue triple built in lineNear.
enum Channel { Red, Green, Blue };

// A one-pixel line whose colour is dominated by `channel` passes within a pixel of (x, y).
bool lineNear(const QImage& image, double x, double yUp, Channel channel) {
    // Three rows are sampled in one column, because the curves run horizontally and only their
    // height is checked.
    const int cx = int(std::round(x));
    const int cy = image.height() - int(std::round(yUp));
    for (int dy = -1; dy <= 1; ++dy) {
        const QColor c = image.pixelColor(cx, cy + dy);
        const int v[3] = {c.red(), c.green(), c.blue()};
        // Adding 1 and 2 modulo 3 picks the two other channels, for example Blue (2) is compared
        // with Red (0) and Green (1).
        const int other1 = v[(channel + 1) % 3];
        const int other2 = v[(channel + 2) % 3];
        // The channel has to exceed 60 and be at least 1.4 times each of the other two, so a grey
        // grid line does not count as a curve.
        if (v[channel] > 60 && v[channel] > 1.4 * other1 && v[channel] > 1.4 * other2)
            return true;
    }
    return false;
}

} // namespace

// The cases share the singletons AppManager, SettingsStore, MyCache and NotificationCenter. Any
// case that changes the speed unit, the coordinate format, the stored figures choice or the play
// list sets it back before it ends.
class TestDisplay : public QObject {
    Q_OBJECT
private:
    // Serves as the configuration home for the whole run, so settings written by the cases land in
    // a directory that is removed with the test object.
    QTemporaryDir m_config;
    // Keys of the play list rows seeded in initTestCase; each case loads one of them by key.
    const QString kFile = "file:///media/drive.mp4";
    const QString kStill = "file:///media/still.mp4";
    const QString kWest = "file:///media/west.mp4";
    const QString kNoFix = "file:///media/nofix.mp4";

private slots:
    void initTestCase() {
        // The environment variable is set before the shared settings store is reset, so that store
        // is rebuilt against the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SettingsStore::resetShared();
        // kFile has nine samples, one per second. Samples 0 to 4 have no position and speeds of 10
        // to 14 knots. Sample 5 is in the southern and western hemispheres, sample 6 has a
        // latitude but a zero longitude, sample 7 is near zero, and sample 8 is a full fix. Its
        // figures are an average of 40, a maximum of 53 and a distance of 36000.
        MyCache::syncPlayList({
            // Five seconds without a position, then a drive in the southern and western hemispheres.
            row(kFile,
                {sample("0.000000", "0.000000", 10, 512, -1024, 2048), sample("0.000000", "0.000000", 11),
                 sample("0.000000", "0.000000", 12), sample("0.000000", "0.000000", 13),
                 sample("0.000000", "0.000000", 14), sample("-33.500000", "-118.250000", 50, 256),
                 sample("22.500000", "0.000000", 51), sample("0.400000", "0.700000", 52),
                 sample("22.543210", "113.940010", 53)},
                40, 53, 36000),
            row(kStill, {sample("22.500000", "10.500000", 0)}, 0, 0, 0),
            row(kWest, {sample("-33.500000", "-118.250000", 20), sample("-33.500100", "-118.250000", 30)}, 25,
                30, 50),
            row(kNoFix, {sample("0.000000", "0.000000", 0), sample("0.000000", "0.000000", 0)}, 0, 0, 0),
        });
        // The baseline every case expects and returns to: km/h with decimal coordinates.
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
        AppManager::sharedManager().setLanguageShowType(AppManager::kCoordinatesDecimal);
    }

    // Speeds arrive in knots. km/h multiplies by 1.852, so 50 becomes 92.6 and is shown as 93.
    // Miles per hour multiply by 1.15, so 50 becomes 57.5 and is shown as 58. Type 2 is km/h, and
    // 1 or any other value, such as 7, is mph.
    void speedRules_data() {
        QTest::addColumn<double>("raw");
        QTest::addColumn<int>("speedType");
        QTest::addColumn<int>("shown");
        QTest::newRow("50 knots in km/h") << 50.0 << 2 << 93;
        QTest::newRow("50 knots in mph (57.5 away from zero)") << 50.0 << 1 << 58;
        QTest::newRow("any other unit is mph") << 50.0 << 7 << 58;
        QTest::newRow("zero") << 0.0 << 2 << 0;
        QTest::newRow("negative rounds away from zero") << -10.0 << 1 << -12; // -11.5
    }
    void speedRules() {
        QFETCH(double, raw);
        QFETCH(int, speedType);
        QFETCH(int, shown);
        QCOMPARE(CVDisplayViewController::roundedSpeed(raw, speedType), shown);
    }

    // The distance is converted like a speed and divided by 3600: 36000 × 1.852 / 3600 = 18.52,
    // shown as 18.5 KM. Zero shows as "0" in both coordinate formats. Decimal coordinates keep
    // their sign and six places, while degrees, minutes and seconds take a hemisphere letter.
    void texts() {
        QCOMPARE(CVDisplayViewController::distanceText(36000, 2), QString("18.5 KM"));
        QCOMPARE(CVDisplayViewController::distanceText(0, 1), QString("0 MILES"));
        QCOMPARE(CVDisplayViewController::positionText(22.5f, true, 2), QString("N22°30′0″"));
        QCOMPARE(CVDisplayViewController::positionText(-118.25f, false, 2), QString("W118°15′0″"));
        QCOMPARE(CVDisplayViewController::positionText(0, true, 2), QString("0"));
        QCOMPARE(CVDisplayViewController::positionText(-33.5f, true, 1), QString("-33.500000"));
        // Read in single precision, 22.54321 is 22.5432090759…, so "%f" gives 22.543209.
        QCOMPARE(CVDisplayViewController::positionText(22.54321f, true, 1), QString("22.543209"));
        QCOMPARE(CVDisplayViewController::positionText(10.5f, false, 1), QString("10.500000"));
        QCOMPARE(CVDisplayViewController::positionText(0, false, 1), QString("0"));
        QCOMPARE(qRound(CVDisplayViewController::speedFontSize(1158)), 54);
    }

    // playNext(true) resets the dashboard before the first load. The loaded figures come out as an
    // average of 40 knots shown as 74 and a maximum of 53 × 1.852 = 98.2 shown as 98. The total of
    // 9.4 seconds makes a graph of 9 seconds.
    void loadAndTicks() {
        CVDisplayViewController display;
        display.playNext(true);
        display.dataLogicProcessOfViodePath(kFile);
        display.videoAllTime(9.4);
        QCOMPARE(display.aevSpeedLabel()->text(), QString("74")); // 40 × 1.852 = 74.08
        QCOMPARE(display.maxSpeedLabel()->text(), QString("98"));
        QCOMPARE(display.distanceLabel()->text(), QString("18.5 KM"));
        QCOMPARE(display.gsensorView()->totleSecond(), 9);

        // Playback times are truncated to whole seconds, so 0.75 reads sample 0 and 5.25 reads
        // sample 5. That sample's 512, −1024 and 2048 show as 0.50, −1.00 and 2.00.
        display.updateDataByCurrentTime(0.75);                 // second 0: no position yet
        QCOMPARE(display.speedLabel()->text(), QString("19")); // 10 × 1.852
        QCOMPARE(display.xlabel()->text(), QString("X=0.50"));
        QCOMPARE(display.ylabel()->text(), QString("Y=-1.00"));
        QCOMPARE(display.zlabel()->text(), QString("Z=2.00"));
        QCOMPARE(display.latiLabel()->text(), QString("—"));
        // The gauge receives the same rounded km/h value as the label, and the graph cursor
        // follows the sample index.
        QCOMPARE(display.speedView()->speed(), 19);
        QCOMPARE(display.gsensorView()->index(), 0);

        display.updateDataByCurrentTime(5.25); // second 5 shows sample 5's own position
        QCOMPARE(display.latiLabel()->text(), QString("-33.500000"));
        QCOMPARE(display.longLabel()->text(), QString("-118.250000"));
        QCOMPARE(display.speedLabel()->text(), QString("93"));

        // The unit changes during playback: the current speed is shown again at once from the raw knots.
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedMph);
        // The unit is set on AppManager before the notification is posted. The notification makes
        // the dashboard redraw from the raw 50 knots rather than convert the 93 km/h already
        // shown.
        NotificationCenter::defaultCenter().post(NotificationNames::kSelectSpeed, "1");
        QCOMPARE(display.speedLabel()->text(), QString("58"));
        QCOMPARE(display.speedunit()->text(), QString("mph_speedUnit"));
        QCOMPARE(display.distanceLabel()->text(), QString("11.5 MILES")); // 36000 × 1.15 / 3600
        // Restores km/h and tells the dashboard, so the checks below read km/h again.
        AppManager::sharedManager().setSpeedType(AppManager::kSpeedKmh);
        NotificationCenter::defaultCenter().post(NotificationNames::kSelectSpeed, "2");

        // Degrees, minutes and seconds.
        AppManager::sharedManager().setLanguageShowType(AppManager::kCoordinatesDms);
        // In degrees, minutes and seconds, −33.5 becomes S33°30′0″, with the sign carried by the
        // hemisphere letter.
        NotificationCenter::defaultCenter().post(NotificationNames::kSelectLatitudeFormat, "2");
        QCOMPARE(display.latiLabel()->text(), QString("S33°30′0″"));
        QCOMPARE(display.longLabel()->text(), QString("W118°15′0″"));
        AppManager::sharedManager().setLanguageShowType(AppManager::kCoordinatesDecimal);
        NotificationCenter::defaultCenter().post(NotificationNames::kSelectLatitudeFormat, "1");

        // A sample whose longitude is exactly zero counts as having no position, so the labels
        // keep sample 5's coordinates.
        display.updateDataByCurrentTime(6); // latitude 22.5 without a longitude: no position, nothing new
        QCOMPARE(display.latiLabel()->text(), QString("-33.500000"));
        display.updateDataByCurrentTime(7); // 0.4 and 0.7: never shown
        QCOMPARE(display.latiLabel()->text(), QString("-33.500000"));
        display.updateDataByCurrentTime(8);
        // Sample 8's 22.54321 is held in single precision, which is why texts expects 22.543209.
        QCOMPARE(display.latiLabel()->text(), QString("22.543209"));
        // With nine samples, second 9 is one past the last index and −1 is before the first.
        // Neither changes anything, so the speed stays at sample 8's 53 knots, shown as 98.
        display.updateDataByCurrentTime(9); // past the end: nothing changes
        display.updateDataByCurrentTime(-1);
        QCOMPARE(display.speedLabel()->text(), QString("98"));

        // Reset, then ticks before the next load: the G-sensor labels stay at zero.
        display.playNext(true);
        // After a reset the speed reads "0", while the distance reads a dash because no file is
        // loaded.
        QCOMPARE(display.speedLabel()->text(), QString("0"));
        QCOMPARE(display.distanceLabel()->text(), QString("—"));
        display.updateDataByCurrentTime(1);
        // Without a loaded file the G-sensor labels use one decimal, "X=0.0", instead of the two
        // decimals shown for samples.
        QCOMPARE(display.xlabel()->text(), QString("X=0.0"));
        QVERIFY(display.gsensorView()->gsensorArray()->isEmpty()); // the graph emptied the shared list
    }

    // After a reset, loading a file sets the speed label from the last raw speed seen when the
    // file's average is positive, or to 0 when the average is 0. Loading a different file with a
    // positive average also shows 0.
    void averageSpeedRule() {
        CVDisplayViewController display;
        display.dataLogicProcessOfViodePath(kFile);
        display.updateDataByCurrentTime(5); // raw 50 knots
        QCOMPARE(display.speedLabel()->text(), QString("93"));
        display.playNext(true);
        display.dataLogicProcessOfViodePath(kFile); // positive average: the last raw speed shows again
        QCOMPARE(display.speedLabel()->text(), QString("93"));
        display.playNext(true);
        display.dataLogicProcessOfViodePath(kStill); // average 0: the speed goes to 0
        QCOMPARE(display.speedLabel()->text(), QString("0"));
        display.playNext(true);
        display.dataLogicProcessOfViodePath(kFile);
        display.updateDataByCurrentTime(5);
        display.playNext(true);
        display.dataLogicProcessOfViodePath(kWest); // another moving file: no speed of the last one stays
        QCOMPARE(display.speedLabel()->text(), QString("0"));
        QCOMPARE(display.speedView()->speed(), 0);
        display.playNext(true);
        display.dataLogicProcessOfViodePath(kStill);
        QCOMPARE(display.speedLabel()->text(), QString("0"));
        display.updateDataByCurrentTime(0); // exactly 0 latitude is fine when the longitude is 10.5
        QCOMPARE(display.latiLabel()->text(), QString("22.500000"));
        QCOMPARE(display.longLabel()->text(), QString("10.500000"));
        // This key has no row in the seeded play list, so there are no records, and speed and
        // distance both show a dash.
        display.dataLogicProcessOfViodePath(QString("file:///media/no%20gps%20index.mp4"));
        QCOMPARE(display.speedLabel()->text(), QString("—")); // no records: no speed, as no distance
        QCOMPARE(display.distanceLabel()->text(), QString("—"));
        // nullopt stands for stopped playback: every figure shows a dash and the graph's list is
        // emptied.
        display.dataLogicProcessOfViodePath(std::nullopt); // stopped: nothing of the last file stays
        for (QLabel* figure : {display.aevSpeedLabel(), display.maxSpeedLabel(), display.distanceLabel(),
                               display.latiLabel(), display.longLabel(), display.speedLabel()})
            QCOMPARE(figure->text(), QString("—"));
        QVERIFY(display.gsensorView()->gsensorArray()->isEmpty());
    }

    // kNoFix has samples, but none of them has a position. Its zero average and distance therefore
    // show as dashes rather than numbers. A notification that redraws coordinates must not bring
    // back kStill's position from before.
    void aFileWithoutAFixShowsNoneOfThePreviousFile() {
        CVDisplayViewController display;
        display.dataLogicProcessOfViodePath(kStill);
        display.updateDataByCurrentTime(0);
        QCOMPARE(display.latiLabel()->text(), QString("22.500000"));
        display.playNext(true);
        display.dataLogicProcessOfViodePath(kNoFix);
        display.updateDataByCurrentTime(1);
        // The coordinate format changes: still no position of the file before.
        AppManager::sharedManager().setLanguageShowType(AppManager::kCoordinatesDms);
        NotificationCenter::defaultCenter().post(NotificationNames::kSelectLatitudeFormat, "2");
        QCOMPARE(display.latiLabel()->text(), QString("—"));
        QCOMPARE(display.longLabel()->text(), QString("—"));
        QCOMPARE(display.distanceLabel()->text(), QString("—"));
        QCOMPARE(display.aevSpeedLabel()->text(), QString("—"));
        AppManager::sharedManager().setLanguageShowType(AppManager::kCoordinatesDecimal);
    }

    // The play list is swapped for three clips. The first starts at 08:30:00 and has two
    // one-second samples, so the second, at 08:30:02, continues it. The lone clip comes ninety
    // minutes later. The previous list is restored at the end.
    void tripFiguresFollowTheSwitch() {
        // A drive in two clips and a lone clip later; the list of the other cases comes back at the end.
        const auto before = MyCache::playList();
        // Works like row, but passes a start time to fromTrackInfo; the start times are what join
        // the first two clips into one trip.
        const auto clip = [](const QString& key, const char* start, std::vector<TrackSample> samples,
                             float average, float maximum, float distance) {
            TrackInfo info;
            info.videoDatas = std::move(samples);
            info.aevSpeed = average;
            info.maxSpeed = maximum;
            info.totailDistance = distance;
            return PlayListEntry::fromTrackInfo(key, info, QString(start));
        };
        const QString first = "file:///media/trip-1.mp4", second = "file:///media/trip-2.mp4";
        const QString lone = "file:///media/lone.mp4";
        MyCache::syncPlayList({
            clip(first, "2024-06-01T08:30:00Z",
                 {sample("-33.500000", "-118.250000", 10), sample("-33.500100", "-118.250000", 20)}, 15, 20,
                 30),
            clip(second, "2024-06-01T08:30:02Z",
                 {sample("-33.500200", "-118.250000", 30), sample("-33.500300", "-118.250000", 40)}, 35, 40,
                 70),
            clip(lone, "2024-06-01T10:00:00Z", {sample("-33.600000", "-118.250000", 50)}, 50, 50, 50),
        });
        const auto figures = [](const CVDisplayViewController& d) {
            return QStringList{d.aevSpeedLabel()->text(), d.maxSpeedLabel()->text(),
                               d.distanceLabel()->text()};
        };
        const auto km = [](float distance) {
            return CVDisplayViewController::distanceText(distance, AppManager::kSpeedKmh);
        };
        {
            CVDisplayViewController display;
            // No choice is stored at this point, so the dashboard starts on the clip's own
            // figures.
            QVERIFY(!display.figuresScope()->tripChosen());
            display.dataLogicProcessOfViodePath(second);
            display.updateDataByCurrentTime(0.5);
            QVERIFY(display.figuresScope()->isEnabled());
            // The second clip's own figures: 35 knots becomes 64.8, shown as 65, and 40 knots
            // becomes 74.1, shown as 74.
            QCOMPARE(figures(display), (QStringList{"65", "74", km(70)})); // the clip's own, in km/h
            display.figuresScope()->tripButton()->click();
            // The first clip and this one's first second: 60 knot-seconds over 3 seconds, 30 knots at most.
            QCOMPARE(figures(display), (QStringList{"37", "56", km(60)}));
            // Second 1 adds the second clip's 40 knots: a distance of 30 + 30 + 40 = 100 over 4
            // seconds gives 25 knots, shown as 46, and the maximum of 40 is shown as 74.
            display.updateDataByCurrentTime(1.2);
            QCOMPARE(figures(display), (QStringList{"46", "74", km(100)}));
            // A lone clip: its own figures, the switch disabled on Clip, the choice kept.
            display.playNext(true);
            display.dataLogicProcessOfViodePath(lone);
            display.updateDataByCurrentTime(0);
            QVERIFY(!display.figuresScope()->isEnabled());
            QVERIFY(display.figuresScope()->clipButton()->isChecked());
            // The lone clip's 50 knots becomes 92.6 km/h, shown as 93.
            QCOMPARE(figures(display), (QStringList{"93", "93", km(50)}));
        }
        // The trip choice is written to the shared settings under "dashboardFigures" and outlives
        // the first controller.
        QCOMPARE(SettingsStore::shared().stringValue("dashboardFigures"), QString("trip"));
        {
            CVDisplayViewController display; // the next start
            // A new controller reads the stored choice back and starts on Trip.
            QVERIFY(display.figuresScope()->tripChosen());
            display.dataLogicProcessOfViodePath(first);
            QVERIFY(display.figuresScope()->tripButton()->isChecked());
            QCOMPARE(figures(display), (QStringList{"—", "—", "—"})); // none of the trip's seconds yet
            display.updateDataByCurrentTime(0);
            // Second 0 of the first clip is 10 knots over 1 second: 18.5 km/h, shown as 19, with a
            // distance of 10.
            QCOMPARE(figures(display), (QStringList{"19", "19", km(10)}));
        }
        // Removing the setting and restoring the list leave the later cases with the rows seeded
        // in initTestCase and no stored choice.
        SettingsStore::shared().remove("dashboardFigures");
        MyCache::syncPlayList(*before);
    }

    void fontFollowsTheWindow() {
        CVDisplayViewController display;
        // The window-size notification drives the speed font: a width of 1158 gives the same 54
        // pixels that texts expects from speedFontSize.
        NotificationCenter::defaultCenter().post(NotificationNames::kImageChange, QSize(1158, 700));
        QCOMPARE(display.speedLabel()->font().pixelSize(), 54);
        QVERIFY(display.speedLabel()->font().families().contains("Barlow Condensed"));
    }

    // Angles are in degrees. endAngle starts at 215 for 0 and falls by 125 degrees for every 130
    // of speed: 65 gives 215 − 62.5 = 152.5. It keeps falling past 260, so 300 gives 215 − 288.46
    // = −73.46.
    void gaugeGeometry() {
        using namespace SpeedGaugeGeometry;
        QCOMPARE(std::round(margin(200) * 100) / 100, 15.38);
        QCOMPARE(std::round(radius(200) * 100) / 100, 84.31);
        QCOMPARE(centre(200, 200), QPointF(100, 100));
        QCOMPARE(endAngle(65), 152.5);
        QCOMPARE(endAngle(0), 215.0);
        QCOMPARE(endAngle(130), 90.0);
        QCOMPARE(endAngle(260), -35.0);
        QCOMPARE(std::round(endAngle(300) * 100) / 100, -73.46);
    }

    // onRing computes points in y-up coordinates around the centre (100, 100), which is why the
    // checks go through paintedNear's y-up conversion. A speed of 65 draws the arc from 215 down
    // to 152.5 degrees.
    void gaugePixels() {
        SpeedView gauge;
        gauge.resize(200, 200);
        gauge.updateGsensorRange(65);
        const QImage image = render(gauge);
        const double r = SpeedGaugeGeometry::radius(200);
        const auto onRing = [&](double degrees) {
            const double a = degrees * M_PI / 180;
            return QPointF(100 + r * std::cos(a), 100 + r * std::sin(a));
        };
        const QColor red = AppResources::color("红色");
        const QColor yellow = AppResources::color("黄色");
        const QColor base = AppResources::color("圆低色");
        QPointF p = onRing(200); // on the speed arc, left: red-ish
        QVERIFY(paintedNear(image, p.x(), p.y(), red));
        p = onRing(160); // still on the arc, nearer the middle: toward yellow
        // At 160 degrees the arc is partway along its gradient, so either a mix of red and yellow
        // or yellow itself is accepted.
        QVERIFY(paintedNear(image, p.x(), p.y(),
                            QColor((red.red() + yellow.red()) / 2, (red.green() + yellow.green()) / 2, 60)) ||
                paintedNear(image, p.x(), p.y(), yellow));
        p = onRing(90); // past the arc's end: the base ring
        QVERIFY(paintedNear(image, p.x(), p.y(), base, 1));
        QVERIFY(!paintedNear(image, p.x(), p.y(), yellow, 1));
        p = onRing(270); // the open bottom: nothing
        // A reach of 0 checks only this one pixel, which must still be the black fill from render.
        QVERIFY(paintedNear(image, p.x(), p.y(), Qt::black, 0));

        gauge.updateGsensorRange(100);
        // The arc follows only the latest value: 50 ends it at 215 − 48.1 ≈ 166.9 degrees, so the
        // point at 90 degrees stays unpainted by the longer arc drawn for 100.
        gauge.updateGsensorRange(50); // only the shorter arc
        const QImage shorter = render(gauge);
        p = onRing(90);
        QVERIFY(!paintedNear(shorter, p.x(), p.y(), yellow, 1));
    }

    // At a height of 125, the grid lines are 20 pixels apart, from 20 up to 100. Zero g sits at 60
    // and each g moves 20 pixels, so 0.5 maps to 70. Entry 25 of 100 on a width of 330 lands at
    // 105, a quarter of the way from the axis at 30 to the right edge.
    void graphGeometry() {
        using namespace GsensorGraphGeometry;
        QCOMPARE(scale(125), 20.0f);
        QCOMPARE(lineY(0, 125), 20.0f);
        QCOMPARE(lineY(4, 125), 100.0f);
        QCOMPARE(valueY(0.5, 125), 70.0f);
        QCOMPARE(axisTop(125), 105.0f);
        QCOMPARE(entryX(25, 100, 330), 105.0f);
        // A speed scale: 0 on the axis, its top on the top grid line.
        QCOMPARE(rangeY(0, 0, 80, 125), 20.0f);
        QCOMPARE(rangeY(80, 0, 80, 125), 100.0f);
        QCOMPARE(rangeY(40, 0, 80, 125), 60.0f);
    }

    // 55.56 is 30 knots in km/h. The rows pin down that the scale top is never below the maximum,
    // that a maximum equal to a step keeps that step, and that standing still still gets a top of
    // 20.
    void speedScaleTop_data() {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("top");
        QTest::newRow("standing still") << 0.0 << 20.0;
        QTest::newRow("town") << 55.56 << 80.0;
        QTest::newRow("exactly a step") << 80.0 << 80.0;
        QTest::newRow("motorway") << 131.0 << 200.0;
        QTest::newRow("fast") << 241.0 << 400.0;
    }
    void speedScaleTop() {
        QFETCH(double, maximum);
        QFETCH(double, top);
        QCOMPARE(GsensorGraphGeometry::niceScaleTop(maximum), top);
    }

    // There are 100 entries, and a range of 25 puts the cursor at entryX 105. At x = 200 the
    // curves sit at valueY: 0.5 at 70, −1 at 40, and the missing z at the zero line, 60.
    void graphPixels() {
        CustomGsensorView graph;
        graph.resize(330, 125);
        auto entries = std::make_shared<GraphEntries>();
        for (int j = 0; j < 100; ++j)
            entries->append({0.5, -1.0}); // a missing third value counts as 0
        graph.setGsensorArray(entries);
        graph.setNewSecondTotle(95);
        graph.updateGsensorRange(25);
        const QImage image = render(graph);
        QVERIFY(reddishNear(image, 105, 50)); // the red cursor at x = 105
        QVERIFY(!reddishNear(image, 100, 50) && !reddishNear(image, 110, 50));
        QVERIFY(lineNear(image, 200, 70, Red));   // x = 0.5 g
        QVERIFY(lineNear(image, 200, 40, Green)); // y = −1 g
        QVERIFY(lineNear(image, 200, 60, Blue));  // z = 0 g on the zero line
        QVERIFY(!lineNear(image, 200, 80, Red) && !lineNear(image, 200, 50, Green));
        const auto light = [&](int x, int yUp) {
            const QColor c = image.pixelColor(x, image.height() - yUp);
            return std::min({c.red(), c.green(), c.blue()}) > 60;
        };
        // The axis is drawn near x = 30 and can fall on either of two columns after antialiasing;
        // x = 34 must already be background.
        QVERIFY(light(29, 90) || light(30, 90)); // the vertical axis, in the text colour
        QVERIFY(!light(34, 90));
        // The cursor stops at axisTop, 105, so nothing red appears at 110.
        QVERIFY(!reddishNear(image, 105, 110)); // the cursor ends at 105

        // When the range equals the entry count, the curves disappear and the cursor moves to the
        // last column.
        graph.updateGsensorRange(100); // at the number of entries: curves hidden, cursor kept
        const QImage noCurves = render(graph);
        QVERIFY(!lineNear(noCurves, 200, 40, Green));
        QVERIFY(reddishNear(noCurves, 329, 50)); // the cursor at the right edge

        // The graph holds the caller's list through the shared pointer, so clearing the view
        // empties the same list the test still holds.
        graph.clearView();
        QVERIFY(entries->isEmpty()); // the owner's list
        render(graph);
        // After clearView and a render with no entries, the total goes back to 60 from the 95 set
        // above.
        QCOMPARE(graph.totleSecond(), 60);
    }
};

// QTEST_MAIN creates a full application object, which the widgets rendered here need.
QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
