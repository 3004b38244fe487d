#include "VideoViewController.h"
#include "KestrunLog.h"

#include "AppManager.h"
#include "AppResources.h"
#include "ChannelArea.h"
#include "CompanionDecoder.h"
#include "CompanionPlayers.h"
#include "DrivingEventStyle.h"
#include "EventNavigator.h"
#include "FrameSnapshot.h"
#include "FrameStepper.h"
#include "HelpSettingsPanels.h"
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
#include "PlayListTrips.h"
#include "RowChannels.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SnapshotCaption.h"
#include "SpeedPlayerViewController.h"
#include "TimeFormatUtils.h"
#include "TransportBar.h"
#include "TripBar.h"
#include "TripTimeline.h"
#include "UnplayableFiles.h"
#include "VideoFullScreen.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QScreen>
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

    m_session = new PlaybackSession(this); // first: its engines go before the pictures they draw in
    connectSession();
    m_stepper = new FrameStepper(m_session, this);
    m_tripBar = new TripBar(this);
    // Before the picture area too: the companions take their surfaces out of it first.
    m_companions = new CompanionPlayers({[this]() -> std::optional<double> {
                                             if (!m_session->hasFile())
                                                 return std::nullopt;
                                             if (isTSvideo())
                                                 return currentTime();
                                             return m_stepper->shownFrameTime();
                                         },
                                         [this] {
                                             return m_session->hasFile() && engine()->isPlaying();
                                         }},
                                        this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_containerView = new ChannelArea(this);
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
    m_containerView->addMainLayer(m_logoImage);
    for (PlaybackEngine* engine :
         {static_cast<PlaybackEngine*>(platformEngine()), static_cast<PlaybackEngine*>(vlcEngine())}) {
        m_containerView->addMainLayer(engine->videoSurface());
        engine->videoSurface()->hide();
    }
    m_containerView->setMode(storedCameraLayout());
    root->addWidget(m_containerView, 1);
    buildTransportBar();
    m_controlView->setTripAction(m_tripBar->action());
    addAction(m_tripBar->action()); // T, also in the view's own full screen
    connect(m_tripBar, &TripBar::changed, this, &VideoViewController::showTripBar);
    // The points are seconds of the trip or of the clip, by the bar: they go when it changes.
    connect(m_tripBar->action(), &QAction::toggled, m_incidents, &IncidentController::clearPoints);
    root->addWidget(m_controlView);
    m_panels = new HelpSettingsPanels(this);
    m_fullScreen = new VideoFullScreen(this, m_containerView, m_controlView);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(NotificationNames::kImageChange, this,
                       [this](const QVariant& size) { imageWillChangSize(size.toSize()); });
    center.addObserver(NotificationNames::kWindowFullChange, this,
                       [](const QVariant&) { qCInfo(lcKestrun) << "windowFullScreenChange"; });
    center.addObserver(NotificationNames::kWindowDidExitFullScreen, this, [](const QVariant&) {});
    for (const char* name : {NotificationNames::kEventThresholds, NotificationNames::kSelectSpeed})
        center.addObserver(name, this, [this](const QVariant&) { showEventMarks(); });

    AppLinks::shared().registerVideoVC(this);
}

VideoViewController::~VideoViewController() = default;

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
    m_controlView->showVolume(SettingsStore::shared().floatValue(SettingsKeys::kVolume));
    m_controlView->setButtonSpacing(m_spacingNum);

    connect(m_timeSlider, &QSlider::sliderPressed, this, &VideoViewController::sliderPressed);
    m_dragSeek.setSingleShot(true);
    m_dragSeek.setInterval(kDragSeekMs);
    // The platform engine follows the knob while it is dragged. The VLC engine seeks once, where the knob is
    // let go: its exact seeks take up to the decoding of a group of pictures each, so seeks made while
    // dragging pile up and the picture and the knob trail behind the mouse.
    connect(&m_dragSeek, &QTimer::timeout, this, [this] {
        if (m_timeSlider->isSliderDown() && !isTSvideo())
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
    connect(m_controlView->helpButton(), &QToolButton::clicked, this, &VideoViewController::helps);
    connect(m_controlView->settingsButton(), &QToolButton::clicked, this, &VideoViewController::settings);
    m_controlView->helpButton()->hide();
    m_controlView->settingsButton()->hide();
    connect(m_controlView, &TransportBar::volumeChanged, this, &VideoViewController::userChangeVolume);
    connect(m_controlView, &TransportBar::rateChosen, this, &VideoViewController::applyRate);
    orderBarTabs();
}

QWidget* VideoViewController::orderBarTabs() {
    return m_controlView->orderTabs(this);
}

bool VideoViewController::implementsOperation(Operation) const {
    return false; // it drives the others; nobody calls it through the interface
}

void VideoViewController::connectSession() {
    connect(m_session, &PlaybackSession::started, this, &VideoViewController::engineStarted);
    connect(m_session, &PlaybackSession::durationChanged, this, &VideoViewController::engineDurationChanged);
    connect(m_session, &PlaybackSession::failed, this, &VideoViewController::engineFailed);
    connect(m_session, &PlaybackSession::itemFailed, this, [this] { m_playButton->setEnabled(false); });
    connect(m_session, &PlaybackSession::noVideoTrack, this, &VideoViewController::noVideoTrack);
    connect(m_session, &PlaybackSession::timeReported, this, [this](double t) {
        reportTime(t);
        if (const std::optional<QUrl> url = activeUrl())
            m_tripBar->followListChanges(MyCache::fileKey(*url));
        showTime(t);
        prepareNextClip(t);
    });
    connect(m_session, &PlaybackSession::jumped, this, [this](double landed, double asked) {
        reportTime(landed);
        showTime(landed);
        m_currentTimeField->setText(timeText(barSeconds(asked)));
    });
    connect(m_session, &PlaybackSession::ended, this, &VideoViewController::reportEnd);
    connect(m_session, &PlaybackSession::playingChanged, this,
            [this](bool playing) { setPlayPicture(playing); });
}

PlaybackEngine* VideoViewController::engine() const {
    return m_session->engine();
}

std::optional<QUrl> VideoViewController::activeUrl() const {
    return m_session->url();
}

bool VideoViewController::isTSvideo() const {
    return m_session->isTS();
}

bool VideoViewController::isAddVideoFile() const {
    return m_session->isOpen();
}

double VideoViewController::currentRate() const {
    return m_session->rate();
}

PlatformEngine* VideoViewController::platformEngine() const {
    return m_session->platformEngine();
}

VlcEngine* VideoViewController::vlcEngine() const {
    return m_session->vlcEngine();
}

QFrame* VideoViewController::helpDialog() const {
    return m_panels->helpDialog();
}

QFrame* VideoViewController::settingsDialog() const {
    return m_panels->settingsDialog();
}

QWidget* VideoViewController::openPopover() const {
    return m_controlView->openPopover();
}

bool VideoViewController::isOtherOne() const {
    return m_fullScreen->isActive();
}

void VideoViewController::initAssetData(const QUrl& url) {
    if (url.isEmpty())
        return;
    const QString key = MyCache::fileKey(url);
    // While the bar spans a trip, its in and out points stay from clip to clip of the trip.
    const bool sameTrip = m_tripBar->spansTrip() && m_tripBar->timeline().indexOf(key) >= 0;
    clearDelegate.playNext(true);
    m_logoImage->hide();
    gpsDelegate.dataLogicProcessOfViodePath(key);
    gpsInfoDelegate.dataLogicProcessOfViodePath(key);
    speedDelegate.dataLogicProcessOfViodePath(key);

    m_timeSlider->setMarks({});
    if (!sameTrip) {
        m_incidents->clearPoints();
        m_timeSlider->setInOut(std::nullopt, std::nullopt);
    }
    m_openedByList = m_listAdvancing;
    m_heldTripOpen.reset();
    if (m_session->open(url, m_session->rate(), std::exchange(m_nextStart, std::nullopt))) {
        openCompanions(key);
    } else {
        m_companions->close();
        m_containerView->setCompanions({});
    }
    m_tripBar->follow(key);
}

// The other cameras of the row's moment play beside the main picture.
void VideoViewController::openCompanions(const QString& key) {
    QList<QUrl> files;
    m_companionChannels.clear();
    if (const auto list = MyCache::playList()) {
        for (const PlayListEntry& entry : *list) {
            if (entry.path() == key) {
                for (const RowChannels::Companion& companion : RowChannels::companionsOf(entry)) {
                    files << QUrl(companion.key);
                    m_companionChannels << companion.channel;
                }
                break;
            }
        }
    }
    // The main picture's frame times as the companions' decoders and the frame steps count them.
    const QByteArray mainPath = MediaTrackReader::localPath(QUrl(key));
    m_stepper->reset(isTSvideo() ? 0.0 : CompanionDecoder::presentationLead(mainPath),
                     CompanionDecoder::frameLength(mainPath));
    m_companions->open(files);
    m_containerView->setCompanions(m_companions->surfaces());
}

ChannelLayout::Mode VideoViewController::storedCameraLayout() {
    const QString stored = SettingsStore::shared().value(SettingsKeys::kCameraLayout).toString();
    if (stored == QLatin1String("side"))
        return ChannelLayout::Mode::SideBySide;
    if (stored == QLatin1String("hidden"))
        return ChannelLayout::Mode::Hidden;
    return ChannelLayout::Mode::PictureInPicture;
}

void VideoViewController::cycleCameraLayout() {
    const ChannelLayout::Mode mode = ChannelLayout::next(m_containerView->mode());
    m_containerView->setMode(mode);
    const char* names[] = {"pip", "side", "hidden"};
    SettingsStore::shared().setValue(SettingsKeys::kCameraLayout, QString::fromLatin1(names[int(mode)]));
    if (m_containerView->companionCount() == 0)
        showNotice(tr("This clip has no other camera."));
    else
        showNotice(mode == ChannelLayout::Mode::PictureInPicture ? tr("Cameras: picture in picture")
                   : mode == ChannelLayout::Mode::SideBySide     ? tr("Cameras: side by side")
                                                                 : tr("Cameras: main picture only"));
}

void VideoViewController::engineStarted(double seconds) {
    if (m_heldTripOpen) { // on a later turn: never inside the engine's own signal
        QTimer::singleShot(0, this, [this] {
            if (const std::optional<HeldOpen> held = std::exchange(m_heldTripOpen, std::nullopt))
                openFileAt(held->key, held->second, held->paused);
        });
    }
    if (const std::optional<QUrl> url = activeUrl())
        UnplayableFiles::shared().setUnplayable(MyCache::fileKey(*url), false);
    m_playButton->setEnabled(true);
    m_tripBar->setPlayingLength(seconds);
    m_totalTimeField->setText(timeText(barLength(seconds)));
    reportDuration(seconds);
}

void VideoViewController::engineDurationChanged(double seconds) {
    m_tripBar->setPlayingLength(seconds);
    m_totalTimeField->setText(timeText(barLength(seconds)));
    reportDuration(seconds);
    // A place shown before the length was known (the VLC engine learns it after the start, when a file
    // opened at a second is already there) gets its knob on the bar now.
    if (!m_timeSlider->isSliderDown() && duration() > 0) {
        const QSignalBlocker block(m_timeSlider);
        m_timeSlider->setValue(
            qRound(std::clamp(barSeconds(position()) / barLength(duration()), 0.0, 1.0) * kSliderSteps));
    }
}

// While the bar spans a trip: the trip's second of a second of the playing clip, and the trip's length;
// else the clip's own.
double VideoViewController::barSeconds(double clipSeconds) const {
    return m_tripBar->spansTrip() ? m_tripBar->timeline().tripSecond({m_tripBar->playing(), clipSeconds})
                                  : clipSeconds;
}

double VideoViewController::barLength(double clipLength) const {
    return m_tripBar->spansTrip() ? m_tripBar->timeline().total() : clipLength;
}

// The next clip of the trip is made ready some seconds before this one ends: the change shows no gap.
void VideoViewController::prepareNextClip(double seconds) {
    const int next = m_tripBar->playing() + 1;
    if (next <= 0 || next >= m_tripBar->timeline().count() || duration() - seconds > kPrepareAheadSeconds ||
        AppManager::sharedManager().playType() != 0) // repeat plays this clip again
        return;
    m_session->prepare(QUrl(m_tripBar->timeline().clips()[next].key));
}

// The trip was laid out again (another clip, a length read, the bar turned on or off): its ticks, its
// length, the place, the marks and the points.
void VideoViewController::showTripBar() {
    m_timeSlider->setTicks(m_tripBar->spansTrip() ? m_tripBar->timeline().boundaryFractions()
                                                  : QList<double>{});
    if (isAddVideoFile()) {
        m_totalTimeField->setText(timeText(barLength(m_session->reportedDuration())));
        showTime(position());
    }
    showEventMarks();
    showInOut();
}

// A press, drag or release on the bar that spans a trip, in another clip than the one that plays: that
// clip opens at the knob's second (paused or playing), and true is returned.
bool VideoViewController::openClipAtKnob(bool paused) {
    if (!m_tripBar->spansTrip())
        return false;
    const TripTimeline& line = m_tripBar->timeline();
    const TripTimeline::Place place =
        line.placeAt(line.total() * m_timeSlider->value() / double(kSliderSteps));
    if (place.clip == m_tripBar->playing())
        return false;
    openInTrip(line.clips()[place.clip].key, place.second, paused);
    return true;
}

bool VideoViewController::knobInOtherClip() const {
    if (!m_tripBar->spansTrip())
        return false;
    const TripTimeline& line = m_tripBar->timeline();
    return line.placeAt(line.total() * m_timeSlider->value() / double(kSliderSteps)).clip !=
           m_tripBar->playing();
}

// Another clip of the trip: opened now, or, while the clip opened last has not started yet, once it has:
// quick clicks and presses open only the last place asked for, and no pile of players starts at once.
void VideoViewController::openInTrip(QString key, double second, bool paused) {
    if (m_session->isOpen() && !m_session->hasStarted()) {
        m_heldTripOpen = HeldOpen{key, second, paused};
        const int clip = m_tripBar->timeline().indexOf(key);
        if (clip >= 0)
            m_currentTimeField->setText(timeText(m_tripBar->timeline().tripSecond({clip, second})));
        return;
    }
    m_heldTripOpen.reset();
    openFileAt(key, second, paused);
}

// The second of the playing clip the knob stands for (its end when the knob is in another clip).
double VideoViewController::knobSeconds() const {
    const double fraction = static_cast<float>(m_timeSlider->value()) / kSliderSteps;
    if (!m_tripBar->spansTrip())
        return duration() * fraction;
    const TripTimeline& line = m_tripBar->timeline();
    return line.placeAt(line.total() * fraction).second;
}

int VideoViewController::alertKindFor(int engineKind) const {
    const std::optional<QUrl> url = activeUrl();
    if (!url || !url->isLocalFile())
        return engineKind;
    const QByteArray path = MediaTrackReader::localPath(*url);
    if (!MediaTrackReader::exists(path))
        return PlaybackEngine::MissingFile;
    // A file whose container cannot be read is damaged; one that reads but does not play is in a format
    // the engine does not support.
    return MediaTrackReader::tracks(path).empty() ? PlaybackEngine::DamagedFile
                                                  : PlaybackEngine::UnsupportedFormat;
}

void VideoViewController::engineFailed(int kind) {
    m_heldTripOpen.reset();
    const int alertKind = alertKindFor(kind);
    if (const std::optional<QUrl> url = activeUrl())
        UnplayableFiles::shared().setUnplayable(MyCache::fileKey(*url), true);
    // Nothing of the file before stays on the panels as if it were this one's.
    reportDuration(0);
    if (m_openedByList)
        skipUnplayable(alertKind);
    else
        playFaire(alertKind); // the user chose it: the alert says why nothing plays
}

void VideoViewController::skipUnplayable(int kind) {
    const std::optional<QUrl> url = activeUrl();
    const QString name = url ? url->fileName() : QString();
    const QString reason = failureText(kind);
    qCInfo(lcKestrun).noquote() << "skipped" << name << reason;
    m_logoImage->show();
    showNotice(tr("%1 could not be played: %2").arg(name, reason));
    // The next row, once: a list of such files ends at its last row (and repeat does not try one again).
    const QScopedValueRollback<bool> advancing(m_listAdvancing, true);
    videoEndDelegate.playNext(m_advanceForward);
}

// The seek bar and the elapsed time at `t` (the knob stays where the user holds it).
void VideoViewController::showTime(double t) {
    const double total = barLength(duration());
    const double at = barSeconds(t);
    const double fraction = total > 0 ? std::clamp(at / total, 0.0, 1.0) : 0;
    if (!m_timeSlider->isSliderDown()) {
        const QSignalBlocker block(m_timeSlider);
        m_timeSlider->setValue(
            qRound((isTSvideo() ? static_cast<float>(fraction) : fraction) * kSliderSteps));
    }
    m_currentTimeField->setText(timeText(at));
}

void VideoViewController::showEventMarks() {
    QList<MyCustomSlider::Mark> marks;
    if (m_tripBar->spansTrip()) { // every clip's
        const TripTimeline& line = m_tripBar->timeline();
        for (int clip = 0; clip < line.count() && line.total() > 0; ++clip) {
            const auto events = MyCache::drivingEvents(line.clips()[clip].key);
            for (const DrivingEvent& event : events ? *events : std::vector<DrivingEvent>{})
                marks << MyCustomSlider::Mark{line.tripSecond({clip, double(event.second)}) / line.total(),
                                              DrivingEventStyle::colour(event.kind),
                                              DrivingEventStyle::tooltip(event)};
        }
        m_timeSlider->setMarks(marks);
        return;
    }
    const double length = m_session->reportedDuration();
    const std::optional<QUrl> url = activeUrl();
    const auto events = url && length > 0 ? MyCache::drivingEvents(MyCache::fileKey(*url)) : nullptr;
    for (const DrivingEvent& event : events ? *events : std::vector<DrivingEvent>{})
        marks << MyCustomSlider::Mark{std::min(1.0, double(event.second) / length),
                                      DrivingEventStyle::colour(event.kind),
                                      DrivingEventStyle::tooltip(event)};
    m_timeSlider->setMarks(marks);
}

void VideoViewController::jumpToEvent(bool next) {
    const std::optional<QUrl> url = activeUrl();
    if (!url || !isAddVideoFile())
        return;
    const QString key = MyCache::fileKey(*url);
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
    const bool paused = !m_session->playsForTheUser();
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

void VideoViewController::openFileAt(QString key, double second, bool paused) {
    if (const std::optional<QUrl> url = activeUrl();
        url && isAddVideoFile() && MyCache::fileKey(*url) == key) {
        setCurrentTime(second);
        return;
    }
    close();
    m_nextStart =
        PlaybackSession::Start{second, paused}; // taken by the open, applied once the engine has started
    initAssetData(QUrl(key));
    if (PlayListControl* playlist = AppLinks::shared().playlistVC())
        playlist->followPlayingFile(key);
    if (AppController* app = AppLinks::shared().appController())
        app->activeCurrentPlayFile(key);
}

double VideoViewController::position() const {
    return m_session->position();
}

void VideoViewController::seekKeepingState(double seconds, bool paused) {
    m_session->seekKeepingState(seconds, paused);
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
    if (isAddVideoFile())
        m_incidents->setInPoint(barSeconds(currentTime()));
}

void VideoViewController::setOutPoint() {
    if (isAddVideoFile())
        m_incidents->setOutPoint(barSeconds(currentTime()));
}

void VideoViewController::showInOut() {
    const auto [in, out] = m_incidents->fractions(barLength(m_session->reportedDuration()));
    m_timeSlider->setInOut(in, out);
}

void VideoViewController::saveClip() {
    const std::optional<QUrl> url = activeUrl();
    if (!url || !isAddVideoFile())
        return;
    QList<IncidentController::Companion> companions;
    for (int i = 0; i < m_companions->count(); ++i)
        companions.append({m_companions->file(i), m_companionChannels.value(i)});
    if (m_tripBar->spansTrip() && (inPoint() || outPoint())) {
        // Points on the trip's bar: the part between them, in one clip or over several.
        const TripTimeline& line = m_tripBar->timeline();
        const auto [from, to] =
            IncidentController::range(barSeconds(currentTime()), line.total(), inPoint(), outPoint());
        const TripTimeline::Place first = line.placeAt(from);
        const TripTimeline::Place last = line.placeBefore(to);
        if (first.clip != last.clip) {
            saveTripPart(first, last);
        } else if (first.clip == m_tripBar->playing()) {
            m_incidents->saveClipPart(*url, isTSvideo(), {first.second, last.second}, companions);
        } else {
            m_incidents->saveClipPart(QUrl(line.clips()[first.clip].key), isTSvideo(),
                                      {first.second, last.second});
        }
        return;
    }
    m_incidents->saveClip(*url, isTSvideo(), currentTime(), duration(), companions);
}

// The trip's clips from one place to another as one file.
void VideoViewController::saveTripPart(const TripTimeline::Place& first, const TripTimeline::Place& last) {
    const TripTimeline& line = m_tripBar->timeline();
    QStringList clips;
    for (int clip = first.clip; clip <= last.clip; ++clip)
        clips << QFile::decodeName(MyCache::localPathBytes(line.clips()[clip].key));
    m_incidents->saveTrip(clips, first.second, last.second);
}

// The clips of the playing clip's trip, whole, one after the other.
void VideoViewController::saveTrip() {
    const std::optional<QUrl> url = activeUrl();
    const auto list = MyCache::playList();
    if (!url || !list)
        return;
    if (m_tripBar->spansTrip() && (inPoint() || outPoint())) { // the part between the points
        const TripTimeline& line = m_tripBar->timeline();
        const auto [from, to] =
            IncidentController::range(barSeconds(currentTime()), line.total(), inPoint(), outPoint());
        saveTripPart(line.placeAt(from), line.placeBefore(to));
        return;
    }
    const QString key = MyCache::fileKey(*url);
    std::optional<std::size_t> row;
    for (std::size_t i = 0; i < list->size() && !row; ++i) {
        if ((*list)[i].path() == key)
            row = i;
    }
    const std::optional<PlayListTrips::Trip> trip =
        row ? PlayListTrips::tripOf(PlayListTrips::group(PlayListTrips::clipsOf(*list)), *row) : std::nullopt;
    if (!trip) {
        showNotice(tr("This clip is not part of a trip."));
        return;
    }
    QStringList clips;
    for (std::size_t i = trip->firstRow; i <= trip->lastRow; ++i) {
        if (const std::optional<QString> path = (*list)[i].path())
            clips << QFile::decodeName(MyCache::localPathBytes(*path));
    }
    m_incidents->saveTrip(clips);
}

void VideoViewController::saveTripOf(const QStringList& keys) {
    QStringList clips;
    for (const QString& key : keys)
        clips << QFile::decodeName(MyCache::localPathBytes(key));
    if (!clips.isEmpty())
        m_incidents->saveTrip(clips);
}

QAction* VideoViewController::tripTimelineAction() {
    return m_tripBar->action();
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
    m_advanceForward = true;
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
    m_session->seek(seconds);
}

void VideoViewController::execPlayOrPause() {
    // Nothing opened yet, or the file that played was closed (removed from the list, the list cleared):
    // play means the list's marked row.
    if (!activeUrl()) {
        if (PlayListControl* list = AppLinks::shared().playlistVC())
            list->playMarkedRow();
        return;
    }
    m_session->playOrPause();
}

void VideoViewController::openFilePause() {
    engine()->pause();
}

void VideoViewController::close() {
    // The other cameras' pictures stay for a clip opened on this same turn (the next one of a drive: they
    // show their last frame until its first); with no file open by the next turn, they go.
    QTimer::singleShot(0, this, [this] {
        if (!m_session->hasFile()) {
            m_companions->close();
            m_containerView->setCompanions({});
        }
    });
    // Both engines, whatever state the last file left them in (an engine that failed is still reset).
    if (m_session->close()) {
        m_currentTimeField->setText(timeText(0));
        m_totalTimeField->setText(timeText(0));
        const QSignalBlocker block(m_timeSlider);
        m_timeSlider->setValue(0);
    }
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
    m_tripBar->clear();
}

void VideoViewController::playFaire(int kind) {
    m_logoImage->show();
    auto* alert = new QMessageBox(QMessageBox::Warning, AppResources::displayName(), failureText(kind),
                                  QMessageBox::NoButton, window());
    if (const std::optional<QUrl> url = activeUrl())
        alert->setInformativeText(url->isLocalFile() ? QDir::toNativeSeparators(url->toLocalFile())
                                                     : url->toDisplayString());
    PlainMessageBox::makePlain(alert); // the path as it is, whatever the name holds
    alert->addButton(AppResources::localized("Alert_Sure"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal); // a sheet on the window; the application keeps running
    alert->open();
    emit alertShown(kind);
}

void VideoViewController::setPlayPicture(bool playing) {
    m_controlView->showPlaying(playing);
    emit playingShown(playing);
}

// Transport actions.

void VideoViewController::playOrPause() {
    resetShowTimerTime();
    qCInfo(lcKestrun) << "playButton" << (engine()->isPlaying() ? "pause" : "play");
    execPlayOrPause();
}

void VideoViewController::lastFile() {
    resetShowTimerTime();
    playAdjacentFile(false);
}

void VideoViewController::nextFile() {
    resetShowTimerTime();
    playAdjacentFile(true);
}

// The knob moved by the user: pressed on the bar, dragged, or turned with the wheel. The file seeks to the
// knob; a held knob keeps the platform engine paused so the picture follows it, and after the seek the file
// goes on as it was before (a paused file stays paused).
void VideoViewController::VidePlaySlider() {
    resetShowTimerTime();
    if (!m_session->hasFile())
        return;
    const bool held = m_timeSlider->isSliderDown();
    const bool wasPlaying = held ? m_playingBeforeDrag : engine()->isPlaying();
    // On a trip's bar, another clip opens where the knob is let go (the wheel and the keys on the bar
    // too); while it is held there, only the time follows it.
    if (held ? knobInOtherClip() : openClipAtKnob(!wasPlaying))
        return;
    if (!isTSvideo() && held)
        platformEngine()->pause();
    if (isTSvideo() && !held && !wasPlaying)
        vlcEngine()->keepPausedOnNextSeek(); // the VLC engine plays on after a jump otherwise
    m_heldTripOpen.reset();                  // the place asked for last is in this clip
    setCurrentTime(knobSeconds());
    if (!held && !wasPlaying)
        engine()->pause();
}

void VideoViewController::sliderPressed() {
    resetShowTimerTime();
    m_playingBeforeDrag = isAddVideoFile() && m_session->playsForTheUser();
    if (isAddVideoFile() && !isTSvideo())
        platformEngine()->pause();
}

void VideoViewController::sliderValueChanged() {
    // Only the user moves the knob with its signals on: the clock sets it with them blocked. While the knob
    // is held the engine seeks at most every kDragSeekMs, so the knob keeps up with the mouse.
    if (m_timeSlider->isSliderDown()) {
        m_currentTimeField->setText(timeText(barLength(duration()) * m_timeSlider->value() / kSliderSteps));
        if (!m_dragSeek.isActive())
            m_dragSeek.start();
        return;
    }
    VidePlaySlider();
}

void VideoViewController::sliderReleased() {
    resetShowTimerTime();
    m_dragSeek.stop();
    if (!m_session->hasFile())
        return;
    const bool playing = std::exchange(m_playingBeforeDrag, false);
    if (openClipAtKnob(!playing))
        return;       // another clip of the trip, in the state the bar was pressed in
    VidePlaySlider(); // where the knob was let go
    if (playing)
        engine()->play();
    else
        engine()->pause();
}

void VideoViewController::clickVoiceBtn() {
    m_controlView->openVolumePopover();
}

void VideoViewController::showVolume(double volume) {
    m_controlView->showVolume(volume);
    emit volumeShown(volume);
}

void VideoViewController::userChangeVolume(double volume) {
    showVolume(volume);
    engine()->userChangeVolume(volume);
}

void VideoViewController::playSpeedChange() {
    m_controlView->openSpeedPopover(currentRate());
}

void VideoViewController::applyRate(double rate) {
    m_controlView->showRate(rate);
    m_session->setRate(rate);
    SpeedPlayerViewController::storeChoice(SpeedPlayerViewController::tagForRate(rate));
    emit rateApplied(rate);
}

// The keys' changes are said over the picture: the controls they change may be out of sight (in full
// screen, or with the focus elsewhere).
void VideoViewController::stepRate(int direction) {
    applyRate(direction == 0 ? 1.0 : SpeedPlayerViewController::steppedRate(currentRate(), direction));
    showNotice(
        tr("Speed %1")
            .arg(QString::fromStdString(NumberText::formatShortest(currentRate())) + QStringLiteral("×")));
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
    m_panels->toggleHelp();
}

void VideoViewController::settings() {
    m_panels->toggleSettings();
}

// The view's own full screen and the auto-hiding bar.

void VideoViewController::resetShowTimerTime() {
    m_controlView->nudge();
}

void VideoViewController::FullScreen() {
    resetShowTimerTime();
    if (!isOtherOne())
        enterFullScreen();
    else
        leaveFullScreen();
}

void VideoViewController::enterFullScreen() {
    m_fullScreen->enter();
    const QScreen* screen = QGuiApplication::primaryScreen();
    setButtonSpacing((screen ? screen->geometry().width() : width()) * kSpacingFactor);
}

void VideoViewController::leaveFullScreen() {
    setButtonSpacing(m_spacingNum);
    m_fullScreen->leave();
}

void VideoViewController::setButtonSpacing(double spacing) {
    m_controlView->setButtonSpacing(spacing);
}

int VideoViewController::buttonSpacing() const {
    return m_controlView->buttonSpacing();
}

void VideoViewController::imageWillChangSize(const QSize& size) {
    m_spacingNum = size.width() * kSpacingFactor;
    if (!isOtherOne())
        setButtonSpacing(m_spacingNum);
}

void VideoViewController::keyDown(QKeyEvent* event) {
    if (event->text() == " ")
        execPlayOrPause();
    if (event->key() == Qt::Key_Escape) {
        setButtonSpacing(m_spacingNum);
        if (isOtherOne())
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
    if (!m_session->hasFile())
        return;
    const bool paused = !m_session->playsForTheUser();
    if (m_tripBar->spansTrip()) { // on over the trip's clips
        const TripTimeline& line = m_tripBar->timeline();
        // Quick presses add up, also over a clip asked for and not opened yet.
        const TripTimeline::Place from =
            m_heldTripOpen ? TripTimeline::Place{line.indexOf(m_heldTripOpen->key), m_heldTripOpen->second}
                           : TripTimeline::Place{m_tripBar->playing(), position()};
        const TripTimeline::Place place = line.moved(from, seconds);
        if (place.clip != m_tripBar->playing() || m_heldTripOpen) {
            openInTrip(line.clips()[place.clip].key, place.second, paused);
            return;
        }
    }
    const double target = std::clamp(position() + seconds, 0.0, std::max(0.0, duration()));
    seekKeepingState(target, paused);
}

void VideoViewController::stepFrame(int direction) {
    m_stepper->step(direction);
}

// The clip before or after, as the list has them: one that cannot be played is said over the picture and
// passed over in the same direction, as at the end of a clip.
void VideoViewController::playAdjacentFile(bool next) {
    const QScopedValueRollback<bool> advancing(m_listAdvancing, true);
    m_advanceForward = next;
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

// The picture that shows, and the other cameras' pictures while they show, each in a file of its own
// named after its clip (and its camera when the clips' names are alike), captioned with the moment.
void VideoViewController::saveSnapshot() {
    const std::optional<QUrl> url = activeUrl();
    if (!url || !engine()->hasFile())
        return;
    QList<FrameSnapshot::Shot> shots{
        {isTSvideo() ? vlcEngine()->surface()->currentFrame() : platformEngine()->surface()->currentImage(),
         url->fileName()}};
    if (shots.first().frame.isNull()) {
        showNotice(tr("There is no picture to save yet."));
        return;
    }
    if (m_containerView->mode() != ChannelLayout::Mode::Hidden) {
        for (int i = 0; i < m_companions->count(); ++i) {
            QString name = m_companions->file(i).fileName();
            if (name == url->fileName()) {
                const int dot = name.lastIndexOf('.');
                name.insert(dot < 0 ? name.size() : dot,
                            "-" + m_companionChannels.value(i, QString::number(i + 2)));
            }
            shots.append({m_companions->currentImage(i), name});
        }
    }
    const double seconds = currentTime();
    const QVariant caption = SettingsStore::shared().value(SettingsKeys::kSnapshotCaption);
    const bool withCaption = !caption.isValid() || caption.toBool();
    const QStringList lines =
        withCaption ? SnapshotCaption::lines(MyCache::fileKey(*url), seconds) : QStringList();
    const QString folder = m_snapshotFolder.isEmpty() ? FrameSnapshot::defaultFolder() : m_snapshotFolder;
    const FrameSnapshot::Saved saved = FrameSnapshot::saveAll(shots, lines, folder, seconds);
    for (const QString& path : saved.paths)
        qCInfo(lcKestrun).noquote() << "Snapshot saved to" << path;
    if (!saved.failedPath.isEmpty()) {
        qWarning().noquote() << "Snapshot could not be saved to" << saved.failedPath << ":" << saved.problem;
        showNotice(tr("The snapshot could not be saved to %1 (%2).")
                       .arg(QDir::toNativeSeparators(saved.failedPath), saved.problem));
    } else if (saved.paths.size() == 1) {
        showNotice(tr("Snapshot saved to %1").arg(QDir::toNativeSeparators(saved.paths.first())));
    } else {
        showNotice(tr("Snapshots of %1 cameras saved to %2")
                       .arg(QString::number(saved.paths.size()), QDir::toNativeSeparators(folder)));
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

void VideoViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_noticeLabel && m_noticeLabel->isVisible())
        placeNotice();
    if (isOtherOne())
        m_fullScreen->placeBar();
}
