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
#include <vector>

#include "machine/keyboard_map.h"
#include "machine/machine.h"

// Reads the player's keyboard map (keyboard.txt in the page's storage): the map, and the
// cause in `error` when the file is bad and the default keys play.
using KeyboardReader = std::function<KeyboardMap(std::string& error)>;

// The back end, with the keyboard map `readKeyboard` gives, read again whenever the page's
// editor saves the file.
std::unique_ptr<Backend> makeWebBackend(KeyboardReader readKeyboard);

// The back end of a watched run (moxyl --watch in a window): the player's keys never reach
// the game; Space pauses and goes on, Right plays faster (2x, 4x), Left slower, Escape ends,
// and the page is told how it plays.
std::unique_ptr<Backend> makeWebWatchBackend();

// The folder of the data files in the browser's storage (web/storage.js mounts it).
std::string webDataFolder();

// Writes the file `name` of the data folder, and no other, to the browser's
// storage and waits until it has it; the page's other tabs are then told to read
// it afresh. False with the cause in `error` when the storage refused; the file
// is then put back as the storage still holds it.
bool persistWebFile(const std::string& name, std::string& error);

// The browser's local time of day, in seconds since midnight.
double webLocalTimeOfDay();

// A run has begun (true) or ended (false): the page shows the controls of play or those of
// the title screen.
void webRiding(bool riding);

// The page offers (or stops offering) to download a clip of the run under way.
void webOfferClip(bool offered);
// Whether the player asked for the clip since the last call.
bool webClipWanted();
// Has the page make the clip of the run under way and download it, or say why it could
// not: the player asked at `tick`, the last picture of play was at `crashAt`, the run's
// seed is `seed`, and a replay plays with the command-line tail `tail`. The page's run
// keeper gives the run's recording so far, and a program of its own
// (app/web_clip_main.cpp) makes the clip in a worker: the game plays on meanwhile.
void webMakeClip(const std::string& tail, int64_t crashAt, int64_t tick, uint64_t seed);

// The moments the page's run keeper (a module of its own, web/keeper.js) needs, handed to
// the page as they come: the program begins (the page takes the data files as they are),
// a key taken at `tick` (its bytes as the machine holds them), a record saved, a restart
// at `tick` with the ended run's seed and the keys left in the buffer (the page takes the
// data files as the crash screens left them), and the end at `tick`.
// The program's runs begin: its start time of day, whether the code word was given, its
// first seed ("" when it seeds from the clock) and the day of a ride of the day (-1: none).
void webRunsBegin(double startTimeOfDay, bool master, const std::string& seed, int64_t rideDay);
void webRunKey(int64_t tick, const std::string& key);
void webRunRecord(bool highScore, int gameMode, bool thisGames, bool raised);
// A game over: its score as the crash screens judged it, and its mode.
void webRunGameOver(int32_t score, int gameMode);
void webRunRestart(int64_t tick, uint64_t seed, const std::vector<std::string>& bufferedKeys);
void webRunsEnd(int64_t tick);

// Tells the page that the program has ended with `status`.
void webProgramEnded(int status);
