/*
 * Turns SHA-256 digests and kernel random bytes into text. Both digest writers encode the same raw
 * 32-byte hash, and tokens share the hex encoder, so isHex64 fits tokens and hex digests alike. A
 * failed hash or random read throws, so no caller gets an empty or partial value.
 */
#include "board/digest.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace board {

namespace {

std::string hex(const unsigned char* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // The high half of the byte comes first: 0x3f gives '3', then 'f'.
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

std::string sha256(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return std::string(reinterpret_cast<const char*>(md), n);
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    std::string md = sha256(bytes);
    return hex(reinterpret_cast<const unsigned char*>(md.data()), md.size());
}

std::string sha256Base64(std::string_view bytes) {
    std::string md = sha256(bytes);
    // 32 bytes encode to 44 characters and EVP_EncodeBlock adds a null, so 64 is enough; the count
    // it returns leaves out the null.
    unsigned char out[64] = {};
    int n = EVP_EncodeBlock(out, reinterpret_cast<const unsigned char*>(md.data()),
                            static_cast<int>(md.size()));
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

std::string newToken() {
    unsigned char bytes[32];
    std::size_t got = 0;
    // getrandom may be interrupted or give fewer bytes than asked, so reading resumes at `got`
    // until all 32 are filled.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
        got += static_cast<std::size_t>(n);
    }
    return hex(bytes, sizeof bytes);
}

bool isHex64(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace board
