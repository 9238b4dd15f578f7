// The data files of a fresh install.
#pragma once

// Creates bikehigh.sco and rqvtpz.ini in the current folder where they are
// missing, never overwriting; says what it did. Returns the exit status.
int initDataFiles();
