// Screenshots by key (F12 in a window): the shown page with its colour registers, as
// --shot writes it, into a folder of their own, each under a name of its moment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "harness/recorder.h"
#include "kit/kit.h"

constexpr const char* kShotsFolder = "shots";

struct SavedShot {
    bool saved = false;
    std::string path;   // the file written (or that could not be)
    std::string error;  // why not, when not
};

// Writes `page` into `folder` (made where it is missing) as moxyl-`stamp`.png, or
// moxyl-`stamp`-2.png and on when that name is taken: a second shot within the same
// second never replaces the first.
SavedShot saveShotIn(const std::string& folder, const std::string& stamp,
                     const std::vector<uint8_t>& page, const std::array<Rgb6, 256>& palette,
                     const ShotWriter& write);

// The local date and time as YYYYMMDD-HHMMSS.
std::string shotStamp();
