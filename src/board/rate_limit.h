// Requests a client may make a minute: a bucket of `burst` that fills at `perMinute`,
// one bucket an address or a token.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class RateLimit {
public:
    RateLimit(double perMinute, double burst) : perSecond_(perMinute / 60), burst_(burst) {}
    // Takes one request from `who`'s bucket; false when it is empty.
    bool take(const std::string& who);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace board
