#pragma once

#include <QObject>
#include <QPointer>

class TransportBar;
class QWidget;

// The video view's own full screen: the view leaves the main window for a screen of its own with the bar
// over the bottom of the picture, hidden a while after the mouse last moved; leaving puts the view back in
// its container and in the window's Tab order where it was, and gives the window the focus again.
class VideoFullScreen : public QObject {
    Q_OBJECT
public:
    // `view` goes full screen; its layout holds `bar` under `picture` while it is in the window.
    VideoFullScreen(QWidget* view, QWidget* picture, TransportBar* bar);
    ~VideoFullScreen() override;

    bool isActive() const { return m_active; }
    void enter();
    void leave();
    // In full screen the bar lies over the bottom of the picture, which keeps its size while the bar comes
    // and goes.
    void placeBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchMouse(bool on);

    QWidget* m_view = nullptr;
    QWidget* m_picture = nullptr;
    TransportBar* m_bar = nullptr;
    bool m_active = false;
    bool m_mouseMonitor = false;
    QPointer<QWidget> m_homeContainer;
    // The widgets before and after the view in the window's Tab order, to put it back there.
    QPointer<QWidget> m_tabBefore;
    QPointer<QWidget> m_tabAfter;
};
