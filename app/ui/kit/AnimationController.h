#pragma once

#include "engine/async/Clock.h"
#include "engine/async/TimerHandle.h"

#include <QObject>

namespace kestrovin {

// A value that runs from 0 to 1 over a fixed duration, stepped by frames of the
// current Clock (so tests step it with a virtual clock). It runs forward once, or
// repeats for ever, optionally back and forth.
class AnimationController : public QObject {
    Q_OBJECT

public:
    explicit AnimationController(Clock::Duration duration, QObject* parent = nullptr);
    ~AnimationController() override;

    qreal value() const { return m_value; }
    bool isAnimating() const { return m_ticker.isActive(); }
    Clock::Duration duration() const { return m_duration; }

    // Runs from `from` to 1; `completed` is emitted when it gets there.
    void forward(qreal from = 0);
    // Runs from the current value to `target` in the share of the duration that the
    // distance is of the whole way; a short look change that can turn around midway.
    void animateTo(qreal target);
    // Runs 0 → 1 for ever; with `reverse` back to 0 each other time.
    void repeat(bool reverse);
    // Stops where it is.
    void stop();
    // Jumps to `value` without animating.
    void setValue(qreal value);

    // The time between frames.
    static constexpr Clock::Duration frame{16};

signals:
    void valueChanged(qreal value);
    // A forward run reached 1.
    void completed();

private:
    enum class Mode { once, repeat, repeatReverse };

    void start(Mode mode, qreal from, qreal to, Clock::Duration length);
    void tick();
    void publish(qreal value);

    Clock::Duration m_duration;
    Mode m_mode = Mode::once;
    qreal m_value = 0;
    qreal m_from = 0;
    qreal m_to = 1;
    Clock::Duration m_length{0};
    qint64 m_startMs = 0;
    TimerHandle m_ticker;
};

} // namespace kestrovin
