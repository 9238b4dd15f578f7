// The fixed pace of the loops that the original ran as fast as its PC would
// go. Each one is tied to the retrace clock so that it looks the same on any
// machine and so that headless time advances through it.
#pragma once

// Options-screen passes per retrace: the screen's crosses turn about once a second.
constexpr int kOptionsPassesPerRetrace = 6;
// Retraces per smoke pass of the crash screen: its nine passes take about 1.5 s.
constexpr int kSmokeRetracesPerPass = 10;
// Retraces per step of the flying text: one step each refresh, smooth and quick.
constexpr int kFlyStepRetraces = 1;
// Retraces between keyboard polls while waiting for a key or holding a picture.
constexpr int kKeyPollRetraces = 1;
