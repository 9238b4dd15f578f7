// SHA-256, for the digest of a run's trace that a verifier compares (nettle's).
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sha256_ctx;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes);
    // The digest of everything added, in lowercase hexadecimal (64 digits); it starts
    // again from nothing after.
    std::string hex();

private:
    std::unique_ptr<sha256_ctx> context_;
};

// The digest of `bytes` at once.
std::string sha256Hex(std::string_view bytes);
