/*
 * Gives media time as a base position plus the ticks since base_tick_, scaled by speed. Each stop
 * and each speed change re-bases the clock.
 */
#include "play_clock.h"

int64_t PlayClock::Now(uint64_t tick) const {
    if (!running_ || tick < base_tick_) return base_;
    // At 150 percent, 1000 ticks after a base of 2000 give 3500; a tick earlier than base_tick_
    // returns the base itself.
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
