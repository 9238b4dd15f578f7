// The lines of key scripts and recordings; the keys' names are machine/key_table.h's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/key_table.h"
#include "machine/machine.h"

// A key text held in place: one byte, or 0 and the scan code of an extended key. A script
// holds up to a million keys, and a std::string for each would take 32 bytes of its own.
class KeyText {
public:
    KeyText() = default;
    // The first two bytes of `text` at most: every key text has one or two.
    KeyText(std::string_view text)  // NOLINT: a key text is one, written either way
        : size_(static_cast<uint8_t>(text.size() < 2 ? text.size() : 2)) {
        for (uint8_t i = 0; i < size_; ++i) bytes_[i] = text[i];
    }
    std::string_view text() const { return {bytes_.data(), size_}; }
    std::string str() const { return std::string(text()); }
    bool operator==(const KeyText& other) const { return text() == other.text(); }

private:
    std::array<char, 2> bytes_{};
    uint8_t size_ = 0;
};

// A time of day written so that reading it back gives the same double.
std::string formatClock(double seconds);

// The lines of a recording, as a key script reads them back: the first seed, the
// start time of day, and a key with the tick (or the pass, for `atPass`) it entered at.
std::string seedLine(uint64_t seed);
std::string clockLine(double seconds);
std::string keyLine(bool atPass, int64_t at, const std::string& key);
// The retrace counter's first value, and the retrace a replay stops at, at the latest.
std::string tickLine(int64_t tick);
std::string endLine(int64_t tick);
// A ride of the day's date (harness/ride_of_the_day.h): every run starts afresh.
std::string dailyLine(int64_t day);
