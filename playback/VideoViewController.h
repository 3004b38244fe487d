#pragma once

#include "AppLinks.h"
#include "CVModuleProtocol.h"
#include "ChannelLayout.h"
#include "PlaybackSession.h"
#include "TransportBar.h"
#include "TripTimeline.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <utility>

class ChannelArea;
class CompanionPlayers;
class FrameStepper;
class TripBar;
class HelpSettingsPanels;
class IncidentController;
class MyCustomSlider;
class PlaybackEngine;
class PlatformEngine;
class VideoFullScreen;
class VlcEngine;
class QLabel;
class QToolButton;
class QButtonGroup;
class QFrame;

// The video module's face: it tells the other modules which file is active, how long it is, where playback
// stands and when it ended, and wires its pieces: the playback session (engines and clock), the transport
// bar under the picture, the incident controller (in and out points, Save Clip), the snapshot, the help and
// settings panels and the view's own full screen.
class VideoViewController : public QWidget, public CVModuleProtocol, public PlaybackControl {
    Q_OBJECT
public:
    // Puts the bar's controls in the Tab order right after the view, as they are seen (the seek bar, then
    // the buttons left to right), and gives the last of them, after which Tab leaves the video.
    QWidget* orderBarTabs();
    static constexpr int kAutoHideMs = TransportBar::kAutoHideMs;
    static constexpr int kNoticeMs = 6000;                         // how long a notice over the picture stays
    static constexpr double kSpacingFactor = 0.034722222222222224; // 5/144 of the window width
    static constexpr double kInitialSpacing = 35;
    static constexpr int kDragSeekMs = 80; // seeks while the seek knob is dragged, at most this often

    explicit VideoViewController(QWidget* parent = nullptr);
    ~VideoViewController() override;

    bool implementsOperation(Operation operation) const override;

    // PlaybackControl
    void close() override;
    void initAssetData(const QUrl& url) override;

    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    void execPlayOrPause();
    // Pauses the current file (before the play list's open dialog).
    void openFilePause() override;
    // Stops playback; the map and the dashboard show no file.
    void StopVideo() override;
    // The error alert of a kind (1 format, 2 damaged, 3 missing).
    void playFaire(int kind);

    // Transport actions.
    void playOrPause();
    void lastFile();
    void nextFile();
    void VidePlaySlider();
    void clickVoiceBtn();
    void playSpeedChange();
    void filesListSortPlay();
    void FullScreen();
    void helps();
    void settings();
    void userChangeVolume(double volume);
    // The view's key handling (the play list passes its keys on here).
    void keyDown(QKeyEvent* event) override;
    void seekRelative(double seconds) override;
    void playAdjacentFile(bool next) override;
    void toggleVideoFullScreen() override;
    void togglePlayPause() override;
    void addPlaybackActions(const QList<QAction*>& actions) override;
    void changeVolumeBy(double step) override;
    void toggleMute() override;
    void stepRate(int direction) override;
    void toggleRepeat() override;
    void cycleCameraLayout() override;
    void stepFrame(int direction) override;
    ChannelArea* channelArea() const { return m_containerView; }
    CompanionPlayers* companions() const { return m_companions; }
    static constexpr double kUnmuteVolume = 0.5; // M on a volume that was never set
    void saveSnapshot() override;
    void jumpToEvent(bool next) override;
    void playFileAt(const QString& key, double second) override;
    void resumeFileAt(const QString& key, double second) override;
    void setInPoint() override;
    void setOutPoint() override;
    void saveClip() override;
    void saveTrip() override;
    void saveTripOf(const QStringList& keys) override;
    QAction* tripTimelineAction() override;
    std::optional<double> inPoint() const;
    std::optional<double> outPoint() const;
    // Where saved clips go by default (the Videos folder unless set).
    void setClipFolder(const QString& folder);
    // Where snapshots go (the Pictures folder unless set, for tests and a later preference).
    void setSnapshotFolder(const QString& folder) { m_snapshotFolder = folder; }
    // A short message over the picture that goes away by itself (the path of a snapshot saved).
    void showNotice(const QString& text);
    QLabel* noticeLabel() const { return m_noticeLabel; }

    // What an engine reports, passed to the modules in the order they rely on.
    void reportDuration(double seconds);
    void reportTime(double seconds);
    void reportEnd();

    // State, for the transport bar's users and the tests.
    std::optional<QUrl> activeUrl() const;
    bool isTSvideo() const;
    bool isAddVideoFile() const;
    bool isOtherOne() const;
    double currentRate() const;
    double spacingNum() const { return m_spacingNum; }
    int buttonSpacing() const;
    PlatformEngine* platformEngine() const;
    VlcEngine* vlcEngine() const;
    TransportBar* controlView() const { return m_controlView; }
    // The engines and the clock of the file that plays, for observers of its signals (the desktop's media
    // controls): started, jumped, ended.
    PlaybackSession* session() const { return m_session; }
    MyCustomSlider* timeSlider() const { return m_timeSlider; }
    QLabel* currentTimeField() const { return m_currentTimeField; }
    QLabel* totalTimeField() const { return m_totalTimeField; }
    QToolButton* playButton() const { return m_playButton; }
    QToolButton* lasetButton() const { return m_lasetButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QToolButton* loopButton() const { return m_loopButton; }
    QToolButton* playSpeedButton() const { return m_playSpeedButton; }
    QToolButton* voiceBtn() const { return m_voiceBtn; }
    QToolButton* fullButton() const { return m_fullButton; }
    QLabel* logoImage() const { return m_logoImage; }
    QFrame* helpDialog() const;
    QFrame* settingsDialog() const;
    QWidget* openPopover() const;

    ModuleRef zoomInDelegate;   // the layout controller
    ModuleRef gpsDelegate;      // the map
    ModuleRef speedDelegate;    // the dashboard
    ModuleRef gpsInfoDelegate;  // the play list
    ModuleRef videoEndDelegate; // the play list
    ModuleRef clearDelegate;    // the dashboard

signals:
    // An error alert is up (its kind).
    void alertShown(int kind);
    // The file has no video track: only logged, nothing plays.
    void noVideoTrack();
    // Save Clip's file dialog is up; a save has ended (the file, or the reason it failed).
    void saveDialogShown(QWidget* dialog);
    void clipSaved(const QString& path, bool ok, const QString& problem);
    // The play button now shows playing (true) or paused and stopped (false); a closed file says false.
    void playingShown(bool playing);
    // The playback rate and the volume (0 to 1) in force changed.
    void rateApplied(double rate);
    void volumeShown(double volume);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTransportBar();
    void connectSession();
    void openCompanions(const QString& key);
    static ChannelLayout::Mode storedCameraLayout();
    void placeNotice();
    // The driving events of the file that plays, marked on the seek bar.
    void showEventMarks();
    // Opens a listed file at a second of it, playing or paused (the file that plays seeks there).
    // `key` is taken by value: a key of the trip's clips that names it goes with the trip laid out anew.
    void openFileAt(QString key, double second, bool paused);
    // Seeks, leaving a paused file paused in either engine.
    void seekKeepingState(double seconds, bool paused);
    // Where playback stands as the modules last heard it: a seek's target at once, before the engine
    // has reported it.
    double position() const;
    void showInOut(); // the in and out points on the seek bar
    void showVolume(double volume);
    // The volume the controls and keys set: stored, shown on the button and given to the engine at once.
    void showVolumeNotice();
    void applyVolume(double volume);
    // The playback rate in force: the speed button's picture, the engine, the next files, the stored choice.
    void applyRate(double rate);
    PlaybackEngine* engine() const;
    void engineStarted(double duration);
    void engineDurationChanged(double duration);
    void engineFailed(int kind);
    // A file the list opened on its own could not be played: said over the picture, and the list goes on.
    void skipUnplayable(int kind);
    void showTime(double seconds);
    double barSeconds(double clipSeconds) const;
    double barLength(double clipLength) const;
    void showTripBar();
    void prepareNextClip(double seconds);
    static constexpr double kPrepareAheadSeconds = 8;
    bool openClipAtKnob(bool paused);
    bool knobInOtherClip() const;
    double knobSeconds() const;
    void openInTrip(QString key, double second, bool paused);
    struct HeldOpen {
        QString key;
        double second = 0;
        bool paused = false;
    };
    std::optional<HeldOpen> m_heldTripOpen; // a clip of the trip asked for while another was opening
    void saveTripPart(const TripTimeline::Place& first, const TripTimeline::Place& last);
    int alertKindFor(int engineKind) const;
    void sliderPressed();
    void sliderReleased();
    void sliderValueChanged();
    void setPlayPicture(bool playing);
    void resetShowTimerTime();
    void enterFullScreen();
    void leaveFullScreen();
    void imageWillChangSize(const QSize& size);
    void setButtonSpacing(double spacing);

    PlaybackSession* m_session = nullptr;
    bool m_listAdvancing = false; // the list is opening the next file on its own (at an end or a failure)
    bool m_openedByList = false;  // the file was opened that way, not chosen by the user
    bool m_advanceForward = true; // the way the list went last (next or previous clip)
    // Where and how the next open starts (a jump to an event in another clip).
    std::optional<PlaybackSession::Start> m_nextStart;
    bool m_playingBeforeDrag = false;
    QTimer m_dragSeek;

    ChannelArea* m_containerView = nullptr;
    CompanionPlayers* m_companions = nullptr;
    QStringList m_companionChannels; // each companion's camera ("R", "I"), as its row says
    FrameStepper* m_stepper = nullptr;
    TripBar* m_tripBar = nullptr;
    QLabel* m_logoImage = nullptr;
    TransportBar* m_controlView = nullptr;
    MyCustomSlider* m_timeSlider = nullptr;
    QLabel* m_currentTimeField = nullptr;
    QLabel* m_totalTimeField = nullptr;
    QToolButton* m_playButton = nullptr;
    QToolButton* m_lasetButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_voiceBtn = nullptr;
    QToolButton* m_playSpeedButton = nullptr;
    QToolButton* m_loopButton = nullptr;
    QToolButton* m_fullButton = nullptr;
    IncidentController* m_incidents = nullptr;
    HelpSettingsPanels* m_panels = nullptr;
    VideoFullScreen* m_fullScreen = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QTimer* m_noticeTimer = nullptr;
    QString m_snapshotFolder;
    double m_volumeBeforeMute = 0;
    double m_spacingNum = kInitialSpacing; // the bar's button spacing in the window
};
