// The clip of a run that is still under way: its recording so far (as the run keeper
// cuts it) is played again on a machine of its own, with the data files it began with
// in memory, and the clip is drawn from that replay. The game that is playing is never touched:
// the replay reads its own pages and palette, the game's stay as they are. No file is made:
// the GIF is drawn into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "machine/machine.h"

// The GIF of ticks `from` to `to` (the pictures presented at them, as --clip tFROM-tTO)
// of the run `recording`, played on `backend` (headless) with the command-line tail
// `tail`. nullopt with the cause in `error`.
std::optional<std::string> clipOfRun(const std::string& recording, const std::string& tail,
                                     int64_t from, int64_t to, std::unique_ptr<Backend> backend,
                                     std::string& error);
