#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QAction;
class QKeyEvent;

// What the shell and the modules ask of each other directly, beside CVModuleProtocol. The modules register
// themselves when they load; the shell wires nothing else. References are weak: a module that is gone reads
// as absent. Main thread only.

// The playback module (VideoViewController).
class PlaybackControl {
public:
    virtual ~PlaybackControl() = default;
    // Stops and forgets the file that plays.
    virtual void close() = 0;
    // Stops the file that plays and leaves every module showing no file (its row was removed).
    virtual void StopVideo() = 0;
    // Starts the file and makes it the active one for every module.
    virtual void initAssetData(const QUrl& url) = 0;
    // Pauses the file that plays (before the play list's open dialog).
    virtual void openFilePause() = 0;
    // The video view's keys (space, Escape), passed on by the play list.
    virtual void keyDown(QKeyEvent* event) = 0;
    // Menu commands: seek by a number of seconds (negative: back), the previous or next file through the
    // play list, the video view's own full screen.
    virtual void seekRelative(double seconds) = 0;
    virtual void playAdjacentFile(bool next) = 0;
    virtual void toggleVideoFullScreen() = 0;
    virtual void togglePlayPause() = 0;
    // Goes to the next (or previous) driving event: in the clip that plays, else in the next (previous)
    // clip of the list that has one.
    virtual void jumpToEvent(bool next) = 0;
    // Plays the listed file from a second of it (a click on its route): the file that plays seeks there,
    // another one starts there and becomes the active one.
    virtual void playFileAt(const QString& key, double second) = 0;
    // Opens the listed file paused at a second of it and makes it the active one (the file that played when
    // the player was last quit).
    virtual void resumeFileAt(const QString& /*key*/, double /*second*/) {}
    // The in and out points of the part Save Clip keeps (at the position that shows), and the save itself.
    virtual void setInPoint() = 0;
    virtual void setOutPoint() = 0;
    virtual void saveClip() = 0;
    // The trip of the clip that plays, as one file.
    virtual void saveTrip() {}
    // The trip whose rows' file keys are given (in list order), as one file.
    virtual void saveTripOf(const QStringList& /*keys*/) {}
    // The seek bar spans the playing clip's trip (checkable; for the View menu), when the module has it.
    virtual QAction* tripTimelineAction() { return nullptr; }
    // Saves the picture that shows, at the video's own size, as PNG (with a caption when that is on).
    virtual void saveSnapshot() = 0;
    // The volume by a step (0 to 1, negative: down), muted and back, the playback rate one step faster
    // (+1), slower (-1) or back to normal (0), and repeat of the clip on or off.
    virtual void changeVolumeBy(double /*step*/) {}
    virtual void toggleMute() {}
    virtual void stepRate(int /*direction*/) {}
    virtual void toggleRepeat() {}
    // The other cameras of the moment: picture in picture, side by side, hidden, in turn.
    virtual void cycleCameraLayout() {}
    // Paused one frame on (+1) or back (-1).
    virtual void stepFrame(int /*direction*/) {}
    // The playback menu's commands, so that their keys also work in the video's own full-screen window.
    virtual void addPlaybackActions(const QList<QAction*>& actions) = 0;
};

// The play-list module (PlayListViewController).
class PlayListControl {
public:
    virtual ~PlayListControl() = default;
    // Shows the stored list again.
    virtual void reloadPlayListData() = 0;
    // Moves the row marker and the navigation index to the row of this file key (when listed).
    virtual void followPlayingFile(const QString& key) = 0;
    // The file keys of the selected rows, in list order (the playing row when none is selected).
    virtual QStringList selectedKeys() const = 0;
    // Deletes the selected (or playing) row, as its delete button does.
    virtual void removeSelectedRow() = 0;
    // Selects every row, for export and removal; what plays stays.
    virtual void selectAllRows() = 0;
    // Play pressed while no file is open: plays the marked row, else the keyboard's row, else the first.
    virtual void playMarkedRow() = 0;
    // Orders the whole list by recording time, stored at once.
    virtual void sortByRecordingTime() = 0;
};

// The map module (CVWebViewController).
class MapControl {
public:
    virtual ~MapControl() = default;
    // Loads the Google (false) or the Baidu (true) map page, whatever map is in force (the transport bar's
    // map choice).
    virtual void loadMapHTMLData(bool baidu) = 0;
};

// The application controller (AppDelegate).
class AppController {
public:
    virtual ~AppController() = default;
    virtual void activeCurrentPlayFile(const QString& key) = 0;
    virtual void activeCurrentPlayIndex(int index) = 0;
    // Shows the open dialog and adds the chosen files (the menu's open command).
    virtual void openFile() = 0;
};

class AppLinks {
public:
    static AppLinks& shared();

    template <typename T> void registerVideoVC(T* module) { m_video = {module, module}; }
    template <typename T> void registerPlaylistVC(T* module) { m_playlist = {module, module}; }
    template <typename T> void registerAppController(T* controller) { m_app = {controller, controller}; }
    template <typename T> void registerWebVC(T* module) { m_map = {module, module}; }

    PlaybackControl* videoVC() const { return m_video.get(); }
    PlayListControl* playlistVC() const { return m_playlist.get(); }
    AppController* appController() const { return m_app.get(); }
    MapControl* webVC() const { return m_map.get(); }

private:
    template <typename Interface> struct Link {
        QPointer<QObject> object;
        Interface* target = nullptr;
        Interface* get() const { return object ? target : nullptr; }
    };
    Link<PlaybackControl> m_video;
    Link<PlayListControl> m_playlist;
    Link<AppController> m_app;
    Link<MapControl> m_map;
};
