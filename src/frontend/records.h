// The records file bikehigh.sco: sixteen quoted lines of coded fields and a check word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "gfx/machine.h"

constexpr const char* kRecordsFile = "bikehigh.sco";
// The character code's offset: printable 32..126 stay at or below 255 and never become '"'.
constexpr int kRecordCodeOffset = 77;
// Closes the file, not encoded.
constexpr const char* kRecordsCheckWord = "MOXYLII";

std::string encodeRecordText(std::string_view text);
std::string decodeRecordText(std::string_view text);

// Reads bikehigh.sco into the record fields; ends the program on a missing,
// short or corrupted file.
void loadRecords(GameState& g, Machine& m);
// Rewrites bikehigh.sco whole: the two high scores given, the rest from g.
void saveRecords(GameState& g, Machine& m, int32_t arcadeHigh, int32_t simHigh);
// The initial file of a fresh install: zeros and empty texts.
std::string freshRecordsFile();
