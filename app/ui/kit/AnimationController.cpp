/*
 * Drives a value in 0..1 from periodic ticks of the current Clock. Each public call goes through
 * start, which cancels any running ticker, records the mode, endpoints, length and start time,
 * publishes the starting value, and schedules tick. tick works from elapsed time rather than
 * counting frames, so late frames do not slow the run. publish clamps the value and emits
 * valueChanged only when it actually changes.
 */
#include "app/ui/kit/AnimationController.h"

#include <algorithm>
#include <cmath>

namespace kestrovin {

AnimationController::AnimationController(Clock::Duration duration, QObject* parent)
    : QObject(parent)
    , m_duration(duration)
{
}

AnimationController::~AnimationController() = default;

void AnimationController::forward(qreal from)
{
    // The length is the unrun share of the duration. With from = 0.25 and 200 ms, the run takes
    // 150 ms.
    start(Mode::once, from, 1, Clock::Duration(qRound64((1 - from) * m_duration.count())));
}

void AnimationController::animateTo(qreal target)
{
    const qreal distance = std::abs(target - m_value);
    // Going from 0.8 to 0.2 with 200 ms takes 0.6 × 200 = 120 ms. A zero distance gives zero
    // length, and start then finishes at once.
    start(Mode::once, m_value, target, Clock::Duration(qRound64(distance * m_duration.count())));
}

void AnimationController::repeat(bool reverse)
{
    start(reverse ? Mode::repeatReverse : Mode::repeat, 0, 1, m_duration);
}

void AnimationController::stop()
{
    m_ticker.cancel();
}

void AnimationController::setValue(qreal value)
{
    m_ticker.cancel();
    publish(value);
}

void AnimationController::start(Mode mode, qreal from, qreal to, Clock::Duration length)
{
    m_ticker.cancel();
    m_mode = mode;
    m_from = from;
    m_to = to;
    m_length = length;
    m_startMs = Clock::current().monotonicMs();
    publish(from);
    // A zero or negative length would divide by zero in tick, so the value jumps to the end.
    // completed fires only for a once-run that ends at 1.
    if (length.count() <= 0) {
        publish(to);
        if (mode == Mode::once && to >= 1)
            emit completed();
        return;
    }
    m_ticker = Clock::current().periodic(frame, [this] { tick(); });
}

void AnimationController::tick()
{
    const qint64 elapsed = Clock::current().monotonicMs() - m_startMs;
    const qreal progress = qreal(elapsed) / qreal(m_length.count());
    if (m_mode == Mode::once) {
        if (progress >= 1) {
            m_ticker.cancel();
            publish(m_to);
            if (m_to >= 1)
                emit completed();
            return;
        }
        publish(m_from + (m_to - m_from) * progress);
        return;
    }
    const qreal phase = progress - std::floor(progress);
    // A progress of 2.3 gives phase 0.3. Floor 2 is even, so repeatReverse publishes 0.3; at 3.3
    // it publishes 0.7.
    const bool backwards = m_mode == Mode::repeatReverse && (qint64(std::floor(progress)) % 2 == 1);
    publish(backwards ? 1 - phase : phase);
}

void AnimationController::publish(qreal value)
{
    // The clamp keeps setValue(1.5) and any overshoot within 0..1.
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}

} // namespace kestrovin
