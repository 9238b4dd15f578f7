// The board's idea of time: whole seconds of UTC, a day as YYYY-MM-DD.
#pragma once

#include <string>

#include "board/store.h"

namespace board {

Seconds nowSeconds();
std::string dayOf(Seconds at);     // "2027-01-04"
std::string isoTime(Seconds at);   // "2027-01-04T11:38:21Z"
bool isDay(const std::string& s);  // a real date written as YYYY-MM-DD

}  // namespace board
