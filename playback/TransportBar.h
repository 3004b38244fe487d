#pragma once

#include <QPointer>
#include <QWidget>

class MyCustomSlider;
class QAction;
class QHBoxLayout;
class QLabel;
class QTimer;
class QToolButton;

// The bar under the picture: the elapsed time, the seek bar and the length above; the buttons (previous,
// play/pause, next, volume, speed, repeat, full screen, help, settings) below. It shows what it is told
// (playing, the volume, the rate, the time) and, in full screen, hides itself a while after the last move of
// the mouse. What the controls do is wired by the video module.
class TransportBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSliderSteps = 10000; // the seek bar's steps over the whole file
    static constexpr int kAutoHideMs = 4000;

    explicit TransportBar(QWidget* parent = nullptr);

    MyCustomSlider* timeSlider() const { return m_timeSlider; }
    QLabel* currentTimeField() const { return m_currentTimeField; }
    QLabel* totalTimeField() const { return m_totalTimeField; }
    QToolButton* previousButton() const { return m_previousButton; }
    QToolButton* playButton() const { return m_playButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QToolButton* volumeButton() const { return m_volumeButton; }
    QToolButton* speedButton() const { return m_speedButton; }
    QToolButton* loopButton() const { return m_loopButton; }
    QToolButton* fullButton() const { return m_fullButton; }
    QToolButton* tripButton() const { return m_tripButton; }
    QToolButton* helpButton() const { return m_helpButton; }
    QToolButton* settingsButton() const { return m_settingsButton; }

    // Puts the controls in the Tab order after `first`, as they are seen (the seek bar, then the buttons
    // left to right), and gives the last of them.
    QWidget* orderTabs(QWidget* first);
    void setButtonSpacing(double spacing);
    int buttonSpacing() const;

    // The play button shows what a press does.
    void showPlaying(bool playing);
    // The volume button shows a muted speaker while the volume is 0 (as on a first run).
    void showVolume(double volume);
    void showRate(double rate);
    // The trip timeline's toggle (its text, check and shortcut are the action's).
    void setTripAction(QAction* action);

    // The volume and speed popovers, under their buttons; each press makes a new one. The speed popover
    // marks `rate` and goes away once a speed is chosen.
    void openVolumePopover();
    void openSpeedPopover(double rate);
    QWidget* openPopover() const { return m_popover; }

    // In full screen: shown now, and hidden kAutoHideMs after the last nudge(); stopAutoHide() shows it for
    // good.
    void startAutoHide();
    void nudge();
    void stopAutoHide();

signals:
    // The volume popover's slider moved (0 to 1); a speed was chosen in the speed popover.
    void volumeChanged(double volume);
    void rateChosen(double rate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* button(const QString& picture, const char* tooltipKey);

    MyCustomSlider* m_timeSlider = nullptr;
    QLabel* m_currentTimeField = nullptr;
    QLabel* m_totalTimeField = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QToolButton* m_previousButton = nullptr;
    QToolButton* m_playButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_volumeButton = nullptr;
    QToolButton* m_speedButton = nullptr;
    QToolButton* m_loopButton = nullptr;
    QToolButton* m_fullButton = nullptr;
    QToolButton* m_tripButton = nullptr;
    QToolButton* m_helpButton = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QTimer* m_autoHide = nullptr;
    QPointer<QWidget> m_popover;
};
