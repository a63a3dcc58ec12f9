// The one clock of a play: the media time now. It runs from a position at a pace (the play
// speed) by the system's tick; a change of speed, a pause or a seek starts it anew from the
// position it has reached. While the sound plays at its own pace it leads: the clock is set
// to what the device has played. Portable; the caller gives the tick (ms) and locks.
#pragma once
#include <cstdint>

class PlayClock {
public:
    int64_t Now(uint64_t tick) const;
    bool running() const { return running_; }
    int speed_percent() const { return speed_percent_; }

    void Start(uint64_t tick);
    void Stop(uint64_t tick);
    void Set(int64_t position, uint64_t tick);
    void SetSpeed(int percent, uint64_t tick);
    // The sound device has played up to position: the clock follows it.
    void Follow(int64_t position, uint64_t tick) { Set(position, tick); }

private:
    int64_t base_ = 0;       // the position at base_tick_
    uint64_t base_tick_ = 0;
    int speed_percent_ = 100;
    bool running_ = false;
};
