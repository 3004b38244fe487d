#include "CVWebViewController.h"
#include "KestrunLog.h"

#include "AppLinks.h"
#include "AppManager.h"
#include "AppResources.h"
#include "JsonTextWriter.h"
#include "MapPages.h"
#include "MapPlayerChannel.h"
#include "MyCache.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "Reachability.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SpeedUnits.h"

#include <QApplication>
#include <QChildEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtDebug>

namespace {

QString g_googleHost = "www.google.com";
QString g_baiduHost = "map.baidu.com";
QPointer<QWebEngineUrlRequestInterceptor> g_interceptor;
CVWebViewController::TrackSource g_trackSource;

std::shared_ptr<const TrackSamples> readTrack(const QString& key) {
    return g_trackSource ? g_trackSource(key) : MyCache::findGpsDatas(key);
}

QString json(const QVariant& value) {
    return QString::fromUtf8(JsonTextWriter::write(value, JsonTextWriter::NumberStyle::Double17g));
}

bool baiduSelected() {
    return AppManager::sharedManager().mapType() != AppManager::kMapGoogle;
}

} // namespace

void CVWebViewController::setProbeHosts(const QString& google, const QString& baidu) {
    g_googleHost = google;
    g_baiduHost = baidu;
}

void CVWebViewController::setTrackSource(TrackSource source) {
    g_trackSource = std::move(source);
}

void CVWebViewController::setRequestInterceptor(QWebEngineUrlRequestInterceptor* interceptor) {
    g_interceptor = interceptor;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(interceptor);
}

CVWebViewController::CVWebViewController(QWidget* parent)
    : QWidget(parent)
    , m_trips(readTrack) {
    setObjectName("webVC");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(10, 16, 25));
    setPalette(palette);

    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_teeet = new QLabel(AppResources::localized("请检查网络连接"), this);
    m_teeet->setAlignment(Qt::AlignCenter);
    m_teeet->setWordWrap(true);
    m_teeet->setMaximumHeight(2 * m_teeet->fontMetrics().lineSpacing() + 4);
    QPalette text = m_teeet->palette();
    text.setColor(QPalette::WindowText, QColor(82, 88, 93));
    m_teeet->setPalette(text);
    m_teeet->hide(); // its text is the page's banner; the label itself would show through the map
    m_zoomInOut = new QToolButton(this);
    m_zoomInOut->setIcon(QIcon(AppResources::picture("map_recentre", QSize(24, 24), devicePixelRatioF())));
    m_zoomInOut->setToolTip(tr("Centre the map on the car"));
    m_zoomInOut->setAccessibleName(tr("Centre the map on the car"));
    m_zoomInOut->setAutoRaise(true);
    connect(m_zoomInOut, &QToolButton::clicked, this, &CVWebViewController::zoomInOut);
    // The ring the other controls show when they have the keyboard's focus, drawn over the map's edge.
    m_focusRing = new QFrame(this);
    m_focusRing->setObjectName("mapFocusRing");
    m_focusRing->setStyleSheet("#mapFocusRing { border: 2px solid #4da3ff; background: transparent; }");
    m_focusRing->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_focusRing->hide();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(NotificationNames::kImageChange, this,
                       [this](const QVariant& size) { imageWillChangSize(size.toSize()); });
    createWebView();
    startInternetNotification();
    AppLinks::shared().registerWebVC(this);
    center.addObserver(NotificationNames::kSelectMapType, this,
                       [this](const QVariant&) { selestMapTypeNSNotification(); });
    center.addObserver(NotificationNames::kWindowFullChange, this, [](const QVariant&) {});
    // The route's colours and the legend's unit follow the settings.
    for (const char* name : {NotificationNames::kRouteColours, NotificationNames::kSelectSpeed}) {
        center.addObserver(name, this, [this](const QVariant&) {
            if (!m_pageLoaded)
                return;
            evaluate(speedColoursScript());
            // The drawn route gets its speeds (a lone route is sent without them while it is plain).
            if (m_routeOnPage && !m_route.isEmpty()) {
                if (const QString trip = tripScript(); !trip.isEmpty())
                    evaluate(trip);
            }
        });
    }
}

CVWebViewController::~CVWebViewController() {
    if (m_monitor)
        m_monitor->stopNotifier();
}

void CVWebViewController::createWebView() {
    m_webview = new QWebEngineView(this);
    m_webview->setAttribute(Qt::WA_DontShowOnScreen, false);
    // The view stays shown: before its page has loaded it shows the pane's background, and without the
    // tile server the page draws its own base map under an offline banner.
    m_webview->page()->setBackgroundColor(QColor(10, 16, 25));
    m_webview->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    m_webview->setContextMenuPolicy(Qt::NoContextMenu);
    m_webview->setAccessibleName(tr("Map"));
    // The surface that takes the keys is a child the view makes when it first shows a page.
    m_webview->installEventFilter(this);
    for (QWidget* child : m_webview->findChildren<QWidget*>())
        child->installEventFilter(this);
    if (g_interceptor)
        m_webview->page()->profile()->setUrlRequestInterceptor(g_interceptor);
    // The page reports clicks on the route through the web channel.
    if (!m_channel) {
        m_channel = new MapPlayerChannel(this);
        connect(m_channel, &MapPlayerChannel::routePointClicked, this, [this](int clip, int point) {
            // After the page's call has returned: playing another file reloads this page's route.
            QMetaObject::invokeMethod(
                this, [this, clip, point] { routePointClicked(clip, point); }, Qt::QueuedConnection);
        });
    }
    auto* channel = new QWebChannel(m_webview->page());
    channel->registerObject("kestrunPlayer", m_channel);
    m_webview->page()->setWebChannel(channel);
    QWebEngineView* view = m_webview;
    connect(m_webview, &QWebEngineView::loadFinished, this,
            [this, view](bool ok) { pageLoadFinished(view, ok); });
    static_cast<QStackedLayout*>(layout())->addWidget(m_webview);
    m_zoomInOut->raise();
    m_focusRing->raise();
}

void CVWebViewController::startInternetNotification() {
    // One monitor at a time: the previous provider's monitor stops.
    if (m_monitor)
        m_monitor->stopNotifier();
    m_monitor = Reachability::reachabilityWithHostname(baiduSelected() ? g_baiduHost : g_googleHost);
    if (!m_monitor)
        return;
    QPointer<CVWebViewController> self(this);
    m_monitor->setReachableBlock([self](Reachability&) {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self)
                    return;
                self->setOffline(false);
            },
            Qt::QueuedConnection);
    });
    m_monitor->setUnreachableBlock([self](Reachability&) {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self)
                    return;
                self->setOffline(true);
            },
            Qt::QueuedConnection);
    });
    m_monitor->startNotifier();
}

bool CVWebViewController::implementsOperation(Operation operation) const {
    return operation == Operation::DataLogicProcessOfViodePath ||
           operation == Operation::UpdateDataByCurrentTime || operation == Operation::VideoAllTime;
}

void CVWebViewController::setOffline(bool offline) {
    const bool changed = m_offline != offline;
    m_offline = offline;
    if (!m_pageLoaded && !m_pageLoading) {
        reloadHtmlData(); // the first report, or a report after a map change: load the page either way
        return;
    }
    if (m_pageLoaded && (changed || offline))
        evaluate(offlineScript());
    // A page still loading is told when it has finished.
}

QString CVWebViewController::offlineScript() const {
    if (!m_offline)
        return "setOffline(false)";
    return "setOffline(true," + QString::fromUtf8(JsonTextWriter::quoted(m_teeet->text())) + ")";
}

void CVWebViewController::loadMapHTMLData(bool baidu) {
    m_pageLoaded = false;
    m_pageLoading = true;
    m_routeOnPage = false;
    m_webview->setHtml(MapPages::read(baidu), QUrl::fromLocalFile(MapPages::directory() + "/"));
}

void CVWebViewController::reloadHtmlData() {
    loadMapHTMLData(baiduSelected());
}

void CVWebViewController::pageLoadFinished(QWebEngineView* view, bool ok) {
    if (view != m_webview)
        return; // a replaced view
    m_pageLoading = false;
    if (!ok) {
        qCInfo(lcKestrun) << "地图加载失败失败失败失败失败";
        return;
    }
    qCInfo(lcKestrun) << "加载地图加载地图加载地图加载地图";
    m_pageLoaded = true;
    // The layout raised this view over the re-centre button when it made it current (after a map change,
    // once the old view had gone): the button goes back on top.
    m_zoomInOut->raise();
    m_focusRing->raise();
    if (SettingsStore::shared().value(SettingsKeys::kRouteSpeedColours).toBool())
        evaluate(speedColoursScript()); // a page starts with plain routes

    // The route goes onto the new page after a map change or a recovery, and also when the file was
    // handed over before this page had loaded.
    if ((m_isAgain || !m_routeOnPage) && !m_route.isEmpty()) {
        drawRoute();
        // After a map change the car goes back where it stood, in the new page's coordinates, whether
        // or not the video moves.
        if (m_isAgain && m_markerSecond)
            placeMarker(*m_markerSecond);
        // A file opened paused at a second (the next start's, or a jump) showed it before the page was
        // there: the car stands at that second.
        else if (m_secondShown)
            placeMarker(*m_secondShown);
    }
    m_isAgain = false;
    if (m_offline)
        evaluate(offlineScript());
    emit pageFinished(ok);
}

QString CVWebViewController::drawScript() const {
    return "drawPolyLinePath(" + json(m_route) + ")";
}

QString CVWebViewController::tripScript() const {
    // A lone route needs no more than drawPolyLinePath, unless its colours need its speeds.
    if (m_trips.clips().size() < 2 &&
        !SettingsStore::shared().value(SettingsKeys::kRouteSpeedColours).toBool())
        return QString();
    QVariantList clips;
    for (const TripRouteModel::Clip& clip : m_trips.clips())
        clips.append(QVariantMap{{"points", clip.points}, {"speeds", clip.speeds}});
    // A trip longer than the clips drawn is fitted whole: the ends of the others come along.
    const QString extent = m_trips.extent().isEmpty() ? QString() : "," + json(m_trips.extent());
    return "drawTrip(" + json(clips) + "," + QString::number(m_trips.current()) + extent + ")";
}

void CVWebViewController::drawRoute() {
    // The file's own route first, whatever the page makes of the rest; the trip then replaces it with
    // every clip (the playing one among them) and their speeds.
    evaluate(drawScript());
    if (const QString trip = tripScript(); !trip.isEmpty())
        evaluate(trip);
    m_routeOnPage = true;
}

QString CVWebViewController::speedColoursScript() const {
    const bool on = SettingsStore::shared().value(SettingsKeys::kRouteSpeedColours).toBool();
    const int speedType = AppManager::sharedManager().speedType();
    // The page is given km/h; the legend counts in the unit in force.
    const QVariantMap unit{{"name", speedType == AppManager::kSpeedKmh ? "km/h" : "mph"},
                           {"factor", SpeedUnits::factor(speedType) / SpeedUnits::kKmhFactor}};
    return QString("setSpeedColours(") + (on ? "true" : "false") + "," + json(unit) + ")";
}

void CVWebViewController::routePointClicked(int clip, int point) {
    const auto list = MyCache::playList();
    const auto target = m_trips.target(clip, point, list.get());
    if (!target)
        return;
    if (PlaybackControl* video = AppLinks::shared().videoVC())
        video->playFileAt(target->key, target->second);
}

void CVWebViewController::evaluate(const QString& script) {
    m_sent << script;
    m_webview->page()->runJavaScript(script);
}

void CVWebViewController::dataLogicProcessOfViodePath(const std::optional<QString>& path) {
    if (!path) {
        // No file: nothing of the last one stays, on the fresh page or under a click.
        m_currentPlayVideoPath.reset();
        m_route = {};
        m_bySecond = {};
        m_trips.clear();
        m_currentAddress = QVariant();
        m_markerSecond.reset();
        m_secondShown.reset();
        reloadHtmlData();
        return;
    }
    if (path != m_currentPlayVideoPath) {
        m_markerSecond.reset(); // another file: its car is placed when its time comes
        m_secondShown.reset();
    }
    distanceDelegate.totalDistance(0);
    m_currentPlayVideoPath = path;
    const auto list = MyCache::playList();
    m_trips.play(*path, list.get(), baiduSelected());
    // A second without a position is left out of the route; later ones keep their places (seconds after
    // the last point have none either).
    const TripRouteModel::Clip own = m_trips.playing();
    m_route = own.points;
    m_bySecond = QList<std::optional<int>>(own.secondOfPoint.isEmpty() ? 0 : own.secondOfPoint.last() + 1);
    for (qsizetype i = 0; i < own.secondOfPoint.size(); ++i)
        m_bySecond[own.secondOfPoint[i]] = static_cast<int>(i);
    if (m_route.isEmpty()) {
        reloadHtmlData(); // the fresh page shows no route
        return;
    }
    if (m_pageLoaded) {
        drawRoute();
    } else {
        m_routeOnPage = false; // drawn when the page has loaded
    }
}

void CVWebViewController::updateDataByCurrentTime(double seconds) {
    m_secondShown = static_cast<qint64>(seconds);
    if (m_isAgain || m_route.isEmpty() || !m_pageLoaded)
        return;
    placeMarker(static_cast<qint64>(seconds));
}

void CVWebViewController::placeMarker(qint64 second) {
    if (second < 0 || second >= m_bySecond.size() || !m_bySecond.at(second))
        return; // past the end, or a second without a position: the marker stays
    m_markerSecond = second;
    m_currentAddress = m_route.at(*m_bySecond.at(second));
    evaluate("updateMarkerPosition(" + json(m_currentAddress) + ")");
}

void CVWebViewController::videoAllTime(double seconds) {
    m_totalTime = seconds;
}

void CVWebViewController::zoomInOut() {
    if (m_currentAddress.isValid())
        evaluate("updateNewCenterPosition(" + json(m_currentAddress) + ")");
    else
        loadMapHTMLData(baiduSelected());
}

void CVWebViewController::selestMapTypeNSNotification() {
    m_webview->disconnect(this);
    m_webview->deleteLater();
    m_webview = nullptr;
    m_isAgain = true;
    m_pageLoaded = false;
    m_pageLoading = false;
    createWebView();
    dataLogicProcessOfViodePath(m_currentPlayVideoPath);
    startInternetNotification();
}

int CVWebViewController::imageH() const {
    return m_zoomInOut->height();
}

void CVWebViewController::imageWillChangSize(const QSize& size) {
    const int h = qMax(16, qRound(size.width() * kImageFactor));
    m_zoomInOut->setFixedSize(h, h);
    m_zoomInOut->setIconSize(QSize(h - 6, h - 6));
    placeRecentreButton();
}

void CVWebViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRecentreButton();
    m_focusRing->setGeometry(rect());
}

// The re-centre button stands in the map's top right corner: the page keeps its zoom buttons at the top
// left, its banner at the top centre, the legend and the credits at the bottom.
void CVWebViewController::placeRecentreButton() {
    constexpr int kMargin = 10;
    m_zoomInOut->move(width() - m_zoomInOut->width() - kMargin, kMargin);
}

bool CVWebViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The map's surface has the focus (its arrows pan it): the ring says so.
        const bool focused = m_webview && m_webview->isAncestorOf(QApplication::focusWidget());
        m_focusRing->setGeometry(rect());
        m_focusRing->setVisible(focused && event->type() == QEvent::FocusIn);
        if (m_focusRing->isVisible())
            m_focusRing->raise();
    }
    if (event->type() == QEvent::ChildAdded && watched == m_webview) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    } else if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                           key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
        if (arrow && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept(); // delivered to the map as a key press
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
