#pragma once

#include "AppLinks.h"
#include "CVModuleProtocol.h"
#include "PlayListEntry.h"
#include "TripRouteModel.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MapPlayerChannel;
class QFrame;
class QLabel;
class QToolButton;
class QWebEngineView;
class QWebEngineUrlRequestInterceptor;
class Reachability;

// The map module: a web view with the Google or Baidu map page, the active file's route drawn on it and a
// marker that follows the video. The page is driven only through script functions with compact JSON
// arguments. While the provider's host cannot be reached the page stays, drawing its own base map, and shows
// the message (the text of teeet, a label never shown) as a banner over it (setOffline).
class CVWebViewController : public QWidget, public CVModuleProtocol, public MapControl {
    Q_OBJECT
public:
    static constexpr double kImageFactor = 0.029761904761904764; // 5/168 of the window width

    explicit CVWebViewController(QWidget* parent = nullptr);
    ~CVWebViewController() override;

    // Hosts probed for each provider (tests point them at loopback or a fake).
    static void setProbeHosts(const QString& google, const QString& baidu);
    // An interceptor installed on every page's profile (tests block every non-local host).
    static void setRequestInterceptor(QWebEngineUrlRequestInterceptor* interceptor);
    // Where the files' tracks are read from, by file key (null when there is none): the play-list cache,
    // or, when set, the given reader (tests give one that fails). Main thread.
    using TrackSource = std::function<std::shared_ptr<const TrackSamples>(const QString& key)>;
    static void setTrackSource(TrackSource source);

    bool implementsOperation(Operation operation) const override;
    void dataLogicProcessOfViodePath(const std::optional<QString>& path) override; // Load
    void updateDataByCurrentTime(double seconds) override;                         // Tick
    void videoAllTime(double seconds) override;

    void loadMapHTMLData(bool baidu) override;
    void reloadHtmlData();
    void zoomInOut(); // Re-centre
    void selestMapTypeNSNotification();
    void imageWillChangSize(const QSize& size);
    // What the reachability monitor reports: the page is loaded if it has not been yet, else told to show or
    // drop its offline banner.
    void setOffline(bool offline);

    // "drawPolyLinePath(<route>)": the file's own route, exactly as evaluated.
    QString drawScript() const;
    // "drawTrip(<clips>,<playing clip>)", sent after drawScript() and replacing its route: every clip's
    // route and speeds in km/h when the file is one clip of a trip (consecutive clips of one drive) or the
    // routes are coloured by speed; empty otherwise.
    QString tripScript() const;
    // "setSpeedColours(<on>,{"name":"km/h","factor":1})": whether routes are coloured by speed, and in
    // which unit the legend counts.
    QString speedColoursScript() const;
    // A click on the drawn route: plays the clip of the trip (0 for a lone route) from the second of its
    // point; indexes the page did not draw are ignored.
    void routePointClicked(int clip, int point);
    // "setOffline(true,<message as JSON text>)" or "setOffline(false)".
    QString offlineScript() const;

    // State, for tests.
    QWebEngineView* webview() const { return m_webview; }
    QLabel* teeet() const { return m_teeet; }
    bool isAgain() const { return m_isAgain; }
    bool pageLoaded() const { return m_pageLoaded; }
    bool offline() const { return m_offline; }
    QVariantList route() const { return m_route; }
    // The clips drawn (one for a lone route) and which of them plays.
    int tripClipCount() const { return static_cast<int>(m_trips.clips().size()); }
    int tripCurrent() const { return m_trips.current(); }
    QVariantList tripPoints(int clip) const {
        return clip >= 0 && clip < m_trips.clips().size() ? m_trips.clips()[clip].points : QVariantList();
    }
    QStringList sentScripts() const { return m_sent; }
    QToolButton* zoomInOutButton() const { return m_zoomInOut; }
    QFrame* focusRing() const { return m_focusRing; }
    void clearSentScripts() { m_sent.clear(); }
    double totalTime() const { return m_totalTime; }
    int imageH() const;
    std::shared_ptr<Reachability> monitor() const { return m_monitor; }

    ModuleRef distanceDelegate;  // the dashboard
    ModuleRef zoomInOutDelegate; // the layout controller

signals:
    // A page finished loading (true) or failed (false).
    void pageFinished(bool ok);

protected:
    // The map's surface keeps its arrow keys (it pans): the window's playback keys do not take them.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the car at that second of the file, when the file has a position for it.
    void placeMarker(qint64 second);

    void createWebView();
    void startInternetNotification();
    void pageLoadFinished(QWebEngineView* view, bool ok);
    void placeRecentreButton();
    void evaluate(const QString& script);
    // drawScript(), then tripScript() when there is one.
    void drawRoute();

    QWebEngineView* m_webview = nullptr;
    QLabel* m_teeet = nullptr;
    QToolButton* m_zoomInOut = nullptr;
    QFrame* m_focusRing = nullptr; // shown while the map has the keyboard's focus
    std::shared_ptr<Reachability> m_monitor;

    QVariantList m_route;                 // entries in the page's form
    QList<std::optional<int>> m_bySecond; // route entry of each second, when that second has a position
    TripRouteModel m_trips;               // the clips drawn; the playing file's alone outside a trip
    MapPlayerChannel* m_channel = nullptr;
    QVariant m_currentAddress;
    std::optional<qint64> m_markerSecond; // the second of the file the marker was last placed at
    std::optional<qint64> m_secondShown;  // the second of the file the video last reported
    std::optional<QString> m_currentPlayVideoPath;
    bool m_isAgain = false;
    bool m_pageLoaded = false;
    bool m_pageLoading = false;
    bool m_offline = false;
    bool m_routeOnPage = false;
    double m_totalTime = 0;
    QStringList m_sent;
};
