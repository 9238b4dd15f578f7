// The browser back end: the picture on the page's canvas, the page's keys, the
// bell through Web Audio, a 60 Hz clock that hands the browser its turn between
// ticks and stands still while the page is paused, and data files kept in the
// browser's storage. Its page side is web/backend.js (with web/input.js and
// web/storage.js); only the browser build compiles this.
#pragma once

#include <memory>
#include <string>

#include "machine/machine.h"

std::unique_ptr<Backend> makeWebBackend();

// The folder of the data files in the browser's storage (web/storage.js mounts it).
std::string webDataFolder();

// Writes the file `name` of the data folder, and no other, to the browser's
// storage and waits until it has it; the page's other tabs are then told to read
// it afresh. False with the cause in `error` when the storage refused; the file
// is then put back as the storage still holds it.
bool persistWebFile(const std::string& name, std::string& error);

// The browser's local time of day, in seconds since midnight.
double webLocalTimeOfDay();

// Claims the name `name` (a path under the data folder) in the browser's storage for
// a new file of this tab: false when another tab holds it already.
bool claimWebFile(const std::string& name);

// The page offers (or stops offering) to download a clip of the run under way.
void webOfferClip(bool offered);
// Whether the player asked for the clip since the last call.
bool webClipWanted();
// Hands the page the clip's GIF bytes, to download as `name`.
void webDeliverClip(const std::string& bytes, const std::string& name);
// The clip could not be made: the page says why.
void webClipFailed(const std::string& cause);

// Tells the page that the program has ended with `status`.
void webProgramEnded(int status);
