/*
 * Restarts a single-shot timer after each tick, so the interval counts from the handler's return,
 * and an interval changed inside the handler takes hold there.
 */
#include "app/window/window_timer.h"

#include <limits>

namespace ondulix {

WindowTimer::WindowTimer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &WindowTimer::Fire);
}

void WindowTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_)
        timer_.stop();
    else if (!inTick_)
        Arm();
}

void WindowTimer::SetInterval(std::uint32_t milliseconds) {
    interval_ = milliseconds;
    if (enabled_ && !inTick_) Arm();
}

void WindowTimer::Arm() {
    // Stopped first, so that an interval that never fires leaves no earlier countdown pending.
    timer_.stop();
    if (interval_ == 0 || interval_ > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return;
    timer_.start(static_cast<int>(interval_));
}

void WindowTimer::Fire() {
    inTick_ = true;
    emit timeout();
    inTick_ = false;
    if (enabled_) Arm();
}

}  // namespace ondulix
