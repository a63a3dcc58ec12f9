#include "play_clock.h"

#include <cstdlib>

int64_t PlayClock::Now(uint64_t tick) const {
    if (!running_ || tick < base_tick_) return base_;
    return base_ + static_cast<int64_t>(tick - base_tick_) * speed_percent_ / 100;
}

void PlayClock::Start(uint64_t tick) {
    if (running_) return;
    base_tick_ = tick;
    running_ = true;
}

void PlayClock::Stop(uint64_t tick) {
    base_ = Now(tick);
    base_tick_ = tick;
    running_ = false;
}

void PlayClock::Set(int64_t position, uint64_t tick) {
    base_ = position;
    base_tick_ = tick;
}

void PlayClock::SetSpeed(int percent, uint64_t tick) {
    base_ = Now(tick);
    base_tick_ = tick;
    speed_percent_ = percent > 0 ? percent : 100;
}

namespace {
constexpr uint64_t kPaceWindowMs = 500;
constexpr int64_t kPaceTolerancePercent = 15;  // of the pace the speed asks
}  // namespace

bool DevicePace::Keeps(int64_t heard, uint64_t tick, int speed_percent) {
    if (!measuring_ || heard < window_heard_ || tick < window_tick_) {
        window_heard_ = heard;
        window_tick_ = tick;
        measuring_ = true;
        keeps_ = false;
        return false;
    }
    const uint64_t span = tick - window_tick_;
    if (span < kPaceWindowMs) return keeps_;
    const int64_t expected = static_cast<int64_t>(span) * speed_percent / 100;
    const int64_t played = heard - window_heard_;
    keeps_ = std::llabs(played - expected) * 100 <= expected * kPaceTolerancePercent;
    window_heard_ = heard;
    window_tick_ = tick;
    return keeps_;
}
