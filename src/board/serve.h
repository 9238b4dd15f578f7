// `moxyl-board serve`: the HTTP API and the verifiers in one process, on one store.
#pragma once

#include <string>

#include "board/api.h"
#include "board/setup.h"

namespace board {

struct ServeOptions {
    std::string data;  // the folder of board.sqlite
    std::string db;    // postgresql://... in its place, shared with other processes
    std::string listen = "127.0.0.1:8080";
    // The game's page (the WebAssembly build's folder), served under /play/ for the board's
    // "watch" links; empty: not served. `webGiven`: named on the command line, so a folder
    // that cannot be served stops the server, where a default one is only left out.
    std::string web;
    bool webGiven = false;
    VerifierSetup verify;
    ApiLimits api;
    // The server's own limits.
    int connections = 64;  // served at once
    int waiting = 256;     // accepted and waiting for a thread
    int readSeconds = 5, writeSeconds = 5, keepAliveSeconds = 5;
};

// Runs until SIGTERM or SIGINT. Returns the exit status (2: a bad option or a folder or
// database or program that cannot be used, named on stderr).
int serve(const ServeOptions& options);

}  // namespace board
