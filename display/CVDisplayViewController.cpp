/*
 * Drives the dashboard beside the video: a speed gauge, read-outs for average and top speed,
 * distance and position, and a G-sensor graph with its X, Y and Z values.
 * dataLogicProcessOfViodePath() loads a file's samples from MyCache into per-second arrays (speed,
 * G-sensor triple, optional map position) along with its summary figures.
 * updateDataByCurrentTime() then shows the entries of the playing second. findTrip() and the
 * FiguresScopeSwitch choose between the file's own figures and those of its trip up to the current
 * second. Notifications for unit, map type, coordinate format, window size and event thresholds
 * re-run the matching steps.
 */
#include "CVDisplayViewController.h"

#include "AppManager.h"
#include "AppResources.h"
#include "BDTransUtil.h"
#include "DrivingEventStyle.h"
#include "FiguresScopeSwitch.h"
#include "MyCache.h"
#include "MyCacheEvents.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "NumberText.h"
#include "PlayListEntry.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SpeedView.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kFigureColor(255, 82, 0);
const QColor kLegend[3] = {QColor(255, 59, 48), QColor(52, 199, 89), QColor(0, 122, 255)};
constexpr double kSecondsPerHour = 0.0002777777777777778;
constexpr const char* kSpeedFamily = "DIN Condensed";
constexpr const char* kFallbackFamily = "Barlow Condensed"; // a free condensed bold, compiled in
constexpr const char* kTripFigures = "trip";                // the stored choice of the trip's figures
constexpr const char* kClipFigures = "clip";

// What a read-out shows when the file that plays has no such figure (no fix), or when nothing plays.
const QString kNoValue = QStringLiteral("—");

QString fixed(double value, int decimals) {
    return QString::fromStdString(NumberText::formatFixed(value, decimals));
}

QLabel* label(const QString& text, QWidget* parent, const QColor& color = Qt::white) {
    auto* l = new QLabel(text, parent);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

QWidget* legendDot(const QColor& color, QWidget* parent) {
    auto* dot = new QWidget(parent);
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QString("background: %1; border-radius: 5px;").arg(color.name()));
    return dot;
}

void loadSpeedFont() {
    // The static local runs the font registration once per process, however many controllers are
    // built.
    static const bool loaded = [] {
        return QFontDatabase::addApplicationFont(":/fonts/BarlowCondensed-Bold-latin.woff") >= 0;
    }();
    (void)loaded;
}

} // namespace

CVDisplayViewController::CVDisplayViewController(QWidget* parent)
    : QWidget(parent) {
    setObjectName("displayVC");
    loadSpeedFont();
    // The graph array exists before buildViews() hands it to the graph view.
    m_currentGsensorDataArr = std::make_shared<GraphEntries>();
    buildViews();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(NotificationNames::kSelectSpeed, this,
                       [this](const QVariant&) { selestSpeedNSNotification(); });
    center.addObserver(NotificationNames::kSelectMapType, this,
                       [this](const QVariant&) { selestMapTypeNSNotification(); });
    center.addObserver(NotificationNames::kSelectLatitudeFormat, this,
                       [this](const QVariant&) { selestSpeedNSNotification1(); });
    center.addObserver(NotificationNames::kImageChange, this,
                       [this](const QVariant& size) { imageWillChangSize(size.toSize()); });
    // Both a threshold change and a unit change redraw the event marks. kSelectSpeed thus has a
    // second observer here besides the one that reloads the file.
    for (const char* name : {NotificationNames::kEventThresholds, NotificationNames::kSelectSpeed})
        center.addObserver(name, this, [this](const QVariant&) { showEventMarks(); });
    // Rows added may make the file that shows one clip of a trip, or lengthen its trip.
    connect(&MyCache::events(), &MyCacheEvents::batchEnded, this, [this] {
        // A cache batch can add the playing file's trip rows, so the trip is searched again and
        // the figures are redrawn.
        findTrip();
        showFigures();
    });
}

void CVDisplayViewController::showEventMarks() {
    QList<CustomGsensorView::Mark> marks;
    // No key, or no events cached for it, passes an empty list of marks to the graph.
    if (const auto events = m_eventsKey.isEmpty() ? nullptr : MyCache::drivingEvents(m_eventsKey)) {
        for (const DrivingEvent& event : *events)
            marks.append({static_cast<int>(event.second), DrivingEventStyle::colour(event.kind),
                          DrivingEventStyle::tooltip(event)});
    }
    m_gsensorView->setMarks(marks);
}

void CVDisplayViewController::buildViews() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(16);

    // The gauge with the speed and its unit inside the ring.
    m_speedView = new SpeedView(this);
    m_speedView->setMinimumSize(150, 150);
    auto* inside = new QVBoxLayout(m_speedView);
    inside->addStretch(3);
    m_speedLabel = label(kNoValue, m_speedView);
    // The filter resizes the speed text whenever the gauge itself changes size; see eventFilter().
    m_speedView->installEventFilter(this);
    m_speedLabel->setAccessibleName(tr("Current speed"));
    m_speedLabel->setAlignment(Qt::AlignCenter);
    QFont speedFont;
    speedFont.setFamilies({kSpeedFamily, kFallbackFamily});
    speedFont.setBold(true);
    // The first size assumes a window width of 1008; imageWillChangSize() and the gauge's resizes
    // replace it.
    speedFont.setPixelSize(qRound(speedFontSize(1008)));
    m_speedLabel->setFont(speedFont);
    m_speedunit = label(unitName(), m_speedView, AppResources::color("cell文字颜色"));
    m_speedunit->setAlignment(Qt::AlignCenter);
    inside->addWidget(m_speedLabel);
    inside->addWidget(m_speedunit);
    inside->addStretch(4);
    grid->addWidget(m_speedView, 0, 0, 6, 1);

    // Captions and figures.
    const auto row = [&](int r, const char* key, QLabel*& value, const QColor& color) {
        QLabel* caption = label(AppResources::localized(key), this);
        value = label(kNoValue, this, color);
        QFont f = value->font();
        f.setBold(true);
        f.setPixelSize(16);
        value->setFont(f);
        // Wide enough for the widest figure, so the graph beside them never moves when a text changes.
        value->setMinimumWidth(QFontMetrics(f).horizontalAdvance(QStringLiteral("W000°00′00″ 0.000000")) * 2 /
                               3);
        grid->addWidget(caption, r, 1);
        grid->addWidget(value, r, 2);
    };
    row(0, "平均时速", m_aevSpeedLabel, kFigureColor);
    row(1, "最高时速", m_maxSpeedLabel, kFigureColor);
    row(2, "行驶距离", m_distanceLabel, Qt::white);
    row(3, "纬度", m_LatiLabel, Qt::white);
    row(4, "经度", m_LongLabel, Qt::white);
    m_figuresScope = new FiguresScopeSwitch(this);
    // The trip figures are chosen only when the stored value is exactly "trip"; any other or
    // missing value means the file's own figures.
    m_figuresScope->setTripChosen(SettingsStore::shared().stringValue(SettingsKeys::kDashboardFigures) ==
                                  kTripFigures);
    connect(m_figuresScope, &FiguresScopeSwitch::tripChosenChanged, this, [this](bool trip) {
        // The choice is stored, and the read-outs are redrawn at once.
        SettingsStore::shared().setValue(SettingsKeys::kDashboardFigures,
                                         QString(trip ? kTripFigures : kClipFigures));
        showFigures();
    });
    grid->addWidget(m_figuresScope, 5, 1, 1, 2);

    // The G-sensor values with the legend of the graph's curves, and the graph.
    auto* values = new QHBoxLayout;
    m_xlabel = label("X=0.0", this);
    m_ylabel = label("Y=0.0", this);
    m_zlabel = label("Z=0.0", this);
    // Each value follows a dot in its kLegend colour, in X, Y, Z order.
    QLabel* labels[3] = {m_xlabel, m_ylabel, m_zlabel};
    for (int i = 0; i < 3; ++i) {
        values->addWidget(legendDot(kLegend[i], this));
        values->addWidget(labels[i]);
        values->addSpacing(8);
    }
    values->addStretch(1);
    grid->addLayout(values, 0, 3);
    m_gsensorView = new CustomGsensorView(this);
    m_gsensorView->setMinimumSize(220, 110);
    m_gsensorView->setGsensorArray(m_currentGsensorDataArr);
    grid->addWidget(m_gsensorView, 1, 3, 5, 1);
    grid->setColumnStretch(3, 1);
}

bool CVDisplayViewController::implementsOperation(Operation operation) const {
    // Only these four operations are handled by this controller.
    return operation == Operation::DataLogicProcessOfViodePath ||
           operation == Operation::UpdateDataByCurrentTime || operation == Operation::VideoAllTime ||
           operation == Operation::PlayNext;
}

double CVDisplayViewController::speedFactor(int speedType) {
    return SpeedUnits::factor(speedType);
}

int CVDisplayViewController::roundedSpeed(double raw, int speedType) {
    // The unit factor is applied in double, the product is narrowed to float, and the result is
    // rounded half away from zero: 2.5 shows as 3 and −2.5 as −3.
    const auto value = static_cast<float>(raw * speedFactor(speedType));
    return static_cast<int>(std::lround(value));
}

QString CVDisplayViewController::unitWord(int speedType) {
    return AppResources::localized(speedType == AppManager::kSpeedKmh ? "KM" : "MILES");
}

QString CVDisplayViewController::distanceText(float distance, int speedType) {
    // A distance of exactly 0 skips the scaling and shows as "0" with the unit, not "0.0".
    if (distance == 0)
        return "0 " + unitWord(speedType);
    // Otherwise the distance goes through the same unit factor and rounding as a speed, is
    // multiplied by kSecondsPerHour and is shown with one decimal.
    return fixed(roundedSpeed(distance, speedType) * kSecondsPerHour, 1) + " " + unitWord(speedType);
}

QString CVDisplayViewController::positionText(float value, bool latitude, int languageShowType) {
    const double v = value;
    // Degrees, minutes and seconds are each cut down, not rounded. For 12.5: d is 12, m1 is 30, m
    // is 30 and s is 0, so a latitude reads "N12°30′0″".
    if (languageShowType == AppManager::kCoordinatesDms) {
        if (v == 0)
            return "0";
        const QString hemisphere = latitude ? (v < 0 ? "S" : "N") : (v < 0 ? "W" : "E");
        const double a = std::fabs(v);
        const double d = std::floor(a);
        const double m1 = (a - d) * 60;
        const double m = std::floor(m1);
        const double s = std::floor((m1 - m) * 60);
        return hemisphere + fixed(d, 0) + QChar(0x00B0) + fixed(m, 0) + QChar(0x2032) + fixed(s, 0) +
               QChar(0x2033);
    }
    // Decimal form keeps six places. A negative value gets "-" before its absolute value, and
    // exactly 0 shows as "0".
    if (v < 0)
        return "-" + fixed(std::fabs(v), 6);
    if (v == 0)
        return "0";
    return fixed(v, 6);
}

double CVDisplayViewController::speedFontSize(double windowWidth) {
    return windowWidth * kFontFactor;
}

QString CVDisplayViewController::unitName() const {
    return AppResources::localized(
        AppManager::sharedManager().speedType() == AppManager::kSpeedKmh ? "km_speedUnit" : "mph_speedUnit");
}

void CVDisplayViewController::dataLogicProcessOfViodePath(const std::optional<QString>& path) {
    // The position and the speed shown belong to this file: none until one of its seconds has one. (A new
    // unit or map reads the same file again and keeps them.)
    if (path != m_currentPlayVideoPath) {
        m_currentlat.clear();
        m_currentlog.clear();
        m_currentspeed = 0;
        // −1 makes the next updateDataByCurrentTime() count as a new second.
        m_secondShown = -1;
    }
    m_currentPlayVideoPath = path;
    const QString key = path.value_or(QString());
    // With no path there are no samples, so all three arrays stay empty.
    const auto samples = path ? MyCache::findGpsDatas(key) : nullptr;
    m_currentSpeedDataArr = {};
    m_currentGsensorDataArr = std::make_shared<GraphEntries>();
    m_currentVideoGpsDataArr = {};
    const bool inChina = path ? MyCache::locationIsINChina(key) : true;
    if (samples) {
        for (const TrackSample& sample : *samples) {
            m_currentSpeedDataArr.append(sample.spd);
            m_currentGsensorDataArr->append({double(sample.gsensorX) / kGravityUnits,
                                             double(sample.gsensorY) / kGravityUnits,
                                             double(sample.gsensorZ) / kGravityUnits});
            // Indexed by second: a sample without a position keeps its place, so later seconds keep theirs.
            if (!PlayListEntryBody::hasPosition(sample)) {
                m_currentVideoGpsDataArr.append(std::nullopt);
                continue;
            }
            // Each position string is read by its leading number. The point is stored as
            // (longitude, latitude), that is, x then y.
            const float lat = NumberText::parseLeadingFloat(sample.gpsLat);
            const float lgt = NumberText::parseLeadingFloat(sample.gpsLgt);
            std::array<double, 2> position{double(lgt), double(lat)};
            // In China, the Google map type gets BDTransUtil::wgs2gcjLat1 and any other map type
            // gets BDTransUtil::wgs2bdLat. Elsewhere the values read are kept.
            if (inChina) {
                position = AppManager::sharedManager().mapType() != AppManager::kMapGoogle
                               ? BDTransUtil::wgs2bdLat(lat, lgt)
                               : BDTransUtil::wgs2gcjLat1(lat, lgt);
            }
            m_currentVideoGpsDataArr.append(QPointF(position[0], position[1]));
        }
    }
    m_gsensorView->setGsensorArray(m_currentGsensorDataArr);
    // The events key follows the path, so showEventMarks() reads this file's events.
    m_eventsKey = path ? key : QString();
    showEventMarks();

    const QVariantMap summary = path ? MyCache::findFileMessage(key) : QVariantMap();
    m_clipAverage = summary.value("aevSpeed").toFloat();
    m_clipMaximum = summary.value("maxSpeed").toFloat();
    m_clipDistance = summary.value("totailDistance").toFloat();
    const int speedType = AppManager::sharedManager().speedType();
    // A stored average not above 0 (missing, 0 or NaN) drops the speed carried over from an
    // earlier load, so the gauge shows 0.
    if (!(m_clipAverage > 0))
        m_currentspeed = 0;
    const int shown = roundedSpeed(m_currentspeed, speedType);
    m_speedView->updateGsensorRange(shown);
    // A file without GPS records has no speed at all: a dash, as its other figures.
    m_speedLabel->setText(path && !m_currentSpeedDataArr.isEmpty() ? QString::number(shown) : kNoValue);
    // The file counts as having a fix when any second has a position; otherwise showFigures()
    // shows dashes.
    m_clipHasFix = std::any_of(m_currentVideoGpsDataArr.begin(), m_currentVideoGpsDataArr.end(),
                               [](const std::optional<QPointF>& p) { return p.has_value(); });
    // findTrip() needs the speeds and m_clipHasFix just set, and showFigures() needs the trip, so
    // this order matters.
    findTrip();
    showFigures();
    showPosition();
    if (!path) {
        m_gsensorView->clearView();
        // left(2) keeps the "X=" prefix, so each axis shows its name followed by a dash.
        for (QLabel* axis : {m_xlabel, m_ylabel, m_zlabel})
            axis->setText(axis->text().left(2) + kNoValue);
    }
}

void CVDisplayViewController::updateDataByCurrentTime(double seconds) {
    const auto n = static_cast<qint64>(seconds); // truncated toward zero
    m_gsensorView->setTotleSecond(m_totalTime);
    // A second outside the G-sensor array leaves the graph and the X, Y and Z labels as they were.
    if (m_currentGsensorDataArr && n >= 0 && n < m_currentGsensorDataArr->size()) {
        m_gsensorView->updateGsensorRange(static_cast<int>(n));
        const QList<double>& triple = m_currentGsensorDataArr->at(n);
        m_xlabel->setText("X=" + fixed(static_cast<float>(triple.value(0)), 2));
        m_ylabel->setText("Y=" + fixed(static_cast<float>(triple.value(1)), 2));
        m_zlabel->setText("Z=" + fixed(static_cast<float>(triple.value(2)), 2));
    }
    // The trip figures run up to the shown second, so they are redrawn only when the whole second
    // changes. The file's own figures do not depend on the second.
    if (n != m_secondShown) {
        m_secondShown = n;
        if (m_figuresScope->showsTrip())
            showFigures();
    }
    // The speed is stored so that reloading the same file after a unit or map change shows it
    // again.
    if (n >= 0 && n < m_currentSpeedDataArr.size()) {
        const float raw = m_currentSpeedDataArr.at(n);
        m_currentspeed = raw;
        const int shown = roundedSpeed(raw, AppManager::sharedManager().speedType());
        m_speedView->updateGsensorRange(shown);
        m_speedLabel->setText(QString::number(shown));
    }
    // Second n's own position; a second without one shows nothing new.
    if (n < 0 || n >= m_currentVideoGpsDataArr.size() || !m_currentVideoGpsDataArr.at(n))
        return;
    const QPointF position = *m_currentVideoGpsDataArr.at(n);
    // Stored as text with six decimals; showPosition() parses it back and formats it in the chosen
    // style.
    m_currentlat = fixed(position.y(), 6);
    m_currentlog = fixed(position.x(), 6);
    showPosition();
}

void CVDisplayViewController::findTrip() {
    // The trip is rebuilt from scratch. Without a playing file, a play list, or a row for the file
    // there is no trip, and the switch offers only the file's figures.
    m_trip.reset();
    const auto list = m_currentPlayVideoPath ? MyCache::playList() : nullptr;
    if (list) {
        // The first row with the file's key, as every lookup by key answers.
        const auto row = std::find_if(list->begin(), list->end(), [this](const PlayListEntry& entry) {
            return entry.path() == m_currentPlayVideoPath;
        });
        if (row != list->end()) {
            // A trip exists only when TripFigures::earlierClips returns something for the row. It
            // is built from those clips, this file's per-second speeds and whether this file has a
            // fix.
            if (auto earlier =
                    TripFigures::earlierClips(*list, static_cast<std::size_t>(row - list->begin())))
                m_trip.emplace(*earlier, m_currentSpeedDataArr, m_clipHasFix);
        }
    }
    m_figuresScope->setTripAvailable(m_trip.has_value());
}

void CVDisplayViewController::showFigures() {
    const int speedType = AppManager::sharedManager().speedType();
    if (m_trip && m_figuresScope->showsTrip()) {
        const auto figures = m_trip->through(m_secondShown);
        m_aevSpeedLabel->setText(figures ? QString::number(roundedSpeed(figures->average, speedType))
                                         : kNoValue);
        m_maxSpeedLabel->setText(figures ? QString::number(roundedSpeed(figures->maximum, speedType))
                                         : kNoValue);
        m_distanceLabel->setText(figures ? distanceText(static_cast<float>(figures->distance), speedType)
                                         : kNoValue);
        return;
    }
    // Without a single position fix the file's figures mean nothing: dashes, not zeros.
    m_aevSpeedLabel->setText(m_clipHasFix ? QString::number(roundedSpeed(m_clipAverage, speedType))
                                          : kNoValue);
    m_maxSpeedLabel->setText(m_clipHasFix ? QString::number(roundedSpeed(m_clipMaximum, speedType))
                                          : kNoValue);
    m_distanceLabel->setText(m_clipHasFix ? distanceText(m_clipDistance, speedType) : kNoValue);
}

void CVDisplayViewController::showPosition() {
    // If either text is empty, as for a new file before its first fix or after playNext(), dashes
    // are shown.
    if (m_currentlat.isEmpty() || m_currentlog.isEmpty()) {
        m_LatiLabel->setText(kNoValue);
        m_LongLabel->setText(kNoValue);
        return;
    }
    const float lat = NumberText::parseLeadingFloat(m_currentlat.toStdString());
    const float lgt = NumberText::parseLeadingFloat(m_currentlog.toStdString());
    // The labels change only when a coordinate's whole degrees are not 0.
    if (std::trunc(lat) == 0 && std::trunc(lgt) == 0)
        return;
    // languageShowType chooses between DMS and decimal; see positionText().
    const int format = AppManager::sharedManager().languageShowType();
    m_LatiLabel->setText(positionText(lat, true, format));
    m_LongLabel->setText(positionText(lgt, false, format));
}

void CVDisplayViewController::videoAllTime(double seconds) {
    // Whole seconds are passed to the graph; updateDataByCurrentTime() hands the same value to it
    // again on every tick.
    m_totalTime = static_cast<int>(seconds);
    m_gsensorView->setNewSecondTotle(m_totalTime);
}

void CVDisplayViewController::playNext(bool) {
    m_xlabel->setText("X=0.0");
    m_ylabel->setText("Y=0.0");
    m_zlabel->setText("Z=0.0");
    m_LongLabel->setText(kNoValue);
    m_LatiLabel->setText(kNoValue);
    // The speed shows 0 rather than a dash until the next file loads.
    m_speedLabel->setText("0");
    m_aevSpeedLabel->setText(kNoValue);
    m_maxSpeedLabel->setText(kNoValue);
    m_distanceLabel->setText(kNoValue);
    m_currentlat.clear();
    m_currentlog.clear();
    m_trip.reset(); // the next file's trip is found when it loads
    m_secondShown = -1;
    m_figuresScope->setTripAvailable(false);
    m_gsensorView->clearView();
}

void CVDisplayViewController::selestSpeedNSNotification() {
    m_speedunit->setText(unitName());
    // A new unit reloads the same file. Since the path is unchanged, the position and speed held
    // so far are kept.
    dataLogicProcessOfViodePath(m_currentPlayVideoPath);
}

void CVDisplayViewController::selestMapTypeNSNotification() {
    dataLogicProcessOfViodePath(m_currentPlayVideoPath);
}

void CVDisplayViewController::selestSpeedNSNotification1() {
    // Only the coordinate style changed, so the held position text is reformatted without a
    // reload.
    showPosition();
}

void CVDisplayViewController::imageWillChangSize(const QSize& size) {
    // The font follows the new width, but the gauge's own size still caps it.
    m_windowWidth = size.width();
    applySpeedFont();
}

// The speed follows the window's width, but never outgrows the ring it sits in.
void CVDisplayViewController::applySpeedFont() {
    // For example, a gauge of 150 by 200 gives a ring of 150. The size is the smaller of the
    // width-based size and 150 × kMaxSpeedFontOfRing, and never below 8 pixels.
    const double ring = std::min(m_speedView->width(), m_speedView->height());
    QFont font = m_speedLabel->font();
    font.setPixelSize(qMax(8, qRound(std::min(speedFontSize(m_windowWidth), ring * kMaxSpeedFontOfRing))));
    m_speedLabel->setFont(font);
}

bool CVDisplayViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_speedView && event->type() == QEvent::Resize)
        applySpeedFont();
    // The event is passed on, not consumed, so the gauge still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
