// Which program made a recording, and under which rules it plays. A verifier refuses a
// recording of other rules: the same keys would make another game.
#pragma once

// The program's version, as --version prints it and every recording names it.
constexpr const char* kProgramVersion = "2.1.0";

// The rules version: it changes when, and only when, a change of the game alters the
// trace of a committed replay (tests/scenario/replays), so that two programs of the same
// rules version play every recording to the same trace. The test that holds the replays'
// trace digests (tests/scenario/replay_test.cpp) fails until it is raised.
constexpr int kRulesVersion = 1;
