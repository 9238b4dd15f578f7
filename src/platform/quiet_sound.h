// Opening the sound quietly: where there is no sound card, the sound library the desktop
// uses (ALSA) writes a dozen lines of its own to the terminal as it looks for one.
#pragma once

// Sends the ALSA library's error messages nowhere, for the whole program. Does nothing
// where that library is not installed.
void quietSoundLibrary();
