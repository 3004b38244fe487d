/*
 * Wraps one content widget in a frameless top-level frame with a one-pixel margin. The window is
 * Qt::Popup when transient and Qt::Tool otherwise. Both show methods first size the window to its
 * content, shrunk to the screen's available area. showNextTo places it once relative to the
 * anchor. showCentredOn remembers the target in a QPointer, filters the target's Move and Resize
 * events, and re-centres on each one.
 */
#include "PopoverWindow.h"

#include "PopoverPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The part of the screen that shows `widget`'s window that windows may use (without panels and docks).
QRect availableFor(const QWidget* widget) {
    // Without a screen the result is an invalid rectangle, which fitInto and PopoverPlacement
    // treat as no limit.
    const QScreen* screen = widget->window()->screen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

PopoverWindow::PopoverWindow(QWidget* content, bool transient, QWidget* parent)
    : QFrame(parent, (transient ? Qt::Popup : Qt::Tool) | Qt::FramelessWindowHint)
    , m_content(content) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
}

void PopoverWindow::fitInto(const QRect& available) {
    adjustSize();
    // adjustSize takes the content's preferred size, and only a dimension that is too large is
    // cut. For example, 800×900 on an 1920×860 area becomes 800×860.
    if (available.isValid() && (width() > available.width() || height() > available.height()))
        resize(size().boundedTo(available.size()));
}

void PopoverWindow::showNextTo(QWidget* anchor) {
    const QRect available = availableFor(anchor);
    fitInto(available);
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    move(PopoverPlacement::nextTo(anchorRect, size(), available));
    show();
}

void PopoverWindow::showCentredOn(QWidget* window) {
    m_centredOn = window;
    // The filter stays on the target. Once the target is destroyed, the QPointer is null and
    // centre returns at once.
    window->installEventFilter(this);
    fitInto(availableFor(window));
    centre();
    show();
}

void PopoverWindow::centre() {
    if (!m_centredOn)
        return;
    // A top-level window's geometry is already global; a child widget is mapped to global
    // coordinates first.
    const QRect target = m_centredOn->isWindow()
                             ? m_centredOn->geometry()
                             : QRect(m_centredOn->mapToGlobal(QPoint(0, 0)), m_centredOn->size());
    move(PopoverPlacement::centredOn(target, size(), availableFor(m_centredOn)));
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_centredOn && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        centre();
    // Events are passed on, never consumed, so the target handles its own moves and resizes as
    // usual.
    return QFrame::eventFilter(watched, event);
}
