// Bytes from a file, as a message quotes them: a key script, a controller map or a
// settings line may hold anything, and a terminal would act on an escape sequence,
// a carriage return or a bell in an error message instead of showing it.
#pragma once

#include <string>
#include <string_view>

// `bytes` fit to show: printable ASCII and well-formed UTF-8 characters as they are,
// every other byte (controls, DEL, bytes that are not UTF-8, the C1 controls and the
// characters that turn the direction of text) as \xNN, and a backslash as \\, so that
// what is shown reads back to the bytes without doubt.
std::string shownBytes(std::string_view bytes);
