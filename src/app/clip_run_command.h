// moxyl --clip-run FILE: the clip a shared run is shown with, an animated GIF of its last
// five seconds up to its last landing or crash, written to standard output (the board keeps
// it beside the run; its verifier may write no file).
#pragma once

#include <string>

// Reads and checks `file` as --verify does, finds its last moment, writes the GIF; the exit
// status: 0 written, 1 no clip to be had (the cause on standard error), 2 not a proof.
int clipRunCommand(const std::string& file);
