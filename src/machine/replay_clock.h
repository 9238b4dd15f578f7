// The clock of a watched recording, as a window or a page steers it: it stands still while
// paused and runs 2 or 4 times as fast as the wall clock, each change taking up from where
// the replay then stood. The retrace pacer reads it in place of the wall clock.
#pragma once

class ReplayClock {
public:
    enum class Steer { pauseOrGoOn, faster, slower };

    // `now`: the wall clock in seconds; the replay's clock starts at it.
    explicit ReplayClock(double now) : base_(now), wallBase_(now) {}

    // The replay's time at wall-clock `wallNow`.
    double now(double wallNow) const {
        return paused_ ? base_ : base_ + (wallNow - wallBase_) * speed_;
    }
    // Pauses or goes on; faster doubles the speed up to 4x, slower halves it down to 1x.
    void steer(Steer how, double wallNow);

    bool paused() const { return paused_; }
    int speed() const { return speed_; }

private:
    double base_, wallBase_;  // the replay's time was base_ at wall-clock wallBase_
    bool paused_ = false;
    int speed_ = 1;
};
