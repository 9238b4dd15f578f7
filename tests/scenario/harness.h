// Runs the real program headless in a fresh data folder and reads what it left:
// exit status, standard output and error, the trace and the files.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scratch_folder.h"

struct GameRun {
    int status = -1;
    std::string out, err;
    std::vector<nlohmann::json> trace;  // one object per pass of the frame loop
};

class GameFolder {
public:
    // A new empty folder; with `init` it gets the files of a fresh install.
    explicit GameFolder(bool init = true);

    // Runs moxyl --headless --trace with the script (if any) and the extra arguments.
    GameRun run(const std::string& script, const std::vector<std::string>& args = {});
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;

private:
    ScratchFolder folder_{"scenario"};
    std::string dir_ = folder_.path().string();
};

// What a program run by a shell command left: its status and its two outputs.
struct Outcome {
    int status = -1;
    std::string out, err;
};
// Runs `command` in `folder`, its outputs into out.txt and err.txt there.
Outcome runIn(const std::string& folder, const std::string& command);

// A text quoted for the shell, whatever it holds.
std::string shellQuote(const std::string& s);

// Shell lines that start a virtual display of `screen` ("WxH") of its own, its process in
// $xvfb, and point DISPLAY at it.
std::string virtualDisplay(const std::string& screen);

// The first pass whose field `key` equals `value`, from pass `from` on; -1 if none.
int firstPass(const std::vector<nlohmann::json>& trace, const std::string& key,
              const nlohmann::json& value, std::size_t from = 0);

// The names of the keys a recording holds by tick, in order: what the game was given.
std::vector<std::string> recordedKeys(const std::string& recording);
// Replays the recording `played.keys` of `played` headless in a new folder and expects the
// trace that `played` holds: the recording is the game.
void expectReplaysToTheSameGame(const GameFolder& played);

// A game played by hand in a window on a virtual display of its own: moxyl with `args` in
// `folder` (its outputs in stdout.txt and stderr.txt, no sound), `before` run first (shell,
// after the display is up), then `keys` once the window has the keyboard: shell lines with
// $game the window, `fail WORDS` to give up, `lines` the length of trace.jsonl. The game
// must then end by itself within 10 s. The game's exit status; on a failure, `why` says it.
struct HandPlay {
    int status = -1;
    std::string why;  // failed.txt, the game's standard error and the display's words
};
HandPlay playByHand(const GameFolder& folder, const std::string& args, const std::string& keys,
                    const std::string& before = "");
