/*
 * Builds the player's black control bar: a time row of elapsed label, position slider and total
 * label over a centred row of tool buttons, and swaps the play, volume and speed icons when told
 * the state. Its own tool buttons take the Tab focus and are pressed with Return or Enter through
 * the event filter. An optional single-shot timer hides the bar when it runs out; nudge restarts
 * it and stopAutoHide drops it and shows the bar. The volume and speed popovers are built anew on
 * each opening and report through volumeChanged and rateChosen.
 */
#include "TransportBar.h"

#include "AppResources.h"
#include "MyCustomSlider.h"
#include "PopoverWindow.h"
#include "SpeedPlayerViewController.h"
#include "TimeFormatUtils.h"
#include "VoiceViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

constexpr QSize kButtonIcon(24, 24);
constexpr QSize kRateIcon(40, 24);

} // namespace

TransportBar::TransportBar(QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    // Filled black through the palette, which autoFillBackground paints behind the children.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    // A focus ring on the control that has the keyboard's focus; the loop button looks pressed while on.
    setStyleSheet("QToolButton { border: 2px solid transparent; border-radius: 4px; padding: 1px; }"
                  "QToolButton:hover { background: rgba(255, 255, 255, 30); }"
                  "QToolButton:checked { background: rgba(255, 255, 255, 55); }"
                  "QToolButton:focus, QSlider:focus { border: 2px solid #4da3ff; border-radius: 4px; }");
    auto* bar = new QVBoxLayout(this);
    bar->setContentsMargins(10, 4, 10, 6);
    bar->setSpacing(2);

    auto* timeRow = new QHBoxLayout;
    // Both labels start at the text for 0 seconds.
    const QString zero = TimeFormatUtils::stringFromSeconds(0);
    m_currentTimeField = new QLabel(zero, this);
    m_totalTimeField = new QLabel(zero, this);
    m_currentTimeField->setAccessibleName(tr("Elapsed time"));
    m_totalTimeField->setAccessibleName(tr("Total time"));
    m_timeSlider = new MyCustomSlider(Qt::Horizontal, this);
    m_timeSlider->setRange(0, kSliderSteps);
    m_timeSlider->setSingleStep(kSliderSteps / 100); // a wheel notch moves the knob by 3 %
    // Page Up/Down and clicks beside the knob move a tenth of the range.
    m_timeSlider->setPageStep(kSliderSteps / 10);
    m_timeSlider->setValue(0);
    // Tab only, as with the buttons, so a click on the slider leaves the focus where it was.
    m_timeSlider->setFocusPolicy(Qt::TabFocus);
    m_timeSlider->setAccessibleName(tr("Position"));
    // Transparent groove: only the played part shows, as a 2-pixel line in the resource colour,
    // under a round white knob.
    m_timeSlider->setStyleSheet(
        QString("QSlider::groove:horizontal { height: 2px; background: transparent; }"
                "QSlider::sub-page:horizontal { background: %1; height: 2px; border-radius: 1px; }"
                "QSlider::handle:horizontal { background: white; width: 12px; margin: -5px 0; border-radius: "
                "6px; }")
            .arg(AppResources::color("红色").name()));
    timeRow->addWidget(m_currentTimeField);
    timeRow->addWidget(m_timeSlider, 1);
    timeRow->addWidget(m_totalTimeField);
    bar->addLayout(timeRow);

    m_buttonRow = new QHBoxLayout;
    m_previousButton = button("player_previous", "上一段");
    m_playButton = button("player_play", "播放/暂停");
    m_nextButton = button("player_next", "下一段");
    m_volumeButton = button("player_volume", "音量");
    m_speedButton = button("1.00", "播放速度");
    // The rate picture is wider than the others, so it is loaded again at that size, under the
    // name pictureName gives 1x.
    m_speedButton->setIconSize(kRateIcon);
    m_speedButton->setIcon(QIcon(AppResources::picture("1.00", kRateIcon, devicePixelRatioF())));
    m_loopButton = button("player_loop", "循环播放");
    m_loopButton->setCheckable(true);
    // Pressed-looking while repeat is on: the same file plays again at its end. Off (the start): the next.
    m_loopButton->setChecked(false);
    // Built by hand for text only; its action comes from setTripAction.
    m_tripButton = new QToolButton(this);
    m_tripButton->setAutoRaise(true);
    m_tripButton->setFocusPolicy(Qt::TabFocus);
    m_tripButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_tripButton->setStyleSheet("QToolButton { color: white; font-weight: bold; }");
    // Filtered like the buttons from button(), so Return presses it too.
    m_tripButton->installEventFilter(this);
    m_fullButton = button("player_fullscreen", "全屏/退出全屏");
    m_fullButton->setCheckable(true);
    m_helpButton = new QToolButton(this);
    m_helpButton->installEventFilter(this);
    m_helpButton->setText("?");
    m_helpButton->setAccessibleName(tr("Help"));
    m_settingsButton = new QToolButton(this);
    m_settingsButton->installEventFilter(this);
    m_settingsButton->setText(AppResources::localized("设置"));
    m_settingsButton->setAccessibleName(AppResources::localized("设置"));
    m_playButton->setEnabled(false);

    // Stretches on both sides centre the buttons; the list's order is their left-to-right order.
    m_buttonRow->addStretch(1);
    for (QToolButton* b : {m_previousButton, m_playButton, m_nextButton, m_volumeButton, m_speedButton,
                           m_loopButton, m_tripButton, m_fullButton, m_helpButton, m_settingsButton})
        m_buttonRow->addWidget(b);
    m_buttonRow->addStretch(1);
    bar->addLayout(m_buttonRow);
}

QToolButton* TransportBar::button(const QString& picture, const char* tooltipKey) {
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setIconSize(kButtonIcon);
    b->setIcon(QIcon(AppResources::picture(picture, kButtonIcon, devicePixelRatioF())));
    b->setToolTip(AppResources::localized(tooltipKey));
    b->setAccessibleName(AppResources::localized(tooltipKey));
    // In the Tab order, but a click leaves the focus where it was; the playback keys work wherever it is.
    b->setFocusPolicy(Qt::TabFocus);
    b->installEventFilter(this); // Return presses a focused button
    return b;
}

// Chains Tab from first through the slider and buttons in their visible order and returns the last
// (the settings button), so the caller can continue the chain.
QWidget* TransportBar::orderTabs(QWidget* first) {
    QWidget* previous = first;
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_timeSlider, m_previousButton, m_playButton, m_nextButton, m_volumeButton, m_speedButton,
             m_loopButton, m_tripButton, m_fullButton, m_helpButton, m_settingsButton}) {
        setTabOrder(previous, control);
        previous = control;
    }
    return previous;
}

void TransportBar::setButtonSpacing(double spacing) {
    // Fractions are dropped: 7.9 gives 7 pixels.
    m_buttonRow->setSpacing(static_cast<int>(spacing));
}

int TransportBar::buttonSpacing() const {
    return m_buttonRow->spacing();
}

void TransportBar::showPlaying(bool playing) {
    m_playButton->setIcon(QIcon(
        AppResources::picture(playing ? "player_pause" : "player_play", kButtonIcon, devicePixelRatioF())));
    m_playButton->setAccessibleName(playing ? tr("Pause") : tr("Play")); // what a press does
}

void TransportBar::showVolume(double volume) {
    // Zero, negative or NaN volume all count as muted.
    const bool muted = !(volume > 0);
    // Before the first call the property is unset and matches neither value, so the icon is set
    // once; after that only a change of muted state reloads it.
    if (m_volumeButton->property("muted") == QVariant(muted))
        return;
    m_volumeButton->setProperty("muted", muted);
    m_volumeButton->setIcon(QIcon(AppResources::picture(muted ? "player_volume_muted" : "player_volume",
                                                        kButtonIcon, devicePixelRatioF())));
}

void TransportBar::showRate(double rate) {
    // 0.5 gives the picture 0.50 and the description 0.50×.
    const QString name = SpeedPlayerViewController::pictureName(rate);
    m_speedButton->setIcon(QIcon(AppResources::picture(name, kRateIcon, devicePixelRatioF())));
    m_speedButton->setAccessibleDescription(name + QStringLiteral("×"));
}

void TransportBar::setTripAction(QAction* action) {
    m_tripButton->setDefaultAction(action); // shows the action's short text, "Trip"
    // Named from the action's text as it is now; a later change of that text is not followed.
    m_tripButton->setAccessibleName(action->text());
}

void TransportBar::startAutoHide() {
    // A timer that is already running is only restarted.
    if (m_autoHide) {
        nudge();
        return;
    }
    show();
    m_autoHide = new QTimer(this);
    m_autoHide->setSingleShot(true);
    // On timeout the bar hides and the timer is dropped, so the next startAutoHide shows the bar
    // and makes a new timer.
    connect(m_autoHide, &QTimer::timeout, this, [this] {
        hide();
        // deleteLater, since this runs inside the timer's own signal.
        m_autoHide->deleteLater();
        m_autoHide = nullptr;
    });
    m_autoHide->start(kAutoHideMs);
}

void TransportBar::nudge() {
    if (m_autoHide)
        m_autoHide->start(kAutoHideMs); // whatever it had left, from now
}

void TransportBar::stopAutoHide() {
    if (m_autoHide) {
        m_autoHide->stop();
        m_autoHide->deleteLater();
        m_autoHide = nullptr;
    }
    // The bar stays shown with no timer, so nudge does nothing until startAutoHide is called
    // again.
    show();
}

bool TransportBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* b = qobject_cast<QToolButton*>(watched);
        // Only the bar's own tool buttons and only Return or Enter; the press is consumed and
        // every other key goes on as usual.
        if (b && b->parentWidget() == this && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            b->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The popovers belong to the view the bar is in (in the window or in full screen), not to the bar, whose
// style sheet is its own.
void TransportBar::openVolumePopover() {
    nudge();
    // A new volume view for each opening; its changes go straight out as volumeChanged.
    auto* voice = new VoiceViewController;
    connect(voice, &VoiceViewController::userChangeVolume, this, &TransportBar::volumeChanged);
    auto* popover = new PopoverWindow(voice, true, parentWidget());
    // Kept so a speed choice can close the popover that was opened last.
    m_popover = popover;
    popover->showNextTo(m_volumeButton);
}

void TransportBar::openSpeedPopover(double rate) {
    nudge();
    auto* speed = new SpeedPlayerViewController;
    speed->markRate(rate); // the speed in force
    // The button's text is dropped: the rate goes out as rateChosen and the popover opened last is
    // closed.
    connect(speed, &SpeedPlayerViewController::currentSelectPlaySpeed, this, [this](double chosen) {
        emit rateChosen(chosen);
        if (m_popover)
            m_popover->close();
    });
    auto* popover = new PopoverWindow(speed, true, parentWidget());
    m_popover = popover;
    popover->showNextTo(m_speedButton);
}
