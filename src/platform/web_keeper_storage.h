// The storage of the browser page's run keeper (app/web_keeper_main.cpp), a module of
// its own beside the game's: it keeps its runs/ in a folder of its own, and the page
// (web/keeper.js) copies each file that changes into the game's folder and keeps it in
// the browser's storage, as the game's own saves are kept.
#pragma once

#include <string>

// Claims `name` (a path under the folder) in the browser's storage for this tab's new
// recording: false when another tab holds it already.
bool claimKeptRun(const std::string& name);

// The file or folder `name` was written or removed: the page copies it as it now is and
// keeps it; false with the cause in `error` when the storage refused.
bool keepRunFile(const std::string& name, std::string& error);
