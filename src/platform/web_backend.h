// The browser back end: the picture on the page's canvas, the page's keys, the
// bell through Web Audio, a 60 Hz clock that hands the browser its turn between
// ticks and stands still while the page is paused, and data files kept in the
// browser's storage. Its page side is web/backend.js (with web/input.js and
// web/storage.js); only the browser build compiles this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "machine/keyboard_map.h"
#include "machine/machine.h"

// Reads the player's keyboard map (keyboard.txt in the page's storage): the map, and the
// cause in `error` when the file is bad and the default keys play.
using KeyboardReader = std::function<KeyboardMap(std::string& error)>;

// The back end, with the keyboard map `readKeyboard` gives, read again whenever the page's
// editor saves the file.
std::unique_ptr<Backend> makeWebBackend(KeyboardReader readKeyboard);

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

// A run has begun (true) or ended (false): the page shows the controls of play or those of
// the title screen.
void webRiding(bool riding);

// The page offers (or stops offering) to download a clip of the run under way.
void webOfferClip(bool offered);
// Whether the player asked for the clip since the last call.
bool webClipWanted();
// Has the page make the clip of ticks `from` to `to` of the run `recording` (a key script
// as the run keeper cuts it, played with the command-line tail `tail`) and download it,
// or say why it could not. The clip is made by a program of its own (app/web_clip_main.cpp)
// in a worker, loaded the first time: the game plays on meanwhile.
void webMakeClip(const std::string& recording, const std::string& tail, int64_t from,
                 int64_t to);

// Tells the page that the program has ended with `status`.
void webProgramEnded(int status);
