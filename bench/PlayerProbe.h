#pragma once
// What the benchmarks that drive the whole player read of it: waiting on the event loop for a condition, and
// the picture on screen (frames painted, the frame's media time, the second written into the picture).
#include "CVLayoutViewController.h"
#include "CVWindowController.h"
#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "VideoViewController.h"
#include "VlcEngine.h"
#include "VlcVideoSurface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <cmath>
#include <functional>

// Waits, turning the event loop, until `done` holds or `timeoutMs` passes; the milliseconds it took, or -1.
inline double msUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QTest::qSleep(1);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

class PlayerUnderTest {
public:
    explicit PlayerUnderTest(CVWindowController* window)
        : m_video(window->content()->videoVC()) {}

    bool vlc() const { return m_video->isTSvideo(); }
    quint64 frames() const {
        return vlc() ? m_video->vlcEngine()->surface()->framesShown()
                     : static_cast<PlatformVideoSurface*>(m_video->platformEngine()->videoSurface())
                           ->framesShown();
    }
    // The media time of the picture on screen, seconds: the frame's own time where the engine gives it.
    double pictureTime() const {
        if (vlc())
            return m_video->vlcEngine()->currentTime();
        const qint64 us =
            static_cast<PlatformVideoSurface*>(m_video->platformEngine()->videoSurface())->frameTime();
        return us >= 0 ? static_cast<double>(us) / 1e6 : m_video->currentTime();
    }
    bool plays(const QUrl& url) const { return m_video->activeUrl() == url; }
    // The second written into the picture on screen (see playback_cpu.sh: a grey square at the top left,
    // luma 16 + 7 × the second), -1 without a picture.
    int shownSecond() const {
        const QImage picture =
            vlc() ? m_video->vlcEngine()->surface()->currentFrame()
                  : static_cast<PlatformVideoSurface*>(m_video->platformEngine()->videoSurface())
                        ->currentImage();
        if (picture.width() < 64 || picture.height() < 64)
            return -1;
        int sum = 0;
        for (int y = 16; y < 48; y += 4)
            for (int x = 16; x < 48; x += 4)
                sum += qGray(picture.pixel(x, y));
        const double grey = sum / 64.0;
        return qRound(grey * 219.0 / 255.0 / 7.0);
    }

private:
    VideoViewController* m_video;
};
