// The game's own page (the WebAssembly build) under /play/, beside the board: the board's
// "watch" links open it with ?watch=ID, and it fetches the run from the board's /runs/.
// Files come from one folder alone: GET and HEAD, no hidden names, no `..`, and no symbolic
// link anywhere on the way (each step is opened relative to the last, never followed).
#pragma once

#include <httplib.h>

#include <string>

namespace board {

// Where the page is served, with its slash.
inline constexpr const char* gamePagePath = "/play/";

// The game page's policy, before the hashes of its inline script and style: its own files,
// WebAssembly compiled from them, its workers (the clip maker, the service worker), and
// nothing from anywhere else.
inline constexpr const char* gamePagePolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; "
    "connect-src 'self'; img-src 'self'; manifest-src 'self'; style-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The policy of an HTML file: gamePagePolicy with its inline <script> and <style> blocks
// allowed by their SHA-256, and nothing else inline.
std::string policyForHtml(const std::string& html);

// The folder of the page, opened for serving: -1 with `error` naming the folder and the
// cause when it is not a folder or holds no index.html.
int openGamePageFolder(const std::string& folder, std::string& error);

// Serves the page in the folder `folderFd` (kept open for the server's life) under
// gamePagePath; /play without its slash is sent there.
void addGamePage(httplib::Server& server, int folderFd);

}  // namespace board
