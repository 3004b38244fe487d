/*
 * Receives frames that libVLC decodes into one planar YUV 4:2:0 buffer and paints them. allocate
 * sizes that buffer from the decoder's format. lockBuffer and unlockBuffer hold the mutex across
 * each decode, so scaling and painting wait while libVLC writes. frameReady scales the finished
 * frame into m_shown and queues a repaint, and paintEvent paints m_shown centred, scaling again
 * first if the view has changed size since. Every piece of frame state is shared between the
 * decoding threads and the GUI thread under m_mutex. After releaseBuffer, allocate has to run
 * again before any decode.
 */
#include "VlcVideoSurface.h"

#include "PictureArea.h"

#include <QMetaObject>
#include <QPainter>

VlcVideoSurface::VlcVideoSurface(QWidget* parent)
    : QWidget(parent) {
    // paintEvent fills the whole rectangle black before drawing, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse events go through to the widgets beneath the video.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_viewSize = size();
}

void VlcVideoSurface::allocate(unsigned width, unsigned height, unsigned* pitches, unsigned* lines) {
    QMutexLocker lock(&m_mutex);
    // Y at full size, U and V at half the width and height rounded up; lines 32-byte aligned.
    const auto aligned = [](unsigned bytes) {
        // Rounds up to a multiple of 32. For example, 1080 gives (1080 + 31) / 32 * 32 = 34 * 32 =
        // 1088.
        return (bytes + 31) / 32 * 32;
    };
    // For 1920x1080 the chroma planes are 960x540; odd sizes round up, so 1919x1079 also gives
    // 960x540.
    const unsigned sizes[3][2] = {
        {width, height}, {(width + 1) / 2, (height + 1) / 2}, {(width + 1) / 2, (height + 1) / 2}};
    // Clears the pointers into the old buffer before it is assigned again.
    m_decoding = FramePlanes();
    m_decoding.format = QVideoFrameFormat::Format_YUV420P;
    m_decoding.size = QSize(static_cast<int>(width), static_cast<int>(height));
    size_t total = 0;
    for (size_t p = 0; p < 3; ++p) {
        pitches[p] = aligned(sizes[p][0]);
        lines[p] = sizes[p][1];
        m_decoding.bytesPerLine[p] = static_cast<int>(pitches[p]);
        m_decoding.bytes[p] = qint64(pitches[p]) * lines[p];
        total += size_t(pitches[p]) * lines[p];
    }
    // The buffer may move when it is assigned, so the plane pointers are only set after this.
    m_buffer.assign(total, 0);
    size_t offset = 0;
    for (size_t p = 0; p < 3; ++p) {
        // The planes are laid out back to back (Y, then U, then V), each at the end of the one
        // before.
        m_decoding.data[p] = m_buffer.data() + offset;
        offset += size_t(m_decoding.bytes[p]);
    }
    // The buffer no longer holds a complete frame, so painting and currentFrame ignore it until
    // the next frameReady.
    m_hasFrame = false;
}

void VlcVideoSurface::lockBuffer(void** planes) {
    // The mutex stays locked when this returns; unlockBuffer releases it once libVLC has written
    // the frame.
    m_mutex.lock();
    for (size_t p = 0; p < 3; ++p)
        planes[p] = const_cast<uchar*>(m_decoding.data[p]);
}

void VlcVideoSurface::unlockBuffer() {
    m_mutex.unlock();
}

void VlcVideoSurface::frameReady() {
    {
        QMutexLocker lock(&m_mutex);
        m_hasFrame = true;
        // Scaling is done here on the calling thread, under the lock, so paintEvent usually only
        // has to take the finished image.
        scaleForView();
        m_newFrame = true;
    }
    // The repaint is queued to the widget's own thread, because frameReady may run on a decoding
    // thread.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void VlcVideoSurface::clearFrame() {
    {
        QMutexLocker lock(&m_mutex);
        m_hasFrame = false;
        m_shown = QImage();
        m_newFrame = false;
    }
    update();
}

void VlcVideoSurface::releaseBuffer() {
    {
        QMutexLocker lock(&m_mutex);
        m_hasFrame = false;
        m_shown = QImage();
        m_newFrame = false;
        std::vector<uchar>().swap(m_buffer); // clear() would keep the capacity
        // Drops the plane pointers into the freed buffer.
        m_decoding = FramePlanes();
    }
    update();
}

void VlcVideoSurface::setPictureSize(const QSize& size) {
    QMutexLocker lock(&m_mutex);
    m_pictureSize = size;
}

QRect VlcVideoSurface::pictureRect() const {
    return pictureArea(m_decoding.size, m_pictureSize);
}

QSize VlcVideoSurface::shownSize() const {
    // Fits the picture into the view in physical pixels. For example, a 1920x1080 picture in an
    // 800x600 view at ratio 2 is fitted into 1600x1200, which gives 1600x900.
    return pictureRect().size().scaled((QSizeF(m_viewSize) * m_ratio).toSize(), Qt::KeepAspectRatio);
}

void VlcVideoSurface::scaleForView() {
    const QSize target = shownSize();
    // Empty when the view or the picture has no area; m_shown is then null, so paintEvent shows
    // only black.
    if (target.isEmpty()) {
        m_shown = QImage();
        return;
    }
    m_shown = m_scaler.scale(m_decoding, pictureRect().size(), target);
    // With the ratio set, the 1600x900 image covers 800x450 device-independent pixels when drawn.
    m_shown.setDevicePixelRatio(m_ratio);
}

QImage VlcVideoSurface::currentFrame() const {
    QMutexLocker lock(&m_mutex);
    if (!m_hasFrame)
        return {};
    // Uses a scaler of its own rather than m_scaler, with the target equal to the picture size, so
    // the frame comes out at the video's own size.
    FrameScaler scaler;
    const QSize picture = pictureRect().size();
    return scaler.scale(m_decoding, picture, picture);
}

void VlcVideoSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QMutexLocker lock(&m_mutex);
    // Taken under the lock because frameReady reads the view size and ratio from the decoding
    // thread.
    m_viewSize = size();
    m_ratio = devicePixelRatioF();
}

void VlcVideoSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    QImage frame;
    {
        QMutexLocker lock(&m_mutex);
        // A view resized since the frame was scaled (paused, or between frames) scales it again.
        if (m_hasFrame && m_shown.size() != shownSize())
            scaleForView();
        frame = m_shown; // shared, not copied
        // m_newFrame is cleared on the first paint of a frame, so repaints of the same frame do
        // not count again.
        if (m_newFrame && !frame.isNull()) {
            m_newFrame = false;
            ++m_framesShown;
        }
    }
    if (frame.isNull())
        return;
    const QSize shown = frame.deviceIndependentSize().toSize();
    // Centres the image. For example, 800x450 in an 800x600 widget is drawn at (0, 75).
    painter.drawImage(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), frame);
}
