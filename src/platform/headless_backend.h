// The headless back end: no window, no sound, no waiting.
#pragma once

#include <memory>

#include "machine/machine.h"

std::unique_ptr<Backend> makeHeadlessBackend();
