// moxyl --verify FILE: the recording played as the proof of its game, its verdict one
// line of JSON on standard output (harness/verify.h, docs/VERIFY.md).
#pragma once

#include <string>

// Reads, checks and plays `file`, prints the line; the exit status (0, 2 or 3).
int verifyCommand(const std::string& file);
