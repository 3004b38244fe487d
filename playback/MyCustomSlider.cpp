/*
 * Draws a seek bar with a thin translucent track, clip-boundary ticks, an in/out span and coloured
 * event marks, then lets QSlider paint its own parts on top. Positions are given as fractions of
 * the bar: xOf() turns a fraction into the x of the handle's centre, and valueAt() turns an x back
 * into a slider value, both from the style's groove and handle rectangles. EventMarkLayout spreads
 * the event marks apart, both for drawing and for the tooltip under the mouse. A left press jumps
 * the knob to the mouse and drags it until the button is released.
 */
#include "MyCustomSlider.h"

#include "EventMarkLayout.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <cmath>

QRectF MyCustomSlider::trackRect(const QSizeF& size) {
    const qreal h = size.height();
    // Inset by half the height at each end and centred vertically: a 300×20 bar gives a 280 px
    // track at x 10, y 8.5, 2 px high.
    return QRectF(h / 2, (h - 3) / 2, size.width() - h, 2);
}

void MyCustomSlider::setMarks(const QList<Mark>& marks) {
    m_marks = marks;
    update();
}

void MyCustomSlider::setInOut(std::optional<double> in, std::optional<double> out) {
    m_in = in;
    m_out = out;
    update();
}

double MyCustomSlider::xOf(double fraction) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // At least 1, so the scale never collapses to zero; with a groove at x 0 that is 300 px wide
    // and a 20 px handle, fraction 0.5 gives 10 + 0.5 × 280 = 150.
    const int span = std::max(1, groove.width() - handle.width());
    return groove.x() + handle.width() / 2.0 + std::clamp(fraction, 0.0, 1.0) * span;
}

QList<double> MyCustomSlider::markXs() const {
    QList<double> xs;
    xs.reserve(m_marks.size());
    for (const Mark& mark : m_marks)
        xs.append(xOf(mark.fraction));
    // Marks of one moment are spread side by side, and the returned positions keep the order of
    // m_marks.
    return EventMarkLayout::spread(xs, kMarkWidth);
}

bool MyCustomSlider::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Every mark under the mouse tells what it is, one line each.
        const auto* help = static_cast<QHelpEvent*>(event);
        QStringList tooltips;
        for (const Mark& mark : m_marks)
            tooltips.append(mark.tooltip);
        // Marks within twice a mark's width of the mouse count; with none found the tip is hidden.
        const QString text = EventMarkLayout::tooltipAt(markXs(), tooltips, help->pos().x(), 2 * kMarkWidth);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Tooltip events are consumed here, so QSlider's own tooltip handling never runs.
        return true;
    }
    return QSlider::event(event);
}

void MyCustomSlider::paintEvent(QPaintEvent* event) {
    {
        // The painter lives in its own scope, so it is gone before QSlider::paintEvent opens
        // another one on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 77)); // white at opacity 0.3
        const QRectF track = trackRect(size());
        painter.drawRoundedRect(track, 1, 1);
        // Clip boundaries: a thin light tick across the track.
        painter.setBrush(QColor(255, 255, 255, 170));
        for (double tick : m_ticks)
            painter.drawRect(QRectF(xOf(tick) - 0.5, track.top() - 4, 1, track.height() + 8));
        // In and out points: the part between them in light blue, a lone point as a tick.
        const QColor inOut(80, 170, 255);
        if (m_in && m_out) {
            // The two points may come in either order, and the span is at least 2 px wide so equal
            // points stay visible.
            const double left = xOf(std::min(*m_in, *m_out));
            const double right = xOf(std::max(*m_in, *m_out));
            painter.setBrush(inOut);
            painter.drawRect(QRectF(left, track.top() - 2, std::max(2.0, right - left), track.height() + 4));
        } else if (m_in || m_out) {
            painter.setBrush(inOut);
            // A lone point is drawn as a 2 px tick, taller than the span.
            painter.drawRect(QRectF(xOf(m_in ? *m_in : *m_out) - 1, track.top() - 6, 2, track.height() + 12));
        }
        // Events: a short bar across the track in the event's colour, those of one moment side by side.
        const QList<double> xs = markXs();
        for (int index = 0; index < m_marks.size(); ++index) {
            painter.setBrush(m_marks[index].colour);
            painter.drawRoundedRect(
                QRectF(xs[index] - kMarkWidth / 2, track.top() - 5, kMarkWidth, track.height() + 10), 1, 1);
        }
    }
    QSlider::paintEvent(event);
}

void MyCustomSlider::setTicks(const QList<double>& ticks) {
    // Unchanged ticks skip the repaint.
    if (ticks == m_ticks)
        return;
    m_ticks = ticks;
    update();
}

int MyCustomSlider::valueAt(double x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = std::max(1, groove.width() - handle.width());
    // The inverse of xOf(): on the same bar, x 150 is position 140 of a 280 px span, which maps to
    // the middle of minimum()..maximum().
    const int position = qRound(x) - groove.x() - handle.width() / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), position, span, option.upsideDown);
}

// A press anywhere on the bar puts the knob under the mouse and holds it: moving the mouse drags it, the
// release lets it go. The slider is down from the press to the release.
void MyCustomSlider::mousePressEvent(QMouseEvent* event) {
    // Other buttons, a vertical bar or a disabled one keep QSlider's own press handling.
    if (event->button() != Qt::LeftButton || orientation() != Qt::Horizontal || !isEnabled()) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    setSliderDown(true);
    // setValue() moves the knob straight to the press point instead of paging toward it.
    setValue(valueAt(event->position().x()));
    event->accept();
}

void MyCustomSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    // While dragging, only the slider position moves; the release sets the final value.
    setSliderPosition(valueAt(event->position().x()));
    event->accept();
}

void MyCustomSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    // The final value is set before setSliderDown(false), so it is already in place when the
    // slider counts as released.
    setValue(valueAt(event->position().x()));
    m_dragging = false;
    setSliderDown(false);
    event->accept();
}
