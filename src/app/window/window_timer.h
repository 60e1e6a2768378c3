// The frame timer. "Running" means enabled. Ticks never pile up: the next one
// is armed only once the previous one's handler has returned. An interval of
// 0 ms, or one beyond a signed 32-bit count (a negative entry, read as an
// unsigned count), never fires.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace ondulix {

class WindowTimer : public QObject {
    Q_OBJECT
public:
    explicit WindowTimer(QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t milliseconds);
    // True while a tick is armed (for tests: the timer will really fire).
    bool Armed() const { return timer_.isActive(); }

signals:
    void timeout();

private:
    void Arm();
    void Fire();
    QTimer timer_;
    bool enabled_ = false;
    bool inTick_ = false;
    std::uint32_t interval_ = 25;
};

}  // namespace ondulix
