/*
 * Feeds bytes piece by piece into one nettle SHA-256 context, then turns the finished digest into
 * hex text.
 */
#include "harness/sha256.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>

Sha256::Sha256() : context_(std::make_unique<sha256_ctx>()) {
    sha256_init(context_.get());
}

// Defaulted here, where sha256_ctx is complete: unique_ptr cannot delete a type the header only
// declares.
Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
    sha256_update(context_.get(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
}

std::string Sha256::hex() {
    std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
    // Also sets the context up for a new digest.
    sha256_digest(context_.get(), digest.size(), digest.data());
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (uint8_t b : digest) {
        // High half first: 0xa7 gives "a7", and 0x05 keeps its leading zero as "05".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.add(bytes);
    return digest.hex();
}
