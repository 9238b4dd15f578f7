// What a program killed mid-way (SIGKILL, a power cut) left behind, removed at the next
// start: only names of the game's own patterns, only in the folders the game writes in,
// only once a minute old, so that another copy still playing keeps its files.
#pragma once

#include <vector>

#include "app/folders.h"
#include "harness/clip.h"

// The start folder's and each asked clip's half-written clips, the temporary files of
// saves in the player's folder and its runs/, and the replay folders that earlier
// versions made in the system's temporary folder.
void removeStaleLeftovers(const Folders& folders, const std::vector<ClipRequest>& clips);
