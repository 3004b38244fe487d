#include "FrameStepper.h"

#include "PlatformEngine.h"
#include "PlatformVideoSurface.h"
#include "PlaybackSession.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

FrameStepper::FrameStepper(PlaybackSession* session, QObject* parent)
    : QObject(parent)
    , m_session(session) {}

void FrameStepper::reset(double mainLead, double frameLength) {
    m_mainLead = mainLead;
    m_frameLength = frameLength;
    m_index.reset();
}

std::optional<double> FrameStepper::shownFrameTime() const {
    if (!m_session->hasFile() || m_session->isTS())
        return std::nullopt;
    const qint64 us = m_session->platformEngine()->surface()->frameTime();
    return us < 0 ? std::nullopt : std::optional<double>(static_cast<double>(us) / 1e6 - m_mainLead);
}

std::pair<double, double> FrameStepper::shownFrame() const {
    return {shownFrameTime().value_or(m_session->engine()->currentTime()),
            m_frameLength > 0 ? m_frameLength : 1.0 / 30};
}

void FrameStepper::step(int direction) {
    if (!m_session->hasFile() || direction == 0)
        return;
    const auto [shown, frame] = shownFrame();
    qint64 index = std::llround(std::floor(shown / frame + 1e-3));
    // Quick presses add up: a step whose frame has not come yet counts as taken.
    if (m_index && m_since.isValid() && m_since.elapsed() < kPatienceMs)
        index = *m_index;
    const auto last = static_cast<qint64>(std::max(0.0, std::floor(m_session->duration() / frame) - 1));
    m_index = std::clamp<qint64>(index + direction, 0, std::max<qint64>(0, last));
    m_tries = 0;
    send();
}

// To the middle of the frame wanted, by what the engine's seeks have been found to be off by so far.
void FrameStepper::send() {
    const double frame = shownFrame().second;
    m_fromUs = m_session->isTS() ? -1 : m_session->platformEngine()->surface()->frameTime();
    m_since.start();
    m_session->step(std::max(0.0, (static_cast<double>(*m_index) + 0.5) * frame + m_correction));
    QTimer::singleShot(kCheckMs, this, &FrameStepper::check);
}

// A step's frame has come: where the engine landed tells how far its seeks are off; one short of the frame
// wanted is stepped again.
void FrameStepper::check() {
    if (!m_index || !m_session->hasFile() || m_session->engine()->isPlaying() || m_session->isTS())
        return;
    const qint64 now = m_session->platformEngine()->surface()->frameTime();
    if (now == m_fromUs) {
        if (m_since.elapsed() < kPatienceMs)
            QTimer::singleShot(kCheckMs, this, &FrameStepper::check);
        return;
    }
    const auto [shown, frame] = shownFrame();
    const double wanted = (static_cast<double>(*m_index) + 0.5) * frame;
    const qint64 index = std::llround(std::floor(shown / frame + 1e-3));
    if (index == *m_index) {
        m_correction = std::clamp(m_correction + (wanted - shown) / 2, -frame, frame);
        return;
    }
    if (++m_tries > kTries)
        return;
    m_correction = std::clamp(m_correction + (wanted - shown), -frame, frame);
    send();
}
