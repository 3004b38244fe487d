#include "VideoViewController.h"
#include "KestrunLog.h"

#include "AppManager.h"
#include "AppResources.h"
#include "AppUserDefaults.h"
#include "DrivingEventStyle.h"
#include "EventNavigator.h"
#include "FrameSnapshot.h"
#include "IncidentController.h"
#include "MediaTrackReader.h"
#include "MyCache.h"
#include "MyCustomSlider.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "NumberText.h"
#include "PlainMessageBox.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "PopoverWindow.h"
#include "RadioPair.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SnapshotCaption.h"
#include "SpeedPlayerViewController.h"
#include "TimeFormatUtils.h"
#include "TransportBar.h"
#include "UnplayableFiles.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"
#include "VoiceViewController.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include <cmath>
#include <utility>

namespace {

constexpr int kSliderSteps = TransportBar::kSliderSteps;

QString timeText(double seconds) {
    return TimeFormatUtils::stringFromSeconds(static_cast<std::int32_t>(seconds));
}

// What the error alert of a kind says (1 format, 2 damaged, 3 missing).
QString failureText(int kind) {
    static const char* const kKeys[] = {"不支持的格式视频", "文件已损坏", "文件不存在"};
    return AppResources::localized(kKeys[std::clamp(kind, 1, 3) - 1]);
}

// The maker's pages, from the compiled-in links resource.
QUrl makerLink(const char* name) {
    QFile file(":/links/links.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QUrl(QJsonDocument::fromJson(file.readAll()).object().value(name).toString());
}

} // namespace

VideoViewController::VideoViewController(QWidget* parent)
    : QWidget(parent) {
    setObjectName("videoVC");
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Video"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(22, 29, 37));
    setPalette(palette);

    m_platform = new PlatformEngine(this);
    m_vlc = new VlcEngine(this);
    connectEngine(m_platform);
    connectEngine(m_vlc);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_containerView = new QWidget(this);
    auto* stack = new QStackedLayout(m_containerView);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_noticeLabel = new QLabel(this);
    m_noticeLabel->setObjectName("videoNotice");
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setTextFormat(Qt::PlainText); // names and paths are shown as they are
    m_noticeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse); // a path to copy
    m_noticeLabel->setStyleSheet("QLabel#videoNotice { background: rgba(0, 0, 0, 190); color: white; "
                                 "border-radius: 6px; padding: 6px 10px; }");
    m_noticeLabel->hide();
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(kNoticeMs);
    connect(m_noticeTimer, &QTimer::timeout, m_noticeLabel, &QWidget::hide);
    m_incidents = new IncidentController(this, [this](const QString& text) { showNotice(text); });
    connect(m_incidents, &IncidentController::pointsChanged, this, &VideoViewController::showInOut);
    connect(m_incidents, &IncidentController::saveDialogShown, this, &VideoViewController::saveDialogShown);
    connect(m_incidents, &IncidentController::clipSaved, this, &VideoViewController::clipSaved);
    m_logoImage = new QLabel(m_containerView);
    m_logoImage->setAlignment(Qt::AlignCenter);
    m_logoImage->setPixmap(AppResources::picture("kestrun-player", QSize(96, 96), devicePixelRatioF()));
    stack->addWidget(m_logoImage);
    stack->addWidget(m_platform->videoSurface());
    stack->addWidget(m_vlc->videoSurface());
    m_platform->videoSurface()->hide();
    m_vlc->videoSurface()->hide();
    root->addWidget(m_containerView, 1);
    buildTransportBar();
    root->addWidget(m_controlView);
    buildPanels();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(NotificationNames::kImageChange, this,
                       [this](const QVariant& size) { imageWillChangSize(size.toSize()); });
    center.addObserver(NotificationNames::kWindowFullChange, this,
                       [](const QVariant&) { qCInfo(lcKestrun) << "windowFullScreenChange"; });
    center.addObserver(NotificationNames::kWindowDidExitFullScreen, this, [](const QVariant&) {});
    for (const char* name : {NotificationNames::kEventThresholds, NotificationNames::kSelectSpeed})
        center.addObserver(name, this, [this](const QVariant&) { showEventMarks(); });

    m_currentRate = 1.0;
    AppLinks::shared().registerVideoVC(this);
}

VideoViewController::~VideoViewController() {
    if (m_mouseMonitor)
        qApp->removeEventFilter(this);
}

void VideoViewController::buildTransportBar() {
    m_controlView = new TransportBar(this);
    m_timeSlider = m_controlView->timeSlider();
    m_currentTimeField = m_controlView->currentTimeField();
    m_totalTimeField = m_controlView->totalTimeField();
    m_lasetButton = m_controlView->previousButton();
    m_playButton = m_controlView->playButton();
    m_nextButton = m_controlView->nextButton();
    m_voiceBtn = m_controlView->volumeButton();
    m_playSpeedButton = m_controlView->speedButton();
    m_loopButton = m_controlView->loopButton();
    m_fullButton = m_controlView->fullButton();
    m_helpButton = m_controlView->helpButton();
    m_settingsButton = m_controlView->settingsButton();
    m_controlView->showVolume(SettingsStore::shared().floatValue(SettingsKeys::kVolume));
    m_controlView->setButtonSpacing(m_spacingNum);

    connect(m_timeSlider, &QSlider::sliderPressed, this, &VideoViewController::sliderPressed);
    m_dragSeek.setSingleShot(true);
    m_dragSeek.setInterval(kDragSeekMs);
    // The platform engine follows the knob while it is dragged. The VLC engine seeks once, where the knob is
    // let go: its exact seeks take up to the decoding of a group of pictures each, so seeks made while
    // dragging pile up and the picture and the knob trail behind the mouse.
    connect(&m_dragSeek, &QTimer::timeout, this, [this] {
        if (m_timeSlider->isSliderDown() && !m_isTSvideo)
            VidePlaySlider();
    });
    connect(m_timeSlider, &QSlider::valueChanged, this, &VideoViewController::sliderValueChanged);
    connect(m_timeSlider, &QSlider::sliderReleased, this, &VideoViewController::sliderReleased);
    connect(m_playButton, &QToolButton::clicked, this, &VideoViewController::playOrPause);
    connect(m_lasetButton, &QToolButton::clicked, this, &VideoViewController::lastFile);
    connect(m_nextButton, &QToolButton::clicked, this, &VideoViewController::nextFile);
    connect(m_voiceBtn, &QToolButton::clicked, this, &VideoViewController::clickVoiceBtn);
    connect(m_playSpeedButton, &QToolButton::clicked, this, &VideoViewController::playSpeedChange);
    connect(m_loopButton, &QToolButton::clicked, this, &VideoViewController::filesListSortPlay);
    connect(m_fullButton, &QToolButton::clicked, this, &VideoViewController::FullScreen);
    connect(m_helpButton, &QToolButton::clicked, this, &VideoViewController::helps);
    connect(m_settingsButton, &QToolButton::clicked, this, &VideoViewController::settings);
    orderBarTabs();
}

QWidget* VideoViewController::orderBarTabs() {
    return m_controlView->orderTabs(this);
}

void VideoViewController::buildPanels() {
    const QString buttonStyle = "QPushButton { color: white; font-size: 14px; }";
    m_helpDialog = new QFrame(this);
    m_helpDialog->setAutoFillBackground(true);
    auto* help = new QVBoxLayout(m_helpDialog);
    const auto helpButton = [&](const QString& title, auto action) {
        auto* button = new QPushButton(title, m_helpDialog);
        button->setStyleSheet(buttonStyle);
        connect(button, &QPushButton::clicked, this, action);
        help->addWidget(button);
        return button;
    };
    helpButton(AppResources::localized("打开文件"), [this] {
        m_helpDialog->hide();
        if (AppController* app = AppLinks::shared().appController())
            app->openFile();
    });
    helpButton(AppResources::localized("官网"), [this] {
        m_helpDialog->hide();
        QDesktopServices::openUrl(makerLink("website"));
    });
    helpButton(tr("Shop"), [this] {
        m_helpDialog->hide();
        QDesktopServices::openUrl(makerLink("shop"));
    });
    helpButton(AppResources::localized("app名称"), [] {}); // the about button has no action here
    m_helpDialog->hide();

    m_settingsDialog = new QFrame(this);
    m_settingsDialog->setAutoFillBackground(true);
    auto* settings = new QVBoxLayout(m_settingsDialog);
    const auto radioRow = [&](const QString& caption, const QString& left, const QString& right) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, m_settingsDialog));
        settings->addLayout(row);
        return addRadioPair(m_settingsDialog, row, left, right);
    };
    QButtonGroup* radioSpeed =
        radioRow(AppResources::localized("速度单位"), AppResources::localized("km_speedUnit"),
                 AppResources::localized("mph_speedUnit"));
    QButtonGroup* radioLanguage =
        radioRow(tr("Language"), AppResources::localized("简中"), AppResources::localized("英语"));
    QButtonGroup* radioMap = radioRow(AppResources::localized("地图"), AppResources::localized("Google Map"),
                                      AppResources::localized("百度地图"));
    // The unit in force, wherever it was chosen.
    const auto showSpeedUnit = [radioSpeed] {
        const bool kmh = AppManager::sharedManager().speedType() == AppManager::kSpeedKmh;
        radioSpeed->button(kmh ? 0 : 1)->setChecked(true);
    };
    showSpeedUnit();
    NotificationCenter::defaultCenter().addObserver(NotificationNames::kSelectSpeed, this,
                                                    [showSpeedUnit](const QVariant&) { showSpeedUnit(); });
    connect(radioSpeed, &QButtonGroup::idClicked, this, [](int column) {
        AppUserDefaults::chooseSpeedType(column == 0 ? AppManager::kSpeedKmh : AppManager::kSpeedMph,
                                         AppUserDefaults::SpeedUnitPlace::TransportBar);
    });
    connect(radioLanguage, &QButtonGroup::idClicked, this, [](int) {});
    // The chosen page is shown; the map in force is not changed (nor stored).
    connect(radioMap, &QButtonGroup::idClicked, this, [](int column) {
        qCInfo(lcKestrun) << "mapRadio" << (column == 0 ? "Google" : "Baidu");
        if (MapControl* map = AppLinks::shared().webVC())
            map->loadMapHTMLData(column != 0);
    });
    m_settingsDialog->hide();
    m_helpButton->hide();
    m_settingsButton->hide();
}

bool VideoViewController::implementsOperation(Operation) const {
    return false; // it drives the others; nobody calls it through the interface
}

void VideoViewController::connectEngine(PlaybackEngine* engine) {
    connect(engine, &PlaybackEngine::started, this, [this, engine](double d) {
        if (engine == this->engine() && m_isAddVideoFile)
            engineStarted(d);
    });
    connect(engine, &PlaybackEngine::durationChanged, this, [this, engine](double d) {
        if (engine == this->engine() && m_isAddVideoFile)
            engineDurationChanged(d);
    });
    connect(engine, &PlaybackEngine::failed, this, [this, engine](int kind) {
        if (engine != this->engine() || !m_isAddVideoFile)
            return;
        m_isAddVideoFile = false;
        // The alert and whatever the user does next happen after the engine's signal has returned.
        laterForThisFile([this, kind] { engineFailed(kind); });
    });
    connect(engine, &PlaybackEngine::itemFailed, this, [this, engine] {
        if (engine == this->engine())
            m_playButton->setEnabled(false);
    });
    connect(engine, &PlaybackEngine::timeReport, this, [this, engine](double t) {
        if (engine == this->engine() && m_isAddVideoFile)
            enginePosition(t);
    });
    connect(engine, &PlaybackEngine::endReached, this, [this, engine] {
        if (engine == this->engine() && m_isAddVideoFile)
            sendVideoEnd();
    });
    connect(engine, &PlaybackEngine::playingChanged, this, [this, engine](bool playing) {
        if (engine == this->engine())
            setPlayPicture(playing);
    });
}

void VideoViewController::laterForThisFile(std::function<void()> action) {
    const quint64 serial = m_fileSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial, action = std::move(action)] {
            if (serial == m_fileSerial)
                action();
        },
        Qt::QueuedConnection);
}

PlaybackEngine* VideoViewController::engine() const {
    return m_isTSvideo ? static_cast<PlaybackEngine*>(m_vlc) : static_cast<PlaybackEngine*>(m_platform);
}

void VideoViewController::initAssetData(const QUrl& url) {
    if (url.isEmpty())
        return;
    m_url = url;
    const QString key = MyCache::fileKey(url);
    clearDelegate.playNext(true);
    m_logoImage->hide();
    gpsDelegate.dataLogicProcessOfViodePath(key);
    gpsInfoDelegate.dataLogicProcessOfViodePath(key);
    speedDelegate.dataLogicProcessOfViodePath(key);

    ++m_fileSerial;
    const std::optional<NextStart> start = std::exchange(m_nextStart, std::nullopt);
    m_pendingSeek.reset();
    m_pauseWhenPlaced = start && start->paused;
    if (start)
        m_pendingSeek = start->second;
    m_startSeek.reset();
    m_timeSlider->setMarks({});
    m_incidents->clearPoints();
    m_timeSlider->setInOut(std::nullopt, std::nullopt);
    m_clock.reset();
    m_reportedDuration = 0;
    m_isAddVideoFile = true;
    m_openedByList = m_listAdvancing;
    m_endSent = false;
    const std::vector<MediaTrack> tracks = MediaTrackReader::tracks(MediaTrackReader::localPath(url));
    m_isTSvideo = MediaTrackReader::playsInVlcEngine(url, tracks);
    const bool readable = !tracks.empty();
    const bool hasVideo = std::any_of(tracks.begin(), tracks.end(),
                                      [](const MediaTrack& t) { return t.type == MediaTrack::Type::Video; });
    if (!m_isTSvideo && readable && !hasVideo) {
        // A readable file without a video track: logged, no picture and no alert.
        qCInfo(lcKestrun) << "NO Video===============";
        emit noVideoTrack();
        return;
    }
    const float volume = SettingsStore::shared().floatValue(SettingsKeys::kVolume);
    QSize picture;
    for (const MediaTrack& track : tracks) {
        if (track.type == MediaTrack::Type::Video && picture.isEmpty())
            picture = track.size;
    }
    if (m_isTSvideo) {
        m_platform->close();
        m_platform->videoSurface()->hide();
        m_vlc->surface()->setPictureSize(picture);
        m_vlc->videoSurface()->show();
    } else {
        m_vlc->close();
        m_vlc->videoSurface()->hide();
        m_platform->surface()->setPictureSize(picture);
        m_platform->videoSurface()->show();
    }
    engine()->open(url, static_cast<float>(m_currentRate), volume);
}

void VideoViewController::engineStarted(double seconds) {
    if (m_url)
        UnplayableFiles::shared().setUnplayable(MyCache::fileKey(*m_url), false);
    m_playButton->setEnabled(true);
    m_reportedDuration = seconds;
    m_totalTimeField->setText(timeText(seconds));
    reportDuration(seconds);
    if (const std::optional<double> target = std::exchange(m_pendingSeek, std::nullopt)) {
        setCurrentTime(*target);
        m_startSeek = StartSeek{*target, 0};
    }
}

void VideoViewController::engineDurationChanged(double seconds) {
    const double shown = m_isTSvideo ? std::round(seconds) : seconds;
    if (shown == m_reportedDuration)
        return;
    m_reportedDuration = shown;
    m_totalTimeField->setText(timeText(shown));
    reportDuration(shown);
    // A place shown before the length was known (the VLC engine learns it after the start, when a file
    // opened at a second is already there) gets its knob on the bar now.
    if (!m_timeSlider->isSliderDown() && duration() > 0) {
        const QSignalBlocker block(m_timeSlider);
        m_timeSlider->setValue(qRound(std::clamp(position() / duration(), 0.0, 1.0) * kSliderSteps));
    }
}

int VideoViewController::alertKindFor(int engineKind) const {
    if (!m_url || !m_url->isLocalFile())
        return engineKind;
    const QByteArray path = MediaTrackReader::localPath(*m_url);
    if (!MediaTrackReader::exists(path))
        return PlaybackEngine::MissingFile;
    // A file whose container cannot be read is damaged; one that reads but does not play is in a format
    // the engine does not support.
    return MediaTrackReader::tracks(path).empty() ? PlaybackEngine::DamagedFile
                                                  : PlaybackEngine::UnsupportedFormat;
}

void VideoViewController::engineFailed(int kind) {
    const int alertKind = alertKindFor(kind);
    if (m_url)
        UnplayableFiles::shared().setUnplayable(MyCache::fileKey(*m_url), true);
    // Nothing of the file before stays on the panels as if it were this one's.
    reportDuration(0);
    if (m_openedByList)
        skipUnplayable(alertKind);
    else
        playFaire(alertKind); // the user chose it: the alert says why nothing plays
}

void VideoViewController::skipUnplayable(int kind) {
    const QString name = m_url ? m_url->fileName() : QString();
    const QString reason = failureText(kind);
    qCInfo(lcKestrun).noquote() << "skipped" << name << reason;
    m_logoImage->show();
    showNotice(tr("%1 could not be played: %2").arg(name, reason));
    // The next row, once: a list of such files ends at its last row (and repeat does not try one again).
    const QScopedValueRollback<bool> advancing(m_listAdvancing, true);
    videoEndDelegate.playNext(true);
}

void VideoViewController::enginePosition(double seconds) {
    // A seek asked for as the file starts can be lost while the engine starts to play (the platform
    // engine with an audio track does): it is asked again until the engine reports that place, a few
    // times at most. The clock already stands there, so positions from before it are not passed on.
    if (m_startSeek) {
        if (std::abs(seconds - m_startSeek->target) <= kStartSeekTolerance) {
            m_startSeek.reset();
        } else if (m_startSeek->attempts < kStartSeekAttempts) {
            ++m_startSeek->attempts;
            engine()->setCurrentTime(m_startSeek->target);
            return;
        } else {
            m_startSeek.reset();
        }
    }
    for (const double t : m_clock.advance(seconds))
        engineTimeReport(t);
    // A file opened paused plays until the engine stands where it was opened at, then pauses there.
    if (m_pauseWhenPlaced && !m_startSeek && !m_pendingSeek) {
        m_pauseWhenPlaced = false;
        engine()->pause();
    }
}

void VideoViewController::engineTimeReport(double t) {
    reportTime(t);
    showTime(t);
    const double total = duration();
    const bool atEnd = total > 0 && (m_isTSvideo ? t == std::round(total) : t == total);
    if (atEnd)
        sendVideoEnd();
    else if (t < total - 1)
        m_endSent = false; // played again from an earlier place
}

// The seek bar and the elapsed time at `t` (the knob stays where the user holds it).
void VideoViewController::showTime(double t) {
    const double total = duration();
    const double fraction = total > 0 ? std::clamp(t / total, 0.0, 1.0) : 0;
    if (!m_timeSlider->isSliderDown()) {
        const QSignalBlocker block(m_timeSlider);
        m_timeSlider->setValue(
            qRound((m_isTSvideo ? static_cast<float>(fraction) : fraction) * kSliderSteps));
    }
    m_currentTimeField->setText(timeText(t));
}

// The play list hears of the end on a later turn: it closes this file and opens the next, which must not
// happen inside the ending engine's own signal.
void VideoViewController::sendVideoEnd() {
    if (m_endSent)
        return;
    m_endSent = true;
    laterForThisFile([this] { reportEnd(); });
}

void VideoViewController::showEventMarks() {
    QList<MyCustomSlider::Mark> marks;
    const double length = m_reportedDuration;
    const auto events = m_url && length > 0 ? MyCache::drivingEvents(MyCache::fileKey(*m_url)) : nullptr;
    for (const DrivingEvent& event : events ? *events : std::vector<DrivingEvent>{})
        marks << MyCustomSlider::Mark{std::min(1.0, double(event.second) / length),
                                      DrivingEventStyle::colour(event.kind),
                                      DrivingEventStyle::tooltip(event)};
    m_timeSlider->setMarks(marks);
}

void VideoViewController::jumpToEvent(bool next) {
    if (!m_url || !m_isAddVideoFile)
        return;
    const QString key = MyCache::fileKey(*m_url);
    const auto list = MyCache::playList();
    if (!list)
        return;
    // Every clip's event seconds, in list order.
    std::vector<std::vector<double>> events;
    std::vector<QString> keys;
    std::optional<std::size_t> row;
    for (const PlayListEntry& entry : *list) {
        const QString other = entry.path().value_or(QString());
        if (other == key)
            row = keys.size();
        keys.push_back(other);
        std::vector<double>& seconds = events.emplace_back();
        if (const auto found = MyCache::drivingEvents(other)) {
            for (const DrivingEvent& event : *found)
                seconds.push_back(double(event.second));
        }
        std::sort(seconds.begin(), seconds.end());
    }
    if (!row)
        return;
    const auto stop = EventNavigator::step(events, *row, position(), next);
    if (!stop)
        return;
    // A paused file stays paused, in this clip and in another one.
    const bool paused = !engine()->isPlaying();
    if (stop->clip == *row)
        seekKeepingState(stop->second, paused);
    else
        openFileAt(keys[stop->clip], stop->second, paused);
}

void VideoViewController::playFileAt(const QString& key, double second) {
    openFileAt(key, second, false);
}

void VideoViewController::resumeFileAt(const QString& key, double second) {
    openFileAt(key, second, true);
}

void VideoViewController::openFileAt(const QString& key, double second, bool paused) {
    if (m_url && m_isAddVideoFile && MyCache::fileKey(*m_url) == key) {
        setCurrentTime(second);
        return;
    }
    close();
    m_nextStart = NextStart{second, paused}; // taken by the open, applied once the engine has started
    initAssetData(QUrl(key));
    if (PlayListControl* playlist = AppLinks::shared().playlistVC())
        playlist->followPlayingFile(key);
    if (AppController* app = AppLinks::shared().appController())
        app->activeCurrentPlayFile(key);
}

double VideoViewController::position() const {
    // The VLC engine's own time is exact (its reports are rounded) and holds a seek it has not made yet.
    if (m_isTSvideo)
        return currentTime();
    return m_clock.lastReported().value_or(currentTime());
}

void VideoViewController::seekKeepingState(double seconds, bool paused) {
    if (!m_isAddVideoFile || !engine()->hasFile())
        return;
    if (paused && m_isTSvideo)
        m_vlc->keepPausedOnNextSeek(); // the VLC engine plays on after a jump otherwise
    setCurrentTime(seconds);
}

std::optional<double> VideoViewController::inPoint() const {
    return m_incidents->inPoint();
}

std::optional<double> VideoViewController::outPoint() const {
    return m_incidents->outPoint();
}

void VideoViewController::setClipFolder(const QString& folder) {
    m_incidents->setClipFolder(folder);
}

void VideoViewController::setInPoint() {
    if (m_url && m_isAddVideoFile)
        m_incidents->setInPoint(currentTime());
}

void VideoViewController::setOutPoint() {
    if (m_url && m_isAddVideoFile)
        m_incidents->setOutPoint(currentTime());
}

void VideoViewController::showInOut() {
    const auto [in, out] = m_incidents->fractions(m_reportedDuration);
    m_timeSlider->setInOut(in, out);
}

void VideoViewController::saveClip() {
    if (m_url && m_isAddVideoFile)
        m_incidents->saveClip(*m_url, m_isTSvideo, currentTime(), duration());
}

void VideoViewController::reportDuration(double seconds) {
    showEventMarks();
    showInOut();
    speedDelegate.videoAllTime(seconds);
    gpsDelegate.videoAllTime(seconds);
    gpsInfoDelegate.videoAllTime(seconds);
}

void VideoViewController::reportTime(double seconds) {
    gpsDelegate.updateDataByCurrentTime(seconds);
    gpsInfoDelegate.updateDataByCurrentTime(seconds);
    speedDelegate.updateDataByCurrentTime(seconds);
}

void VideoViewController::reportEnd() {
    const QScopedValueRollback<bool> advancing(m_listAdvancing, true); // what the list opens now is its own
    videoEndDelegate.videoEnd();
}

double VideoViewController::duration() const {
    return engine()->duration();
}

double VideoViewController::currentTime() const {
    return engine()->currentTime();
}

void VideoViewController::setCurrentTime(double seconds) {
    if (!m_isAddVideoFile || !engine()->hasFile())
        return;
    m_startSeek.reset(); // a later seek replaces the one the file started with
    // Every module hears of the new place at once, playing or paused.
    const double landed = m_clock.restart(engine()->setCurrentTime(seconds));
    reportTime(landed);
    showTime(landed);
    m_currentTimeField->setText(timeText(seconds));
    if (landed < duration() - 1)
        m_endSent = false;
}

void VideoViewController::execPlayOrPause() {
    PlaybackEngine* e = engine();
    if (!e->hasFile())
        return;
    if (e->isPlaying())
        e->pause();
    else
        e->play();
}

void VideoViewController::openFilePause() {
    engine()->pause();
}

void VideoViewController::close() {
    ++m_fileSerial;
    m_clock.reset();
    // Both engines, whatever state the last file left them in (an engine that failed is still reset).
    m_platform->close();
    m_vlc->close();
    if (m_isAddVideoFile) {
        m_currentTimeField->setText(timeText(0));
        m_totalTimeField->setText(timeText(0));
        const QSignalBlocker block(m_timeSlider);
        m_timeSlider->setValue(0);
    }
    m_isAddVideoFile = false;
    m_url.reset();
    m_logoImage->show();
    // The engines' players are let go before they could say they stopped: the button says it for them.
    setPlayPicture(false);
    m_playButton->setEnabled(false);
}

void VideoViewController::StopVideo() {
    close();
    // Nothing of the file stays on the bar: its events' marks and its in and out points.
    m_timeSlider->setMarks({});
    m_incidents->clearPoints();
    m_timeSlider->setInOut(std::nullopt, std::nullopt);
    gpsDelegate.dataLogicProcessOfViodePath(std::nullopt);
    speedDelegate.dataLogicProcessOfViodePath(std::nullopt);
}

void VideoViewController::playFaire(int kind) {
    m_logoImage->show();
    auto* alert = new QMessageBox(QMessageBox::Warning, AppResources::displayName(), failureText(kind),
                                  QMessageBox::NoButton, window());
    if (m_url)
        alert->setInformativeText(m_url->isLocalFile() ? QDir::toNativeSeparators(m_url->toLocalFile())
                                                       : m_url->toDisplayString());
    PlainMessageBox::makePlain(alert); // the path as it is, whatever the name holds
    alert->addButton(AppResources::localized("Alert_Sure"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal); // a sheet on the window; the application keeps running
    alert->open();
    emit alertShown(kind);
}

void VideoViewController::setPlayPicture(bool playing) {
    m_controlView->showPlaying(playing);
}

// Transport actions.

void VideoViewController::playOrPause() {
    resetShowTimerTime();
    qCInfo(lcKestrun) << "playButton" << (engine()->isPlaying() ? "pause" : "play");
    execPlayOrPause();
}

void VideoViewController::lastFile() {
    resetShowTimerTime();
    videoEndDelegate.playNext(false);
}

void VideoViewController::nextFile() {
    resetShowTimerTime();
    videoEndDelegate.playNext(true);
}

// The knob moved by the user: pressed on the bar, dragged, or turned with the wheel. The file seeks to the
// knob; a held knob keeps the platform engine paused so the picture follows it, and after the seek the file
// goes on as it was before (a paused file stays paused).
void VideoViewController::VidePlaySlider() {
    resetShowTimerTime();
    if (!m_isAddVideoFile || !engine()->hasFile())
        return;
    const bool held = m_timeSlider->isSliderDown();
    const bool wasPlaying = held ? m_playingBeforeDrag : engine()->isPlaying();
    if (!m_isTSvideo && held)
        m_platform->pause();
    const float fraction = static_cast<float>(m_timeSlider->value()) / kSliderSteps;
    if (m_isTSvideo && !held && !wasPlaying)
        m_vlc->keepPausedOnNextSeek(); // the VLC engine plays on after a jump otherwise
    setCurrentTime(duration() * fraction);
    if (!held && !wasPlaying)
        engine()->pause();
}

void VideoViewController::sliderPressed() {
    resetShowTimerTime();
    m_playingBeforeDrag = m_isAddVideoFile && engine()->isPlaying();
    if (m_isAddVideoFile && !m_isTSvideo)
        m_platform->pause();
}

void VideoViewController::sliderValueChanged() {
    // Only the user moves the knob with its signals on: the clock sets it with them blocked. While the knob
    // is held the engine seeks at most every kDragSeekMs, so the knob keeps up with the mouse.
    if (m_timeSlider->isSliderDown()) {
        m_currentTimeField->setText(timeText(duration() * m_timeSlider->value() / kSliderSteps));
        if (!m_dragSeek.isActive())
            m_dragSeek.start();
        return;
    }
    VidePlaySlider();
}

void VideoViewController::sliderReleased() {
    resetShowTimerTime();
    m_dragSeek.stop();
    if (!m_isAddVideoFile || !engine()->hasFile())
        return;
    VidePlaySlider(); // where the knob was let go
    if (m_playingBeforeDrag)
        engine()->play();
    else
        engine()->pause();
    m_playingBeforeDrag = false;
}

void VideoViewController::clickVoiceBtn() {
    resetShowTimerTime();
    auto* voice = new VoiceViewController;
    connect(voice, &VoiceViewController::userChangeVolume, this, &VideoViewController::userChangeVolume);
    auto* popover = new PopoverWindow(voice, true, this);
    m_popover = popover;
    popover->showNextTo(m_voiceBtn);
}

void VideoViewController::showVolume(double volume) {
    m_controlView->showVolume(volume);
}

void VideoViewController::userChangeVolume(double volume) {
    showVolume(volume);
    engine()->userChangeVolume(volume);
}

void VideoViewController::playSpeedChange() {
    resetShowTimerTime();
    auto* speed = new SpeedPlayerViewController;
    speed->markRate(m_currentRate); // the speed in force
    connect(speed, &SpeedPlayerViewController::currentSelectPlaySpeed, this,
            &VideoViewController::currentSelectPlaySpeed);
    auto* popover = new PopoverWindow(speed, true, this);
    m_popover = popover;
    popover->showNextTo(m_playSpeedButton);
}

// A choice in the popover is made: the popover goes away.
void VideoViewController::currentSelectPlaySpeed(double rate, const QString&) {
    applyRate(rate);
    if (m_popover)
        m_popover->close();
}

void VideoViewController::applyRate(double rate) {
    m_controlView->showRate(rate);
    engine()->setRate(static_cast<float>(rate));
    m_currentRate = rate;
    SpeedPlayerViewController::storeChoice(SpeedPlayerViewController::tagForRate(rate));
}

// The keys' changes are said over the picture: the controls they change may be out of sight (in full
// screen, or with the focus elsewhere).
void VideoViewController::stepRate(int direction) {
    applyRate(direction == 0 ? 1.0 : SpeedPlayerViewController::steppedRate(m_currentRate, direction));
    showNotice(
        tr("Speed %1")
            .arg(QString::fromStdString(NumberText::formatShortest(m_currentRate)) + QStringLiteral("×")));
}

void VideoViewController::changeVolumeBy(double step) {
    applyVolume(std::clamp(SettingsStore::shared().floatValue(SettingsKeys::kVolume) + step, 0.0, 1.0));
    showVolumeNotice();
}

void VideoViewController::toggleMute() {
    const double volume = SettingsStore::shared().floatValue(SettingsKeys::kVolume);
    if (volume > 0) {
        m_volumeBeforeMute = volume;
        applyVolume(0);
    } else {
        applyVolume(m_volumeBeforeMute > 0 ? m_volumeBeforeMute : kUnmuteVolume);
    }
    showVolumeNotice();
}

void VideoViewController::showVolumeNotice() {
    const auto percent =
        static_cast<int>(std::lround(SettingsStore::shared().floatValue(SettingsKeys::kVolume) * 100));
    showNotice(percent == 0 ? tr("Muted") : tr("Volume %1%").arg(QString::number(percent)));
}

void VideoViewController::applyVolume(double volume) {
    // Rounded to hundredths, so that steps up and down come back to the same figures.
    const double stored = std::round(volume * 100) / 100;
    SettingsStore::shared().setValue(SettingsKeys::kVolume, static_cast<float>(stored));
    showVolume(stored);
    engine()->setVolume(stored);
}

void VideoViewController::toggleRepeat() {
    m_loopButton->click(); // the button shows it and sets the play mode
}

void VideoViewController::filesListSortPlay() {
    resetShowTimerTime();
    AppManager::sharedManager().setPlayType(m_loopButton->isChecked() ? 1 : 0);
}

void VideoViewController::helps() {
    if (m_helpDialog->isHidden()) {
        m_settingsDialog->hide();
        m_helpDialog->setStyleSheet("background: gray;");
        m_helpDialog->adjustSize();
        m_helpDialog->move((width() - m_helpDialog->width()) / 2, (height() - m_helpDialog->height()) / 2);
        m_helpDialog->raise();
        m_helpDialog->show();
    } else {
        m_helpDialog->hide();
    }
}

void VideoViewController::settings() {
    if (m_settingsDialog->isHidden()) {
        m_helpDialog->hide();
        m_settingsDialog->setStyleSheet("background: gray;");
        m_settingsDialog->adjustSize();
        m_settingsDialog->move((width() - m_settingsDialog->width()) / 2,
                               (height() - m_settingsDialog->height()) / 2);
        m_settingsDialog->raise();
        m_settingsDialog->show();
    } else {
        m_settingsDialog->hide();
    }
}

// The view's own full screen and the auto-hiding bar.

void VideoViewController::resetShowTimerTime() {
    m_controlView->nudge();
}

void VideoViewController::FullScreen() {
    resetShowTimerTime();
    if (!m_isOtherOne)
        enterFullScreen();
    else
        leaveFullScreen();
}

void VideoViewController::enterFullScreen() {
    m_isOtherOne = true;
    m_fullButton->setChecked(true);
    m_homeContainer = parentWidget();
    // The controls Tab reaches just before and after the view and its bar (the chain also holds widgets
    // that never take the focus, such as a list's scroll bars), to put them back between them.
    const auto tabStop = [this](QWidget* w) {
        return w != this && !isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible();
    };
    m_tabBefore = previousInFocusChain();
    while (m_tabBefore && m_tabBefore != this && !tabStop(m_tabBefore))
        m_tabBefore = m_tabBefore->previousInFocusChain();
    m_tabAfter = nextInFocusChain();
    while (m_tabAfter && m_tabAfter != this && !tabStop(m_tabAfter))
        m_tabAfter = m_tabAfter->nextInFocusChain();
    if (m_tabBefore == this)
        m_tabBefore = nullptr;
    if (m_tabAfter == this)
        m_tabAfter = nullptr;
    layout()->removeWidget(m_controlView);
    setParent(nullptr, Qt::Window);
    showFullScreen();
    placeBarOverPicture();
    m_controlView->startAutoHide();
    if (!m_mouseMonitor) {
        qApp->installEventFilter(this);
        m_mouseMonitor = true;
    }
    setMouseTracking(true);
    m_containerView->setMouseTracking(true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    setButtonSpacing((screen ? screen->geometry().width() : width()) * kSpacingFactor);
    setFocus();
}

void VideoViewController::leaveFullScreen() {
    m_isOtherOne = false;
    m_fullButton->setChecked(false);
    setButtonSpacing(m_spacingNum);
    static_cast<QBoxLayout*>(layout())->addWidget(m_controlView);
    if (m_homeContainer) {
        setParent(m_homeContainer, Qt::Widget);
        if (QLayout* layout = m_homeContainer->layout())
            layout->addWidget(this);
        show();
        // Back in the window's Tab order where it was, with the bar's controls after it.
        if (m_tabBefore)
            setTabOrder(m_tabBefore, this);
        QWidget* last = orderBarTabs();
        if (m_tabAfter && m_tabAfter != m_tabBefore)
            setTabOrder(last, m_tabAfter);
        // The full-screen window that had the focus is gone with it: the main window takes the focus back,
        // so that keys, Tab and clicks work in it at once.
        window()->raise();
        window()->activateWindow();
        // The window system may already have given it the focus when the full-screen window went, and then
        // tells nobody: Qt is told here.
        QApplication::setActiveWindow(window());
        setFocus(Qt::OtherFocusReason);
    } else {
        showNormal();
    }
    if (m_mouseMonitor) {
        qApp->removeEventFilter(this);
        m_mouseMonitor = false;
    }
    m_controlView->stopAutoHide();
}

bool VideoViewController::eventFilter(QObject* watched, QEvent* event) {
    if (m_isOtherOne && event->type() == QEvent::MouseMove)
        m_controlView->startAutoHide(); // and the event goes on
    return QWidget::eventFilter(watched, event);
}

void VideoViewController::setButtonSpacing(double spacing) {
    m_controlView->setButtonSpacing(spacing);
}

int VideoViewController::buttonSpacing() const {
    return m_controlView->buttonSpacing();
}

void VideoViewController::imageWillChangSize(const QSize& size) {
    m_spacingNum = size.width() * kSpacingFactor;
    if (!m_isOtherOne)
        setButtonSpacing(m_spacingNum);
}

void VideoViewController::keyDown(QKeyEvent* event) {
    if (event->text() == " ")
        execPlayOrPause();
    if (event->key() == Qt::Key_Escape) {
        setButtonSpacing(m_spacingNum);
        if (m_isOtherOne)
            leaveFullScreen();
    }
}

void VideoViewController::keyPressEvent(QKeyEvent* event) {
    keyDown(event);
    event->accept(); // keys end here
}

// Quick presses add up: each one goes on from the target of the last, which the clock reports at once,
// not from the place the engine last reported. A paused file stays paused.
void VideoViewController::seekRelative(double seconds) {
    if (!m_isAddVideoFile || !engine()->hasFile())
        return;
    const double target = std::clamp(position() + seconds, 0.0, std::max(0.0, duration()));
    seekKeepingState(target, !engine()->isPlaying());
}

void VideoViewController::playAdjacentFile(bool next) {
    videoEndDelegate.playNext(next);
}

void VideoViewController::toggleVideoFullScreen() {
    FullScreen();
}

void VideoViewController::togglePlayPause() {
    playOrPause();
}

void VideoViewController::addPlaybackActions(const QList<QAction*>& actions) {
    addActions(actions);
}

void VideoViewController::saveSnapshot() {
    if (!m_url || !engine()->hasFile())
        return;
    const QImage frame =
        m_isTSvideo ? m_vlc->surface()->currentFrame() : m_platform->surface()->currentImage();
    if (frame.isNull()) {
        showNotice(tr("There is no picture to save yet."));
        return;
    }
    const double seconds = currentTime();
    const QVariant caption = SettingsStore::shared().value(SettingsKeys::kSnapshotCaption);
    const bool withCaption = !caption.isValid() || caption.toBool();
    const QImage image = FrameSnapshot::captioned(
        frame, withCaption ? SnapshotCaption::lines(MyCache::fileKey(*m_url), seconds) : QStringList());
    const QString folder = m_snapshotFolder.isEmpty() ? FrameSnapshot::defaultFolder() : m_snapshotFolder;
    const QString path = FrameSnapshot::freePath(folder, m_url->fileName(), seconds);
    QString problem;
    if (FrameSnapshot::save(image, path, &problem)) {
        qCInfo(lcKestrun).noquote() << "Snapshot saved to" << path;
        showNotice(tr("Snapshot saved to %1").arg(QDir::toNativeSeparators(path)));
    } else {
        qWarning().noquote() << "Snapshot could not be saved to" << path << ":" << problem;
        showNotice(
            tr("The snapshot could not be saved to %1 (%2).").arg(QDir::toNativeSeparators(path), problem));
    }
}

void VideoViewController::showNotice(const QString& text) {
    m_noticeLabel->setText(text);
    m_noticeLabel->adjustSize();
    placeNotice();
    m_noticeLabel->show();
    m_noticeLabel->raise();
    m_noticeTimer->start();
}

void VideoViewController::placeNotice() {
    // One line when it fits (padding included), wrapped to the view's width when not.
    const int natural = m_noticeLabel->fontMetrics().horizontalAdvance(m_noticeLabel->text()) + 24;
    const int width = std::min(natural, this->width() - 24);
    m_noticeLabel->setGeometry(12, 12, std::max(0, width), m_noticeLabel->heightForWidth(std::max(1, width)));
}

// In full screen the bar lies over the bottom of the picture, which keeps its size while the bar comes
// and goes.
void VideoViewController::placeBarOverPicture() {
    const int height = m_controlView->sizeHint().height();
    m_controlView->setGeometry(0, this->height() - height, width(), height);
    m_controlView->raise();
}

void VideoViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_noticeLabel && m_noticeLabel->isVisible())
        placeNotice();
    if (m_isOtherOne)
        placeBarOverPicture();
}
