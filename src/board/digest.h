// Hashes and secrets of the board: SHA-256 in lowercase hex, and the players' tokens.
#pragma once

#include <string>
#include <string_view>

namespace board {

// The SHA-256 of `bytes`, as 64 lowercase hex digits.
std::string sha256Hex(std::string_view bytes);
// The same in standard base64, as a content security policy names a script by its hash.
std::string sha256Base64(std::string_view bytes);

// A new 256-bit secret from the kernel's CSPRNG (getrandom), as 64 lowercase hex digits.
// Throws std::runtime_error if the kernel gives none.
std::string newToken();

// Whether `text` is exactly 64 lowercase hex digits (a token or a digest as we write them).
bool isHex64(std::string_view text);

}  // namespace board
